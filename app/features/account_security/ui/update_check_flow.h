#pragma once
// The update check of this run, provided to the dossier list: the feed read once, the dialog
// only for an offer whose package passed every test, the installation only for the per-user
// install the program runs from, and the restart into the new copy.
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/account_security/logic/update/update_installer.h"
#include "features/account_security/logic/update/update_trust.h"

namespace kv {

class ApiClient;
class FeatureRegistry;

// The per-user install the running program belongs to, if any ($XDG_DATA_HOME, else
// ~/.local/share).
std::optional<UpdateInstall> runningInstall();

// Replaces the built-in version and build with the running install's, once, at start-up.
void loadInstalledVersion();

// Reads the feed `trust` names and, when its offer passes, shows the dialog over `list` (still
// on screen); with `install` it installs there and calls `restart` with the new program.
QCoro::Task<void> offerUpdate(QPointer<QWidget> list, UpdateTrust trust, std::optional<UpdateInstall> install,
                              std::function<void(QString)> restart);

// Ends this copy so that the host starts `program` once it has.
void restartInto(const QString& program);

// Provides the dossier list's UpdateCheckEntry.
void provideUpdateCheck(FeatureRegistry& registry);

} // namespace kv
