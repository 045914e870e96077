/*
 * Finds one seeded journal and edits it through the service as another device would. The lookup
 * throws when the seed lacks the record, and the edit turns that into a line of text.
 */
#include "sync/demo_conflict.h"

#include <chrono>
#include <exception>
#include <stdexcept>

#include "core/test_service.h"

namespace kvts {

DemoRecord demoRecord(TestService& service)
{
    const SeedFacts& seed = service.seed();
    if (seed.dossiers.empty())
        throw std::invalid_argument("no demo dossier");
    const SeedDossier& dossier = seed.dossiers.front();
    const std::int64_t journal = service.withDatabase([&](Database& db) -> std::int64_t {
        auto q = db.prepare("SELECT MIN(id) FROM journals WHERE company_id = ?;");
        // MIN over no rows still yields one row, holding NULL, so a dossier without journals ends
        // as 0, which the check below takes as "none".
        return q.with(dossier.id).step() ? q.integerOrNull(0).value_or(0) : 0;
    });
    if (journal == 0)
        throw std::invalid_argument("the demo dossier has no journal");
    return DemoRecord{dossier.publicToken, "journals", journal};
}

std::string editDemoRecordElsewhere(TestService& service)
{
    try {
        const DemoRecord demo = demoRecord(service);
        // The text differs at each change, so the service's side of the conflict is always news.
        const auto stamp =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        // The remainder keeps the last six digits of the milliseconds: 1700000123456 gives 123456.
        const Json changes = {
            {"description", "Changé sur un autre appareil (" + std::to_string(stamp % 1000000) + ")"}};
        const SyncEdit edit = service.editElsewhere(demo.dossierToken, demo.resource, demo.id, changes);
        return "edited elsewhere: dossier " + demo.dossierToken + ", journal " + std::to_string(demo.id) + ", version "
               + std::to_string(edit.version);
    } catch (const std::exception& e) {
        // A missing demo record also ends here, so callers see failure only in the text.
        return std::string("demo record not edited: ") + e.what();
    }
}

} // namespace kvts
