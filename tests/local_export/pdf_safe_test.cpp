// Texts for the standard PDF fonts: Latin-1 passes, the rest is spelt in Latin-1 or "?", and
// the bytes handed to the fonts never hold a C1 control (WinAnsi prints other glyphs there).
#include <gtest/gtest.h>

#include "local_export/writers/pdf_renderer.h"
#include "local_export/writers/pdf_safe.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

TEST(PdfSafe, SpellsEveryTextInLatinOne)
{
    struct Case {
        QString in;
        QString out;
    };
    const QString nbsp(QChar(0x00A0));
    const Case cases[] = {
        {u"Société à responsabilité"_s, u"Société à responsabilité"_s},
        {nbsp + u"12"_s, nbsp + u"12"_s}, // the no-break space is Latin-1
        {u"Dupont €"_s, u"Dupont EUR"_s},
        {u"Œuvre cœur"_s, u"OEuvre coeur"_s},
        {u"a\u2013b\u2014c\u2212d"_s, u"a-b-c-d"_s},
        {u"\u2018x\u2019 \u201Ay\u2032"_s, u"'x' 'y'"_s},
        {u"\u201Cq\u201D \u201Er\u2033"_s, u"\"q\" \"r\""_s},
        {u"1\u202F000\u2009€\u2007\u2002\u2003\u200A"_s, u"1 000 EUR    "_s},
        {u"\u2022 a \u2219 b"_s, u"· a · b"_s},
        {u"Wait\u2026"_s, u"Wait..."_s},
        {u"\u2190 back \u2192"_s, u"<- back ->"_s},
        {u"\u2713\u2714"_s, u"OKOK"_s},
        {u"αβ"_s, u"??"_s},
        // A pair of surrogates is one character, a lone one another.
        {u"x\U0001F600y"_s, u"x?y"_s},
        {u"x"_s + QChar(0xD800) + u"y"_s, u"x?y"_s},
        {u""_s, u""_s},
    };
    // A text read in place (a table cell) is spelt alike.
    for (const Case& c : cases) {
        EXPECT_EQ(pdfSafe(c.in), c.out) << c.in.toStdString();
        EXPECT_EQ(pdfSafe(QStringView(c.in)), c.out) << c.in.toStdString();
    }
}

TEST(PdfSafe, FontBytesHoldNoControlCharacter)
{
    QString text = u"a\tb"_s;
    text += QChar(0x0085); // next line, a C1 control
    text += QChar(0x009F);
    text += QChar(0x0001);
    text += QChar(0x007F);
    text += QChar(0x00E9);
    text += QChar(0x00A0);
    const QByteArray bytes = winAnsiBytes(text);
    EXPECT_EQ(bytes, QByteArray("a b????\xE9\xA0"));
}

} // namespace
