#pragma once
// How the mailed-report routes of the test service answer, for tests and runs that need a role
// that may not send, a refused send, field errors or a slow preview. Also reached over HTTP:
// POST /__control/mail-reports {"can_send", "send_status", "demo_mode", "send_errors",
// "preview_errors", "failed", "preview_delay_ms"}; DELETE /__control/mail-reports goes back to
// the defaults.
#include <optional>

#include "core/http_util.h"

namespace kvts {

class Database;

struct MailReportSwitches {
    bool canSend = true;                 // "can_send" of the templates and the recipients
    std::optional<int> sendStatus;       // every send refused with this status (403: not allowed)
    bool demoMode = false;               // every send refused with the code "demo_mode"
    Json sendErrors = Json::object();    // field -> messages: every send refused with these (422)
    Json previewErrors = Json::object(); // the same for every preview
    int failed = 0;                      // the last this many recipients of a send fail
    int previewDelayMs = 0;              // a preview answers only after this long
};

void setMailReportSwitches(Database& db, const MailReportSwitches& switches);
MailReportSwitches mailReportSwitches(Database& db);
// Read from a control request's body; keys left out keep their defaults.
MailReportSwitches mailReportSwitchesFrom(const Json& body);

} // namespace kvts
