#pragma once
// The words the interface uses for the state of the offline layer: how long ago something
// happened, how big a file is, the one-line label of a change waiting to be sent, the strip
// above the dossier list and the workspace, and the status line of the account menu. Plain
// functions of the values the hub publishes, in the current interface language, so every
// view (and its tests) words the same state the same way.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "offline/local_store.h"
#include "offline/offline_hub.h"

namespace kv {

struct PendingMutation;

// How long before `now` the instant `at` was: "offline.ago.now" under a minute (and for an
// instant in the future), then whole minutes, hours and days (each cut toward zero), and
// from seven days on the instant's date and time in the user's zone `zone`.
QString relativeTime(const QDateTime& at, const QDateTime& now, const QString& zone);

// A byte count as "offline.size.b", ".kb" (no decimal), ".mb" (one) or ".gb" (two), by
// powers of 1024, rounded half away from zero and written with a point whatever the language.
QString formatBytes(std::int64_t bytes);
// The number alone, as formatBytes writes it into its text ("1.5", "1024", "0.00").
QString formatBytesNumber(std::int64_t bytes);

// "{type} {name} · {verb}" ("offline.mutation_label"), or "{type} · {verb}" without a
// subject: the resource's "offline.res." text and the operation's "offline.op." text (an
// "action" change takes its action's, "update" when it names none).
QString mutationLabel(const PendingMutation& change);

// The parts of the offline strip, in the order shown (joined by kOfflinePartsSeparator):
// "offline.banner" while offline; "offline.data_of" while answers come from the cache;
// "lx.banner.local_data" when offline without that notice but with a last synchronisation;
// "offline.pending_count" when changes wait (rejected ones are not counted). Dates are written
// in the user's zone `zone`.
QStringList offlineBannerParts(const SyncSnapshot& status, const std::optional<QDateTime>& cacheNotice,
                               const QString& zone);
// Whether the strip is shown at all: offline, or answers served from the cache.
bool offlineBannerShown(const SyncSnapshot& status, const std::optional<QDateTime>& cacheNotice);
QString offlineBannerText(const SyncSnapshot& status, const std::optional<QDateTime>& cacheNotice, const QString& zone);

inline constexpr QStringView kOfflinePartsSeparator = u" · ";

// The one-line status: conflicts, else syncing, else online, else offline; followed by the
// count of changes not yet accepted (pending and rejected) when there are any, and by
// "offline.status.waits_keyring" while the store waits for the keyring's key.
QString syncStatusText(const SyncSnapshot& status);

// The catalogue key of what is said of a closed store: "offline.storage_waits_keyring" while it
// waits for the keyring's key, else "offline.storage_unavailable".
QString storeClosedKey(const SyncSnapshot& status);

// What the user is told at start about the offline store ("offline.notice."): where a store
// set aside went and how many waiting changes were recovered or could not be read, or why
// working offline is off. Empty when there is nothing to say.
QString storeNoticeText(const StoreNotice& notice);

// The colour the status is shown in, as a role the kit maps to the theme.
enum class SyncStatusTone { Error, Accent, Success, Warning };
SyncStatusTone syncStatusTone(const SyncSnapshot& status);

} // namespace kv
