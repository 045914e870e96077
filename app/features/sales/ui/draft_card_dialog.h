#pragma once
// The card both draft dialogs are: a wide kit dialog of a given width whose middle part is made
// afresh on each change, the card taking the height of what it then shows.
#include <QVBoxLayout>
#include <QWidget>

#include "kit/dialogs/wide_alert_dialog.h"

namespace kv {

class DraftCardDialog : public WideAlertDialog {
public:
    explicit DraftCardDialog(int width, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    // The middle part emptied (its old widgets go once the event that asked is over) and a new
    // column in it, to fill.
    QVBoxLayout* freshContent();
    // Places the card now and again once what it shows is laid out.
    void placeLater();

private:
    int m_width;
    QWidget* m_content = nullptr;
};

} // namespace kv
