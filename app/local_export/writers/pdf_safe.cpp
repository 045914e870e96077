#include "local_export/writers/pdf_safe.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

QString replacementOf(char32_t c)
{
    switch (c) {
    case 0x0152:
        return u"OE"_s;
    case 0x0153:
        return u"oe"_s;
    case 0x2002:
    case 0x2003:
    case 0x2007:
    case 0x2009:
    case 0x200A:
    case 0x202F:
        return u" "_s;
    case 0x2013:
    case 0x2014:
    case 0x2212:
        return u"-"_s;
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2032:
        return u"'"_s;
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033:
        return u"\""_s;
    case 0x2022:
    case 0x2219:
        return QString(QChar(0x00B7));
    case 0x2026:
        return u"..."_s;
    case 0x20AC:
        return u"EUR"_s;
    case 0x2190:
        return u"<-"_s;
    case 0x2192:
        return u"->"_s;
    case 0x2713:
    case 0x2714:
        return u"OK"_s;
    default:
        return u"?"_s;
    }
}

} // namespace

QString pdfSafe(const QString& text)
{
    bool latin1 = true;
    for (QChar c : text) {
        if (c.unicode() > 0xFF) {
            latin1 = false;
            break;
        }
    }
    if (latin1)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        char32_t code = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            code = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            ++i;
        }
        if (code <= 0xFF)
            out += QChar(static_cast<char16_t>(code));
        else
            out += replacementOf(code);
    }
    return out;
}

} // namespace kv
