#include "local_export/formats/formats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "local_export/formats/real_text.h"
#include "models/json_tools.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// 2^63: the first magnitude a signed 64-bit integer cannot hold (exact as a double).
constexpr double kTwoPow63 = 9223372036854775808.0;

QString textForm(const Json& value)
{
    if (value.is_string())
        return json::fromUtf8(value.get_ref<const std::string&>());
    return json::textOf(value);
}

QString pad2(int v) { return QString::number(v).rightJustified(2, u'0'); }

// The fixed two-decimal digits of a finite, non-negative magnitude below 1e21, written at `out`
// (room for 32 bytes); their count.
std::size_t fixed2Magnitude(double m, char* out)
{
    // An exact half of a cent needs the value to be an odd number of eighths (100 = 4 * 25,
    // and only powers of two divide a double's denominator); none exists from 2^50 up, where
    // the spacing of doubles exceeds 1/8. For such a half the fraction (.125, .375, .625 or
    // .875) takes the cent away from zero (13, 38, 63, 88: never a carry into the units);
    // every other value is correctly rounded from its exact value by to_chars.
    if (m < 1125899906842624.0 && std::fmod(m * 8, 2.0) == 1.0) {
        const double whole = std::floor(m);
        const int cent = static_cast<int>(std::ceil((m - whole) * 100));
        char* end = std::to_chars(out, out + 28, whole, std::chars_format::fixed, 0).ptr;
        *end++ = '.';
        *end++ = static_cast<char>('0' + cent / 10);
        *end++ = static_cast<char>('0' + cent % 10);
        return static_cast<std::size_t>(end - out);
    }
    return static_cast<std::size_t>(std::to_chars(out, out + 32, m, std::chars_format::fixed, 2).ptr - out);
}

std::string fixed2Magnitude(double m)
{
    char buffer[32];
    return std::string(buffer, fixed2Magnitude(m, buffer));
}

} // namespace

// ---- ExportFormats ---------------------------------------------------------------------

ExportFormats::ExportFormats(QString locale, QString zone) : m_locale(std::move(locale)), m_zone(std::move(zone)) {}

QString ExportFormats::date(const Json& value) const
{
    if (value.is_null())
        return {};
    return date(textForm(value));
}

QString ExportFormats::date(const QString& text) const
{
    if (text.size() < 10)
        return text;
    const QStringView whole(text);
    const QStringView year = whole.mid(0, 4);
    const QStringView month = whole.mid(5, 2);
    const QStringView day = whole.mid(8, 2);
    // One text made at once: a table prints a date a row.
    QString out;
    out.reserve(10);
    const auto put = [&out](QStringView a, QChar mark, QStringView b, QStringView c) {
        out.append(a);
        out.append(mark);
        out.append(b);
        out.append(mark);
        out.append(c);
        return out;
    };
    if (m_locale == u"nl")
        return put(day, u'-', month, year);
    if (m_locale == u"en")
        return put(month, u'/', day, year);
    if (m_locale == u"de")
        return put(day, u'.', month, year);
    return put(day, u'/', month, year);
}

QString ExportFormats::dateOf(const QDateTime& value) const { return date(isoDate(value)); }

QString ExportFormats::dateTime(const QDateTime& value) const
{
    // The machine the file is made on may stand in another zone than its reader.
    const QDateTime local = UserTime::wallIn(m_zone, value);
    return dateOf(local) + u' ' + pad2(local.time().hour()) + u':' + pad2(local.time().minute());
}

QString ExportFormats::shortStamp(const QDateTime& value) const
{
    const QDateTime local = UserTime::wallIn(m_zone, value);
    const QString day = pad2(local.date().day());
    const QString month = pad2(local.date().month());
    const QString time = pad2(local.time().hour()) + u':' + pad2(local.time().minute());
    if (m_locale == u"nl")
        return day + u'-' + month + u" om "_s + time;
    if (m_locale == u"en")
        return month + u'/' + day + u" at "_s + time;
    if (m_locale == u"de")
        return day + u'.' + month + u". um "_s + time;
    return day + u'/' + month + u" à "_s + time;
}

QString ExportFormats::number(std::optional<double> value) const
{
    const double v = value.value_or(0.0);
    if (std::isnan(v))
        return u"0,00"_s;
    const double m = std::fabs(v);
    if (!(m < 1e21)) {
        // Our choice: the number rule's exponent form, as CsvWriter::num2 writes it.
        QString text = ecmaNumberText(v);
        text.replace(u'.', u',');
        return text;
    }
    // Made in place, one text at the end: a table prints several amounts a row.
    char digits[32];
    const std::size_t size = fixed2Magnitude(m, digits);
    const std::size_t point = size - 3;
    bool zero = true;
    for (std::size_t i = 0; i < size && zero; ++i)
        zero = digits[i] == '0' || digits[i] == '.';
    const char16_t separator = m_locale == QLatin1StringView("fr") ? u' ' : u'.';
    char16_t out[48];
    qsizetype n = 0;
    if (v < 0 && !zero)
        out[n++] = u'-';
    for (std::size_t i = 0; i < point; ++i) {
        if (i > 0 && (point - i) % 3 == 0)
            out[n++] = separator;
        out[n++] = static_cast<char16_t>(digits[i]);
    }
    out[n++] = u',';
    out[n++] = static_cast<char16_t>(digits[point + 1]);
    out[n++] = static_cast<char16_t>(digits[point + 2]);
    return QString(reinterpret_cast<const QChar*>(out), n);
}

QString ExportFormats::money(std::optional<double> value) const { return number(value) + u" EUR"_s; }

QString ExportFormats::isoDate(const QDateTime& value)
{
    const QDate d = value.date();
    return QString::number(d.year()).rightJustified(4, u'0') + u'-' + pad2(d.month()) + u'-' + pad2(d.day());
}

// ---- free functions --------------------------------------------------------------------

std::optional<QString> dayOf(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    const QString text = textForm(value);
    if (text.isEmpty())
        return std::nullopt;
    return text.size() >= 10 ? text.left(10) : text;
}

namespace {

bool isAsciiBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// `readDecimalText` of a text of ASCII characters, read where it lies: the amounts of a book
// are read without making a text of each.
DecimalReading readDecimalAscii(std::string_view text)
{
    while (!text.empty() && isAsciiBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiBlank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return {};
    bool negative = false;
    std::string_view body = text;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body == "NaN" || body == "Infinity")
        return {DecimalReading::NonFinite, 0};
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Mantissa: digits with an optional point (at least one digit), then an optional exponent.
    std::size_t i = 0;
    const std::size_t n = body.size();
    int mantissaDigits = 0;
    while (i < n && digit(body[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < n && body[i] == '.') {
        ++i;
        while (i < n && digit(body[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return {};
    if (i < n && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < n && (body[i] == '+' || body[i] == '-'))
            ++i;
        int exponentDigits = 0;
        while (i < n && digit(body[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return {};
    }
    if (i != n)
        return {};
    double d = 0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), d);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: the magnitude's decimal exponent tells which.
        const std::string s(body);
        const auto ePos = s.find_first_of("eE");
        const std::string mantissa = s.substr(0, ePos);
        long long exponent = 0;
        if (ePos != std::string::npos) {
            const char* first = s.data() + ePos + 1;
            if (*first == '+')
                ++first;
            if (std::from_chars(first, s.data() + s.size(), exponent).ec != std::errc())
                exponent = *first == '-' ? -100000 : 100000; // beyond long long: only its sign matters
            exponent = std::clamp(exponent, -1000000000LL, 1000000000LL);
        }
        // The power of ten just above the leading digit: 0.05 gives -1, 12.5 gives 2.
        const auto firstDigit = mantissa.find_first_of("123456789");
        if (firstDigit == std::string::npos)
            return {DecimalReading::Finite, negative ? -0.0 : 0.0};
        auto pointPos = mantissa.find('.');
        if (pointPos == std::string::npos)
            pointPos = mantissa.size();
        const long long leading = firstDigit < pointPos
                                      ? static_cast<long long>(pointPos - firstDigit)
                                      : static_cast<long long>(pointPos) - static_cast<long long>(firstDigit) + 1;
        const long long position = leading + exponent;
        if (position > 0)
            return {DecimalReading::NonFinite, 0};
        return {DecimalReading::Finite, negative ? -0.0 : 0.0};
    }
    if (r.ec != std::errc() || r.ptr != body.data() + body.size())
        return {};
    return {DecimalReading::Finite, negative ? -d : d};
}

// The reading of a cached value that is not a number: a text of ASCII characters where it
// lies, anything else through its text.
DecimalReading readDecimalValue(const Json& value)
{
    if (const auto* bytes = value.get_ptr<const std::string*>(); bytes && isAscii(*bytes))
        return readDecimalAscii(*bytes);
    return readDecimalText(textForm(value));
}

} // namespace

DecimalReading readDecimalText(const QString& text)
{
    const QString t = text.trimmed();
    // Blanks aside, only ASCII characters make a number.
    std::string ascii;
    ascii.reserve(std::size_t(t.size()));
    for (const QChar c : t) {
        if (c.unicode() >= 0x80)
            return {};
        ascii.push_back(static_cast<char>(c.unicode()));
    }
    return readDecimalAscii(ascii);
}

std::optional<double> decimalOfText(const QString& text)
{
    const DecimalReading r = readDecimalText(text);
    if (r.kind != DecimalReading::Finite)
        return std::nullopt;
    return r.value;
}

std::optional<double> decimalOf(const Json& value)
{
    if (value.is_number()) {
        const double d = value.get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (value.is_null())
        return std::nullopt;
    const DecimalReading r = readDecimalValue(value);
    if (r.kind != DecimalReading::Finite)
        return std::nullopt;
    return r.value;
}

std::int64_t cents(double value)
{
    const double product = std::round(value * 100.0);
    // NaN fails both comparisons; -2^63 itself is a valid 64-bit value.
    if (!(product >= -kTwoPow63 && product < kTwoPow63))
        throw std::range_error("cents: not a finite amount within 64 bits: " + std::to_string(value));
    return static_cast<std::int64_t>(product);
}

std::int64_t cents(const Json& value)
{
    if (value.is_null())
        return 0;
    if (value.is_number())
        return cents(value.get<double>());
    const DecimalReading r = readDecimalValue(value);
    if (r.kind == DecimalReading::NonFinite)
        throw std::range_error("cents: not a finite amount: " + textForm(value).toStdString());
    return r.kind == DecimalReading::Finite ? cents(r.value) : 0;
}

double eur(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

QString pieceNumber(const Json& value)
{
    // jsonId reads exactly this way (a number truncated, none beyond 64 bits, a text parsed
    // as a whole number); booleans, lists and maps have no integer text either.
    const std::int64_t n = jsonId(value).value_or(0);
    return QString::number(n).rightJustified(6, u'0');
}

void appendFixed2(std::string& out, double value)
{
    if (!std::isfinite(value) || !(std::fabs(value) < 1e21)) {
        appendEcmaNumber(out, value);
        return;
    }
    if (value < 0)
        out += '-';
    out += fixed2Magnitude(std::fabs(value));
}

QString fixed2(double value)
{
    std::string out;
    appendFixed2(out, value);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace kv
