// VAT returns, grid movements, the customer listing and the corporate tax preparation against
// the test service. The common request hook adds "locale" to every "vat-declarations" path;
// the corporate tax call writes its own "locale" and goes to the service itself (live).
#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/vat.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClientVat;

namespace {

// Gives the table test its seed, service and client; the query test below needs none of them and
// uses plain TEST.
class ApiClientVatTest : public CallTableTest {};

// Restores the interface language when a row changed it.
class Language {
public:
    // Changes the language of the AppLocale singleton, which the whole process shares, so an
    // instance must not outlive the check that needs it.
    explicit Language(const QString& code) { kv::AppLocale::instance().code.set(code); }
    // Sets "fr" whatever the language was before, so nested instances would not unwind to the
    // outer one. The row that expects "fr" from the corporate tax call without setting a language
    // relies on this value.
    ~Language() { kv::AppLocale::instance().code.set(u"fr"_s); }
};

} // namespace

// Calls the static query builder directly, so the choice of language is checked without a client
// or a request.
TEST(BiztaxQuery, LanguageTheServiceWordsElseEnglish)
{
    struct Case {
        QString language;
        // When empty, the "format" key must be absent from the query altogether, not present with
        // an empty value.
        std::optional<QString> format;
        Json query;
    };
    // fr, nl and de pass through unchanged and the other languages tried become "en". For example,
    // "es" with "csv" gives locale "en" and format "csv": the fallback touches the locale only.
    const std::vector<Case> cases = {
        {u"fr"_s, std::nullopt, Json{{"locale", "fr"}}},
        {u"nl"_s, std::nullopt, Json{{"locale", "nl"}}},
        {u"de"_s, std::nullopt, Json{{"locale", "de"}}},
        {u"it"_s, std::nullopt, Json{{"locale", "en"}}},
        {u"es"_s, u"csv"_s, Json{{"locale", "en"}, {"format", "csv"}}},
        {u"en"_s, u"csv"_s, Json{{"locale", "en"}, {"format", "csv"}}},
    };
    for (const Case& c : cases) {
        // Must be in place before biztaxQuery runs, since the language is not an argument. It is
        // destroyed at the end of each pass, so every case starts from "fr".
        Language language(c.language);
        // The language is streamed into the message because a failure inside the loop would not
        // otherwise say which case it came from.
        EXPECT_EQ(ApiClientVat::biztaxQuery(c.format), c.query) << c.language.toStdString();
    }
}

TEST_F(ApiClientVatTest, EveryCall)
{
    const auto& dossier = seed().dossiers.at(0);
    const std::string path = "/v1/companies/" + dossier.publicToken;
    const std::string vat = path + "/vat-declarations";
    // Read from the service's own books instead of being written as a constant, so the year in the
    // expected path and the one passed to the call cannot drift apart.
    const std::int64_t openYear = service().data().books(dossier.publicToken).openYear;
    const std::string biztax = path + "/fiscal-years/" + std::to_string(openYear) + "/biztax";

    runTable(
        "ApiClientVat",
        {
            {"vatYear",
             "four quarters, 120 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto year = co_await c.api.vat().vatYear(c.dossier(), 2025);
                 // Guards the front() below, which is undefined on an empty list; the next check
                 // does the same for the optional preview.
                 CO_ASSERT_EQ(year.periods.size(), 4u);
                 CO_ASSERT_TRUE(year.periods.front().preview.has_value());
                 EXPECT_TRUE(year.periods.front().preview->grids.value(u"54"_s).has_value());
             },
             {.method = "GET", .path = vat, .query = {"year", "locale"}, .receiveSeconds = 120}},
            {"vatDeclaration",
             "one return",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto declaration = co_await c.api.vat().vatDeclaration(c.dossier(), 20251);
                 EXPECT_EQ(declaration.id, 20251);
                 EXPECT_EQ(declaration.period, 1);
                 EXPECT_TRUE(declaration.isDraft());
             },
             {.method = "GET", .path = vat + "/20251", .query = {"locale"}}},
            {"submitVatDeclaration",
             "an empty reference posts {}",
             [](CallContext& c) -> QCoro::Task<void> {
                 // An empty reference is left out of the body instead of being sent as an empty
                 // string, so the row expects a body with no keys.
                 const auto declaration = co_await c.api.vat().submitVatDeclaration(c.dossier(), 20251, QString());
                 EXPECT_EQ(declaration.status, u"submitted"_s);
                 // Compares the raw text, since a request with no body at all must not pass for an
                 // empty object.
                 EXPECT_EQ(c.service.requests().front().body, "{}");
             },
             {.method = "POST",
              .path = vat + "/20251/submit",
              .query = {"locale"},
              .body = std::vector<std::string>{}}},
            {"submitVatDeclaration",
             "the acknowledgement reference",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto declaration = co_await c.api.vat().submitVatDeclaration(c.dossier(), 20251, u"ACK-77"_s);
                 EXPECT_EQ(declaration.submissionReference, u"ACK-77"_s);
             },
             {.method = "POST",
              .path = vat + "/20251/submit",
              .query = {"locale"},
              .body = std::vector<std::string>{"reference"}}},
            {"vatGridMovements",
             "with a return id neither year nor period is sent",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Period 1 and year 2025 are passed although the return id makes them redundant.
                 // The expected query holds "locale" alone, which proves that the client drops
                 // them.
                 const auto detail = co_await c.api.vat().vatGridMovements(c.dossier(), u"54"_s, 20251, 1, 2025);
                 EXPECT_EQ(detail.grid, u"54"_s);
                 EXPECT_FALSE(detail.movements.empty());
             },
             {.method = "GET", .path = vat + "/20251/grids/54/movements", .query = {"locale"}, .receiveSeconds = 120}},
            {"vatGridMovements",
             "without one, year and period",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Without an id the path loses that segment: "/grids/03/movements" follows the
                 // base directly, and the query has to say which period is meant.
                 const auto detail = co_await c.api.vat().vatGridMovements(c.dossier(), u"03"_s, std::nullopt, 1, 2025);
                 EXPECT_FALSE(detail.movements.empty());
                 // Held in a named local so that the reference taken from front() stays valid
                 // while it is read.
                 const auto logged = c.service.requests();
                 const auto& r = logged.front();
                 // The row's query lists names only, so the values are checked here. The call
                 // takes period before year, and these two lines would catch the pair being
                 // swapped.
                 EXPECT_EQ(r.queryValue("year"), "2025");
                 EXPECT_EQ(r.queryValue("period"), "1");
             },
             {.method = "GET",
              .path = vat + "/grids/03/movements",
              .query = {"year", "period", "locale"},
              .receiveSeconds = 120}},
            {"vatGridMovements",
             "a list answer fails the read",
             [vat](CallContext& c) -> QCoro::Task<void> {
                 // The forced path must include the return id, as the call does, or the answer
                 // would not apply to this request.
                 c.service.forceAnswer(vat + "/20251/grids/54/movements", {.status = 200, .body = Json::array()}, 1);
                 // failureOf hands the exception back as a value, so its kind can be tested in one
                 // expression. The request is still sent, and the row's expectation below still
                 // applies.
                 EXPECT_TRUE(isReadError(
                     co_await failureOf(c.api.vat().vatGridMovements(c.dossier(), u"54"_s, 20251, 1, 2025))));
             },
             {.method = "GET", .path = vat + "/20251/grids/54/movements", .query = {"locale"}, .receiveSeconds = 120}},
            {"clientListing",
             "the year's customers, 120 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto listing = co_await c.api.vat().clientListing(c.dossier(), 2025);
                 EXPECT_FALSE(listing.clients.empty());
             },
             {.method = "GET", .path = vat + "/client-listing/2025", .query = {"locale"}, .receiveSeconds = 120}},
            {"biztaxPreparation",
             "live, in the interface language, 120 s",
             [openYear](CallContext& c) -> QCoro::Task<void> {
                 // No language is set in this row, so the "fr" in the answer comes from the
                 // default interface language.
                 const Json preparation = co_await c.api.vat().biztaxPreparation(c.dossier(), openYear);
                 EXPECT_EQ(preparation.value("locale", ""), "fr");
             },
             {.method = "GET", .path = biztax, .query = {"locale"}, .live = true, .receiveSeconds = 120}},
            {"biztaxPreparation",
             "the preparation as sent; Italian asks for English",
             [openYear](CallContext& c) -> QCoro::Task<void> {
                 // Created before the call, because the language is read while the query is built.
                 // As a local of the coroutine it is undone when the body ends, even if the call
                 // throws.
                 Language italian(u"it"_s);
                 const Json preparation = co_await c.api.vat().biztaxPreparation(c.dossier(), openYear);
                 EXPECT_EQ(preparation.value("locale", ""), "en");
                 EXPECT_TRUE(preparation.contains("sections"));
             },
             {.method = "GET", .path = biztax, .query = {"locale"}, .live = true, .receiveSeconds = 120}},
            {"biztaxPreparation",
             "an answer that is not an object is the empty map",
             [biztax, openYear](CallContext& c) -> QCoro::Task<void> {
                 // The list holds an element on purpose: [1] must also become {}, so the result
                 // depends on the shape and not on emptiness. Unlike the grid movements, this call
                 // does not report a wrong shape as a read error.
                 c.service.forceAnswer(biztax, {.status = 200, .body = Json::array({1})}, 1);
                 EXPECT_EQ(co_await c.api.vat().biztaxPreparation(c.dossier(), openYear), Json::object());
             },
             {.method = "GET", .path = biztax, .query = {"locale"}, .live = true, .receiveSeconds = 120}},
            {"validateVatDeclaration",
             "no body",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Uses 20252 so that validation does not touch 20251, the return that the submit
                 // rows change.
                 const auto declaration = co_await c.api.vat().validateVatDeclaration(c.dossier(), 20252);
                 EXPECT_TRUE(declaration.isValidated());
             },
             {.method = "POST", .path = vat + "/20252/validate", .query = {"locale"}}},
        });
}
