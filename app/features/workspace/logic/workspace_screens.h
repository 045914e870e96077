#pragma once
// The screens of a dossier's workspace and of the firm above it that several features open by
// name: each is registered by the feature that makes it and named here, in the logic every one
// of them depends on.
#include <QStringView>

namespace kv::screen_names {

// A dossier's workspace (features/workspace), for the dossier in ScreenArguments::company, on
// ScreenArguments::tab (none: the user's home tab). Another feature opens it through the
// workspace's DossierOpener rather than by name.
inline constexpr QStringView company = u"company";
// The firm's compliance dashboard (features/compliance), for the firm in ScreenArguments::firm
// (none: the user's).
inline constexpr QStringView complianceAlerts = u"complianceAlerts";

} // namespace kv::screen_names
