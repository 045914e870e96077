/*
 * Checks what follows from a generated temporary password: whether a dialog is shown, what the
 * key's menu says and the text put together for copying. Answers and members are read from JSON by
 * the same fromJson functions, then handed to the rules. The copied text depends on the
 * application's language, which one test changes and sets back.
 */
#include <QTimeZone>
#include <gtest/gtest.h>

#include "features/firm_admin/logic/temp_password_rules.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"

using namespace kv;
using namespace kv::temp_password;
using namespace Qt::StringLiterals;

namespace {

GeneratedMemberPassword answerOf(const char* text)
{
    Json answer = Json::parse(text);
    // Adds the member to each answer, so the cases write only the fields that matter to them.
    answer["member"] = Json{{"id", 1}};
    return GeneratedMemberPassword::fromJson(answer);
}

TEST(TempPassword, WhatTheAnswerLeadsTo)
{
    struct C {
        Delivery delivery;
        const char* answer;
        // emailFailed needs both an e-mail asked for and email_sent false. With Delivery::show the
        // same false is no failure.
        bool dialog, emailFailed;
    } cases[] = {
        {Delivery::email, R"({"email_sent":true})", false, false},
        {Delivery::email, R"({"email_sent":false,"password":"x1"})", true, true},
        {Delivery::show, R"({"email_sent":false,"password":"x1"})", true, false},
        {Delivery::show, R"({"email_sent":true,"password":"x1"})", true, false},
    };
    for (const auto& c : cases) {
        const Shown s = shownFor(c.delivery, answerOf(c.answer));
        EXPECT_EQ(s.dialog, c.dialog) << c.answer;
        EXPECT_EQ(s.emailFailed, c.emailFailed) << c.answer;
    }
}

TEST(TempPassword, KeyMenuAndCopiedText)
{
    const FirmMember self = FirmMember::fromJson(Json::parse(R"({"id":1,"password_reset":{"reason":"self"}})"));
    const KeyMenu menu = keyMenu(self);
    EXPECT_TRUE(menu.refused);
    EXPECT_EQ(menu.tooltip, Strings::of(u"mpw.menu"_s) + u" · "_s + Strings::of(u"mpw.reason.self"_s));
    EXPECT_FALSE(
        keyMenu(FirmMember::fromJson(Json::parse(R"({"id":1,"password_reset":{"allowed":true,"reason":"self"}})")))
            .refused);

    // The language belongs to the whole program, so it is set before the text is made and put back
    // to fr at the end for the tests that follow.
    AppLocale::instance().code.set(u"en"_s);
    EXPECT_EQ(copyAllText(u"a@b.be"_s, u"PW"_s, u"https://app.example"_s, std::nullopt, u"Europe/Brussels"_s),
              u"Username: a@b.be\nTemporary password: PW\nSign in: https://app.example\n"
              u"To be changed at first sign-in (expires on )."_s);
    // Brussels is one hour ahead of UTC on this day, so 23:30 on the 9th becomes 00:30 on the
    // 10th: the date has to follow the zone as well as the hour.
    const auto at = QDateTime(QDate(2026, 3, 9), QTime(23, 30), Qt::UTC);
    EXPECT_TRUE(copyAllText(u"a@b.be"_s, u"PW"_s, u"u"_s, at, u"Europe/Brussels"_s).endsWith(u"10/03/2026 00:30)."_s));
    AppLocale::instance().code.set(u"fr"_s);
}

} // namespace
