/*
 * Writes amounts with the number format and language in force at the moment of the call, and turns
 * a dialog into an awaited answer.
 */
#include "features/third_parties/ui/third_party_sheet_parts.h"

#include <QLabel>

#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "util/app_preferences.h"
#include "util/formats.h"

namespace kv {

QString partyAmount(const Decimal& value, bool blankIfZero)
{
    return formatAmount(value, AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value(), blankIfZero);
}

QCoro::Task<QVariant> askOver(QWidget* over, AlertDialog* dialog)
{
    Navigator* nav = over ? Navigator::of(over) : nullptr;
    if (!nav) {
        // Nothing takes the dialog over without a navigator, so it is deleted here and the
        // caller's pointer dangles from then on.
        delete dialog;
        co_return QVariant();
    }
    DialogOptions options;
    options.name = dialog->objectName();
    const std::optional<QVariant> answer = co_await nav->showDialog(dialog, options);
    co_return answer.value_or(QVariant());
}

} // namespace kv
