#pragma once
// The card both draft dialogs are: a wide kit dialog of a given width whose middle part is made
// afresh on each change, the card taking the height of what it then shows.
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/navigation/focus_path.h"

namespace kv {

class DraftCardDialog : public WideAlertDialog {
public:
    explicit DraftCardDialog(int width, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    // Makes the middle part afresh: the old widgets leave the card at once (their deletion waits
    // for the event that asked to be over), `fill` puts what the card now shows in a new column,
    // and the card is placed again. The keyboard stays at its place in the card: on the control
    // now standing where the one it was on stood.
    void remake(const std::function<void(QVBoxLayout*)>& fill);

private:
    // Places the card now and again once what it shows is laid out.
    void placeLater();

    int m_width;
    QWidget* m_content = nullptr;
    FocusHold m_focus;
};

} // namespace kv
