#pragma once
// What a dossier's views tell their workspace, as the events they publish through its context
// (shell/workspace_context.h); the workspace listens to each. They are declared here, in the
// logic every feature that tells them depends on.
#include "models/company.h"

namespace kv {

// An entry was booked (an entry form, a fixed asset, an appropriation): the view shown is made
// afresh.
struct EntryBooked {};
// The entry forms went to the dock: the workspace goes back to its dashboard.
struct FormsMinimised {};
// A year-end closing finished; the workspace moves to the year after it.
struct YearClosed {
    FiscalYear next;
};
// The dossier's settings changed the dossier's record.
struct DossierChanged {
    Company company;
};
// The drafts view lost the mandate it works under.
struct DraftMandateLost {};

} // namespace kv
