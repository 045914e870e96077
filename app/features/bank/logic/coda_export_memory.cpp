/*
 * Keeps one store of periods per session, created when first asked for, and lets a period stored
 * for the dossier win over codaExportInitialRange.
 */
#include "features/bank/logic/coda_export_memory.h"

#include <memory>

#include "session/session.h"

namespace kv {

CodaExportMemory* CodaExportMemory::of(Session* session)
{
    if (!session)
        return nullptr;
    if (CodaExportMemory* kept = session->attachment<CodaExportMemory>())
        return kept;
    // The session takes ownership; callers only borrow the pointer.
    return &session->attach(std::make_unique<CodaExportMemory>());
}

BankDateSpan codaExportOpeningRange(const CodaExportMemory* memory, const DossierToken& companyToken,
                                    const std::vector<CodaFile>& files, const std::optional<BankDateSpan>& chosen,
                                    QDate today)
{
    // A null memory, as of returns without a session, goes straight to the fallback.
    if (memory)
        if (const auto kept = memory->periods.find(companyToken); kept != memory->periods.end())
            return kept->second;
    return codaExportInitialRange(files, chosen, today);
}

} // namespace kv
