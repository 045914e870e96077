#pragma once
// The class a received file is filed in, chosen from the service's options: one entry per
// class in its order (the new analysis first when the filing failed), the class the file is in
// now in bold and "do not file" in the error colour. It closes with the chosen class.
#include <QString>

#include <optional>
#include <vector>

#include "features/messenger/logic/messenger_filing.h"
#include "kit/dialogs/alert_dialog.h"
#include "util/async.h"

namespace kv {

class MessengerClassChoice : public AlertDialog {
    Q_OBJECT
public:
    explicit MessengerClassChoice(const std::vector<messenger::ClassChoice>& choices, QWidget* parent = nullptr);

    // The chosen class; none when the dialog was closed otherwise.
    static QCoro::Task<std::optional<QString>> pick(Navigator& navigator, std::vector<messenger::ClassChoice> choices);
};

} // namespace kv
