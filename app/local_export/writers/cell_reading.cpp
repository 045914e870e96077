/*
 * Turns a report cell into a double or into the digits of a whole number, with zero for what
 * cannot be read. The ReportValue overloads only wrap their argument in a CellView, so each rule
 * stands once, in the CellView versions.
 */
#include "local_export/writers/cell_reading.h"

#include <cmath>

#include "local_export/formats/formats.h"
#include "local_export/formats/real_text.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// A trimmed text of an optional sign and ASCII digits only.
bool isWholeNumberText(const QString& text)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        i = 1;
    // An empty text or a lone sign has no digit and is refused here; the loop alone would accept
    // both.
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

} // namespace

double amountOf(const ReportValue& value) { return amountOf(CellView(value)); }

QString wholeNumberText(const ReportValue& value, bool decimalTexts)
{
    return wholeNumberText(CellView(value), decimalTexts);
}

double amountOf(const CellView& value)
{
    if (const double* d = std::get_if<double>(&value))
        return std::isfinite(*d) ? *d : 0.0;
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*i);
    if (const QStringView* text = std::get_if<QStringView>(&value))
        return decimalOfText(text->toString()).value_or(0.0);
    return 0.0;
}

QString wholeNumberText(const CellView& value, bool decimalTexts)
{
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value))
        return QString::number(*i);
    if (const double* d = std::get_if<double>(&value))
        return truncatedIntegerText(*d);
    const QStringView* text = std::get_if<QStringView>(&value);
    if (!text)
        return u"0"_s;
    const QString trimmed = text->trimmed().toString();
    // Integers are tried first to keep digits a double would lose: "9007199254740993" stays exact,
    // where a double gives ...992. Parsing also normalises, so "+007" gives "7".
    if (isWholeNumberText(trimmed)) {
        bool ok = false;
        const qlonglong n = trimmed.toLongLong(&ok);
        if (ok)
            return QString::number(n);
        // Beyond 64 bits: its integer value as far as a double holds it.
        return truncatedIntegerText(decimalOfText(trimmed).value_or(0.0));
    }
    // Whole texts were answered above, so without decimalTexts "12" gives "12" but "12.7" gives
    // "0".
    if (!decimalTexts)
        return u"0"_s;
    return truncatedIntegerText(decimalOfText(trimmed).value_or(0.0));
}

} // namespace kv
