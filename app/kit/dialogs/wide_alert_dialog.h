#pragma once
// The kit's alert dialog whose card may grow beyond the kit's default width to hold a wide form
// (still inside the window's insets), and that can hold its backdrop while a request it must
// finish is running.
#include <QString>
#include <QStringView>

#include "kit/dialogs/alert_dialog.h"

namespace kv {

class WideAlertDialog : public AlertDialog {
    Q_OBJECT
public:
    explicit WideAlertDialog(QWidget* parent = nullptr) : AlertDialog(parent) {}
    QRect placeIn(const QRect& area) override;

    // Whether a click on the backdrop or Escape may dismiss the dialog now; the phone card's
    // close button follows the same rule.
    void setDismissible(bool dismissible);
    bool isDismissible() const { return m_dismissible; }

    // Title and icon that rebuild the card only when they change: a rebuild hides and shows
    // the content, which would take the keyboard away from a field being typed in.
    void updateTitle(const QString& title);
    void updateIcon(QStringView name); // a name of kit/icons/icon_names.h

protected:
    bool event(QEvent* event) override;

private:
    void applyDismissible();
    bool m_dismissible = true;
    QString m_shownTitle;
    QString m_shownIcon;
    bool m_titleSet = false;
};

} // namespace kv
