/*
 * Checks how the service's answer about a client's activation becomes what the card shows: a label
 * and its tone, the send and revoke buttons, a hint and the dated lines. Texts are expected as
 * keys, except for the dated lines, which are compared in English and so need the interface
 * language set. The last case covers the invitation form: its start values and the check of the
 * address typed in it.
 */
#include <gtest/gtest.h>

#include "../integration_fixture.h"
#include "features/integrations/logic/partner/activation_reading.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::partner;

namespace {

// A fixed zone, so the expected days do not depend on the machine running the tests.
const QString kBrussels = u"Europe/Brussels"_s;

ActivationReading activationOf(const char* json) { return readActivation(Json::parse(json), kBrussels); }

} // namespace

TEST(ActivationReading, StepsButtonsAndTones)
{
    struct Case {
        const char* json;
        QString pill;
        CpTone tone;
        QString send;
        bool revoke;
        QString hint;
    };
    // A flag counts only as a JSON boolean: "can_send":"true" gives no button. A link that is an
    // object, even an empty one, turns "send" into "resend", while an array counts as no link.
    // Once activated, both buttons go away although the service still allows them. Without a step
    // label the step itself is shown, and without a step, "none".
    const Case cases[] = {
        {R"({"available":true,"can_send":true})", u"none"_s, CpTone::neutral, u"rqa.send"_s, false, u"rqa.hint"_s},
        {R"({"available":true,"step":"sent","step_label":"Envoyé","can_send":true,"can_revoke":true,"link":{}})",
         u"Envoyé"_s, CpTone::info, u"rqa.resend"_s, true, QString()},
        {R"({"available":true,"step":"opened","can_send":"true","link":{"state":"active"}})", u"opened"_s, CpTone::info,
         QString(), false, QString()},
        {R"({"available":true,"step":"activated","activated":true,"can_send":true,"can_revoke":true})", u"activated"_s,
         CpTone::ok, QString(), false, u"rqa.activated_hint"_s},
        {R"({"available":true,"step":"expired","can_send":true,"link":[]})", u"expired"_s, CpTone::warn, u"rqa.send"_s,
         false, QString()},
        {R"({"available":true,"step":"revoked"})", u"revoked"_s, CpTone::warn, QString(), false, QString()},
        {R"({"available":true,"step":"signup_started"})", u"signup_started"_s, CpTone::info, QString(), false,
         QString()},
        {R"({"available":true,"step":"mystery"})", u"mystery"_s, CpTone::neutral, QString(), false, QString()},
    };
    for (const Case& c : cases) {
        const ActivationReading read = activationOf(c.json);
        EXPECT_TRUE(read.available) << c.json;
        EXPECT_EQ(read.pill, c.pill) << c.json;
        // The tone is taken from the step and not from the label, which the service may translate.
        EXPECT_EQ(activationTone(read.step), c.tone) << c.json;
        EXPECT_EQ(read.sendKey, c.send) << c.json;
        EXPECT_EQ(read.canRevoke, c.revoke) << c.json;
        EXPECT_EQ(read.hintKey, c.hint) << c.json;
    }
    EXPECT_EQ(activationTone(u"unavailable"_s), CpTone::warn);
    // Goes full circle: a refusal is wrapped as an answer, then read by the same function as a
    // real one, so the card needs no separate path for errors.
    const ActivationReading unreadable = readActivation(unreadableActivation(u"Refusé"_s), kBrussels);
    EXPECT_FALSE(unreadable.available);
    EXPECT_EQ(unreadable.message, u"Refusé"_s);
    EXPECT_FALSE(activationOf(R"({"available":"true"})").available);
}

TEST(ActivationReading, DatedLinesInTheUsersZone)
{
    const kvtest::InterfaceLanguage english(u"en"_s);
    const ActivationReading pending = activationOf(R"({"available":true,"step":"signup_started",
        "link":{"sent_at":"2025-03-04T23:30:00Z","sent_by":"Anne","sent_to":"client@example.be",
                "opened_at":"2025-03-05T08:00:00Z","signup_started_at":"2025-03-06T09:00:00Z",
                "state":"active","expires_at":"2025-03-18T23:30:00Z"}})");
    // The day shown is that of the user's zone: 23:30 UTC on the 4th is already the 5th in
    // Brussels, and the link's end moves from the 18th to the 19th in the same way.
    EXPECT_EQ(pending.lines,
              (QStringList{u"Sent on 05/03/2025 by Anne to client@example.be"_s, u"Opened on 05/03/2025"_s,
                           u"Account created on 06/03/2025, email to confirm"_s, u"Link valid until 19/03/2025"_s}));
    // Activated: no "account created" line; a link no longer active has no validity line.
    const ActivationReading done = activationOf(R"({"available":true,"step":"activated","activated":true,
        "activated_at":"2025-03-07","activated_by":"patron@example.be",
        "link":{"signup_started_at":"2025-03-06","state":"used","expires_at":"2025-03-18"}})");
    // No sending or opening date is given, so those lines are left out too and the activation
    // stands alone.
    EXPECT_EQ(done.lines, (QStringList{u"Activated on 07/03/2025 by patron@example.be"_s}));
}

TEST(ActivationReading, TheInvitationsStartAndTheAddressRule)
{
    // An empty answer still gives a usable form: no address, French and 14 days.
    const InvitationStart bare = invitationStart(Json::object());
    EXPECT_EQ(bare.email, QString());
    EXPECT_EQ(bare.locale, u"fr"_s);
    EXPECT_EQ(bare.linkDays, 14);
    const InvitationStart given =
        invitationStart(Json::parse(R"({"prefill_email":"gerant@example.be","prefill_locale":"de","link_days":21})"));
    EXPECT_EQ(given.locale, u"de"_s) << "an offered language that no segment shows is kept";
    EXPECT_EQ(given.linkDays, 21);

    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"  client@example.be "_s, std::nullopt},
        {u"a@b.c"_s, std::nullopt},
        {QString(), u"zorv.required"_s},
        {u"   "_s, u"zorv.required"_s},
        {u"client@example"_s, u"rqa.email_invalid"_s},
        {u"client@@example.be"_s, u"rqa.email_invalid"_s},
        {u"a@b@example.be"_s, u"rqa.email_invalid"_s},
        {u"cli ent@example.be"_s, u"rqa.email_invalid"_s},
        {u"client.example.be"_s, u"rqa.email_invalid"_s},
        {u"client@.be"_s, u"rqa.email_invalid"_s},
        {u"client@example."_s, u"rqa.email_invalid"_s},
    };
    // No value means the address is accepted; otherwise the result is the key of the message to
    // show.
    for (const auto& [email, expected] : cases)
        EXPECT_EQ(invitationEmailError(email), expected) << email.toStdString();
}
