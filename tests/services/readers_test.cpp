// The client's small routines: file names, download keys, queries, path segments, the
// readers of retry delays and the integer and boolean readers, and the answers' shapes read
// from an answer's text as from its tree.
#include <gtest/gtest.h>

#include <memory>

#include "services/api_client.h"
#include "services/client_access.h"
#include "services/http/rate_limit_retry.h"
#include "services/record_answers.h"
#include "services/request_builders.h"
#include "support/json_identical.h"
#include "support/record_fields.h"

using namespace Qt::StringLiterals;
using kv::ApiClient;
using kv::Json;

TEST(DispositionFilename, Table)
{
    struct Case {
        QString header;
        std::optional<QString> name;
    };
    const std::vector<Case> cases{
        {u"attachment; filename*=UTF-8''r%C3%A9sum%C3%A9.pdf"_s, u"résumé.pdf"_s},
        {u"attachment; filename=\"plain.pdf\"; filename*=utf-8''r%C3%A9sum%C3%A9.pdf"_s, u"résumé.pdf"_s},
        {u"attachment; filename=\"my report 2024.csv\""_s, u"my report 2024.csv"_s},
        {u"attachment; filename=\"a;b.csv\""_s, u"a"_s},
        {u"attachment; filename*=UTF-8''bad%ZZname.pdf"_s, std::nullopt},
        {u"attachment; filename*=UTF-8''a+b.pdf"_s, u"a+b.pdf"_s},
        {u"inline"_s, std::nullopt},
        {QString(), std::nullopt},
        // Names from outside never leave the chosen folder nor hide themselves.
        {u"attachment; filename=\"../../etc/passwd\""_s, u"passwd"_s},
        {u"attachment; filename*=UTF-8''..%2F..%2Fx.txt"_s, u"x.txt"_s},
        {u"attachment; filename=\"..\""_s, std::nullopt},
        {u"attachment; filename=\".bashrc\""_s, u"bashrc"_s},
        {u"attachment; filename=\"C:\\\\tmp\\\\evil.exe\""_s, u"evil.exe"_s},
        // Blanks between dots: what is left after the dots and blanks go must not begin
        // with a dot either (".", a hidden file).
        {u"attachment; filename=.\u00a0."_s, std::nullopt},
        {u"attachment; filename=\". .profile\""_s, u"profile"_s},
        {u"attachment; filename*=UTF-8''.%20%20..%20.x.pdf"_s, u"x.pdf"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::answers::dispositionFilename(c.header), c.name) << c.header.toStdString();
}

TEST(DownloadKey, SortsQueryEntries)
{
    Json ab = Json::object();
    ab["b"] = 2;
    ab["a"] = 1;
    Json ba = Json::object();
    ba["a"] = 1;
    ba["b"] = 2;
    EXPECT_EQ(ApiClient::downloadKey(u"/x"_s, ab), ApiClient::downloadKey(u"/x"_s, ba));
    EXPECT_EQ(ApiClient::downloadKey(u"/x"_s, ab), u"download|/x?a=1&b=2"_s);
    EXPECT_EQ(ApiClient::downloadKey(u"/x"_s), u"download|/x"_s);
    Json withNull = Json::object();
    withNull["k"] = nullptr;
    EXPECT_EQ(ApiClient::downloadKey(u"/x"_s, withNull), u"download|/x?k=null"_s);
}

TEST(Query, EncodesPlusAndWritesNullAsBareKey)
{
    Json q = Json::object();
    q["q"] = "a+b c&d";
    q["flag"] = nullptr;
    q["n"] = 3;
    q["ok"] = true;
    EXPECT_EQ(kv::HttpClient::encodeQuery(q), u"q=a%2Bb%20c%26d&flag&n=3&ok=true"_s);
}

TEST(PathSegment, EncodesAndRefusesDotSegments)
{
    EXPECT_EQ(kv::seg(u"a/b c"_s), u"a%2Fb%20c"_s);
    for (const QString& bad : {u"."_s, u".."_s, QString()})
        EXPECT_THROW(kv::seg(bad), kv::ApiException) << bad.toStdString();
}

// A dossier's token goes into a path as its text did: encoded, with the same dot segments refused.
TEST(PathSegment, ADossierTokenGoesInAsItsText)
{
    for (const QString& text : {u"AB12cd"_s, u"a/b c"_s, u"d\u00E9j\u00E0%"_s}) {
        const kv::DossierToken token{text};
        EXPECT_EQ(kv::seg(token), kv::seg(text)) << text.toStdString();
        EXPECT_EQ(kv::requests::companyPath(token, u"/vat"_s), kv::requests::companyPath(text, u"/vat"_s));
        EXPECT_EQ(kv::requests::scope(token), u"/companies/"_s + kv::seg(text));
    }
    EXPECT_EQ(kv::requests::scope(kv::DossierToken{}), QString());
    for (const QString& bad : {u"."_s, u".."_s, QString()})
        EXPECT_THROW(kv::requests::companyPath(kv::DossierToken{bad}), kv::ApiException) << bad.toStdString();
}

namespace {
kv::HttpResponse answer(int status, std::optional<QString> retryAfterHeader, Json body)
{
    kv::HttpResponse r;
    r.status = status;
    if (retryAfterHeader)
        r.headers.set(u"Retry-After"_s, *retryAfterHeader);
    r.body.kind = kv::HttpBody::Kind::Json;
    r.body.json = std::move(body);
    return r;
}
} // namespace

TEST(RetryAfter, Table)
{
    using std::chrono::seconds;
    struct Case {
        std::optional<QString> header;
        Json body;
        std::optional<std::int64_t> secs;
    };
    const std::vector<Case> cases{
        {u" 30 "_s, Json::object(), 30},
        {u"0"_s, Json::object(), 0},
        {u"-5"_s, Json::object(), 0},
        {u"Wed, 21 Oct 2015 07:28:00 GMT"_s, Json::parse(R"({"retry_after": 7})"), 7},
        {std::nullopt, Json::parse(R"({"retry_after": 2.9})"), 2},
        {std::nullopt, Json::parse(R"({"retry_after": "7"})"), 7},
        {std::nullopt, Json::parse(R"({"retry_after": -3})"), 0},
        {std::nullopt, Json::parse(R"({"retry_after": "soon"})"), std::nullopt},
        // Past a day is read as a day: in microseconds these would wrap round to a negative delay.
        {u"10000000000000"_s, Json::object(), 86400},
        {u"9223372036854775807"_s, Json::object(), 86400},
        {std::nullopt, Json::parse(R"({"retry_after": 1e17})"), 86400},
        {std::nullopt, Json::parse(R"({"retry_after": "10000000000000"})"), 86400},
        {u"-9223372036854775808"_s, Json::object(), 0},
        {u"99999999999999999999"_s, Json::object(), std::nullopt},
        {std::nullopt, Json::object(), std::nullopt},
        // Delays past a day read as a day: longer than any wait, and still a duration.
        {u"10000000000000"_s, Json::object(), 86400},
        {u"9223372036854775807"_s, Json::object(), 86400},
        {std::nullopt, Json::parse(R"({"retry_after": 1e13})"), 86400},
        {std::nullopt, Json::parse(R"({"retry_after": 9223372036854775807})"), 86400},
    };
    for (const auto& c : cases) {
        const auto d = kv::RateLimitRetryInterceptor::retryAfter(answer(429, c.header, c.body));
        ASSERT_EQ(d.has_value(), c.secs.has_value()) << c.body.dump();
        if (d) {
            EXPECT_EQ(std::chrono::duration_cast<seconds>(*d).count(), *c.secs) << c.body.dump();
        }
    }
    EXPECT_FALSE(kv::RateLimitRetryInterceptor::retryAfter(std::nullopt));
}

TEST(Retryable, Table)
{
    struct Case {
        QString path;
        bool multipart;
        bool optOut;
        Json body;
        bool retryable;
    };
    const std::vector<Case> cases{
        {u"/v1/companies"_s, false, false, Json::object(), true},
        {u"/v1/companies"_s, false, false, Json::parse(R"({"code":"too_many_requests"})"), true},
        {u"/v1/companies"_s, false, false, Json::parse(R"({"code":"quota"})"), false},
        {u"/v1/companies"_s, false, true, Json::object(), false},
        {u"/v1/companies"_s, true, false, Json::object(), false},
        {u"/v1/auth/login"_s, false, false, Json::object(), false},
        {u"/v1/auth/login-challenges/x/verify"_s, false, false, Json::object(), false},
        {u"/v1/auth/sso/totp"_s, false, false, Json::object(), false},
        {u"/v1/signup/requests"_s, false, false, Json::object(), false},
    };
    for (const auto& c : cases) {
        kv::HttpRequest r;
        r.url = QUrl(u"http://127.0.0.1:1"_s + c.path);
        if (c.multipart)
            r.multipart = kv::MultipartForm{};
        r.extra.rateLimitNoRetry = c.optOut;
        EXPECT_EQ(kv::RateLimitRetryInterceptor::retryable(r, answer(429, std::nullopt, c.body)), c.retryable)
            << c.path.toStdString() << " " << c.body.dump();
    }
}

TEST(Readers, IntAndBool)
{
    const Json text42 = " 42 ", text45 = "4.5", float3 = 3.0, one = 1, zero = 0, oneFloat = 1.0;
    const Json trueText = "true", trueUpper = "TRUE", trueBool = true;
    EXPECT_EQ(kv::json::int_(&text42), 42);
    EXPECT_EQ(kv::json::int_(&text45), 0);
    EXPECT_EQ(kv::json::int_(&float3), 0);
    EXPECT_EQ(kv::json::int_(nullptr), 0);
    EXPECT_TRUE(kv::answers::flag(&trueText));
    EXPECT_FALSE(kv::answers::flag(&trueUpper));
    EXPECT_TRUE(kv::answers::flag(&trueBool));
    EXPECT_TRUE(kv::answers::flag(&one));
    EXPECT_TRUE(kv::answers::flag(&oneFloat));
    EXPECT_FALSE(kv::answers::flag(&zero));
    EXPECT_FALSE(kv::answers::flag(nullptr));
}

TEST(Readers, DataListAndScope)
{
    EXPECT_TRUE(kv::answers::dataList(Json::parse(R"({"data": null})")).empty());
    EXPECT_TRUE(kv::answers::dataList(Json::parse(R"({"data": {"a": 1}})")).empty());
    EXPECT_TRUE(kv::answers::dataList(Json::parse(R"({})")).empty());
    const auto one = kv::answers::dataList(Json::parse(R"({"data": [1, {"a": 1}]})"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], Json::parse(R"({"a": 1})"));
    // A bare list is the list itself; a text or a number is no list.
    const auto bare = kv::answers::dataList(Json::parse(R"([{"b": 2}, "x", {"c": 3}])"));
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_EQ(bare[1], Json::parse(R"({"c": 3})"));
    EXPECT_TRUE(kv::answers::dataList(Json("data")).empty());
    EXPECT_TRUE(kv::answers::dataList(Json(4)).empty());
    EXPECT_EQ(kv::requests::scope(QString()), QString());
    EXPECT_EQ(kv::requests::scope(u"abc"_s), u"/companies/abc"_s);
}

namespace {

// What an answer's shape reader makes of a body: the records' fields, or the failure.
template <typename Read>
std::string outcomeOf(const kv::HttpResponse& answer, Read&& read)
{
    try {
        return kvtest::recordFields(read(answer));
    } catch (const kv::RecordReadError& e) {
        return std::string("failed: ") + e.what();
    }
}

} // namespace

// A JSON answer is kept as its text and read in place; the rare text nlohmann reads otherwise
// than its parsed document shows is kept as the tree. Either way every shape reads the records
// and the failures the tree gave, and the value is the tree's.
TEST(AnswerText, ReadsAsTheTreeOfTheSameText)
{
    struct Case {
        const char* text;
        bool keptAsText;
    };
    const Case cases[] = {
        {R"({"data":[{"id":7,"type":"sales","total_amount":"12.50","created_at":"2024-03-01T10:00:00Z"}],)"
         R"("total":1,"current_page":1,"last_page":1,"counts":{"pending":1}})",
         true},
        {R"( [ {"id":3,"code":"VEN","name":"Ventes","type":"sales"} , {"id":4} ] )", true},
        {R"({"id":400001,"number":1,"entry_date":"2024-03-31","label":"Stas - 1","lines":[{"id":1,"debit":"10"}]})",
         true},
        {R"({"id":1,"id":2,"data":[]})", false},
        {R"({"data":[{"id":-0}],"total":-0})", false},
        {R"([{"id":123456789012345678901234567890}])", false},
        {R"({"data":{"id":1}})", true},
        {R"("a text")", true},
        {"null", true},
    };
    for (const Case& c : cases) {
        kv::HttpResponse text;
        ASSERT_EQ(text.body.setJsonText(c.text), kv::JsonFault::None) << c.text;
        EXPECT_EQ(text.body.jsonText() != nullptr, c.keptAsText) << c.text;
        kv::HttpResponse tree;
        tree.body.setJson(kv::parseJson(std::string_view(c.text)));
        EXPECT_EQ(tree.body.jsonText(), nullptr);
        const auto all = [&](const kv::HttpResponse& answer) {
            return std::vector<std::string>{
                outcomeOf(answer, [](const auto& a) { return kv::answers::page<kv::ImportedDocument>(a); }),
                outcomeOf(answer, [](const auto& a) { return kv::answers::page<kv::JournalEntry>(a); }),
                outcomeOf(answer, [](const auto& a) { return kv::answers::record<kv::JournalEntry>(a); }),
                outcomeOf(answer, [](const auto& a) { return kv::answers::array<kv::Journal>(a); }),
            };
        };
        EXPECT_EQ(all(text), all(tree)) << c.text;
        EXPECT_EQ(text.body.isObject(), tree.body.isObject()) << c.text;
        EXPECT_TRUE(kvtest::identicalJson(text.body.value(), tree.body.value())) << c.text;
        // A text already found to read in place (a cached answer the store marked so) is kept
        // as its text unasked, and reads the same.
        if (c.keptAsText) {
            kv::HttpResponse admitted;
            ASSERT_EQ(admitted.body.setAdmittedJsonText(c.text), kv::JsonFault::None) << c.text;
            ASSERT_NE(admitted.body.jsonText(), nullptr) << c.text;
            EXPECT_EQ(*admitted.body.jsonText(), c.text) << c.text;
            EXPECT_EQ(all(admitted), all(tree)) << c.text;
        }
    }
    // A text that is no JSON, or is refused, leaves the body as it was: also one said to read
    // in place, whose bytes may have been damaged since they were found to.
    for (const std::string& refused :
         {std::string("{\"a\":"), std::string("not json"), std::string(300, '[') + std::string(300, ']')}) {
        kv::HttpBody body;
        EXPECT_NE(body.setJsonText(refused), kv::JsonFault::None) << refused;
        EXPECT_EQ(body.kind, kv::HttpBody::Kind::None) << refused;
        kv::HttpBody admitted;
        EXPECT_NE(admitted.setAdmittedJsonText(refused), kv::JsonFault::None) << refused;
        EXPECT_EQ(admitted.kind, kv::HttpBody::Kind::None) << refused;
    }
}

// A body's copies share its text and the document it was parsed into: each reads as the body
// it was copied from, read again, once that one's value was taken or set anew, and once it went;
// the value made from the document is the tree of the text.
TEST(AnswerText, ACopiedBodyReadsAsTheOneItWasCopiedFrom)
{
    const char* const texts[] = {
        R"({"data":[{"id":7,"type":"sales","total_amount":"12.50","created_at":"2024-03-01T10:00:00Z"},)"
        R"({"id":8,"type":"purchase","total_amount":3.0}],"total":2,"current_page":1,"last_page":1})",
        R"([{"id":3,"code":"VEN","name":"Ventes","type":"sales"},{"id":4}])",
        R"({"id":400001,"number":1,"entry_date":"2024-03-31","label":"Stas - 1","lines":[{"id":1,"debit":"10"}]})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        kv::HttpResponse tree;
        tree.body.setJson(kv::parseJson(std::string_view(text)));
        const auto all = [](const kv::HttpResponse& answer) {
            return std::vector<std::string>{
                outcomeOf(answer, [](const auto& a) { return kv::answers::page<kv::ImportedDocument>(a); }),
                outcomeOf(answer, [](const auto& a) { return kv::answers::record<kv::JournalEntry>(a); }),
                outcomeOf(answer, [](const auto& a) { return kv::answers::array<kv::Journal>(a); }),
            };
        };
        const std::vector<std::string> expected = all(tree);
        auto first = std::make_unique<kv::HttpResponse>();
        ASSERT_EQ(first->body.setJsonText(kv::paddedJsonText(text)), kv::JsonFault::None);
        const kv::HttpResponse copy = *first;
        kv::HttpResponse taken = *first;
        EXPECT_EQ(all(*first), expected);
        EXPECT_EQ(all(copy), expected);
        EXPECT_TRUE(kvtest::identicalJson(taken.body.takeValue(), tree.body.value()));
        EXPECT_EQ(taken.body.jsonText(), nullptr);
        EXPECT_EQ(all(*first), expected);
        first->body.setJson(kv::Json::object());
        EXPECT_EQ(all(copy), expected);
        first.reset();
        EXPECT_EQ(all(copy), expected);
        EXPECT_TRUE(kvtest::identicalJson(copy.body.value(), tree.body.value()));
        EXPECT_EQ(all(copy), expected);
    }
}

// The sign-in answer is read from its text as from its tree: the token and the user, or the
// refusal with its message, the same for a text read in place and for one (a repeated member,
// -0) the tree reads.
TEST(AnswerText, TheSignInAnswerReadsAsTheTreeOfTheSameText)
{
    struct Case {
        const char* text;
        bool keptAsText;
        const char* outcome; // the token, or the refusal
    };
    const Case cases[] = {
        {R"({"token":"t\u00e9\"k\\","user":{"id":9223372036854775807,"name":"Ren\u00e9e \"R\"","email":"r@x.be",)"
         R"("totp_enabled":1,"locale":null,"firms":[{"id":3,"name":"F"}]}})",
         true, "té\"k\\"},
        {R"({"token":"a","token":"b","user":{"id":1,"name":"n","email":"e"}})", false, "b"},
        {R"({"token":"a","user":{"id":-0,"name":"n","email":"e"}})", false, "a"},
        {R"({"token":"","user":{"id":1}})", true, "failed: sign-in answer without a token"},
        {R"({"token":7,"user":{"id":1}})", true, "failed: sign-in answer without a token"},
        {R"({"token":null,"user":{"id":1}})", true, "failed: sign-in answer without a token"},
        {R"({"token":"a","user":null})", true, "failed: sign-in answer without a user"},
        {R"({"token":"a","user":[{"id":1}]})", true, "failed: sign-in answer without a user"},
        {R"(["token","a"])", true, "failed: sign-in answer without a token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        kv::HttpResponse text;
        ASSERT_EQ(text.body.setJsonText(c.text), kv::JsonFault::None);
        EXPECT_EQ(text.body.jsonText() != nullptr, c.keptAsText);
        kv::HttpResponse tree;
        tree.body.setJson(kv::parseJson(std::string_view(c.text)));
        const auto read = [](const kv::HttpResponse& answer) -> std::pair<std::string, std::string> {
            try {
                const auto [token, user] = kv::ApiClientTestAccess::signInAnswer(answer);
                return {token.toStdString(), kvtest::recordFields(user)};
            } catch (const kv::RecordReadError& e) {
                return {std::string("failed: ") + e.what(), std::string()};
            }
        };
        const auto inPlace = read(text);
        EXPECT_EQ(inPlace.first, c.outcome);
        EXPECT_EQ(inPlace, read(tree));
    }
}
