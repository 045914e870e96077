#pragma once
// The user's time zone. The service stores instants in UTC; people want them shown in one chosen
// zone (Brussels unless they pick another), whatever the machine's clock says. The zone knowledge
// is our own small table of standard offsets and summer-time rules, so every machine shows the
// same wall time for the same instant. Each user's choice is kept under
// "kestravon.user_timezone.<user id>" (under "kestravon.user_timezone" when no user owns it), so
// that one user's zone never applies to another who signs in on the same machine.
//
// The zone in force is the signed-in user's: each Session has its own UserTime, so the next user
// starts from the default until their own zone is applied.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "util/notifier.h"

namespace kv {

class Preferences;

class UserTime {
public:
    static const QString& defaultZone(); // "Europe/Brussels"

    // The zone in force; the default until one is applied.
    Notifier<QString> zone{defaultZone()};

    void setPreferences(Preferences* prefs) { m_prefs = prefs; }
    // The user whose zone remember() stores and restore() reads; none: nobody in particular.
    void setOwner(std::optional<std::int64_t> userId) { m_owner = userId; }

    // Makes `name` current, or the default when it is missing or not in the table; nothing is
    // stored. Returns the zone now in force.
    QString configure(const std::optional<QString>& name);
    // Configures with `name`, then stores the zone now in force (so an unknown name stores the
    // default). Without a preference store nothing is written.
    void remember(const QString& name);
    // Configures with the owner's stored zone; without one, the device's.
    void restore();
    // The machine's own zone when the table knows it, else the default.
    static QString deviceZone();

    // The table's zone names sorted by code unit ("Africa/Abidjan" first, "UTC" last).
    static const QStringList& available();
    static bool isKnown(const QString& name);

    // Offset from UTC, in minutes, of the named zone at the instant `utc`; the default zone's
    // offset for a name outside the table.
    static int offsetMinutes(const QString& zone, const QDateTime& instant);

    // A UTC value whose fields read as the wall-clock time of the current zone at `instant`.
    // For display only: it is not the same instant any more.
    QDateTime wall(const QDateTime& instant) const;
    static QDateTime wallIn(const QString& zone, const QDateTime& instant);

    // The UTC instant at which the zone's clocks read `minuteOfDay` on `day`: the inverse of
    // wallIn(). A wall time that never happens (the hour skipped in spring) moves forward by
    // the gap; one that happens twice (the hour repeated in autumn) takes its first pass.
    QDateTime instant(QDate day, int minuteOfDay) const;
    static QDateTime instantIn(const QString& zone, QDate day, int minuteOfDay);

private:
    QString storeKey() const;

    Preferences* m_prefs = nullptr;
    std::optional<std::int64_t> m_owner;
};

// A date format that shows the wall time of a zone (the user's) rather than the instant itself.
class UserDateFormat {
public:
    UserDateFormat(QString pattern, QLocale locale, QString zone = UserTime::defaultZone())
        : m_pattern(std::move(pattern)), m_locale(std::move(locale)), m_zone(std::move(zone))
    {}
    QString format(const QDateTime& instant) const;
    const QString& pattern() const { return m_pattern; }

private:
    QString m_pattern;
    QLocale m_locale;
    QString m_zone;
};

} // namespace kv
