/*
 * Makes texts in which every code unit fits in Latin-1. pdfSafe first scans with latinOne, so an
 * ordinary text is handed back without being rebuilt. Otherwise replaced walks it once and asks
 * replacementOf for the spelling of what lies past U+00FF. Nothing is kept between calls.
 */
#include "local_export/writers/pdf_safe.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Each replacement a constant: labels full of dashes and arrows make no text per character.
QLatin1StringView replacementOf(char32_t c)
{
    switch (c) {
    case 0x0152:
        return QLatin1StringView("OE");
    case 0x0153:
        return QLatin1StringView("oe");
    case 0x2002:
    case 0x2003:
    case 0x2007:
    case 0x2009:
    case 0x200A:
    case 0x202F:
        return QLatin1StringView(" ");
    case 0x2013:
    case 0x2014:
    case 0x2212:
        return QLatin1StringView("-");
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2032:
        return QLatin1StringView("'");
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033:
        return QLatin1StringView("\"");
    case 0x2022:
    case 0x2219:
        // The byte B7 is the middle dot of Latin-1, so a bullet stays a dot instead of falling to
        // "?".
        return QLatin1StringView("\xB7");
    case 0x2026:
        return QLatin1StringView("...");
    case 0x20AC:
        return QLatin1StringView("EUR");
    case 0x2190:
        return QLatin1StringView("<-");
    case 0x2192:
        return QLatin1StringView("->");
    case 0x2713:
    case 0x2714:
        return QLatin1StringView("OK");
    default:
        return QLatin1StringView("?");
    }
}

// Whether every code unit of the text is Latin-1.
bool latinOne(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

QString replaced(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    // The Latin-1 runs between two replacements go over whole.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit <= 0xFF)
            continue;
        // For "A–B" the loop stops at i = 1, adds "A" and then "-", and sets kept to 2; the append
        // after the loop brings "B".
        out += text.mid(kept, i - kept);
        char32_t code = unit;
        // A surrogate pair is one character and must give one replacement: U+1F600 becomes a
        // single "?", not two. The bound on i keeps a high surrogate at the end of the text from
        // reading past it.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            code = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            ++i;
        }
        out += replacementOf(code);
        kept = i + 1;
    }
    out += text.mid(kept);
    return out;
}

} // namespace

QString pdfSafe(const QString& text) { return latinOne(text) ? text : replaced(text); }

QString pdfSafe(QStringView text) { return latinOne(text) ? text.toString() : replaced(text); }

} // namespace kv
