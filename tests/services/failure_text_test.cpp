// What the user reads of a failure: the service's own words pass, our own words (an answer
// the records could not read, a fault of ours) become the generic failure in the user's
// language, and their detail goes to the log.
#include <gtest/gtest.h>

#include <stdexcept>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "models/json_read.h"
#include "services/api_exception.h"
#include "services/offline_access.h"
#include "support/log_capture.h"

using namespace Qt::StringLiterals;
using kv::failureText;

namespace {

class FailureTextTest : public ::testing::Test {
protected:
    void SetUp() override { kv::AppLocale::instance().code.set(u"fr"_s); }
    void TearDown() override { kv::AppLocale::instance().code.set(u"fr"_s); }
};

TEST_F(FailureTextTest, DevelopersWordsBecomeTheGenericFailureAndGoToTheLog)
{
    const QString generic = kv::Strings::in(u"fr"_s, u"error.generic"_s);
    ASSERT_FALSE(generic.isEmpty());
    ASSERT_NE(generic, u"error.generic"_s);
    const struct {
        const char* what;
        std::exception_ptr failure;
        QString detail; // in the log
    } cases[] = {
        {"a sign-in answer without its token",
         std::make_exception_ptr(kv::RecordReadError("sign-in answer without a token")),
         u"sign-in answer without a token"_s},
        {"a dossier list that is not a list",
         std::make_exception_ptr(kv::RecordReadError("dossier answer is not a list")),
         u"dossier answer is not a list"_s},
        {"a record with a member of the wrong kind",
         std::make_exception_ptr(kv::RecordReadError("Company: \"public_token\": expected text")),
         u"Company: \"public_token\": expected text"_s},
        {"a fault of ours", std::make_exception_ptr(std::logic_error("vector::_M_range_check")),
         u"vector::_M_range_check"_s},
        {"not even an exception", std::make_exception_ptr(42), u"not an exception"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::LogCapture log;
        EXPECT_EQ(failureText(c.failure), generic);
        EXPECT_TRUE(log.contains(c.detail)) << log.all().join(u'\n').toStdString();
    }

    // The same in the language the user reads.
    kv::AppLocale::instance().code.set(u"nl"_s);
    kvtest::LogCapture log;
    EXPECT_EQ(failureText(kv::RecordReadError("dossier answer is not a list")),
              kv::Strings::in(u"nl"_s, u"error.generic"_s));
}

TEST_F(FailureTextTest, WordsMeantForTheUserPassUnchangedAndUnlogged)
{
    kvtest::LogCapture log;
    EXPECT_EQ(failureText(kv::ApiException(u"Ce dossier est clôturé."_s, 409)), u"Ce dossier est clôturé."_s);
    EXPECT_EQ(failureText(std::make_exception_ptr(kv::ApiException(u"Refusé"_s, 403))), u"Refusé"_s);
    EXPECT_EQ(failureText(kv::OfflineException(u"offline.requires_connection"_s, true)),
              kv::Strings::of(u"offline.requires_connection"_s));
    EXPECT_FALSE(log.contains(u"generic"_s)) << log.all().join(u'\n').toStdString();
}

} // namespace
