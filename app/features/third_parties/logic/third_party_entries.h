#pragma once
// What other features open of the third parties' views: a party's sheet and the zoom of one
// journal entry. The third parties' feature provides them in the registry; until it does,
// callers find none and show their stand-in.
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/third_party.h"

class QWidget;

namespace kv {

// Shows the party's sheet for the dossier over `context`'s window (its type, the dossier and
// its fiscal years come with the records); completes when the sheet closes.
struct ThirdPartySheet {
    std::function<QCoro::Task<void>(QWidget* context, Company company, ThirdParty party)> show;
};

// The zoom dialog's content for one entry of the dossier.
struct EntryZoom {
    std::function<QWidget*(QString companyToken, JournalEntry entry)> make;
};

} // namespace kv
