#pragma once
// What the CODA export dialog remembers for the signed-in user while their session lasts: the
// period last exported of each dossier, which the dialog offers again when it reopens. It
// hangs off the Session, so a sign-out or a change of user forgets it.
#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "features/bank/logic/coda_files_state.h"
#include "models/dossier_token.h"

namespace kv {

class Session;

struct CodaExportMemory {
    std::map<DossierToken, BankDateSpan> periods; // by the dossier's public token

    // The session's memory, made on first use; none without a session (a view shown alone).
    static CodaExportMemory* of(Session* session);
};

// The period the dialog opens on: the one last exported from this dossier in the session,
// else the view's, else the span of the files listed (see codaExportInitialRange).
BankDateSpan codaExportOpeningRange(const CodaExportMemory* memory, const DossierToken& companyToken,
                                    const std::vector<CodaFile>& files, const std::optional<BankDateSpan>& chosen,
                                    QDate today);

} // namespace kv
