#include "features/vat/ui/vat_text_parts.h"

#include <QLabel>

#include "l10n/app_locale.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "util/app_preferences.h"
#include "util/formats.h"

namespace kv {

QColor vatMutedInk() { return roleColour(ThemeHub::instance().palette(), PaletteRole::inkMuted); }

QLabel* vatLabel(const QString& text, TextStyle style)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TextStyles::font(style));
    return label;
}

QLabel* vatWeighted(QLabel* label, QFont::Weight weight)
{
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

QString vatAmountText(const Decimal& value, bool blankIfZero)
{
    return formatAmount(value, AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value(), blankIfZero);
}

} // namespace kv
