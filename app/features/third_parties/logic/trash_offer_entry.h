#pragma once
// The bar that follows a deletion that moved a record to the dossier's trash, with its undo,
// which the registers provide to the other features (the list of parties offers it after a
// party was deleted from its sheet). It lives here, not in the registers, because the
// registers depend on the third parties: the list could not see it there.
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

#include "models/dossier_token.h"

class QWidget;

namespace kv {

class ApiClient;
class OfflineHub;

struct TrashOfferEntry {
    // Shows the bar over `context`. Its undo takes back the deletion of record `id` of
    // `resource` ("third_parties") in the dossier `dossier`: in the outbox of `offline`
    // while it waits there (none: online only), else through the service's trash; after a
    // successful undo it calls `afterRestore`. A failed undo says so in the bar.
    std::function<void(QWidget* context, ApiClient& api, QPointer<OfflineHub> offline, DossierToken dossier,
                       std::int64_t id, QString resource, std::function<void()> afterRestore)>
        show;
};

} // namespace kv
