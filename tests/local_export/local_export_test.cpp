// When a failure means the service is out of reach, the texts of refused and unavailable
// local exports, and the registration point without an engine.
#include <gtest/gtest.h>

#include <stdexcept>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "local_export/local_export.h"
#include "services/api_exception.h"
#include "services/http/http_client.h"
#include "services/offline_access.h"
#include "support/run_task.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

HttpResponse localExportAnswer(int status)
{
    HttpResponse r;
    r.status = status;
    return r;
}

TEST(LocalExportFailures, WhichFailuresMeanTheServiceIsOutOfReach)
{
    const auto offlineCause = std::make_exception_ptr(OfflineException(u"offline.not_available"_s, false));
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool unavailable;
    };
    const Case cases[] = {
        {"coded offline", std::make_exception_ptr(ApiException(u"x"_s, 409, {}, u"offline"_s)), true},
        {"coded requires_connection", std::make_exception_ptr(ApiException(u"x"_s, 400, {}, u"requires_connection"_s)),
         true},
        {"no status (transport)", std::make_exception_ptr(ApiException(u"x"_s)), true},
        {"500", std::make_exception_ptr(ApiException(u"x"_s, 500)), true},
        {"503", std::make_exception_ptr(ApiException(u"x"_s, 503)), true},
        {"499 is the service's answer", std::make_exception_ptr(ApiException(u"x"_s, 499)), false},
        {"422 refusal", std::make_exception_ptr(ApiException(u""_s, 422)), false},
        {"403 refusal", std::make_exception_ptr(ApiException(u"no"_s, 403, {}, u"forbidden"_s)), false},
        {"offline layer's own refusal", offlineCause, true},
        {"network failure", std::make_exception_ptr(HttpError(HttpError::Kind::ConnectionError, {}, {})), true},
        {"receive time-out", std::make_exception_ptr(HttpError(HttpError::Kind::ReceiveTimeout, {}, {})), true},
        {"connect time-out", std::make_exception_ptr(HttpError(HttpError::Kind::ConnectionTimeout, {}, {})), true},
        {"bad answer 502",
         std::make_exception_ptr(HttpError(HttpError::Kind::BadResponse, {}, {}, localExportAnswer(502))), true},
        {"bad answer 404",
         std::make_exception_ptr(HttpError(HttpError::Kind::BadResponse, {}, {}, localExportAnswer(404))), false},
        {"wrapping the offline layer",
         std::make_exception_ptr(HttpError(HttpError::Kind::Unknown, {}, {}, std::nullopt, offlineCause)), true},
        {"bad certificate", std::make_exception_ptr(HttpError(HttpError::Kind::BadCertificate, {}, {})), false},
        {"cancelled", std::make_exception_ptr(HttpError(HttpError::Kind::Cancelled, {}, {})), false},
        {"anything else", std::make_exception_ptr(std::runtime_error("disk full")), false},
        {"no failure", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isServerUnavailable(c.failure), c.unavailable) << c.name;
}

TEST(LocalExportFailures, TextsOfRefusedAndUnavailableExports)
{
    AppLocale::instance().code.set(u"en"_s);
    // A refusal says its own reason key's text.
    EXPECT_EQ(describeLocalExportError(std::make_exception_ptr(LocalExportRefused(u"lx.reason.not_allowed"_s))),
              Strings::of(u"lx.reason.not_allowed"_s));
    // Unavailable: the type's and the reason's texts, else the raw words.
    const auto known =
        describeLocalExportError(std::make_exception_ptr(LocalExportUnavailable(u"documents-zip"_s, u"no_store"_s)));
    ASSERT_TRUE(known);
    EXPECT_EQ(*known, Strings::of(u"lx.unavailable"_s, {{u"type"_s, Strings::of(u"exports.type.documents-zip"_s)},
                                                        {u"reason"_s, Strings::of(u"lx.reason.no_store"_s)}}));
    EXPECT_FALSE(known->contains(u"lx."_s)) << known->toStdString();
    const auto unknown =
        describeLocalExportError(std::make_exception_ptr(LocalExportUnavailable(u"ledger-pdf"_s, u"quota"_s)));
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->contains(u"ledger-pdf"_s) && unknown->contains(u"quota"_s)) << unknown->toStdString();
    // Anything else is not a local export's failure.
    EXPECT_FALSE(describeLocalExportError(std::make_exception_ptr(ApiException(u"x"_s, 500))));
    EXPECT_FALSE(describeLocalExportError(nullptr));
}

TEST(LocalExportRegistration, WithoutAnEngineNothingIsMadeOnTheDevice)
{
    local_export::setEngine(nullptr);
    EXPECT_FALSE(localExportAvailable());
    EXPECT_TRUE(localServiceReachable());
    const auto out = kvtest::run(localDocumentsZip(u"tok"_s, {1, 2}, u"pdf"_s));
    const auto refusal = out.errorAs<LocalExportUnavailable>();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->type, u"documents-zip"_s);
    EXPECT_EQ(refusal->reason, u"no_store"_s);
}

} // namespace
