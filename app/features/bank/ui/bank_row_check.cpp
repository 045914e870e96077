/*
 * A check box button that holds no selection state of its own: clicks go to the shared selection,
 * and each change of that selection is read back into the button's check mark and icon.
 */
#include "features/bank/ui/bank_row_check.h"

#include <QApplication>

#include "kit/icons/icon.h"
#include "theme/palette_role.h"
#include "util/doc_selection.h"

using namespace Qt::StringLiterals;

namespace kv {

BankRowCheck::BankRowCheck(DocSelection& selection, QString key, QWidget* parent)
    : QToolButton(parent), m_selection(selection), m_key(std::move(key))
{
    setObjectName(u"check_"_s + m_key);
    setAutoRaise(true);
    setCheckable(true);
    setIconSize(QSize(kSize, kSize));
    setCursor(Qt::PointingHandCursor);
    // Listens to clicked and not toggled, because sync() calls setChecked, which emits toggled but
    // never clicked. Refreshing the button therefore cannot feed back into the selection.
    connect(this, &QToolButton::clicked, this,
            [this] { m_selection.handleCheck(m_key, QApplication::keyboardModifiers()); });
    connect(&m_selection, &DocSelection::changed, this, &BankRowCheck::sync);
    // Shows the right state from the start, for a key that is already selected.
    sync();
}

void BankRowCheck::sync()
{
    const bool on = m_selection.contains(m_key);
    setChecked(on);
    setIcon(makeIcon(on ? u"check_box" : u"check_box_outline_blank", on ? PaletteRole::accent : PaletteRole::inkMuted));
}

} // namespace kv
