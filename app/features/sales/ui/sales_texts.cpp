/*
 * Formats amounts, puts captions over fields and shows timed messages for the sales screens,
 * keeping no state of its own.
 */
#include "features/sales/ui/sales_texts.h"

#include <QLabel>
#include <QVBoxLayout>

#include <chrono>

#include "kit/controls/kit_style.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/styled_label.h"
#include "l10n/app_locale.h"
#include "theme/metrics.h"
#include "util/app_preferences.h"
#include "util/formats.h"

namespace kv::sales {

// Preferences and language are read at each call, so text made earlier keeps its old format until
// it is made again.
QString money(Decimal value)
{
    return formatAmount(value, AppPreferences::instance().current().numberFormat, AppLocale::instance().code.value());
}

QWidget* labelled(const QString& label, QWidget* field, int width, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::tight);
    QLabel* caption = styledLabel(label, TextStyle::labelSmall);
    // The theme's muted tone, through its style sheet: no sheet of the label's own to polish.
    setTextTone(caption, TextTone::muted);
    column->addWidget(caption);
    column->addWidget(field);
    // Zero or less leaves the width to the layout; 160 fixes the whole box, caption included.
    if (width > 0)
        box->setFixedWidth(width);
    return box;
}

void tell(QWidget* context, const QString& text, bool failure)
{
    // Callers may pass a QPointer that has become null.
    if (!context)
        return;
    // A failure stays for 8 seconds instead of 4, leaving more time to read it.
    if (failure)
        MessageBar::show(context, text, kErrorBarColour, std::chrono::seconds(8));
    else
        MessageBar::show(context, text, kSavedBarColour, std::chrono::seconds(4));
}

} // namespace kv::sales
