#pragma once
// What the running service does so that a conflict can be made by hand: it changes one seeded
// record of the first dossier as another device would, raising its version, at each start and
// the first time the whole service is cut. A client that downloaded the dossier, and edits
// that record while the service is cut (or stopped), meets a conflict when it sends the edit.
#include <cstdint>
#include <string>

namespace kvts {

class TestService;

// The demo record: the first journal of the first seeded dossier (the first one its journals
// view lists), whose description changes. A journal because the client can edit one offline.
struct DemoRecord {
    std::string dossierToken;
    std::string resource; // "journals"
    std::int64_t id = 0;
};

// Throws std::invalid_argument when the seed has no such record.
DemoRecord demoRecord(TestService& service);

// Changes the demo record; answers a line for the service's output; never throws.
std::string editDemoRecordElsewhere(TestService& service);

} // namespace kvts
