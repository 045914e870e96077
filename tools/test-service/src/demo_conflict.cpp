/*
 * Changes the e-mail and phone of one seeded customer through the service's own editElsewhere, and
 * reports the outcome as a line of text. A missing dossier or an exception becomes such a line
 * too, so the caller needs no error handling.
 */
#include "demo_conflict.h"

#include <chrono>
#include <exception>

#include "seed_books.h"
#include "test_service.h"

namespace kvts {

std::string editDemoRecordElsewhere(TestService& service)
{
    try {
        const SeedFacts& seed = service.seed();
        if (seed.dossiers.empty())
            return "no demo dossier to edit";
        const SeedDossier& dossier = seed.dossiers.front();
        const std::int64_t customer = service.data().books(dossier.publicToken).firstCustomer;
        // The values differ at each start, so the service's side of the conflict is always news.
        const auto stamp =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        // A stamp of 1700000123 gives the e-mail suffix 123 and, as 100 + 23, the phone group 123.
        // Adding 100 keeps that group at three digits.
        const Json changes = {{"email", "autre.appareil+" + std::to_string(stamp % 100000) + "@example.test"},
                              {"phone", "+32 2 " + std::to_string(100 + stamp % 900) + " 00 00"}};
        const SyncEdit edit = service.editElsewhere(dossier.publicToken, "third_parties", customer, changes);
        return "edited elsewhere: dossier " + dossier.publicToken + ", third party " + std::to_string(customer)
               + ", version " + std::to_string(edit.version);
    } catch (const std::exception& e) {
        return std::string("demo record not edited: ") + e.what();
    }
}

} // namespace kvts
