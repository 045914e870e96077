// The versions the service publishes, kept for the run as the card reads them: an object answer
// is kept as nlohmann's tree of its text holds it, whatever the text (a repeated key, -0, an
// integer past 64 bits, 3 beside 3.0, escapes); any other answer is none.
#include <gtest/gtest.h>

#include "features/help/logic/online_versions.h"
#include "support/json_identical.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "util/json_text.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class OnlineVersionsTest : public kvtest::TestServiceTest {};

TEST_F(OnlineVersionsTest, KeepsAnObjectAnswerAsItsTreeAndNothingElse)
{
    const struct {
        std::string text;
        bool kept;
    } cases[] = {
        {R"({"web":{"version":"2.4.0","built_at":"2026-03-07T08:05:00Z"},"mobile":{"label":"1.9 · beta"},"notes_url":"https://x.example/n"})",
         true},
        {R"({"web":{"version":"1","version":"2"},"web":{"label":"3"},"build":-0,"count":18446744073709551616})", true},
        {R"( {"desktop" : {"version":"caf\u00e9 \/ \n","build":3.0,"n":9223372036854775808,"m":-9223372036854775808},
             "mobile":null, "z":1e2, "a":[-0.0,0,3]} )",
         true},
        {R"([{"web":{"version":"2.4.0"}}])", false},
        {R"("2.4.0")", false},
        {R"({"web":)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        service().forceAnswer("/v1/versions", {.status = 200, .body = Json(c.text), .contentType = "application/json"},
                              1);
        OnlineVersions versions(QUrl(QString::fromStdString(service().rootUrl())));
        auto loaded = kvtest::run(versions.load(u"fr"_s));
        ASSERT_TRUE(loaded.value);
        ASSERT_EQ(loaded.value->has_value(), c.kept);
        if (c.kept) {
            EXPECT_TRUE(kvtest::identicalJson(**loaded.value, parseJson(c.text))) << (*loaded.value)->dump();
            ASSERT_TRUE(versions.cached());
            EXPECT_TRUE(kvtest::identicalJson(*versions.cached(), parseJson(c.text)));
        }
    }
}

} // namespace
