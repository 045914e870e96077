#pragma once
// The value formats of the local exports: dates, times, amounts and piece
// numbers written one fixed way per language, so that a file made on the device reads like
// the file the service makes; and the conversions the report generators share (`dayOf`,
// `cents`, `eur`, `pieceNumber`). Pure; nothing here keeps state beyond the language.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "models/json_read.h"
#include "util/user_time.h"

namespace kv {

// The dates, times and amounts of one export job, bound to its language ("fr", "nl", "en",
// "de"; any other code follows the French rules, but only "fr" groups thousands by spaces) and
// to the zone of the user it is made for, in which its times are told.
class ExportFormats {
public:
    explicit ExportFormats(QString locale = QStringLiteral("fr"), QString zone = UserTime::defaultZone());

    const QString& locale() const { return m_locale; }

    // The value's calendar date in the language's layout (fr DD/MM/YYYY, nl DD-MM-YYYY, en
    // MM/DD/YYYY, de DD.MM.YYYY), cut from its text by position, never converted; a text of
    // fewer than ten characters as it is; nothing gives the empty text.
    QString date(const Json& value) const;
    QString date(const QString& text) const;
    // `date` of `isoDate` of the value: its own calendar fields, no change of zone.
    QString dateOf(const QDateTime& value) const;
    // The user's date and time: `dateOf` of the value's wall time in the zone, a space, HH:mm.
    QString dateTime(const QDateTime& value) const;
    // The user's day and month, the language's linking word, HH:mm: "05/03 à 14:07".
    QString shortStamp(const QDateTime& value) const;
    // Two decimals (exact value, exact halves away from zero), a decimal comma, thousands
    // grouped by a space ("fr") or a point (every other language), "-" only when the written
    // value is not zero; nothing and NaN count as 0. Magnitudes of 1e21 and above are written
    // in the number rule's exponent form ("1e+21"), as the CSV's amounts are.
    QString number(std::optional<double> value) const;
    // `number`, a space, "EUR".
    QString money(std::optional<double> value) const;

    // Year-month-day of the value's own calendar fields, no change of zone.
    static QString isoDate(const QDateTime& value);

private:
    QString m_locale;
    QString m_zone;
};

// The day part of a stored date: the first ten characters of the value's text, a shorter
// non-empty text whole; nothing for nothing or the empty text.
std::optional<QString> dayOf(const Json& value);

// A cached amount as whole cents: a number as a double, anything else read from its text as a
// decimal number (`decimalOfText`, unreadable gives 0), times 100 in double precision, rounded
// half away from zero. Raises std::range_error for a value that reads as a non-finite number
// (the texts NaN, Infinity, 1e400) and for one whose cents lie beyond 64 bits.
std::int64_t cents(const Json& value);
std::int64_t cents(double value);

// Whole cents as euros: 12345 gives 123.45.
double eur(std::int64_t cents);

// An entry or document number padded with zeros to six characters: a number truncated toward
// zero (0 beyond 64 bits), anything else read from its text as a whole number (0 when it is
// not one): 42 "000042", 1234567 "1234567", "A12" "000000", nothing "000000".
QString pieceNumber(const Json& value);

// How a text reads as a decimal number: surrounding blanks, a sign, a point as the decimal
// mark, an exponent; "NaN" and "Infinity" (signed or not) and out-of-range texts read as
// non-finite; anything else is unreadable.
struct DecimalReading {
    enum Kind { Unreadable, Finite, NonFinite };
    Kind kind = Unreadable;
    double value = 0; // the finite value; 0 otherwise
};
DecimalReading readDecimalText(const QString& text);

// A value as the writers and generators read an amount: a finite number as it is, a text read
// as above; nothing for anything unreadable, including non-finite numbers and the texts "NaN",
// "Infinity" and "1e400", which no cell may hold.
std::optional<double> decimalOf(const Json& value);
std::optional<double> decimalOfText(const QString& text);

// The fixed two-decimal text of a finite value with a point, no grouping, correctly rounded
// from the exact double with exact halves away from zero (ECMAScript's toFixed(2) for
// magnitudes below 1e21): 0.125 "0.13", 1.005 "1.00", -0.004 "-0.00". The caller decides the
// sign of a zero result. Magnitudes of 1e21 and above give the number rule's exponent form.
QString fixed2(double value);
// The same text appended to `out` (ASCII), for writers that build bytes.
void appendFixed2(std::string& out, double value);

} // namespace kv
