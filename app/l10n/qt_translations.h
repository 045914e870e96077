#pragma once
// Qt's own catalogue (the buttons and labels of standard dialogs: file pickers, message
// boxes, print dialogs) in the interface language, following it when it changes.
#include <QString>

namespace kv {

class QtTranslations {
public:
    // Installs the catalogue of the current language on the application and keeps it in
    // step with the language from then on. Safe to call more than once.
    static void follow();
    // The language whose catalogue is installed, empty when none could be loaded (English
    // needs none: Qt's own texts are English).
    static QString installed();
};

} // namespace kv
