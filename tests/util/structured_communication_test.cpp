#include <gtest/gtest.h>

#include "util/structured_communication.h"

using namespace Qt::StringLiterals;

TEST(StructuredCommunication, EveryWrittenFormGivesItsDigits)
{
    struct Case {
        QString text;
        std::optional<QString> digits;
    };
    const Case cases[] = {
        {u"+++090/9337/55493+++"_s, u"090933755493"_s},
        {u"***090/9337/55493***"_s, u"090933755493"_s},
        {u" *** 090 / 9337 / 55493 *** "_s, u"090933755493"_s},
        {u"090933755493"_s, u"090933755493"_s},
        {u"+++090/9337/55493"_s, u"090933755493"_s}, // cut after the digits
        {u"+++090/9337/5549+++"_s, std::nullopt},     // a digit short
        {u"++090/9337/55493++"_s, std::nullopt},
        {u"Facture 2025-001"_s, std::nullopt},
        {u"\u0660\u0669\u0660/9337/55493"_s, std::nullopt}, // digits of another script
        {QString(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::structuredCommunicationDigits(c.text), c.digits) << c.text.toStdString();
}
