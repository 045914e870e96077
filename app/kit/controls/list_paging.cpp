/*
 * Makes a paged list's button hidden and without a count; each later call with the rows left sets
 * both.
 */
#include "kit/controls/list_paging.h"

#include <QPushButton>

#include "kit/controls/buttons.h"
#include "l10n/strings.h"

namespace kv {

using namespace Qt::StringLiterals;

QPushButton* makeShowMoreButton(const QString& objectName, QWidget* parent)
{
    QPushButton* button = makeButton(objectName, ButtonVariant::Text, parent);
    button->hide();
    return button;
}

void showRowsLeft(QPushButton* button, int left)
{
    button->setVisible(left > 0);
    // At zero or below, the old text stays on the hidden button.
    if (left > 0)
        button->setText(Strings::of(u"kit.show_more"_s, {{u"count"_s, QString::number(left)}}));
}

} // namespace kv
