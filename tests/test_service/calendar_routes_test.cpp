// The firm agenda's filing deadlines as the service answers them: each kind named in the
// language the request asks for, else in the signed-in user's own, as the agenda shows the
// name as it comes.
#include "http_helpers.h"

#include "support/test_service_fixture.h"

#include <map>

using namespace tstest;

namespace {

class CalendarRoutes : public kvtest::TestServiceTest {};

TEST_F(CalendarRoutes, DeadlinesAreNamedInTheLanguageAsked)
{
    const auto client = clientFor(service());
    const std::string path = "/v1/firms/" + seed().firmToken + "/calendar?from=2025-01-01&to=2025-03-31&deadlines=1";
    const struct {
        const char* language;
        std::map<std::string, std::string> names; // by kind
    } cases[] = {
        {"", {{"vat_return", "TVA"}, {"corporate_tax", "ISOC"}, {"client_listing", "Listing clients"}}},
        {"nl-BE,nl;q=0.9", {{"vat_return", "Btw"}, {"corporate_tax", "Ven.B."}, {"client_listing", "Klantenlisting"}}},
        {"en", {{"vat_return", "VAT"}, {"corporate_tax", "Corporate tax"}, {"client_listing", "Client listing"}}},
        {"de", {{"vat_return", "USt"}, {"corporate_tax", "Körperschaftsteuer"}, {"client_listing", "Kundenliste"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        httplib::Headers headers = bearer(adminToken().toStdString());
        if (*c.language)
            headers.emplace("Accept-Language", c.language);
        const auto answer = client->Get(path.c_str(), headers);
        ASSERT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
        const Json agenda = bodyOf(answer);
        std::map<std::string, int> seen;
        for (const Json& deadline : agenda["deadlines"]) {
            const std::string kind = deadline["kind"];
            ASSERT_TRUE(c.names.count(kind)) << deadline;
            EXPECT_EQ(deadline["label"], c.names.at(kind)) << deadline;
            ++seen[kind];
        }
        EXPECT_EQ(seen.size(), c.names.size());
    }
}

} // namespace
