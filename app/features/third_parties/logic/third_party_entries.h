#pragma once
// What other features open of the third parties' views: a party's sheet and the zoom of one
// journal entry. The third parties' feature provides them in the registry; until it does,
// callers find none and show their stand-in.
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/third_party.h"

class QWidget;

namespace kv {

class ApiClient;

struct ThirdPartySheet {
    // Shows the party's sheet for the dossier over `context`'s window (its type, the dossier and
    // its fiscal years come with the records); completes when the sheet closes.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, Company company, ThirdParty party)> show;
    // Shows the sheet of a new party of `kind` ("customer" or "supplier"); answers the party the
    // service saved, none when the sheet closed without saving.
    std::function<QCoro::Task<std::optional<ThirdParty>>(QWidget* context, ApiClient& api, DossierToken dossier,
                                                         QString kind, QString countryPack)>
        create;

    // `show` for a caller that holds the client (what opening a party by its id takes).
    std::function<QCoro::Task<void>(QWidget*, Company, ThirdParty)> opener(ApiClient& api) const
    {
        if (!show)
            return nullptr;
        return [open = show, client = &api](QWidget* context, Company company, ThirdParty party) {
            return open(context, *client, std::move(company), std::move(party));
        };
    }
};

// The zoom dialog's content for one entry of the dossier.
struct EntryZoom {
    std::function<QWidget*(DossierToken dossier, JournalEntry entry)> make;
};

} // namespace kv
