// What the invoice inbox card reads from the service's settings and what a save sends.
#include <gtest/gtest.h>

#include "features/imports/logic/invoice_inbox_rules.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// An absent key and a null read alike: enabled stays true, the texts stay empty and the journal
// list has no entries.
TEST(InvoiceInboxRules, ReadingTheSettings)
{
    struct Case {
        const char* json;
        bool enabled;
        QString forward;
        // The JSON array becomes one text with an address per line, a form that inboxSaveBody can
        // split again.
        QString senders;
        // Entries that are not objects are skipped without failing the read: of the four in the
        // last row, 7 and "VTE" drop out, leaving 2.
        size_t journals;
    } cases[] = {
        {R"({})", true, QString(), QString(), 0},
        {R"({"enabled": false})", false, QString(), QString(), 0},
        {R"({"enabled": null, "forward_to": null})", true, QString(), QString(), 0},
        // Only the value false turns it off.
        {R"({"enabled": 0})", true, QString(), QString(), 0},
        {R"({"enabled": "false"})", true, QString(), QString(), 0},
        {R"({"enabled": true, "forward_to": "compta@example.be", "allowed_senders": ["a@b.be", "@c.be"]})", true,
         u"compta@example.be"_s, u"a@b.be\n@c.be"_s, 0},
        {R"({"journals": [{"code": "ACH", "address": "x+ach@in.test"}, 7, "VTE", {"code": "VTE"}]})", true, QString(),
         QString(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const InboxSettings s = InboxSettings::fromJson(Json::parse(c.json));
        EXPECT_EQ(s.enabled, c.enabled);
        EXPECT_EQ(s.forwardTo, c.forward);
        EXPECT_EQ(s.allowedSenders, c.senders);
        EXPECT_EQ(s.journals.size(), c.journals);
    }
    const InboxSettings s = InboxSettings::fromJson(
        Json::parse(R"({"journals": [{"code": "ACH", "address": "x+ach@in.test"}, {"code": "VTE"}]})"));
    EXPECT_EQ(s.journals[0].code, u"ACH"_s);
    EXPECT_EQ(s.journals[0].address, u"x+ach@in.test"_s);
    // A journal without an address is still listed. QString's == treats null and empty as equal,
    // so this check accepts either.
    EXPECT_EQ(s.journals[1].address, QString()); // copied as an empty text
}

// All three keys are sent even when blank, but differently: a blank forward address becomes null,
// a blank sender list becomes [].
TEST(InvoiceInboxRules, TheSaveBody)
{
    struct Case {
        bool enabled;
        QString forward;
        // Line breaks, commas and semicolons separate senders; parts are trimmed and blank ones
        // dropped, so " \n ;, " yields none. A space inside a part does not split it, as "not an
        // address" shows.
        QString senders;
        // Compared as dumped text, so key order and the compact spacing must match too.
        const char* body;
    } cases[] = {
        {true, QString(), QString(), R"({"enabled":true,"forward_to":null,"allowed_senders":[]})"},
        // Only spaces: null, not "".
        {false, u"   "_s, u" \n ;, "_s, R"({"enabled":false,"forward_to":null,"allowed_senders":[]})"},
        {true, u" compta@x.be "_s, u"a@b.be, @c.be;\n\nd@e.be"_s,
         R"({"enabled":true,"forward_to":"compta@x.be","allowed_senders":["a@b.be","@c.be","d@e.be"]})"},
        // Kept as typed: no de-duplication, no check.
        {true, QString(), u"x\nx\nnot an address"_s,
         R"({"enabled":true,"forward_to":null,"allowed_senders":["x","x","not an address"]})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inboxSaveBody(c.enabled, c.forward, c.senders).dump(), c.body) << c.senders.toStdString();
}

} // namespace
