#pragma once
// What the sync panel, its conflict cards and the offline settings card show, as plain
// functions of what the offline layer publishes: the widgets only lay these out, so every
// rule of wording, ordering and enabling is tested without a window.
#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "models/json_read.h"
#include "offline/offline_hub.h"
#include "offline/offline_texts.h"
#include "offline/prefetch.h"
#include "offline/sync_engine.h"

namespace kv {

struct PendingMutation;

// ---- the panel's state card

struct PanelStateLook {
    SyncStatusTone tone = SyncStatusTone::Success;
    QString icon; // Material icon name
    QString text;
};
// Conflicts first, then a run under way, then reachable, else out of reach.
PanelStateLook panelStateLookOf(const SyncSnapshot& status);

// One small line under the state card's row.
struct PanelNote {
    enum class Tone { Muted, Error, Warning };
    QString text;
    Tone tone = Tone::Muted;
};
// Last synchronisation (or never), the hint while out of reach, the last error, an
// unavailable store: in that order, each only when it applies.
std::vector<PanelNote> panelNotesOf(const SyncSnapshot& status, const QDateTime& now, const QString& zone);

// ---- pending changes

// The changes listed under "pending": every change of the user's outbox that is not a
// conflict (conflicts have cards of their own), newest first.
std::vector<std::shared_ptr<PendingMutation>> pendingListOf(
    const std::vector<std::shared_ptr<PendingMutation>>& forUser);
// The section's badge: pending and rejected changes together.
int pendingBadgeOf(const std::vector<std::shared_ptr<PendingMutation>>& listed);

// The tile's icon by the change's operation.
QString mutationIconOf(const PendingMutation& change);
// The tile's second line: when the change was made and, when it belongs to another dossier
// than the panel's (or the panel has none) and that dossier has a name on the device, the name.
using DossierNameOf = std::function<std::optional<QString>(const QString& token)>;
QString mutationWhenOf(const PendingMutation& change, const std::optional<QString>& panelDossier,
                       const DossierNameOf& nameOf, const QString& zone);
// "offline.rejected" with the change's error, trimmed.
QString rejectedTextOf(const PendingMutation& change);

// ---- the log

inline constexpr int kPanelLogLines = 12;
// The newest entries the panel lists (the engine's log is newest first).
std::vector<SyncLogEntry> panelLogOf(std::vector<SyncLogEntry> log);
// The dot: error with an error, warning with conflicts, success otherwise.
SyncStatusTone logToneOf(const SyncLogEntry& entry);
// The dossier's name (when known) and the summary, joined by " · ".
QString logTextOf(const SyncLogEntry& entry, const DossierNameOf& nameOf);

// ---- conflicts

// The card's identity: dossier, conflict id and change id joined by "-", so a card keeps its
// choices while the same conflict stays open.
QString conflictKeyOf(const SyncConflict& conflict);
// "offline.res." text of the resource ("-" read as "_"), then the label when it has one.
QString conflictHeadingOf(const SyncConflict& conflict);
// A field as the card names it: the label the service gave it, else the label of the form that
// edits it (the features' contracts name those), else the field's own name.
QString conflictFieldLabelOf(const SyncConflict& conflict, const ConflictField& field,
                             const OfflineContracts& contracts);
// A value as the cell shows it: "-" when absent or empty.
QString conflictCellTextOf(const Json& value);
// Every field: this device's value is the first choice of each.
QSet<QString> allConflictFields(const SyncConflict& conflict);
bool offersMerge(const SyncConflict& conflict);
// Each field, in the conflict's order, to this device's value when it is kept, else to the
// service's.
Json mergedDataOf(const SyncConflict& conflict, const QSet<QString>& keepLocal);

// ---- the offline settings card and its tiles

// The "failed" count of a dossier's offline record, 0 when absent or unreadable.
int failedJobsOf(const Json& dossierRecord);

struct AvailabilityInputs {
    DossierToken token;
    bool runningHere = false; // the prefetcher downloads this dossier
    std::optional<PrefetchProgress> progress;
    std::optional<QDateTime> downloadedAt;
    int failed = 0;
    bool online = true;
    QDateTime now;
    QString zone;
};

struct AvailabilityLook {
    enum class Bar { None, Busy, Value };
    bool downloaded = false;
    bool running = false;
    QString text;
    QString buttonKey;
    bool buttonEnabled = false;
    QString buttonTip; // empty: none
    Bar bar = Bar::None;
    double ratio = 0;
    std::optional<QString> partial;
};
AvailabilityLook availabilityLookOf(const AvailabilityInputs& in);

// The size line of the local data: "…" before the first measurement; of a closed store, what
// closes it (the keyring's key awaited, or no store at all).
QString localSizeTextOf(std::optional<qint64> bytes, bool storeOpen, bool waitsForKey = false);
// The clearing's question, by the number of changes waiting.
QString clearBodyOf(int pending);

} // namespace kv
