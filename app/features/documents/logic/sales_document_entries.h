#pragma once
// The two sales editors the documents tab opens: the full editor of one document and the new
// customer invoice. The sales feature provides them; until it does, the tab shows its stand-ins.
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/account_chart.h"
#include "models/bookkeeping.h"
#include "models/document.h"

class QWidget;

namespace kv {

class ApiClient;
struct DossierScope;

struct DocumentEditorEntry {
    // Edits `document` over `context`'s window; true when it was saved.
    std::function<QCoro::Task<bool>(QWidget* context, ApiClient& api, const DossierScope& scope,
                                    AccountChart accounts, ImportedDocument document)>
        show;
};

struct CustomerInvoiceEntry {
    // A new customer invoice or credit note: the issued document's number (empty when the
    // service gave none), none when it closed without issuing.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, ApiClient& api, const DossierScope& scope)>
        show;
};

} // namespace kv
