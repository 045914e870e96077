#pragma once
// The history dialog of one record, which the registers provide to the other features (the
// documents' rows and the third-party sheet open it for their records). It lives here, not in
// the registers, because the registers depend on the third parties: the sheet could not see it
// there.
#include <QString>

#include <cstdint>
#include <functional>

#include <qcoro/qcorotask.h>

#include "models/dossier_token.h"

class QWidget;

namespace kv {

class ApiClient;

// The history of one record of a collection ("entries", "documents", "third-parties") over
// `context`'s window, its times in `zone` (the signed-in user's); completes when it closes.
struct SubjectHistoryEntry {
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, DossierToken dossier, std::int64_t recordId,
                                    QString collection, QString label, QString zone)>
        show;
};

} // namespace kv
