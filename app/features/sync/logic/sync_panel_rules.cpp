/*
 * Derives the texts, icons, tones and button states of the sync panel and the offline settings
 * card from values passed in. The caller supplies the current time, the zone and the dossier name
 * lookup, and nothing is remembered between calls. Pending changes and conflicts take separate
 * paths: pendingListOf filters the outbox for the tiles and the badge, while a conflict gets a
 * key, a heading and field labels. The set of fields kept from this device starts from
 * allConflictFields and ends in mergedDataOf, which builds the resolved values.
 */
#include "features/sync/logic/sync_panel_rules.h"

#include <algorithm>

#include "l10n/strings.h"
#include "l10n/word_text.h"
#include "offline/pending_mutation.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;
using namespace kv::json;

namespace kv {

namespace {

const QString kSyncPanelJoin = u" \u00b7 "_s;

} // namespace

// ---- the panel's state card

PanelStateLook panelStateLookOf(const SyncSnapshot& status)
{
    // Two conflicts found while a run is under way still show the error look with count 2; the
    // sync icon appears only once the count is below 1.
    if (status.conflicts >= 1)
        return {SyncStatusTone::Error, u"error"_s,
                Strings::of(u"offline.status.conflicts"_s, {{u"count"_s, QString::number(status.conflicts)}})};
    if (status.syncing)
        return {SyncStatusTone::Accent, u"sync"_s, Strings::of(u"offline.status.syncing"_s)};
    if (status.online)
        return {SyncStatusTone::Success, u"cloud_done"_s, Strings::of(u"offline.status.online"_s)};
    return {SyncStatusTone::Warning, u"cloud_off"_s, Strings::of(u"offline.status.offline"_s)};
}

std::vector<PanelNote> panelNotesOf(const SyncSnapshot& status, const QDateTime& now, const QString& zone)
{
    std::vector<PanelNote> notes;
    // One of these two notes is present whatever the state, so the result holds at least one line.
    // The date is read only in the branch where it exists.
    if (!status.lastSyncAt)
        notes.push_back({Strings::of(u"offline.never_synced"_s), PanelNote::Tone::Muted});
    else
        notes.push_back(
            {Strings::of(u"offline.last_sync"_s, {{u"ago"_s, relativeTime(*status.lastSyncAt, now, zone)},
                                                  {u"date"_s, dateTimeFormat(zone).format(*status.lastSyncAt)}}),
             PanelNote::Tone::Muted});
    if (!status.online)
        notes.push_back({Strings::of(u"offline.offline_hint"_s), PanelNote::Tone::Muted});
    if (status.lastError)
        notes.push_back(
            {Strings::of(u"offline.last_error"_s, {{u"error"_s, *status.lastError}}), PanelNote::Tone::Error});
    if (!status.storeAvailable)
        notes.push_back({Strings::of(storeClosedKey(status)), PanelNote::Tone::Warning});
    return notes;
}

// ---- pending changes

std::vector<std::shared_ptr<PendingMutation>> pendingListOf(
    const std::vector<std::shared_ptr<PendingMutation>>& forUser)
{
    std::vector<std::shared_ptr<PendingMutation>> listed;
    // Walking backwards gives newest first only because the outbox is expected oldest first. Null
    // entries are skipped, and the listed pointers share the outbox's own changes.
    for (auto it = forUser.rbegin(); it != forUser.rend(); ++it)
        if (*it && !(*it)->isConflict())
            listed.push_back(*it);
    return listed;
}

int pendingBadgeOf(const std::vector<std::shared_ptr<PendingMutation>>& listed)
{
    // A listed change that is neither pending nor rejected keeps its tile but is not counted, so
    // the badge can be lower than the number of tiles.
    return static_cast<int>(std::count_if(listed.begin(), listed.end(), [](const auto& change) {
        return change && (change->isPending() || change->isRejected());
    }));
}

QString mutationIconOf(const PendingMutation& change)
{
    if (change.op == u"create")
        return u"add"_s;
    if (change.op == u"delete")
        return u"delete_outline"_s;
    // An action without a name, or with one other than "restore", gets the hiding icon. Operations
    // not tested here fall through to the edit icon.
    if (change.op == u"action")
        return change.action && *change.action == u"restore" ? u"restore"_s : u"visibility_off"_s;
    return u"edit"_s;
}

QString mutationWhenOf(const PendingMutation& change, const std::optional<QString>& panelDossier,
                       const DossierNameOf& nameOf, const QString& zone)
{
    QString line = dateTimeFormat(zone).format(change.occurredAt);
    if (!panelDossier || *panelDossier != change.company) {
        // An empty std::function throws when called, so a missing lookup is treated like an
        // unknown name and the line keeps the date alone.
        const std::optional<QString> name = nameOf ? nameOf(change.company) : std::nullopt;
        if (name && !name->isEmpty())
            line += kSyncPanelJoin + *name;
    }
    return line;
}

QString rejectedTextOf(const PendingMutation& change)
{
    // A missing error fills its place with an empty text; trimming removes the blank this may
    // leave at the end.
    return Strings::of(u"offline.rejected"_s, {{u"error"_s, change.error.value_or(QString())}}).trimmed();
}

// ---- the log

std::vector<SyncLogEntry> panelLogOf(std::vector<SyncLogEntry> log)
{
    // The test matters because resize also grows: a log of 5 entries would be padded to 12 with
    // blank ones. The log is taken by value, so the caller's list is not cut.
    if (log.size() > static_cast<std::size_t>(kPanelLogLines))
        log.resize(kPanelLogLines);
    return log;
}

SyncStatusTone logToneOf(const SyncLogEntry& entry)
{
    if (entry.error)
        return SyncStatusTone::Error;
    // Rejected changes do not affect the tone; logTextOf is where they are mentioned.
    return entry.conflicts < 1 ? SyncStatusTone::Success : SyncStatusTone::Warning;
}

QString logTextOf(const SyncLogEntry& entry, const DossierNameOf& nameOf)
{
    QString summary;
    if (entry.error) {
        summary = Strings::of(u"offline.log_error"_s, {{u"error"_s, *entry.error}});
    } else {
        // With 3 sent, 5 received, no conflict and 1 rejected, the summary is the sent and
        // received line, the joiner, then the rejected text. An entry with an error shows none of
        // these counts.
        summary = Strings::of(u"offline.log_line"_s, {{u"sent"_s, QString::number(entry.applied)},
                                                      {u"received"_s, QString::number(entry.pulled)}});
        if (entry.conflicts >= 1)
            summary += kSyncPanelJoin
                       + Strings::plural(u"offline.log_conflicts"_s, entry.conflicts,
                                         {{u"count"_s, QString::number(entry.conflicts)}});
        if (entry.rejected >= 1)
            summary += kSyncPanelJoin
                       + Strings::plural(u"offline.log_rejected"_s, entry.rejected,
                                         {{u"count"_s, QString::number(entry.rejected)}});
    }
    const std::optional<QString> name = entry.company && nameOf ? nameOf(*entry.company) : std::nullopt;
    return name && !name->isEmpty() ? *name + kSyncPanelJoin + summary : summary;
}

// ---- conflicts

QString conflictKeyOf(const SyncConflict& conflict)
{
    // Missing ids leave their place empty but keep the separators: dossier "7" with conflict 12
    // and no change id gives "7-12-".
    return conflict.company.text() + u'-' + (conflict.conflictId ? QString::number(*conflict.conflictId) : QString())
           + u'-' + conflict.clientMutationId.value_or(QString());
}

QString conflictHeadingOf(const SyncConflict& conflict)
{
    QString resource = conflict.resource;
    resource.replace(u'-', u'_');
    QString heading = wordText(u"offline.res."_s, resource);
    if (conflict.label && !conflict.label->isEmpty())
        heading += u' ' + *conflict.label;
    return heading;
}

QString conflictFieldLabelOf(const SyncConflict& conflict, const ConflictField& field,
                             const OfflineContracts& contracts)
{
    // A label equal to the field's raw name, such as "due_date" for "due_date", says nothing new,
    // so it counts as missing and the contracts are asked.
    if (!field.label.isEmpty() && field.label != field.field)
        return field.label;
    QString resource = conflict.resource;
    resource.replace(u'-', u'_');
    if (const std::optional<QString> key = contracts.fieldLabelKey(resource, field.field))
        return Strings::of(*key);
    return field.label.isEmpty() ? field.field : field.label;
}

QString conflictCellTextOf(const Json& value)
{
    if (value.is_null())
        return u"-"_s;
    const QString text = textOf(value);
    return text.isEmpty() ? u"-"_s : text;
}

QSet<QString> allConflictFields(const SyncConflict& conflict)
{
    QSet<QString> fields;
    for (const ConflictField& f : conflict.fields)
        fields.insert(f.field);
    return fields;
}

// With a single field, a merge could only repeat one side's value, so the choice starts at two.
bool offersMerge(const SyncConflict& conflict) { return conflict.fields.size() >= 2; }

Json mergedDataOf(const SyncConflict& conflict, const QSet<QString>& keepLocal)
{
    Json data = Json::object();
    // With amount 10 here and 12 on the service, keeping "amount" gives 10, while a field left out
    // of the set takes the service's value. Names in the set that are not in the conflict add
    // nothing.
    for (const ConflictField& f : conflict.fields)
        data[toUtf8(f.field)] = keepLocal.contains(f.field) ? f.client : f.server;
    return data;
}

// ---- the offline settings card and its tiles

int failedJobsOf(const Json& dossierRecord)
{
    if (!dossierRecord.is_object())
        return 0;
    // A negative count is raised to 0, so callers can test for more than zero.
    return static_cast<int>(std::max<std::int64_t>(0, int_(at(dossierRecord, "failed"))));
}

AvailabilityLook availabilityLookOf(const AvailabilityInputs& in)
{
    AvailabilityLook look;
    // Progress may be absent or belong to another dossier; its numbers are used only when the
    // token matches. Later code reads the progress only behind this flag.
    const bool running = in.runningHere && in.progress && in.progress->company == in.token;
    look.running = running;
    look.downloaded = in.downloadedAt.has_value();
    if (running && in.progress->files)
        look.text =
            Strings::of(u"offline.downloading_files"_s, {{u"done"_s, QString::number(in.progress->filesDone)},
                                                         {u"total"_s, QString::number(in.progress->filesTotal)}});
    else if (running)
        look.text = Strings::of(u"offline.downloading"_s, {{u"done"_s, QString::number(in.progress->done)},
                                                           {u"total"_s, QString::number(in.progress->total)}});
    else if (!look.downloaded)
        look.text = Strings::of(u"offline.not_available_yet"_s);
    else
        look.text = Strings::of(u"offline.available"_s, {{u"ago"_s, relativeTime(*in.downloadedAt, in.now, in.zone)}});
    // The wording follows the existing copy even during a run: a first download keeps "make
    // available" until a download date exists.
    look.buttonKey = look.downloaded ? u"offline.update"_s : u"offline.make_available"_s;
    // A dossier already downloading elsewhere in the layer is still refused by the prefetcher;
    // the button only follows this dossier's own run.
    look.buttonEnabled = in.online && !in.runningHere;
    // A button disabled by a run gets no tip; only the lack of a connection is explained.
    if (!in.online)
        look.buttonTip = Strings::of(u"offline.requires_connection"_s);
    if (running) {
        // With a total still at 0 there is no share to show, so the bar is busy and ratio() is not
        // called.
        look.bar = in.progress->total != 0 ? AvailabilityLook::Bar::Value : AvailabilityLook::Bar::Busy;
        look.ratio = look.bar == AvailabilityLook::Bar::Value ? in.progress->ratio() : 0;
    }
    // Failures are shown only for a copy that exists and is not being downloaded again, so the
    // note disappears during an update.
    if (!running && look.downloaded && in.failed > 0)
        look.partial = Strings::plural(u"offline.partial"_s, in.failed, {{u"count"_s, QString::number(in.failed)}});
    return look;
}

QString localSizeTextOf(std::optional<qint64> bytes, bool storeOpen, bool waitsForKey)
{
    // A closed store wins over any size passed in, so an earlier measurement is not shown for data
    // that cannot be opened.
    if (!storeOpen)
        return Strings::of(waitsForKey ? u"offline.storage_waits_keyring"_s : u"offline.storage_unavailable"_s);
    return Strings::of(u"offline.local_size"_s, {{u"size"_s, bytes ? formatBytes(*bytes) : u"\u2026"_s}});
}

QString clearBodyOf(int pending)
{
    // Zero and negative counts both get the plain question, so the plural text is asked only for 1
    // or more.
    if (pending < 1)
        return Strings::of(u"offline.clear_body"_s);
    return Strings::plural(u"offline.clear_body_pending"_s, pending, {{u"count"_s, QString::number(pending)}});
}

} // namespace kv
