#include "models/json_read.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <limits>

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
bool isDecimalText(QStringView t)
{
    qsizetype i = 0;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < t.size() && t[i].unicode() >= u'0' && t[i].unicode() <= u'9')
            ++i;
        return i - from;
    };
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    const qsizetype whole = digits();
    qsizetype fraction = 0;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        fraction = digits();
    }
    if (whole == 0 && fraction == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == t.size();
}

} // namespace

const Json* at(const Json& obj, std::string_view key)
{
    if (!obj.is_object())
        return nullptr;
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string toUtf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

QString textOf(const Json* v)
{
    if (absent(v))
        return QStringLiteral("null");
    switch (v->type()) {
    case Json::value_t::string:
        return fromUtf8(v->get_ref<const std::string&>());
    case Json::value_t::boolean:
        return v->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(v->get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(v->get<std::uint64_t>());
    case Json::value_t::number_float:
        return doubleText(v->get<double>());
    default:
        return fromUtf8(v->dump());
    }
}

std::optional<std::int64_t> parseInteger(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (t.front() == u'+' || t.front() == u'-') {
        negative = t.front() == u'-';
        t.remove(0, 1);
    }
    int base = 10;
    if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return std::nullopt;
    for (QChar c : t) {
        const bool ok = base == 10 ? (c >= u'0' && c <= u'9')
                                   : ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
        if (!ok)
            return std::nullopt;
    }
    // Accumulate as unsigned magnitude so that the most negative value still fits.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    std::uint64_t magnitude = 0;
    for (QChar c : t) {
        const int digit = c.isDigit() ? c.unicode() - u'0' : (c.toLower().unicode() - u'a' + 10);
        if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base))
            return std::nullopt;
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    if (negative)
        return magnitude == (std::uint64_t(1) << 63) ? std::numeric_limits<std::int64_t>::min()
                                                     : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::optional<JsonNumber> parseNumber(const QString& text)
{
    if (auto i = parseInteger(text))
        return JsonNumber(*i);
    const QString t = text.trimmed();
    if (!isDecimalText(t))
        return std::nullopt;
    const std::string s = toUtf8(t.front() == u'+' ? t.mid(1) : t);
    double d = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), d);
    if (res.ec == std::errc::result_out_of_range) {
        // Out of double range: keep the sign and magnitude as the service's parser would.
        d = std::strtod(s.c_str(), nullptr);
    } else if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
        return std::nullopt;
    }
    return JsonNumber(d);
}

std::int64_t int_(const Json* v)
{
    if (!absent(v)) {
        if (v->is_number_integer() && !v->is_number_unsigned())
            return v->get<std::int64_t>();
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                       ? 0
                       : static_cast<std::int64_t>(u);
        }
    }
    return parseInteger(absent(v) ? QString() : textOf(v)).value_or(0);
}

std::optional<std::int64_t> intOrNull_(const Json* v)
{
    if (absent(v))
        return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    if (v->is_number_float())
        return roundToInt(v->get<double>());
    const auto n = parseNumber(textOf(v));
    if (!n)
        return std::nullopt;
    if (n->isInteger())
        return n->toInt();
    return roundToInt(n->toDouble());
}

JsonNumber num_(const Json* v)
{
    if (!absent(v)) {
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return JsonNumber(static_cast<std::int64_t>(u));
            return JsonNumber(static_cast<double>(u));
        }
        if (v->is_number_integer())
            return JsonNumber(v->get<std::int64_t>());
        if (v->is_number_float())
            return JsonNumber(v->get<double>());
    }
    return parseNumber(absent(v) ? QString() : textOf(v)).value_or(JsonNumber(std::int64_t(0)));
}

bool bool_(const Json* v, bool fallback)
{
    if (absent(v))
        return fallback;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number())
        return v->get<double>() == 1.0;
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        return s == "1" || s == "true";
    }
    return false;
}

std::optional<QString> strOrNull_(const Json* v)
{
    if (absent(v) || v->is_array() || v->is_object())
        return std::nullopt;
    QString t = textOf(v);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

std::optional<QDateTime> dateOrNull_(const Json* v)
{
    if (absent(v))
        return std::nullopt;
    const QString t = textOf(v);
    if (t.isEmpty())
        return std::nullopt;
    return parseIsoDate(t);
}

std::optional<Json> mapOrNull_(const Json* v)
{
    if (absent(v) || !v->is_object())
        return std::nullopt;
    return *v;
}

QStringList stringList_(const Json* v)
{
    QStringList out;
    if (absent(v) || !v->is_array())
        return out;
    for (const Json& e : *v) {
        QString t;
        if (e.is_object()) {
            if (const Json* id = at(e, "id"))
                t = textOf(id);
            else if (const Json* name = at(e, "name"))
                t = textOf(name);
        } else {
            t = textOf(&e);
        }
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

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

LookupStatus lookupStatus_(const Json* v)
{
    LookupStatus s;
    if (!absent(v) && v->is_object()) {
        s.code = strOrNull_(at(*v, "code"));
        s.label = strOrNull_(at(*v, "label"));
        if (const Json* a = at(*v, "active"))
            s.active = bool_(a);
        return s;
    }
    s.code = strOrNull_(v);
    s.label = s.code;
    return s;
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

// The form the service writes its instants in, "2025-03-11T09:30:00.000Z" or with an offset
// ("+01:00") and without the fraction, read without the regular expression: an answer holds
// thousands of them. Anything else (another form, a part out of range that rolls over) is
// left to the full reading: none.
std::optional<QDateTime> readServiceInstant(QStringView t)
{
    const auto number = [&](qsizetype at, qsizetype length, int& out) {
        out = 0;
        for (qsizetype i = at; i < at + length; ++i) {
            if (i >= t.size() || t[i].unicode() < u'0' || t[i].unicode() > u'9')
                return false;
            out = out * 10 + (t[i].unicode() - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
    if (t.size() < 20 || !number(0, 4, year) || t[4] != u'-' || !number(5, 2, month) || t[7] != u'-'
        || !number(8, 2, day) || t[10] != u'T' || !number(11, 2, hour) || t[13] != u':' || !number(14, 2, minute)
        || t[16] != u':' || !number(17, 2, second))
        return std::nullopt;
    qsizetype at = 19;
    if (t[at] == u'.') {
        if (!number(at + 1, 3, millis))
            return std::nullopt;
        at += 4;
    }
    int zoneMinutes = 0;
    if (t.size() == at + 1 && t[at] == u'Z') {
        // UTC
    } else if (int zh = 0, zm = 0; t.size() == at + 6 && (t[at] == u'+' || t[at] == u'-') && number(at + 1, 2, zh)
                                   && t[at + 3] == u':' && number(at + 4, 2, zm)) {
        zoneMinutes = (t[at] == u'-' ? -1 : 1) * (zh * 60 + zm);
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
// the dates of documents and entries, read without the regular expression. A part out of
// range, which the full reading rolls over, is left to it: none.
std::optional<QDateTime> readPlainLocal(QStringView t)
{
    if (t.size() != 10 && t.size() != 19)
        return std::nullopt;
    const auto number = [&](qsizetype at, qsizetype length, int& out) {
        out = 0;
        for (qsizetype i = at; i < at + length; ++i) {
            if (t[i].unicode() < u'0' || t[i].unicode() > u'9')
                return false;
            out = out * 10 + (t[i].unicode() - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(0, 4, year) || t[4] != u'-' || !number(5, 2, month) || t[7] != u'-' || !number(8, 2, day))
        return std::nullopt;
    if (t.size() == 19
        && (t[10] != u'T' || !number(11, 2, hour) || t[13] != u':' || !number(14, 2, minute) || t[16] != u':'
            || !number(17, 2, second)))
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::LocalTime);
}

} // namespace

std::optional<QDateTime> parseIsoDate(const QString& text)
{
    if (auto quick = readServiceInstant(text))
        return quick;
    if (auto quick = readPlainLocal(text))
        return quick;
    static const QRegularExpression re(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"                         // date
                       "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?" // time
                       "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));              // zone
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const qint64 year = m.captured(1).toLongLong();
    const qint64 month = m.captured(2).toLongLong();
    const qint64 day = m.captured(3).toLongLong();
    const qint64 hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toLongLong();
    const qint64 minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toLongLong();
    const qint64 second = m.captured(6).isEmpty() ? 0 : m.captured(6).toLongLong();
    qint64 millis = 0;
    if (!m.captured(7).isEmpty())
        millis = m.captured(7).left(3).leftJustified(3, u'0').toLongLong();

    // Out-of-range parts roll over into the next unit (Feb 30 reads as early March).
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
    const qint64 extraDays = offsetMs / dayMs;
    const QTime wallTime = QTime::fromMSecsSinceStartOfDay(static_cast<int>(offsetMs % dayMs));
    const QDate wallDate = date.addDays(extraDays);

    const bool hasZone = !m.captured(8).isEmpty();
    if (hasZone) {
        qint64 zoneMinutes = 0;
        if (!m.captured(9).isEmpty()) {
            zoneMinutes = m.captured(10).toLongLong() * 60 + m.captured(11).toLongLong();
            if (m.captured(9) == u"-")
                zoneMinutes = -zoneMinutes;
        }
        return QDateTime(wallDate, wallTime, Qt::UTC).addSecs(-zoneMinutes * 60);
    }
    return QDateTime(wallDate, wallTime, Qt::LocalTime);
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

QString textOr(const Json& obj, std::string_view key, const QString& fallback)
{
    const Json* v = at(obj, key);
    if (!v)
        return fallback;
    if (!v->is_string())
        fail(key, "text");
    return fromUtf8(v->get_ref<const std::string&>());
}

std::optional<QString> textOrNone(const Json& obj, std::string_view key)
{
    const Json* v = at(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        fail(key, "text");
    return fromUtf8(v->get_ref<const std::string&>());
}

std::optional<QString> nonEmptyTextOrNone(const Json& obj, std::string_view key)
{
    auto t = textOrNone(obj, key);
    if (t && t->isEmpty())
        return std::nullopt;
    return t;
}

QString textForm(const Json& obj, std::string_view key, const QString& fallback)
{
    const Json* v = at(obj, key);
    return v ? textOf(v) : fallback;
}

std::optional<QString> textFormOrNone(const Json& obj, std::string_view key)
{
    const Json* v = at(obj, key);
    if (!v)
        return std::nullopt;
    return textOf(v);
}

std::optional<QDateTime> strictDate(const Json& obj, std::string_view key)
{
    const Json* v = at(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        fail(key, "a date text");
    return parseIsoDate(fromUtf8(v->get_ref<const std::string&>()));
}

QDateTime requiredDate(const Json& obj, std::string_view key)
{
    const Json* v = at(obj, key);
    if (!v || !v->is_string())
        fail(key, "a date text");
    auto d = parseIsoDate(fromUtf8(v->get_ref<const std::string&>()));
    if (!d)
        fail(key, "an ISO 8601 date");
    return *d;
}

std::optional<QDateTime> lenientDate(const Json& obj, std::string_view key)
{
    const Json* v = at(obj, key);
    if (!v)
        return std::nullopt;
    return parseIsoDate(textOf(v));
}

std::optional<std::int64_t> idOrNone(const Json& obj, std::string_view key)
{
    const Json* v = at(obj, key);
    if (!v)
        return std::nullopt;
    return int_(v);
}

std::optional<bool> strictBoolOrNone(const Json& obj, std::string_view key)
{
    const Json* v = at(obj, key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

const Json* listOrNone(const Json& obj, std::string_view key)
{
    const Json* v = at(obj, key);
    if (!v)
        return nullptr;
    if (!v->is_array())
        fail(key, "a list");
    return v;
}

Json mapOrEmpty(const Json& obj, std::string_view key)
{
    const Json* v = at(obj, key);
    if (!v || !v->is_object())
        return Json::object();
    return *v;
}

} // namespace json
} // namespace kv
