/*
 * Pins how loosely shaped JSON becomes tokens, webhooks and deliveries, and how the token and
 * webhook forms check their input and build what is sent. Most checks walk a table of cases and
 * stream the input into the failure message, which tells the failing row. The current time and the
 * time zone are passed in, so expiry and shown dates do not depend on the machine's clock. Tests
 * that compare English texts hold a guard object for their whole body, because the locale is
 * shared by the process.
 */
#include <gtest/gtest.h>

#include "features/developer_access/logic/developer_records.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::developer;

namespace {

// Scope guard for the locale. It must be a named local: a temporary would be destroyed at the end
// of its statement and the texts would come out in French. The destructor sets French whatever was
// active before, so an inner guard would also end the English of an outer one.
class English {
public:
    English() { AppLocale::instance().set(u"en"_s); }
    ~English() { AppLocale::instance().set(u"fr"_s); }
};

// The texts passed here end in Z, which makes the result UTC; without a zone Qt would read them as
// local time.
QDateTime utc(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

} // namespace

TEST(DeveloperTokens, AbilitiesFromListsAndTexts)
{
    struct Case {
        const char* json;
        QStringList abilities;
    };
    // A star stands for read, write and sync, as text or inside a list. Text is split at commas
    // and spaces and empty pieces are dropped, while a list keeps its duplicates. A number or null
    // gives no abilities.
    const Case cases[] = {
        {R"("read, write")", {u"read"_s, u"write"_s}},
        {R"("*")", {u"read"_s, u"write"_s, u"sync"_s}},
        {R"(["*"])", {u"read"_s, u"write"_s, u"sync"_s}},
        {R"(["export","read","read"])", {u"export"_s, u"read"_s, u"read"_s}},
        {R"(",,read  sync,")", {u"read"_s, u"sync"_s}},
        {"7", {}},
        {"null", {}},
    };
    for (const Case& c : cases) {
        const Json value = Json::parse(c.json);
        EXPECT_EQ(abilities(&value), c.abilities) << c.json;
    }
    // The first of the three keys present wins.
    EXPECT_EQ(IntegrationToken::read(Json::parse(R"({"capabilities":"sync","scopes":["read"]})")).abilities,
              QStringList{u"sync"_s});
}

TEST(DeveloperTokens, RowsReadIdsAsTextAndTellTheirDetail)
{
    const English english;
    const QDateTime now = utc("2025-03-01T12:00:00Z");
    const QString brussels = u"Europe/Brussels"_s;
    struct Case {
        const char* json;
        QString id;
        QString title;
        bool expired;
        QString detail;
    };
    // Days are shown in the given zone: 23:30 UTC on 31 December is 00:30 on 1 January in
    // Brussels, and 14:30 UTC in July is 16:30. Three companies are named, four become a count,
    // and the bare 3 is skipped. A missing companies key reads as all files, but an empty list
    // leaves that part blank.
    const Case cases[] = {
        {R"({"token_id":7})", u"7"_s, u"#7"_s, false, u"No expiry · Never used · All files"_s},
        {R"({})", QString(), u"#"_s, false, u"No expiry · Never used · All files"_s},
        {R"({"id":"tk_1","name":"Export","expires_at":"2025-02-01T00:00:00Z","last_used_at":"2024-07-10T14:30:00Z",
            "companies":[{"name":"Alpha"},{"name":"Beta"},3,{"name":"Gamma"}]})",
         u"tk_1"_s, u"Export"_s, true, u"Expired on 01/02/2025 · Last used: 10/07/2024 16:30 · Alpha, Beta, Gamma"_s},
        {R"({"id":12,"name":"Site","expires_at":"2025-12-31T23:30:00Z",
            "companies":[{"name":"A"},{"name":"B"},{"name":"C"},{"name":"D"}]})",
         u"12"_s, u"Site"_s, false, u"Expires on 01/01/2026 · Never used · 4 files"_s},
        {R"({"id":1,"companies":[]})", u"1"_s, u"#1"_s, false, u"No expiry · Never used · "_s},
    };
    for (const Case& c : cases) {
        const IntegrationToken token = IntegrationToken::read(Json::parse(c.json));
        EXPECT_EQ(token.id, c.id) << c.json;
        EXPECT_EQ(token.title(), c.title) << c.json;
        EXPECT_EQ(token.expired(now), c.expired) << c.json;
        EXPECT_EQ(token.detail(now, brussels), c.detail) << c.json;
    }
    // The key token wins over access_token, although it comes second in the JSON.
    EXPECT_EQ(createdToken(Json::parse(R"({"access_token":"b","token":"a"})")), u"a"_s);
    EXPECT_EQ(createdToken(Json::parse(R"({"data":{"plain_text_token":"p"}})")), u"p"_s);
    EXPECT_EQ(createdToken(Json::parse(R"([])")), QString());
}

TEST(DeveloperTokens, TheFormRefusesEveryMissingPartAtOnceAndBuildsItsRequest)
{
    TokenForm form;
    // Cleared by hand so that the expected error does not rest on what a new form has ticked.
    form.chosen.clear();
    form.allCompanies = false;
    const TokenForm::Errors errors = form.check();
    EXPECT_FALSE(errors.name.isEmpty());
    EXPECT_FALSE(errors.abilities.isEmpty());
    EXPECT_FALSE(errors.scope.isEmpty());

    const QDateTime now = utc("2025-03-01T12:00:00Z");
    TokenForm filled;
    filled.name = u"  Export "_s;
    filled.chosen = {u"sync"_s, u"read"_s};
    filled.expiryDays = 365;
    filled.selectedCompanies = {u"c2"_s, u"c1"_s};
    EXPECT_FALSE(filled.check().any());
    TokenForm::Request request = filled.request(now);
    EXPECT_EQ(request.name, u"Export"_s);
    // Abilities leave in a fixed order, not in the order they were chosen; the companies further
    // down keep theirs, c2 before c1.
    EXPECT_EQ(request.abilities, (QStringList{u"read"_s, u"sync"_s}));
    EXPECT_EQ(request.expiresAt, now.addDays(365));
    // "All files" sends no dossiers, even ticked ones.
    EXPECT_FALSE(request.companies);
    filled.allCompanies = false;
    // Zero days means a token without expiry, so the request carries no date at all.
    filled.expiryDays = 0;
    request = filled.request(now);
    EXPECT_EQ(request.companies, (QStringList{u"c2"_s, u"c1"_s}));
    EXPECT_FALSE(request.expiresAt);
}

TEST(DeveloperWebhooks, AddressRule)
{
    // Only https passes, in any letter case, and surrounding spaces are tolerated. The host
    // intranet, which has no dot, is refused with or without a port.
    const std::pair<QString, bool> cases[] = {
        {u"https://"_s, false},
        {u"http://hooks.example.be/in"_s, false},
        {u"https://intranet/hook"_s, false},
        {u"https://intranet:8443/hook"_s, false},
        {u"https://hooks.example.be:8443/in"_s, true},
        {u"HTTPS://Hooks.Example.be/in"_s, true},
        {u"  https://hooks.example.be/in  "_s, true},
        {u"hooks.example.be"_s, false},
    };
    for (const auto& [url, valid] : cases)
        EXPECT_EQ(webhookUrlValid(url), valid) << url.toStdString();
    WebhookForm form;
    form.url = u" https://hooks.example.be/in "_s;
    form.selected = {u"document.booked"_s, u"old.event"_s};
    // The comparison is on the dumped text, so the order of keys and events counts:
    // document.booked comes before old.event, the reverse of the list passed here.
    const Json body = form.body(offeredEvents(defaultEvents(), {u"old.event"_s, u"document.booked"_s}));
    EXPECT_EQ(body.dump(),
              R"({"url":"https://hooks.example.be/in","events":["document.booked","old.event"],"is_active":true})");
    WebhookForm empty;
    const WebhookForm::Errors errors = empty.check();
    EXPECT_FALSE(errors.url.isEmpty());
    EXPECT_FALSE(errors.events.isEmpty());
}

TEST(DeveloperWebhooks, RowsListsAndActiveFlag)
{
    // A missing or null flag counts as active. The text "1" does too, but the text "true" does
    // not.
    const std::pair<const char*, bool> active[] = {
        {R"({})", true},
        {R"({"is_active":null})", true},
        {R"({"is_active":1})", true},
        {R"({"is_active":"1"})", true},
        {R"({"is_active":"true"})", false},
        {R"({"is_active":0})", false},
        {R"({"is_active":false})", false},
    };
    for (const auto& [json, expected] : active)
        EXPECT_EQ(FirmWebhook::read(Json::parse(json)).isActive, expected) << json;
    EXPECT_EQ(FirmWebhook::read(Json::parse(R"({"public_token":"wh_9"})")).id, u"wh_9"_s);
    // public_token only stands in when there is no id; a numeric id is kept as text.
    EXPECT_EQ(FirmWebhook::read(Json::parse(R"({"id":42,"public_token":"wh_9"})")).id, u"42"_s);

    const auto list = readWebhooks(Json::parse(R"({"data":[{"id":1},5],"available_events":["a.b"]})"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->webhooks.size(), 1u);
    EXPECT_EQ(list->events, QStringList{u"a.b"_s});
    // No result means the answer could not be read as a list, which callers can tell apart from
    // the empty list below, a valid answer without webhooks.
    EXPECT_FALSE(readWebhooks(Json::parse(R"("")")));
    EXPECT_FALSE(readWebhooks(Json::parse(R"({"items":[]})")));
    EXPECT_TRUE(readWebhooks(Json::parse(R"([])")));
}

TEST(DeveloperWebhooks, DeliveryStatusAndTestTexts)
{
    const English english;
    // The sources have a rank: the succeeded flag beats the status word, and the word beats the
    // HTTP code, so an error with code 200 has failed. Among bare codes 204 is a success, while
    // 302 and 500 are failures. An unknown word or no information stays pending.
    const std::pair<const char*, const char*> statuses[] = {
        {R"({"status":"OK"})", "success"},
        {R"({"http_status":204})", "success"},
        {R"({"response_code":"302"})", "failed"},
        {R"({"status_code":500})", "failed"},
        {R"({})", "pending"},
        {R"({"status":"error","http_status":200})", "failed"},
        {R"({"status":"retrying"})", "pending"},
        {R"({"succeeded":true,"status":"failed"})", "success"},
    };
    for (const auto& [json, status] : statuses)
        EXPECT_EQ(WebhookDelivery::read(Json::parse(json)).status(), QString::fromLatin1(status)) << json;
    const WebhookDelivery bare = WebhookDelivery::read(Json::parse(R"({"attempts":"x"})"));
    // An attempt count that is no number falls back to 1, the first attempt.
    EXPECT_EQ(bare.attempt, 1);
    EXPECT_FALSE(bare.deliveredAt);

    struct Test {
        const char* json;
        QString text;
        bool error;
    };
    // A queued test is no error, only not finished. A bare success flag is worded as HTTP 200, and
    // a nested delivery supplies both the status and the code.
    const Test tests[] = {
        {R"({"status":"queued"})", u"Test sent: see the deliveries."_s, false},
        {R"({"success":true})", u"Test delivered (HTTP 200)."_s, false},
        {R"({"delivery":{"status":"failed","http_status":500}})", u"The test failed (HTTP 500)."_s, true},
    };
    for (const Test& t : tests) {
        const TestOutcome outcome = testOutcome(Json::parse(t.json));
        EXPECT_EQ(outcome.text, t.text) << t.json;
        EXPECT_EQ(outcome.error, t.error) << t.json;
    }
    EXPECT_EQ(signingSecret(Json::parse(R"({"signing_secret":"whsec_x"})")), u"whsec_x"_s);
    EXPECT_EQ(signingSecret(Json::parse(R"({})")), QString());
}
