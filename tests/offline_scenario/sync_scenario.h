#pragma once
// One user's day without a connection, as the crash and fault tests replay it through the
// real HTTP client, request hook, store and sync engine against the test service:
//   1. online: the dossier's journals, third parties and journal rules are read (and cached),
//      and a first run places the dossier's synchronisation cursor;
//   2. the service cannot be reached: a journal and a third party are created, a journal
//      rule is created on the new journal and a recurring entry names the new party
//      (temporary ids the service must never see; a recurring entry's class goes before a
//      party's, yet it must reach the service after it), and an existing journal is
//      renamed: five queued writes;
//   3. the service is back: a run starts and, while it marks the new journal as sent, the
//      journal is edited (the edit must reach the service, after the journal); then runs
//      push and pull until nothing is pending.
// Progress is kept beside the store, so a program killed anywhere and started again goes
// on where it stopped: a write whose queueing never completed is made again (the user was
// never told it was queued), a queued one never twice.
#include <QString>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"

namespace kv {
class LocalStore;
class OfflineHub;
} // namespace kv

namespace kvscenario {

struct Setup {
    QString folder;     // holds the store ("kestravon_offline") and the progress file
    QString serviceUrl; // "http://127.0.0.1:<port>/v1"
    QString token;      // a bearer token of the service's admin
    QString dossier;    // the dossier's public token
    QString storeKey;   // the store key as the keychain keeps it (Base64 of 32 bytes)
};

// Runs the scenario from where an earlier run stopped. Throws when a step cannot complete
// (the store is unavailable, a write was refused, the runs never empty the outbox).
QCoro::Task<kv::Json> run(Setup setup);

// What an interrupted run must end with as an uninterrupted one does: the pending changes
// and the dossier's cached answers, without the times that differ from run to run.
QCoro::Task<kv::Json> finalState(kv::OfflineHub& hub, QString dossier);

// Stores one downloaded file as the prefetch does and reads it back; a file an earlier,
// interrupted run left must be whole. Throws when it is not, or when the store fails.
QCoro::Task<void> storeOneFile(QString folder, QString storeKey);

// The folder of the store inside Setup::folder.
QString storeFolder(const QString& folder);

} // namespace kvscenario
