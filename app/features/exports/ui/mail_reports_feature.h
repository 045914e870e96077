#pragma once
#include "shell/feature_registry.h"

namespace kv {

// Hands the shell the dialog that mails a dossier's reports, which the dossier's views open
// through the door of shell/mail_report_door.h; called once by the application's entry point.
void registerMailReports(FeatureRegistry& registry);

} // namespace kv
