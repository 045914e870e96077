#include "models/json_read.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace kv {

std::int64_t JsonNumber::toInt() const
{
    if (m_isInt)
        return m_int;
    if (!std::isfinite(m_double) || m_double >= 9223372036854775808.0 || m_double < -9223372036854775808.0)
        return 0;
    return static_cast<std::int64_t>(m_double);
}

Decimal JsonNumber::toDecimal() const
{
    if (m_isInt) {
        if (m_int > std::numeric_limits<std::int64_t>::max() / Decimal::kScale
            || m_int < std::numeric_limits<std::int64_t>::min() / Decimal::kScale)
            return Decimal();
        return Decimal(m_int);
    }
    return Decimal::fromDouble(m_double).value_or(Decimal());
}

namespace json {

namespace {

// An ISO 8601 date or date-time in UTF-8, read as parseIsoDate reads its text.
std::optional<QDateTime> readDate(std::string_view utf8);

constexpr double kInt64Limit = 9223372036854775808.0; // 2^63

// Rounds half away from zero; none when the value has no 64-bit integer.
std::optional<std::int64_t> roundToInt(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    const double r = std::round(d);
    if (r >= kInt64Limit || r < -kInt64Limit)
        return std::nullopt;
    return static_cast<std::int64_t>(r);
}

QString doubleText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Shortest text that reads back to the same double; whole values keep a ".0"
    // so that 3.0 stays apart from 3, as the service's own printing does.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, res.ptr);
    const double a = std::fabs(d);
    if (a != 0.0 && (a >= 1e21 || a < 1e-6)) {
        // Exponent form: mantissa keeps ".0"-less shortest digits, sign on the exponent.
        auto e = s.find('e');
        if (e == std::string::npos) {
            res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
            s.assign(buf, res.ptr);
            e = s.find('e');
        }
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        int ev = std::stoi(exp);
        return QString::fromStdString(mant + "e" + (ev >= 0 ? "+" : "") + std::to_string(ev));
    }
    if (s.find('e') != std::string::npos) {
        res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
        s.assign(buf, res.ptr);
    }
    if (s.find('.') == std::string::npos)
        s += ".0";
    return QString::fromStdString(s);
}

// [+-] digits [. digits] [e [+-] digits], or [+-] . digits [e ...]: a decimal in the form
// the service writes, ASCII digits only; checked by hand, as an answer holds thousands.
template <typename Char>
bool isDecimalText(std::basic_string_view<Char> t)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    const std::size_t whole = digits();
    std::size_t fraction = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        fraction = digits();
    }
    if (whole == 0 && fraction == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == t.size();
}

} // namespace

namespace {

// Where the next key of the objects being read most likely stands. A record's reader asks
// for its keys mostly in the order the service writes them, so the key asked for is most
// often the one just after the key found before it: it is tried first, then the rest of the
// object from there on, wrapping round. A few objects are followed at once, as a record reads
// its nested ones (a document's lines, their accounts) between two keys of its own. Keys are
// unique in a tree (both parsers keep a repeated key once), so the key found from the cursor
// is the one a search from the start would find; an object gone and another made at the same
// address only costs a search.
class KeyCursors {
public:
    const Json* find(const Json::object_t& map, std::string_view key)
    {
        const std::size_t size = map.size();
        if (size == 0)
            return nullptr;
        Cursor& cursor = cursorOf(&map);
        std::size_t at = cursor.next < size ? cursor.next : 0;
        for (std::size_t seen = 0; seen < size; ++seen) {
            const auto& [name, value] = map.begin()[static_cast<std::ptrdiff_t>(at)];
            if (name.size() == key.size() && name == key) {
                cursor.next = at + 1;
                return &value;
            }
            if (++at == size)
                at = 0;
        }
        return nullptr;
    }

private:
    struct Cursor {
        const Json::object_t* map = nullptr;
        std::size_t next = 0;
    };

    Cursor& cursorOf(const Json::object_t* map)
    {
        for (Cursor& c : m_cursors)
            if (c.map == map)
                return c;
        Cursor& taken = m_cursors[m_oldest];
        m_oldest = (m_oldest + 1) % m_cursors.size();
        taken = Cursor{map, 0};
        return taken;
    }

    std::array<Cursor, 4> m_cursors{};
    std::size_t m_oldest = 0;
};

} // namespace

const Json* at(const Json& obj, std::string_view key)
{
    if (!obj.is_object())
        return nullptr;
    thread_local KeyCursors cursors;
    const Json* v = cursors.find(obj.get_ref<const Json::object_t&>(), key);
    if (v == nullptr || v->is_null())
        return nullptr;
    return v;
}

JsonView at(const JsonView& obj, std::string_view key)
{
    const JsonView v = obj.find(key);
    return v.is_null() ? JsonView() : v;
}

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string toUtf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

namespace {

// What the generic readers ask of a value, for each kind of value.
std::string_view stringOf(const Json* v) { return v->get_ref<const std::string&>(); }
std::string_view stringOf(const JsonView& v) { return v.string(); }
bool booleanOf(const Json* v) { return v->get<bool>(); }
bool booleanOf(const JsonView& v) { return v.boolean(); }
std::int64_t signedOf(const Json* v) { return v->get<std::int64_t>(); }
std::int64_t signedOf(const JsonView& v) { return v.int64(); }
std::uint64_t unsignedOf(const Json* v) { return v->get<std::uint64_t>(); }
std::uint64_t unsignedOf(const JsonView& v) { return v.uint64(); }
double doubleOf(const Json* v) { return v->get<double>(); }
double doubleOf(const JsonView& v) { return v.number(); }
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// A string value's text: a view's comes shared with its equals of the same document.
QString textOfString(const Json* v) { return fromUtf8(stringOf(v)); }
QString textOfString(const JsonView& v) { return v.text(); }
QString dumpOf(const Json* v) { return fromUtf8(v->dump()); }
QString dumpOf(const JsonView& v) { return fromUtf8(dumpJson(v.toJson())); }
// The handle of an element met in a list: a pointer to a tree's, a view itself.
const Json* handleOf(const Json& e) { return &e; }
const JsonView& handleOf(const JsonView& e) { return e; }

} // namespace

template <typename P>
static QString textOfValue(const P& v)
{
    if (absent(v))
        return QStringLiteral("null");
    if (v->is_string())
        return textOfString(v);
    if (v->is_boolean())
        return booleanOf(v) ? QStringLiteral("true") : QStringLiteral("false");
    if (v->is_number_unsigned())
        return QString::number(unsignedOf(v));
    if (v->is_number_integer())
        return QString::number(signedOf(v));
    if (v->is_number_float())
        return doubleText(doubleOf(v));
    return dumpOf(v);
}

QString textOf(const JsonView& v) { return textOfValue(v); }

QString textOf(const Json* v) { return textOfValue(v); }

namespace {

template <typename Char>
using TextView = std::basic_string_view<Char>;

TextView<char16_t> viewOf(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The ASCII text without the blanks around it, as QString::trimmed cuts them.
TextView<char> asciiTrimmed(TextView<char> t)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!t.empty() && blank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && blank(t.back()))
        t.remove_suffix(1);
    return t;
}

bool isAscii(std::string_view t)
{
    return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A whole integer, already trimmed: optional sign, decimal digits or 0x hex, in 64 bits.
template <typename Char>
std::optional<std::int64_t> integerText(TextView<Char> t)
{
    if (t.empty())
        return std::nullopt;
    bool negative = false;
    if (t.front() == '+' || t.front() == '-') {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    if (t.empty())
        return std::nullopt;
    // Accumulate as unsigned magnitude so that the most negative value still fits.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    std::uint64_t magnitude = 0;
    for (const Char c : t) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base))
            return std::nullopt;
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    if (negative)
        return magnitude == (std::uint64_t(1) << 63) ? std::numeric_limits<std::int64_t>::min()
                                                     : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

// An integer as above or a decimal with an optional exponent, already trimmed.
template <typename Char>
std::optional<JsonNumber> numberText(TextView<Char> t)
{
    if (auto i = integerText(t))
        return JsonNumber(*i);
    if (!isDecimalText(t))
        return std::nullopt;
    if (t.front() == '+')
        t.remove_prefix(1);
    // Only ASCII is left: the decimal's own characters.
    char buf[64];
    std::string longer;
    const char* from = buf;
    if (t.size() < sizeof buf) {
        std::copy(t.begin(), t.end(), buf);
        buf[t.size()] = '\0';
    } else {
        longer.assign(t.begin(), t.end());
        from = longer.c_str();
    }
    double d = 0;
    const auto res = std::from_chars(from, from + t.size(), d);
    if (res.ec == std::errc::result_out_of_range) {
        // Out of double range: keep the sign and magnitude as the service's parser would.
        d = std::strtod(from, nullptr);
    } else if (res.ec != std::errc() || res.ptr != from + t.size()) {
        return std::nullopt;
    }
    return JsonNumber(d);
}

// A number's text in UTF-8, read as parseNumber reads its text.
std::optional<JsonNumber> readNumber(std::string_view utf8)
{
    if (isAscii(utf8))
        return numberText(asciiTrimmed(utf8));
    return parseNumber(fromUtf8(std::string(utf8)));
}

std::optional<std::int64_t> readInteger(std::string_view utf8)
{
    if (isAscii(utf8))
        return integerText(asciiTrimmed(utf8));
    return parseInteger(fromUtf8(std::string(utf8)));
}

} // namespace

std::optional<std::int64_t> parseInteger(const QString& text)
{
    const QString t = text.trimmed();
    return integerText(viewOf(t));
}

std::optional<JsonNumber> parseNumber(const QString& text)
{
    const QString t = text.trimmed();
    return numberText(viewOf(t));
}

namespace {

template <typename P>
std::int64_t intOf(const P& v)
{
    if (!absent(v)) {
        if (v->is_number_integer() && !v->is_number_unsigned())
            return signedOf(v);
        if (v->is_number_unsigned()) {
            const auto u = unsignedOf(v);
            return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                       ? 0
                       : static_cast<std::int64_t>(u);
        }
    }
    if (!absent(v) && v->is_string())
        return readInteger(stringOf(v)).value_or(0);
    return parseInteger(absent(v) ? QString() : textOf(v)).value_or(0);
}

template <typename P>
std::optional<std::int64_t> intOrNullOf(const P& v)
{
    if (absent(v))
        return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = unsignedOf(v);
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer())
        return signedOf(v);
    if (v->is_number_float())
        return roundToInt(doubleOf(v));
    const auto n = v->is_string() ? readNumber(stringOf(v)) : parseNumber(textOf(v));
    if (!n)
        return std::nullopt;
    if (n->isInteger())
        return n->toInt();
    return roundToInt(n->toDouble());
}

template <typename P>
JsonNumber numOf(const P& v)
{
    if (!absent(v)) {
        if (v->is_number_unsigned()) {
            const auto u = unsignedOf(v);
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return JsonNumber(static_cast<std::int64_t>(u));
            return JsonNumber(static_cast<double>(u));
        }
        if (v->is_number_integer())
            return JsonNumber(signedOf(v));
        if (v->is_number_float())
            return JsonNumber(doubleOf(v));
    }
    if (!absent(v) && v->is_string())
        return readNumber(stringOf(v)).value_or(JsonNumber(std::int64_t(0)));
    return parseNumber(absent(v) ? QString() : textOf(v)).value_or(JsonNumber(std::int64_t(0)));
}

template <typename P>
bool boolOf(const P& v, bool fallback)
{
    if (absent(v))
        return fallback;
    if (v->is_boolean())
        return booleanOf(v);
    if (v->is_number())
        return doubleOf(v) == 1.0;
    if (v->is_string()) {
        const std::string_view s = stringOf(v);
        return s == "1" || s == "true";
    }
    return false;
}

template <typename P>
std::optional<QString> strOrNullOf(const P& v)
{
    if (absent(v) || v->is_array() || v->is_object())
        return std::nullopt;
    QString t = textOf(v);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

template <typename P>
std::optional<QDateTime> dateOrNullOf(const P& v)
{
    if (absent(v))
        return std::nullopt;
    if (v->is_string())
        return readDate(stringOf(v));
    return parseIsoDate(textOf(v));
}

std::optional<Json> mapOf(const Json* v) { return *v; }
std::optional<Json> mapOf(const JsonView& v) { return v.toJson(); }

template <typename P>
std::optional<Json> mapOrNullOf(const P& v)
{
    if (absent(v) || !v->is_object())
        return std::nullopt;
    return mapOf(v);
}

template <typename P>
QStringList stringListOf(const P& v)
{
    QStringList out;
    if (absent(v) || !v->is_array())
        return out;
    for (const auto& e : *v) {
        QString t;
        if (e.is_object()) {
            if (const auto id = at(e, "id"))
                t = textOf(id);
            else if (const auto name = at(e, "name"))
                t = textOf(name);
        } else {
            t = textOf(handleOf(e));
        }
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

template <typename P>
LookupStatus lookupStatusOf(const P& v)
{
    LookupStatus s;
    if (!absent(v) && v->is_object()) {
        s.code = strOrNullOf(at(*v, "code"));
        s.label = strOrNullOf(at(*v, "label"));
        if (const auto a = at(*v, "active"))
            s.active = boolOf(a, false);
        return s;
    }
    s.code = strOrNullOf(v);
    s.label = s.code;
    return s;
}

} // namespace

std::int64_t int_(const Json* v) { return intOf(v); }
std::int64_t int_(const JsonView& v) { return intOf(v); }
std::optional<std::int64_t> intOrNull_(const Json* v) { return intOrNullOf(v); }
std::optional<std::int64_t> intOrNull_(const JsonView& v) { return intOrNullOf(v); }
JsonNumber num_(const Json* v) { return numOf(v); }
JsonNumber num_(const JsonView& v) { return numOf(v); }
bool bool_(const Json* v, bool fallback) { return boolOf(v, fallback); }
bool bool_(const JsonView& v, bool fallback) { return boolOf(v, fallback); }
std::optional<QString> strOrNull_(const Json* v) { return strOrNullOf(v); }
std::optional<QString> strOrNull_(const JsonView& v) { return strOrNullOf(v); }
std::optional<QDateTime> dateOrNull_(const Json* v) { return dateOrNullOf(v); }
std::optional<QDateTime> dateOrNull_(const JsonView& v) { return dateOrNullOf(v); }
std::optional<Json> mapOrNull_(const Json* v) { return mapOrNullOf(v); }
std::optional<Json> mapOrNull_(const JsonView& v) { return mapOrNullOf(v); }
QStringList stringList_(const Json* v) { return stringListOf(v); }
QStringList stringList_(const JsonView& v) { return stringListOf(v); }
LookupStatus lookupStatus_(const Json* v) { return lookupStatusOf(v); }
LookupStatus lookupStatus_(const JsonView& v) { return lookupStatusOf(v); }

QString localized_(const QString& language, const QString& label, const std::optional<QString>& fr,
                   const std::optional<QString>& nl, const std::optional<QString>& de, const std::optional<QString>& en)
{
    const std::optional<QString>* picked = nullptr;
    if (language == u"fr")
        picked = &fr;
    else if (language == u"nl")
        picked = &nl;
    else if (language == u"de")
        picked = &de;
    else if (language == u"en")
        picked = &en;
    if (picked && picked->has_value() && !(*picked)->isEmpty())
        return **picked;
    return label;
}

bool statusActive_(std::optional<bool> active, const std::optional<QString>& status)
{
    if (active)
        return *active;
    if (status && !status->isEmpty())
        return status->toLower().startsWith(QStringLiteral("ac"));
    return true;
}

namespace {

// Local midnights, the dates of most records, by day: making one asks the C library for the
// zone's offset (mktime), which with TZ unset looks at /etc/localtime again on every call.
// Each thread keeps the days it made, for the zone named in TZ when it made them: a change
// of TZ empties it. The table holds the very values the C library gave, so a day read twice
// is the same value both times.
class LocalMidnights {
public:
    QDateTime of(const QDate& date)
    {
        followZone();
        const qint64 day = date.toJulianDay(); // never kNoDay: the date is a valid one
        Slot& slot = m_slots[static_cast<std::size_t>(day) % m_slots.size()];
        if (slot.day != day) {
            slot.value = QDateTime(date, QTime(0, 0), Qt::LocalTime);
            slot.day = day;
        }
        return slot.value;
    }

private:
    static constexpr qint64 kNoDay = std::numeric_limits<qint64>::min();
    struct Slot {
        qint64 day = kNoDay;
        QDateTime value;
    };

    void followZone()
    {
        const char* zone = std::getenv("TZ");
        if ((zone != nullptr) == m_zoneSet && (zone == nullptr || m_zone == zone))
            return;
        m_zoneSet = zone != nullptr;
        m_zone = zone != nullptr ? zone : "";
        for (Slot& slot : m_slots)
            slot = Slot();
    }

    bool m_zoneSet = false;
    std::string m_zone;
    std::array<Slot, 512> m_slots;
};

QDateTime localDateTime(const QDate& date, const QTime& time)
{
    if (time.msecsSinceStartOfDay() != 0)
        return QDateTime(date, time, Qt::LocalTime);
    thread_local LocalMidnights midnights;
    return midnights.of(date);
}

} // namespace

namespace {

// The dates are read by hand, in one pass, from UTF-8 bytes or from UTF-16 alike: an answer
// holds thousands of them. The forms read are those of ISO 8601 as the service and the
// files it passes on write them:
//
//   [+-]YYYY[YY] [-] MM [-] DD [ (' '|T) hh [[:] mm [[:] ss [(.|,) fraction]]] [zone] ]
//   zone: [' '] (Z | z | (+|-) hh [[:] mm])
//
// with ASCII digits only, and one line feed after it at most. The year takes the most digits
// (six, five, then four) that still leave a month and a day behind it, so "2024033112" is
// the 12th of month 31 of year 202403.
// Parts out of range roll over into the next unit (the 30th of February reads as early
// March, 24:00 as the next midnight); a text with nothing to read, or that rolls into year 0,
// is none. A time with a zone is UTC; without one it is the local wall clock as written.
template <typename Char>
class DateText {
public:
    // One line feed at the very end is let through, as dates have always been read: a text
    // taken from a file or a form may end with one.
    DateText(const Char* text, qsizetype size) : m_t(text), m_n(size > 0 && text[size - 1] == '\n' ? size - 1 : size)
    {
    }

    std::optional<QDateTime> read()
    {
        if (auto quick = serviceInstant())
            return quick;
        if (auto quick = plainLocal())
            return quick;
        qsizetype p = 0;
        bool negative = false;
        if (p < m_n && (m_t[p] == '+' || m_t[p] == '-')) {
            negative = m_t[p] == '-';
            ++p;
        }
        qsizetype run = 0;
        while (p + run < m_n && isDigit(p + run))
            ++run;
        for (qsizetype yearDigits = std::min<qsizetype>(run, 6); yearDigits >= 4; --yearDigits) {
            Parts parts;
            parts.year = number(p, yearDigits);
            if (negative)
                parts.year = -parts.year;
            if (rest(p + yearDigits, parts))
                return parts.value();
        }
        return std::nullopt;
    }

private:
    struct Parts {
        qint64 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
        bool hasZone = false;
        qint64 zoneMinutes = 0;

        std::optional<QDateTime> value() const
        {
            const qint64 monthIndex = year * 12 + (month - 1);
            const qint64 normYear = monthIndex >= 0 ? monthIndex / 12 : -((-monthIndex + 11) / 12);
            const int normMonth = static_cast<int>(monthIndex - normYear * 12) + 1;
            const QDate first(static_cast<int>(normYear), normMonth, 1);
            if (!first.isValid())
                return std::nullopt;
            const QDate date = first.addDays(day - 1);
            const qint64 offsetMs = ((hour * 60 + minute) * 60 + second) * 1000 + millis;
            // Local times are built from their wall-clock parts, not by adding elapsed time to
            // midnight, so that a time on a daylight-saving day reads as written.
            const qint64 dayMs = 24LL * 3600 * 1000;
            const QTime wallTime = QTime::fromMSecsSinceStartOfDay(static_cast<int>(offsetMs % dayMs));
            const QDate wallDate = date.addDays(offsetMs / dayMs);
            if (hasZone)
                return QDateTime(wallDate, wallTime, Qt::UTC).addSecs(-zoneMinutes * 60);
            return localDateTime(wallDate, wallTime);
        }
    };

    bool isDigit(qsizetype at) const { return at < m_n && m_t[at] >= '0' && m_t[at] <= '9'; }
    bool is(qsizetype at, char c) const { return at < m_n && m_t[at] == c; }
    bool twoDigits(qsizetype at) const { return isDigit(at) && isDigit(at + 1); }
    // The value of `length` digits at `at`, all checked beforehand.
    qint64 number(qsizetype at, qsizetype length) const
    {
        qint64 out = 0;
        for (qsizetype i = at; i < at + length; ++i)
            out = out * 10 + (m_t[i] - '0');
        return out;
    }
    // `length` digits at `at` into `out`, or false.
    bool digits(qsizetype at, qsizetype length, int& out) const
    {
        for (qsizetype i = at; i < at + length; ++i)
            if (!isDigit(i))
                return false;
        out = static_cast<int>(number(at, length));
        return true;
    }
    // Two digits, with the colon before them that may be left out.
    bool pair(qsizetype& p, qint64& out) const
    {
        const qsizetype at = is(p, ':') ? p + 1 : p;
        if (!twoDigits(at))
            return false;
        out = number(at, 2);
        p = at + 2;
        return true;
    }

    // Everything after the year, to the end of the text.
    bool rest(qsizetype p, Parts& parts) const
    {
        if (is(p, '-'))
            ++p;
        if (!twoDigits(p))
            return false;
        parts.month = number(p, 2);
        p += 2;
        if (is(p, '-'))
            ++p;
        if (!twoDigits(p))
            return false;
        parts.day = number(p, 2);
        p += 2;
        if (p == m_n)
            return true;
        if (!is(p, ' ') && !is(p, 'T'))
            return false;
        if (!twoDigits(++p))
            return false;
        parts.hour = number(p, 2);
        p += 2;
        if (pair(p, parts.minute) && pair(p, parts.second) && (is(p, '.') || is(p, ',')) && isDigit(p + 1)) {
            // Only the milliseconds count: the fraction is cut, never rounded.
            const qsizetype from = ++p;
            while (isDigit(p))
                ++p;
            for (qsizetype i = 0; i < 3; ++i)
                parts.millis = parts.millis * 10 + (from + i < p ? m_t[from + i] - '0' : 0);
        }
        qsizetype q = is(p, ' ') ? p + 1 : p;
        if (is(q, 'Z') || is(q, 'z')) {
            parts.hasZone = true;
            p = q + 1;
        } else if ((is(q, '+') || is(q, '-')) && twoDigits(q + 1)) {
            const bool behind = is(q, '-');
            qint64 minutes = 0;
            qsizetype at = q + 3;
            pair(at, minutes);
            parts.hasZone = true;
            parts.zoneMinutes = (behind ? -1 : 1) * (number(q + 1, 2) * 60 + minutes);
            p = at;
        }
        return p == m_n;
    }

    // The form the service writes its instants in, "2025-03-11T09:30:00.000Z" or with an offset
    // ("+01:00") and without the fraction, in range: read in a few steps. Anything else is left
    // to the full reading.
    std::optional<QDateTime> serviceInstant() const
    {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
        if (m_n < 20 || !digits(0, 4, year) || !is(4, '-') || !digits(5, 2, month) || !is(7, '-')
            || !digits(8, 2, day) || !is(10, 'T') || !digits(11, 2, hour) || !is(13, ':') || !digits(14, 2, minute)
            || !is(16, ':') || !digits(17, 2, second))
            return std::nullopt;
        qsizetype at = 19;
        if (is(at, '.')) {
            if (!digits(at + 1, 3, millis))
                return std::nullopt;
            at += 4;
        }
        int zoneMinutes = 0;
        if (m_n == at + 1 && is(at, 'Z')) {
            // UTC
        } else if (int zh = 0, zm = 0; m_n == at + 6 && (is(at, '+') || is(at, '-')) && digits(at + 1, 2, zh)
                                       && is(at + 3, ':') && digits(at + 4, 2, zm)) {
            zoneMinutes = (is(at, '-') ? -1 : 1) * (zh * 60 + zm);
        } else {
            return std::nullopt;
        }
        const QDate date(year, month, day);
        const QTime time(hour, minute, second, millis);
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        return QDateTime(date, time, Qt::UTC).addSecs(-qint64(zoneMinutes) * 60);
    }

    // A day, "2025-03-11", or a local wall-clock time, "2025-03-11T09:30:00", both in range:
    // the dates of documents and entries. Anything else is left to the full reading.
    std::optional<QDateTime> plainLocal() const
    {
        if (m_n != 10 && m_n != 19)
            return std::nullopt;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        if (!digits(0, 4, year) || !is(4, '-') || !digits(5, 2, month) || !is(7, '-') || !digits(8, 2, day))
            return std::nullopt;
        if (m_n == 19
            && (!is(10, 'T') || !digits(11, 2, hour) || !is(13, ':') || !digits(14, 2, minute) || !is(16, ':')
                || !digits(17, 2, second)))
            return std::nullopt;
        const QDate date(year, month, day);
        const QTime time(hour, minute, second);
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        return localDateTime(date, time);
    }

    const Char* m_t;
    qsizetype m_n;
};

std::optional<QDateTime> readDate(std::string_view utf8)
{
    return DateText<char>(utf8.data(), static_cast<qsizetype>(utf8.size())).read();
}

} // namespace

std::optional<QDateTime> parseIsoDate(const QString& text)
{
    return DateText<char16_t>(reinterpret_cast<const char16_t*>(text.utf16()), text.size()).read();
}

// ---- reading rules ------------------------------------------------------------

void fail(std::string_view key, std::string_view expected)
{
    throw RecordReadError("\"" + std::string(key) + "\": expected " + std::string(expected));
}

void rethrowIn(const char* record, const RecordReadError& inner)
{
    throw RecordReadError(std::string(record) + ": " + inner.what());
}

namespace {

template <typename V>
QString textOrOf(const V& obj, std::string_view key, const QString& fallback)
{
    const auto v = at(obj, key);
    if (!v)
        return fallback;
    if (!v->is_string())
        fail(key, "text");
    return textOfString(v);
}

template <typename V>
std::optional<QString> textOrNoneOf(const V& obj, std::string_view key)
{
    const auto v = at(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        fail(key, "text");
    return textOfString(v);
}

template <typename V>
std::optional<QString> nonEmptyTextOrNoneOf(const V& obj, std::string_view key)
{
    auto t = textOrNoneOf(obj, key);
    if (t && t->isEmpty())
        return std::nullopt;
    return t;
}

template <typename V>
QString textFormOf(const V& obj, std::string_view key, const QString& fallback)
{
    const auto v = at(obj, key);
    return v ? textOf(v) : fallback;
}

template <typename V>
std::optional<QString> textFormOrNoneOf(const V& obj, std::string_view key)
{
    const auto v = at(obj, key);
    if (!v)
        return std::nullopt;
    return textOf(v);
}

template <typename V>
std::optional<QDateTime> strictDateOf(const V& obj, std::string_view key)
{
    const auto v = at(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        fail(key, "a date text");
    return readDate(stringOf(v));
}

template <typename V>
QDateTime requiredDateOf(const V& obj, std::string_view key)
{
    const auto v = at(obj, key);
    if (!v || !v->is_string())
        fail(key, "a date text");
    auto d = readDate(stringOf(v));
    if (!d)
        fail(key, "an ISO 8601 date");
    return *d;
}

template <typename V>
std::optional<QDateTime> lenientDateOf(const V& obj, std::string_view key)
{
    const auto v = at(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_string())
        return readDate(stringOf(v));
    return parseIsoDate(textOf(v));
}

template <typename V>
std::optional<std::int64_t> idOrNoneOf(const V& obj, std::string_view key)
{
    const auto v = at(obj, key);
    if (!v)
        return std::nullopt;
    return intOf(v);
}

template <typename V>
std::optional<bool> strictBoolOrNoneOf(const V& obj, std::string_view key)
{
    const auto v = at(obj, key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return booleanOf(v);
}

template <typename V>
auto listOrNoneOf(const V& obj, std::string_view key)
{
    const auto v = at(obj, key);
    if (!v)
        return v;
    if (!v->is_array())
        fail(key, "a list");
    return v;
}

Json objectCopy(const Json* v) { return *v; }
Json objectCopy(const JsonView& v) { return v.toJson(); }

template <typename V>
Json mapOrEmptyOf(const V& obj, std::string_view key)
{
    const auto v = at(obj, key);
    if (!v || !v->is_object())
        return Json::object();
    return objectCopy(v);
}

} // namespace

QString textOr(const Json& obj, std::string_view key, const QString& fallback) { return textOrOf(obj, key, fallback); }
QString textOr(const JsonView& obj, std::string_view key, const QString& fallback) { return textOrOf(obj, key, fallback); }
std::optional<QString> textOrNone(const Json& obj, std::string_view key) { return textOrNoneOf(obj, key); }
std::optional<QString> textOrNone(const JsonView& obj, std::string_view key) { return textOrNoneOf(obj, key); }
std::optional<QString> nonEmptyTextOrNone(const Json& obj, std::string_view key) { return nonEmptyTextOrNoneOf(obj, key); }
std::optional<QString> nonEmptyTextOrNone(const JsonView& obj, std::string_view key) { return nonEmptyTextOrNoneOf(obj, key); }
QString textForm(const Json& obj, std::string_view key, const QString& fallback) { return textFormOf(obj, key, fallback); }
QString textForm(const JsonView& obj, std::string_view key, const QString& fallback) { return textFormOf(obj, key, fallback); }
std::optional<QString> textFormOrNone(const Json& obj, std::string_view key) { return textFormOrNoneOf(obj, key); }
std::optional<QString> textFormOrNone(const JsonView& obj, std::string_view key) { return textFormOrNoneOf(obj, key); }
std::optional<QDateTime> strictDate(const Json& obj, std::string_view key) { return strictDateOf(obj, key); }
std::optional<QDateTime> strictDate(const JsonView& obj, std::string_view key) { return strictDateOf(obj, key); }
QDateTime requiredDate(const Json& obj, std::string_view key) { return requiredDateOf(obj, key); }
QDateTime requiredDate(const JsonView& obj, std::string_view key) { return requiredDateOf(obj, key); }
std::optional<QDateTime> lenientDate(const Json& obj, std::string_view key) { return lenientDateOf(obj, key); }
std::optional<QDateTime> lenientDate(const JsonView& obj, std::string_view key) { return lenientDateOf(obj, key); }
std::optional<std::int64_t> idOrNone(const Json& obj, std::string_view key) { return idOrNoneOf(obj, key); }
std::optional<std::int64_t> idOrNone(const JsonView& obj, std::string_view key) { return idOrNoneOf(obj, key); }
std::optional<bool> strictBoolOrNone(const Json& obj, std::string_view key) { return strictBoolOrNoneOf(obj, key); }
std::optional<bool> strictBoolOrNone(const JsonView& obj, std::string_view key) { return strictBoolOrNoneOf(obj, key); }
const Json* listOrNone(const Json& obj, std::string_view key) { return listOrNoneOf(obj, key); }
JsonView listOrNone(const JsonView& obj, std::string_view key) { return listOrNoneOf(obj, key); }
Json mapOrEmpty(const Json& obj, std::string_view key) { return mapOrEmptyOf(obj, key); }
Json mapOrEmpty(const JsonView& obj, std::string_view key) { return mapOrEmptyOf(obj, key); }

} // namespace json
} // namespace kv
