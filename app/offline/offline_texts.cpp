/*
 * Builds the offline layer's wording from values handed in, mostly by picking a catalogue key and
 * filling its placeholders through Strings::of or Strings::plural. Nothing is remembered between
 * calls: the clock, the zone and the status come in as arguments. formatBytes and
 * formatBytesNumber rely on the same thresholds, and syncStatusText and syncStatusTone on the same
 * order of cases, so each pair has to change together. Whether the strip is shown and what it says
 * are separate questions, answered by offlineBannerShown and offlineBannerParts.
 */
#include "offline/offline_texts.h"

#include "l10n/strings.h"
#include "offline/pending_mutation.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr std::int64_t kKibi = 1024;
constexpr std::int64_t kMebi = kKibi * kKibi;
constexpr std::int64_t kGibi = kMebi * kKibi;

// `bytes` / `unit` with `decimals` decimals, half away from zero, in integer arithmetic: a
// double would lose the last bytes of large counts. `bytes` is at least `unit` here.
QString offlineTextsScaled(std::int64_t bytes, std::int64_t unit, int decimals)
{
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // With 1572864 bytes, kMebi and one decimal, whole is 1 and the remainder 524288; (524288 * 10
    // * 2 + 1048576) / 2097152 cuts to 5, giving "1.5". Adding one unit before dividing by two is
    // what rounds a half up.
    std::int64_t whole = bytes / unit;
    // The remainder is below 2^30, so this never overflows.
    std::int64_t fraction = ((bytes % unit) * scale * 2 + unit) / (unit * 2);
    // Rounding can fill the fraction up to a whole. Without decimals scale is 1, so this carry is
    // the rounding itself: 1536 bytes in kKibi give whole 1 and fraction 1, hence "2".
    if (fraction == scale) {
        ++whole;
        fraction = 0;
    }
    QString text = QString::number(whole);
    // Zeros on the left keep the digits in their place: a fraction of 5 with two decimals is
    // written "05", so 1.05 does not turn into 1.5.
    if (decimals > 0)
        text += u'.' + QString::number(fraction).rightJustified(decimals, u'0');
    return text;
}

} // namespace

QString relativeTime(const QDateTime& at, const QDateTime& now, const QString& zone)
{
    // msecsTo gives 0 when either date is invalid, so such a pair reads as "now".
    const qint64 seconds = at.msecsTo(now) / 1000;
    const qint64 minutes = seconds / 60;
    if (minutes < 1)
        return Strings::of(u"offline.ago.now"_s);
    if (minutes < 60)
        return Strings::of(u"offline.ago.minutes"_s, {{u"n"_s, QString::number(minutes)}});
    const qint64 hours = seconds / 3600;
    if (hours < 24)
        return Strings::of(u"offline.ago.hours"_s, {{u"n"_s, QString::number(hours)}});
    const qint64 days = seconds / 86400;
    if (days < 7)
        return Strings::of(u"offline.ago.days"_s, {{u"n"_s, QString::number(days)}});
    return dateTimeFormat(zone).format(at);
}

// The unit is chosen before rounding, so a count just under a threshold keeps the smaller unit:
// 1048575 bytes are below kMebi and come out as "1024", not "1.0".
QString formatBytesNumber(std::int64_t bytes)
{
    if (bytes < kKibi)
        return QString::number(bytes);
    if (bytes < kMebi)
        return offlineTextsScaled(bytes, kKibi, 0);
    if (bytes < kGibi)
        return offlineTextsScaled(bytes, kMebi, 1);
    return offlineTextsScaled(bytes, kGibi, 2);
}

QString formatBytes(std::int64_t bytes)
{
    const QString key = bytes < kKibi   ? u"offline.size.b"_s
                        : bytes < kMebi ? u"offline.size.kb"_s
                        : bytes < kGibi ? u"offline.size.mb"_s
                                        : u"offline.size.gb"_s;
    return Strings::of(key, {{u"n"_s, formatBytesNumber(bytes)}});
}

QString mutationLabel(const PendingMutation& change)
{
    // An action is named by its own verb, so "book" is looked up as "offline.op.book"; a blank
    // action counts as a missing one.
    QString verb = change.op;
    if (verb == u"action")
        verb = change.action && !change.action->trimmed().isEmpty() ? change.action->trimmed() : u"update"_s;
    const QString verbText = Strings::of(u"offline.op."_s + verb);
    const QString type = Strings::of(u"offline.res."_s + change.resource);
    const QString name = change.subject.value_or(QString()).trimmed();
    if (name.isEmpty())
        return Strings::of(u"offline.mutation_label_unnamed"_s, {{u"type"_s, type}, {u"verb"_s, verbText}});
    return Strings::of(u"offline.mutation_label"_s, {{u"type"_s, type}, {u"name"_s, name}, {u"verb"_s, verbText}});
}

// Looks at storeWaitsForKey alone, so the key fits only when the store is already known to be
// closed; offlineBannerParts tests storeAvailable first.
QString storeClosedKey(const SyncSnapshot& status)
{
    return status.storeWaitsForKey ? u"offline.storage_waits_keyring"_s : u"offline.storage_unavailable"_s;
}

// Waiting changes alone do not open the strip, yet offlineBannerParts still returns their count
// while online: a non-empty list does not mean that the strip should show.
bool offlineBannerShown(const SyncSnapshot& status, const std::optional<QDateTime>& cacheNotice)
{
    return !status.online || cacheNotice.has_value();
}

QStringList offlineBannerParts(const SyncSnapshot& status, const std::optional<QDateTime>& cacheNotice,
                               const QString& zone)
{
    QStringList parts;
    // Without its store (the keychain did not give its key) nothing is kept on this device:
    // the banner says so rather than promise that changes are.
    if (!status.online)
        parts << Strings::of(status.storeAvailable ? u"offline.banner"_s : storeClosedKey(status));
    // At most one date is given, and that of the cached answers wins over the last
    // synchronisation.
    if (cacheNotice)
        parts << Strings::of(u"offline.data_of"_s, {{u"date"_s, dateTimeFormat(zone).format(*cacheNotice)}});
    else if (!status.online && status.lastSyncAt && status.storeAvailable)
        parts << Strings::of(u"lx.banner.local_data"_s, {{u"date"_s, dateTimeFormat(zone).format(*status.lastSyncAt)}});
    if (status.pending > 0)
        parts << Strings::plural(u"offline.pending_count"_s, status.pending,
                                 {{u"count"_s, QString::number(status.pending)}});
    return parts;
}

QString offlineBannerText(const SyncSnapshot& status, const std::optional<QDateTime>& cacheNotice, const QString& zone)
{
    return offlineBannerParts(status, cacheNotice, zone).join(kOfflinePartsSeparator);
}

QString syncStatusText(const SyncSnapshot& status)
{
    QString text;
    // A conflict hides the other states, so this text does not tell whether the device is online.
    if (status.conflicts > 0)
        text = Strings::of(u"offline.status.conflicts"_s, {{u"count"_s, QString::number(status.conflicts)}});
    else if (status.syncing)
        text = Strings::of(u"offline.status.syncing"_s);
    else if (status.online)
        text = Strings::of(u"offline.status.online"_s);
    else
        text = Strings::of(u"offline.status.offline"_s);
    // Two pending and one rejected change read as 3 here but as 2 in the strip; conflicts are not
    // added, having their own count above.
    const int waiting = status.pending + status.rejected;
    if (waiting > 0)
        text += kOfflinePartsSeparator
                + Strings::plural(u"offline.pending_count"_s, waiting, {{u"count"_s, QString::number(waiting)}});
    // Online or not, nothing is kept on the device until the keyring gives the store its key.
    if (status.storeWaitsForKey)
        text += kOfflinePartsSeparator + Strings::of(u"offline.status.waits_keyring"_s);
    return text;
}

SyncStatusTone syncStatusTone(const SyncSnapshot& status)
{
    if (status.conflicts > 0)
        return SyncStatusTone::Error;
    if (status.syncing)
        return SyncStatusTone::Accent;
    if (status.online)
        return SyncStatusTone::Success;
    return SyncStatusTone::Warning;
}

QString storeNoticeText(const StoreNotice& notice)
{
    const StringArgs folder{{u"folder"_s, notice.folder}};
    // "{count} changes ..." with its own text for one.
    const auto counted = [](const QString& key, int count) {
        return Strings::of(count == 1 ? key + u"_one"_s : key, {{u"count"_s, QString::number(count)}});
    };
    QStringList sentences;
    // A read-only folder or a full disk is told in one sentence and returns at once; only a lost
    // key or a damaged store goes on to the unreadable changes below.
    switch (notice.kind) {
    case StoreNotice::Kind::None:
        return {};
    case StoreNotice::Kind::ReadOnly:
        return Strings::of(u"offline.notice.read_only"_s, folder);
    case StoreNotice::Kind::DiskFull:
        return Strings::of(u"offline.notice.disk_full"_s, folder);
    case StoreNotice::Kind::KeyLost:
        sentences << Strings::of(u"offline.notice.key_lost"_s, folder);
        break;
    case StoreNotice::Kind::Damaged:
        sentences << Strings::of(u"offline.notice.damaged"_s, folder);
        if (notice.salvaged > 0)
            sentences << counted(u"offline.notice.salvaged"_s, notice.salvaged);
        break;
    }
    // An absent count means that nobody knows how many were lost, which is said; a count of zero
    // adds nothing. Damaged with 3 salvaged and 1 unreadable gives three sentences, the last from
    // the "_one" key.
    if (!notice.unreadable)
        sentences << Strings::of(u"offline.notice.unreadable_unknown"_s);
    else if (*notice.unreadable > 0)
        sentences << counted(u"offline.notice.unreadable"_s, *notice.unreadable);
    return sentences.join(u' ');
}

} // namespace kv
