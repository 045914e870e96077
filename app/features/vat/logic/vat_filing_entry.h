#pragma once
// What the VAT tab asks of the fiduciary workspace: the dialogs of a return's filing (its
// options, the reference of a filed return being replaced, the confirmation of a firm action)
// and the firm's cards under the tab's own. The fiduciary feature provides it; the tab finds it
// in the registry by type when a button needs it, and offers none of it while nobody does.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/company.h"

class QWidget;

namespace kv {

class ApiClient;

struct VatFilingEntry {
    // Edits and saves the filing options of a return not yet filed: true when saved, false on
    // Cancel, none when dismissed.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* context, ApiClient& api, Company company,
                                                   std::int64_t declarationId, QString periodLabel)>
        showOptions;
    // The acknowledgement reference of the filed return, prefilled with `current`: the trimmed
    // text (maybe empty) on "replace", none when cancelled or dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString periodLabel,
                                                      std::optional<QString> current)>
        askReplacementReference;
    // True only when the action's button was pressed.
    std::function<QCoro::Task<bool>(QWidget* context, QString actionLabel, QString text, QString title)> confirm;
    // The cards below the tab's client listing for `year` ("monthly" or "quarterly" periods),
    // made anew each time the tab reloads its year; none offers no cards.
    std::function<QWidget*(ApiClient& api, Company company, int year, QString periodType)> cards;
};

} // namespace kv
