// The answers of the integrations', devices', demo's, cloud's, transfers', drafts', compliance's,
// messenger's, calendar's, the third parties' logos and the other account calls read in place
// from their text against the same answers read from their tree: each call is answered a text of
// hard values twice, once as it came and once with its body turned into a tree before the reader
// sees it, and gives the same value, or fails the same way with the same message, both times.
#include <QSet>

#include "services/api_client_bytes.h"
#include "services/call_table.h"
#include "services/endpoints/calendar.h"
#include "services/endpoints/cloud.h"
#include "services/endpoints/compliance.h"
#include "services/endpoints/compliance_notifications.h"
#include "services/endpoints/demo.h"
#include "services/endpoints/developer.h"
#include "services/endpoints/device.h"
#include "services/endpoints/drafts.h"
#include "services/endpoints/firm_integrations.h"
#include "services/endpoints/integrations.h"
#include "services/endpoints/link_requests.h"
#include "services/endpoints/mail_reports.h"
#include "services/endpoints/mcp.h"
#include "services/endpoints/third_parties.h"
#include "services/endpoints/messenger.h"
#include "services/endpoints/qx_sync.h"
#include "services/endpoints/transfer.h"
#include "services/endpoints/zorv.h"
#include "support/json_identical.h"
#include "support/pinned_zone.h"
#include "support/record_fields.h"

using namespace Qt::StringLiterals;
using namespace calltable;

namespace integration_account_answers {

// Turns every JSON answer into the tree of its text before the readers see it, while `on`;
// tells whether the answer came as a text to read in place otherwise.
class TreeOnlyAnswers : public kv::HttpInterceptor {
public:
    // Both modes hand the answer on. With `on` set, a body that came as text is swapped for the
    // value parsed from that text, so the reader behind it has to take its tree path. The fixture
    // holds the same object the client calls, so a test can change mode between two calls without
    // a new client.
    QCoro::Task<kv::HookOutcome> onResponse(kv::HttpResponse& response) override
    {
        // Noted before the body can be replaced below, so it tells how the answer arrived even in
        // the round that makes a tree of it. The next answer overwrites it, so a test has to look
        // at it straight after its call.
        keptText = response.body.jsonText() != nullptr;
        // A body without JSON text, such as a file's bytes, passes through unchanged even while
        // `on`.
        if (on && keptText)
            response.body.setJson(kv::Json(response.body.value()));
        co_return kv::HookOutcome::next();
    }
    bool on = false;
    bool keptText = false;
};

// A value as one text that tells kinds apart: 3 from 3.0, an unsigned integer from a signed one,
// keys in their order.
std::string kinds(const Json& v)
{
    // The kind goes in as its enum number because the dumped text is not enough: a signed 3 and an
    // unsigned 3 both print as 3. With the number in front they give different texts, and so do 3
    // and 3.0.
    std::string out = std::to_string(int(v.type()));
    if (v.is_object()) {
        out += '{';
        // Members are written in the order the object yields them, and keys go through the JSON
        // writer so that a quote or a colon inside a key stays escaped or quoted and cannot be
        // taken for the punctuation added here.
        for (auto it = v.begin(); it != v.end(); ++it)
            out += kv::dumpJson(Json(it.key())) + ':' + kinds(it.value()) + ',';
        return out + '}';
    }
    if (v.is_array()) {
        out += '[';
        for (const Json& e : v)
            out += kinds(e) + ',';
        return out + ']';
    }
    return out + ' ' + v.dump();
}

std::string describe(const Json& v) { return "json " + kinds(v); }
// The word in front keeps a list of rows apart from a single JSON array with the same elements,
// and an empty list still gives a text of its own.
std::string describe(const std::vector<Json>& list)
{
    std::string out = "rows ";
    for (const Json& e : list)
        out += kinds(e) + ';';
    return out;
}
std::string describe(const QString& v) { return "text " + v.toStdString(); }
// A raw pointer would convert to bool and land here in silence, so a call that gives one needs its
// own overload.
std::string describe(bool v) { return v ? "yes" : "no"; }
// Hex keeps zero bytes and bytes that are not valid text visible in the comparison and in the
// failure message.
std::string describe(const QByteArray& v) { return "bytes " + v.toHex().toStdString(); }
// The event names are joined in their order, so a reader that reordered or dropped one gives
// another text. The webhooks go through the overload that fits their own type.
std::string describe(const kv::ApiClientDemo::Webhooks& w)
{
    return "events " + w.events.join(u'|').toStdString() + ' ' + describe(w.webhooks);
}
// Takes part only for types that recordFields accepts. Without the constraint this template would
// also offer itself for types it cannot print, and the error would appear inside its body rather
// than at the call.
template <typename R>
    requires requires(const R& r) { kvtest::recordFields(r); }
std::string describe(const R& r)
{
    return "record " + kvtest::recordFields(r);
}

// One call of a group, what it gave as a text.
using Call = std::function<QCoro::Task<std::string>(CallContext&)>;

// Wraps a call of whatever result type into one that gives a text, which lets calls with unrelated
// results share one table. The describe overloads for Qt, standard and kv types are found by
// ordinary lookup from this point, so a new one has to be declared above this template.
template <typename F>
Call call(F f)
{
    // The lambda is a coroutine and its capture lives in the closure, not in the coroutine's
    // frame. The Call must therefore outlive the task it started; the static table and the local
    // case in the demo test both do.
    return [f](CallContext& c) -> QCoro::Task<std::string> { co_return describe(co_await f(c)); };
}

// One call with the texts it is answered in turn. An answer may be malformed for the call: a
// failure is a result too, as long as both rounds fail alike.
struct Case {
    const char* name;
    Call read;
    std::vector<std::string> answers;
};

// Hard values the readers have told apart before, inside the shapes the calls' answers take.
const char* const kValues =
    R"("big":18446744073709551615,"min":-9223372036854775808,"three":3,"threeish":3.0,"neg":-3.5,"exp":1e2,)"
    R"("text":"caf\u00e9 \"q\" \\ \ud83d\ude00","nul":"\u0000x","none":null,"deep":{"a":[[{"b":[1,2.0,"3"]}]]})";

// Puts the given members in front of the hard values: `"id":1` becomes
// `{"id":1,"big":18446744073709551615,...}`. The members must not be empty, since the comma after
// them would then make the text invalid JSON.
std::string object(const std::string& members) { return "{" + members + "," + kValues + "}"; }

// Built once, on the first call, and kept for the whole run. The texts below are assembled from
// one another, so their order matters.
const std::vector<Case>& cases()
{
    static const std::string hard = object(R"("id":1)");
    static const std::string inData = object(R"("data":)" + hard);
    // Two good objects around a number, a null, a string and an empty array. A reader may skip the
    // odd elements or fail on them, but its two paths have to choose the same.
    static const std::string list = "[" + hard + R"(,7,null,"x",[],)" + hard + "]";
    // The same list stands under two keys, so one text serves calls that look under "data" and
    // calls that look under "tokens".
    static const std::string inList = object(R"("data":)" + list + R"(,"tokens":)" + list + R"(,"deliveries":[])");
    // Kinds are wrong on purpose: a number as the name, the flag and the count as strings, a null
    // among the masked settings. Each conversion has to come out the same from the text and from
    // the tree.
    static const std::string integration = object(
        R"("slug":"wa","name":3.0,"status":"connected","config_schema":[{"key":"k","options":["a",3.0,{"value":1e2}]}],)"
        R"("connection":{"is_active":"1","config_masked":{"z":"*","a":null,"b":3.0},"last_result":{"documents":"2"}})");
    // The second run's start has no offset and falls on the day Brussels changes to summer time,
    // so its reading may depend on the machine's zone, which the test pins.
    static const std::string runs = object(R"("runs":[{"status":"error","summary":{"booked":3.0,"missing_items":[)"
                                           + hard + R"(]}},{"started_at":"2024-03-31T23:30:00"}])");
    // A row usually starts with an answer of the right shape and goes on to wrong kinds, nulls and
    // bodies that are no object. No expected value is written down, because the two rounds are
    // compared with each other.
    static const std::vector<Case> all = {
        {"integrations",
         call([](CallContext& c) { return c.api.integrations().integrations(c.dossier()); }),
         {"[]", runs, R"({"integrations":[{"slug":1}],"data":5})", R"({"integrations":null,"data":[{"slug":"d"}]})",
          R"({"integrations":5})", R"({"integrations":[1]})", "\"x\"", "null", "[{\"slug\":\"a\"}, 3]"}},
        {"integrationRuns",
         call([](CallContext& c) { return c.api.integrations().integrationRuns(c.dossier(), u"wa"_s); }),
         {runs, R"({"runs":{}})", R"({"data":[{"message":3.0}]})", "[]"}},
        {"syncBrevalund", call([](CallContext& c) { return c.api.integrations().syncBrevalund(c.dossier()); }),
         {R"({"documents":"3","bank_transactions":3.0,"coalesced":"recent","coalesced_age":"9"})",
          R"({"status":"in_progress","coalesced":3})", "[1]", "null"}},
        {"testIntegration",
         call([](CallContext& c) { return c.api.integrations().testIntegration(c.dossier(), u"wa"_s); }),
         {R"({"ok":"true","message":3.0,"authorize_url":"https://x"})", "\"ok\""}},
        {"syncIntegration",
         call([](CallContext& c) { return c.api.integrations().syncIntegration(c.dossier(), u"wa"_s); }),
         {R"({"coalesced":"in_progress","run":{}})", R"({"coalesced":"recent","run":)" + runs + R"(,"result":"x"})",
          R"({"run":{"summary":{"to_book":"4","history":[)" + hard + "]}}}", "[]", "3.0"}},
        {"activateIntegration",
         call([](CallContext& c) { return c.api.integrations().activateIntegration(c.dossier(), u"wa"_s); }),
         {integration, object(R"("integration":)" + integration), object(R"("data":)" + integration),
          R"({"integration":5,"data":[]})", "[]"}},
        {"integrationInterest",
         call([](CallContext& c) { return c.api.integrations().integrationInterest(c.dossier(), u"wa"_s); }),
         {R"({"registered":"1"})", R"({"registered":1.0})", R"({"registered":"true "})", R"({"registered":null})",
          "[]", "false"}},
        {"integrationOverview",
         call([](CallContext& c) { return c.api.integrations().integrationOverview(c.dossier(), u"wa"_s); }),
         {hard, "[1]", "null"}},
        {"brevalundPayroll",
         call([](CallContext& c) { return c.api.integrations().brevalundPayroll(c.dossier(), 2024); }),
         {hard, "[]"}},
        {"firmIntegrations",
         call([](CallContext& c) { return c.api.firmIntegrations().firmIntegrations(c.firm()); }), {hard, "[3.0]"}},
        {"pendingLoginChallenges", call([](CallContext& c) { return c.api.device().pendingLoginChallenges(); }),
         {hard, "\"x\""}},
        {"passkeys", call([](CallContext& c) { return c.api.device().passkeys(); }),
         {inList, object(R"("data":null)"), object(R"("data":{})"), "[]", "null"}},
        {"loginWithPasskey", call([](CallContext& c) { return c.api.device().loginWithPasskey(); }),
         {object(R"("publicKey":)" + hard + R"(,"challenge_id":3.0)"), object(R"("publicKey":[1])"), "[]"}},
        {"updateFirmDeviceSecurity",
         call([](CallContext& c) { return c.api.device().updateFirmDeviceSecurity(c.firm(), true); }), {hard, "[]"}},
        {"firmWebhooks", call([](CallContext& c) { return c.api.demo().firmWebhooks(c.firm()); }),
         {object(R"("available_events":[{"name":"a"},{"key":3.0},{"name":null,"key":"k"},"b",2,{},null],)"
                 R"("webhooks":)" + list),
          object(R"("available_events":null,"events":["e",3.0],"data":)" + list), "[{\"id\":1},2]", "3"}},
        {"integrationTokens", call([](CallContext& c) { return c.api.demo().integrationTokens(); }),
         {inList, list, "{}"}},
        {"refreshUserTimezone",
         call([](CallContext& c) -> QCoro::Task<QString> {
             // This call gives nothing back, so its effect on the user's zone is the result. The
             // zone is first put back to UTC; otherwise a second round that stored nothing would
             // still show the first round's Europe/Paris and seem to agree.
             c.api.userTime()->zone.set(u"UTC"_s);
             co_await c.api.cloud().refreshUserTimezone();
             co_return c.api.userTime()->zone.value();
         }),
         {object(R"("timezone":"Europe/Paris")"), R"({"timezone":3})", R"({"timezone":null})", "[]"}},
        {"cloudFileUrl", call([](CallContext& c) { return c.api.cloud().cloudFileUrl(c.dossier(), 7); }),
         {object(R"("url":"https://x/\u00e9")"), R"({"url":3})", "[]"}},
        {"cloudSyncSettings", call([](CallContext& c) { return c.api.cloud().cloudSyncSettings(c.firm()); }),
         {hard, "[]"}},
        {"uiPreferences", call([](CallContext& c) { return c.api.uiPreferences().uiPreferences(); }),
         {object(R"("preferences":)" + hard), R"({"preferences":[1]})", "[]"}},
        {"dossierTransfers", call([](CallContext& c) { return c.api.transfer().dossierTransfers(c.firm()); }),
         {inList, "[]"}},
        {"mcpStatus", call([](CallContext& c) { return c.api.mcp().mcpStatus(); }),
         {inData, object(R"("data":[1])"), "[]"}},
        {"mcpTokens", call([](CallContext& c) { return c.api.mcp().mcpTokens(); }), {inList, list}},
        {"draftPdfUrl", call([](CallContext& c) { return c.api.drafts().draftPdfUrl(c.dossier(), u"d1"_s); }),
         {object(R"("url":"u")"), R"({"url":null})", "[]"}},
        {"draftMandate", call([](CallContext& c) { return c.api.drafts().draftMandate(c.dossier()); }), {hard, "1"}},
        {"compliance", call([](CallContext& c) { return c.api.compliance().compliance(c.dossier()); }),
         {inData, object(R"("data":[])"), "[]"}},
        {"complianceNotifications", call([](CallContext& c) { return c.api.compliance().complianceNotifications(); }),
         {hard, "[]"}},
        {"readComplianceNotifications",
         call([](CallContext& c) { return c.api.complianceNotifications().readComplianceNotifications(); }),
         {hard, "[]"}},
        {"brevalundActivation", call([](CallContext& c) { return c.api.zorv().brevalundActivation(c.dossier()); }),
         {hard, "[]"}},
        {"brevalundDocumentHistory",
         call([](CallContext& c) { return c.api.qxSync().brevalundDocumentHistory(c.dossier(), 4); }), {hard, "[]"}},
        {"messengerConversations",
         call([](CallContext& c) { return c.api.messenger().messengerConversations(c.dossier()); }), {hard, "[]"}},
        {"mailReportRecipients",
         call([](CallContext& c) { return c.api.mailReports().mailReportRecipients(c.dossier()); }), {hard, "[]"}},
        {"firmLinkRequests", call([](CallContext& c) { return c.api.linkRequests().firmLinkRequests(c.firm()); }),
         {hard, "[]"}},
        {"testFirmWebhook",
         call([](CallContext& c) { return c.api.developer().testFirmWebhook(c.firm(), std::int64_t(3)); }),
         {inData, "[]"}},
        {"calendar",
         call([](CallContext& c) {
             return c.api.calendar().calendar(c.firm(), QDate(2024, 1, 1), QDate(2024, 1, 31), true);
         }),
         {hard, "[]"}},
        {"signupFiduciaries", call([](CallContext& c) { return c.api.signupFiduciaries(u"a b"_s); }),
         {inList, list, object(R"("data":{})"), object(R"("data":null)"), "null"}},
        {"thirdPartyLogos",
         call([](CallContext& c) { return c.api.thirdParties().thirdPartyLogos(c.dossier()); }),
         {object(R"("data":[)" + hard + "," + inData + "]"), inList, object(R"("data":null)"), object(R"("data":[1])"),
          object(R"("data":{})"), list, "3.0"}},
        {"relayPreviewUrl",
         call([](CallContext& c) { return c.api.previewUrl(c.dossier(), u"https://elsewhere.test/a"_s); }),
         {object(R"("url":"https://p")"), R"({"url":[]})", "[]"}},
    };
    return all;
}

} // namespace integration_account_answers

namespace {

using namespace integration_account_answers;

class IntegrationAndAccountAnswers : public CallTableTest {
protected:
    // The base is set up first because the client used on the next line is inherited from it. The
    // interceptor is added once per test and steered through treeOnly.
    void SetUp() override
    {
        CallTableTest::SetUp();
        client->httpClient()->addInterceptor(treeOnly);
    }

    // What the call gave for `answer`: its value as a text, or how it failed.
    std::string outcome(const Case& c, const std::string& answer)
    {
        service().clearFaults();
        kvts::ForcedAnswer forced = jsonAnswer(Json(answer));
        forced.contentType = "application/json";
        service().forceAnswer("*", forced, 1);
        CallContext context{*client, service(), seed(), *hook, {}};
        std::string text;
        // The lambda and the locals it refers to live until this statement ends, and the task is
        // run within it. When the call throws, text stays empty and the exception is in out.error.
        auto out = kvtest::run([&]() -> QCoro::Task<void> { text = co_await c.read(context); }());
        // Asked before the error, since a call that hangs has neither a value nor an exception to
        // show.
        if (!out.done)
            return "did not finish";
        if (!out.error)
            return text;
        // Rethrown to sort failures by type. The handlers are tried in order, so std::exception
        // stands last; placed first it would also take the more specific ones derived from it, and
        // the differing prefixes would be lost.
        try {
            std::rethrow_exception(out.error);
        } catch (const kv::ApiException& e) {
            return "refused: " + e.message.toStdString() + " " + e.code.value_or(QString()).toStdString();
        } catch (const kv::RecordReadError& e) {
            return std::string("unreadable: ") + e.what();
        } catch (const std::exception& e) {
            return std::string("failed: ") + e.what();
        }
    }

    // Shared between the fixture and the client. GoogleTest makes a new fixture for each test, so
    // `on` starts out false.
    std::shared_ptr<TreeOnlyAnswers> treeOnly = std::make_shared<TreeOnlyAnswers>();
};

} // namespace

TEST_F(IntegrationAndAccountAnswers, EveryCallReadsItsTextAsItsTree)
{
    const kvtest::MachineZone zone("Europe/Brussels");
    int inPlace = 0;
    for (const Case& c : cases()) {
        for (const std::string& answer : c.answers) {
            SCOPED_TRACE(std::string(c.name) + " answered " + answer);
            // The text round comes first, and its keptText is counted before the tree round
            // overwrites it.
            treeOnly->on = false;
            const std::string fromText = outcome(c, answer);
            inPlace += treeOnly->keptText ? 1 : 0;
            treeOnly->on = true;
            const std::string fromTree = outcome(c, answer);
            EXPECT_EQ(fromText, fromTree);
            // Two hanging calls would compare equal, so that text is refused on its own.
            EXPECT_NE(fromText, "did not finish");
        }
    }
    // The answers came as texts to read in place, not as trees already.
    EXPECT_GT(inPlace, 100);
}

// The demo's start keeps its token before it reads its user, so a user it cannot read fails
// after the token is kept, from the text as from the tree.
TEST_F(IntegrationAndAccountAnswers, StartingTheDemoReadsItsAnswerAsItsTree)
{
    const kvtest::MachineZone zone("Europe/Brussels");
    const Case start{"startDemo",
                     call([](CallContext& c) -> QCoro::Task<kv::CurrentUser> {
                         // Leaving the demo again keeps a successful start from carrying over into
                         // the round it is compared with.
                         kv::CurrentUser user = co_await c.api.demo().startDemo();
                         co_await c.api.demo().exitDemo();
                         co_return user;
                     }),
                     {}};
    // A user with wrong kinds, a user whose firms are no list, an empty token, a token that is a
    // number, and a body that is no object.
    const char* const answers[] = {
        R"({"token":"t\u00e9","user":{"id":3.0,"name":"D\u00e9mo","email":null,"is_demo":"1","firms":[{"name":"F"}]}})",
        R"({"token":"t2","user":{"id":1,"firms":5}})",
        R"({"token":"","user":{"id":1}})",
        R"({"token":3,"user":{"id":1}})",
        "[]",
    };
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        treeOnly->on = false;
        const std::string fromText = outcome(start, answer);
        EXPECT_TRUE(treeOnly->keptText);
        treeOnly->on = true;
        EXPECT_EQ(fromText, outcome(start, answer));
    }
}

// A file answer that came as JSON: a list of byte values, each an integer kept to its low byte.
TEST(FileAnswerInPlace, AListOfByteValuesReadsAsFromItsTree)
{
    // By the low-byte rule the first list is 01 ff 00 ff 00: 256 wraps to 0 and -1 to 255. The
    // second goes to the ends of the 64-bit ranges, giving ff ff 00. The others are an empty list,
    // elements that are no integers, and bodies that are no list.
    const char* const texts[] = {
        "[1,255,256,-1,0]", "[18446744073709551615,9223372036854775807,-9223372036854775808]", "[]",
        "[1,3.0]", "[1,\"2\"]", "[null]", "{\"data\":[1]}", "\"AQI=\"", "null",
    };
    for (const char* text : texts) {
        kv::HttpResponse inPlace;
        ASSERT_EQ(inPlace.body.setJsonText(kv::paddedJsonText(text)), kv::JsonFault::None) << text;
        // Without a text to read in place, both sides would take the tree path and the comparison
        // would prove nothing.
        ASSERT_NE(inPlace.body.jsonText(), nullptr) << text;
        kv::HttpResponse tree;
        tree.body.setJson(kv::parseJson(std::string_view(text)));
        // Turns an unreadable body into a text as well, so that failures and their messages are
        // compared like values. Another kind of exception is not caught and fails the test.
        const auto read = [](const kv::HttpResponse& r) {
            try {
                return describe(kv::answerBytes(r));
            } catch (const kv::RecordReadError& e) {
                return std::string("unreadable: ") + e.what();
            }
        };
        EXPECT_EQ(read(inPlace), read(tree)) << text;
    }
}
