/*
 * Builds the titles, icons, badges and detail lines that describe a login event or session, from
 * the service's JSON and the text catalogue. Each function reads what it needs through the
 * kv::eventfields readers and keeps no state. Service words become catalogue keys by adding a
 * prefix, and known() tells the callers that use it whether such a key has a text, so that each
 * can choose what to show otherwise.
 */
#include "features/account_security/logic/session_labels.h"

#include <QStringList>

#include <cmath>

#include "features/account_security/logic/event_fields.h"
#include "l10n/strings.h"
#include "models/json_read.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::json;
using namespace kv::eventfields;

namespace {

// The catalogue's text of a service word, or none when the catalogue lacks it.
std::optional<QString> known(const QString& key)
{
    // The lookup giving back the key itself is taken as the sign that the catalogue has no text
    // for it.
    const QString found = Strings::of(key);
    if (found == key)
        return std::nullopt;
    return found;
}

bool riskyNetwork(const QString& network) { return network == u"vpn" || network == u"tor" || network == u"hosting"; }

} // namespace

QString sessionTitle(const Json& event, const QString& fallback)
{
    const QString label = text(event, "device_label");
    return label.isEmpty() ? fallback : label;
}

QString sessionIcon(const QString& platform)
{
    static const std::pair<const char16_t*, const char16_t*> kIcons[] = {
        {u"ios", u"phone_iphone"}, {u"ipados", u"tablet_mac"},      {u"android", u"phone_android"},
        {u"macos", u"laptop_mac"}, {u"windows", u"laptop_windows"}, {u"linux", u"desktop_windows"},
        {u"app", u"devices"},
    };
    // Exact, case-sensitive comparison; a word outside the table, the empty one included, falls
    // through to the globe.
    for (const auto& [word, icon] : kIcons)
        if (platform == QStringView(word))
            return QString::fromUtf16(icon);
    return u"language"_s;
}

QString sessionPlatform(const Json& event)
{
    const QString platform = text(event, "platform");
    return platform.isEmpty() ? text(event, "client") : platform;
}

std::vector<SessionTag> sessionBadges(const Json& event)
{
    std::vector<SessionTag> tags;
    if (holdsTrue(event, "open"))
        tags.push_back({Strings::of(u"ss.open"_s), Tone::green});
    const QString network = text(event, "network_type");
    // Other network types get no badge; sessionDetails names them in its line when the catalogue
    // knows them.
    if (riskyNetwork(network))
        tags.push_back({Strings::of(u"ss.net."_s + network), Tone::red});
    if (const Json* flags = field(event, "risk_flags"); flags && flags->is_array())
        for (const Json& flag : *flags) {
            const QString word = textOf(flag).trimmed();
            if (!word.isEmpty())
                tags.push_back({Strings::of(u"ss.flag."_s + word), Tone::red});
        }
    return tags;
}

// Takes whole seconds and drops the remainder at each step: 59 gives "59s", 3900 gives "1 h 05"
// and 90000 gives "1 j 1 h". Minutes are padded to two digits only beside hours, and a negative
// value falls in the seconds branch.
QString formatSessionDuration(std::int64_t s)
{
    if (s < 60)
        return QString::number(s) + u"s"_s;
    const std::int64_t m = s / 60;
    if (m < 60)
        return QString::number(m) + u" min"_s;
    const std::int64_t h = m / 60;
    if (h < 24)
        return QString::number(h) + u" h "_s + QString::number(m % 60).rightJustified(2, u'0');
    const std::int64_t d = s / 86400;
    return QString::number(d) + u" j "_s + QString::number(h % 24) + u" h"_s;
}

// The order of the appends is the order on screen. Parts may be added empty, because the blanks
// are removed just before joining.
QString sessionDetails(const Json& event, const std::optional<QString>& lastUsed)
{
    QStringList parts;
    parts << (present(event, "at_local") ? text(event, "at_local") : text(event, "time_local"));
    parts << lastUsed.value_or(QString()).trimmed();
    parts << (present(event, "app_label") ? u"Kestravon "_s + text(event, "app_label") : text(event, "browser"));
    parts << text(event, "os");
    // A method the catalogue lacks is dropped, whereas an unknown failure reason just below is
    // shown as the service sent it, so the cause of a failure is not lost.
    if (const QString method = text(event, "method"); !method.isEmpty())
        parts << known(u"ss.method."_s + method).value_or(QString());
    if (const QString reason = text(event, "failure_reason"); !reason.isEmpty())
        parts << known(u"ss.failure."_s + reason).value_or(reason);
    QString place = text(event, "location");
    // The ready-made location wins; city and country code are joined only in its absence, and one
    // alone appears without a comma.
    if (place.isEmpty()) {
        QStringList pieces;
        for (const QString& piece : {text(event, "city"), text(event, "country_code")})
            if (!piece.isEmpty())
                pieces << piece;
        place = pieces.join(u", "_s);
    }
    parts << place;
    QStringList network;
    if (const QString type = text(event, "network_type"); !type.isEmpty())
        if (const auto word = known(u"ss.net."_s + type))
            network << *word;
    if (const QString isp = text(event, "isp"); !isp.isEmpty())
        network << isp;
    parts << network.join(u" · "_s);
    parts << text(event, "ip");
    // Only an explicit false in "success" hides the duration; an event without that field still
    // shows it. The number is read as a double and cut to whole seconds, so 59.9 shows as "59s".
    if (const Json* seconds = field(event, "duration_seconds");
        seconds && seconds->is_number() && !holdsFalse(event, "success"))
        parts << Strings::of(u"ss.duration"_s,
                             {{u"duration"_s, formatSessionDuration(std::int64_t(seconds->get<double>()))}});
    // Without this, each empty part would leave a doubled separator in the line.
    parts.removeIf([](const QString& part) { return part.isEmpty(); });
    return parts.join(u" · "_s);
}

// Tests the length alone, not that the two characters are letters or name a country.
bool flagCode(const QString& code) { return code.trimmed().size() == 2; }

} // namespace kv
