#pragma once
// What the running service does at each start so that a conflict can be made by hand: it
// changes one seeded record of the first dossier as another device would, raising its version.
// A client that downloaded the dossier before, and edits that record while the service is
// stopped, then meets a conflict when it sends the edit after the restart.
#include <string>

namespace kvts {

class TestService;

// The first customer of the first seeded dossier: its e-mail address and phone number change.
// Answers a line for the start-up output; never throws.
std::string editDemoRecordElsewhere(TestService& service);

} // namespace kvts
