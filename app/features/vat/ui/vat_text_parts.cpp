/*
 * Gives the VAT screens their muted ink and their amount text, reading palette, number format and
 * language at each call, so a label already made keeps its old look.
 */
#include "features/vat/ui/vat_text_parts.h"

#include <QLabel>

#include "l10n/app_locale.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "util/app_preferences.h"
#include "util/formats.h"

namespace kv {

QColor vatMutedInk() { return roleColour(ThemeHub::instance().palette(), PaletteRole::inkMuted); }

QString vatAmountText(const Decimal& value, bool blankIfZero)
{
    return formatAmount(value, AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value(), blankIfZero);
}

} // namespace kv
