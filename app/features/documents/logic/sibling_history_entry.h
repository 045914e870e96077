#pragma once
// The sibling product's history of one document, which the documents tab opens from a
// document's details and the integrations provide. It lives here, on the side the
// integrations depend on, so that the documents need not know them.
#include <QString>

#include <cstdint>
#include <functional>

#include <qcoro/qcorotask.h>

#include "models/dossier_token.h"

class QWidget;

namespace kv {

class ApiClient;

struct SiblingDocumentHistory {
    // Shows the history of `documentId` over `context` (a widget of its window), titled with
    // `label`; completes when it closes.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, DossierToken dossier, std::int64_t documentId,
                                    QString label)>
        show;
};

} // namespace kv
