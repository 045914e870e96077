#include "features/sales/ui/sales_texts.h"

#include <QLabel>

#include <chrono>

#include "kit/controls/message_bar.h"
#include "l10n/app_locale.h"
#include "util/app_preferences.h"
#include "util/formats.h"

namespace kv::sales {

QString money(Decimal value)
{
    return formatAmount(value, AppPreferences::instance().current().numberFormat, AppLocale::instance().code.value());
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void tell(QWidget* context, const QString& text, bool failure)
{
    if (!context)
        return;
    if (failure)
        MessageBar::show(context, text, kErrorBarColour, std::chrono::seconds(8));
    else
        MessageBar::show(context, text, kSavedBarColour, std::chrono::seconds(4));
}

} // namespace kv::sales
