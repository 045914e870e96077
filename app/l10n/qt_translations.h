#pragma once
// Qt's own catalogue (the buttons and labels of standard dialogs: file pickers, message
// boxes, print dialogs) and Qt's default locale (the numbers, sizes and dates its widgets
// write) in the interface language, following it when it changes.
#include <QString>

namespace kv {

class QtTranslations {
public:
    // Installs the catalogue of the current language on the application, makes the language
    // Qt's default locale and keeps both in step with the language from then on. Safe to call
    // more than once.
    static void follow();
    // The language whose catalogue is installed, empty when none could be loaded (English
    // needs none: Qt's own texts are English).
    static QString installed();
};

} // namespace kv
