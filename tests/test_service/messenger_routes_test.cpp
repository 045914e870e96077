// The messenger's files as the service answers them: the size of each file worded for its
// reader, in the language the request asks for, as the bubble shows it as it comes.
#include "http_helpers.h"

#include "support/test_service_fixture.h"

#include <regex>

using namespace tstest;

namespace {

class MessengerRoutes : public kvtest::TestServiceTest {};

TEST_F(MessengerRoutes, FileSizesAreWordedInTheLanguageAsked)
{
    const auto client = clientFor(service());
    const std::string thread = "/v1/companies/" + seed().dossiers.front().publicToken + "/messenger/thread?limit=200";
    const struct {
        const char* language;
        const char* units;
    } cases[] = {
        {"", "o|Ko|Mo"},
        {"nl-BE,nl;q=0.9", "B|kB|MB"},
        {"en", "B|KB|MB"},
        {"de", "B|KB|MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        httplib::Headers headers = bearer(adminToken().toStdString());
        if (*c.language)
            headers.emplace("Accept-Language", c.language);
        const auto answer = client->Get(thread.c_str(), headers);
        ASSERT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
        const Json page = bodyOf(answer);
        const std::regex worded(std::string("[0-9]+ (") + c.units + ")");
        int files = 0;
        for (const Json& message : page["messages"])
            for (const Json& file : message["attachments"]) {
                ++files;
                ASSERT_TRUE(file["size_label"].is_string()) << file;
                EXPECT_TRUE(std::regex_match(file["size_label"].get<std::string>(), worded)) << file;
            }
        EXPECT_GT(files, 2);
    }
}

} // namespace
