// When a failure means the service is out of reach, the texts of denied and unavailable local
// exports, and what the device offers without an offline hub.
#include <gtest/gtest.h>

#include <stdexcept>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "local_export/local_export.h"
#include "offline/offline_hub.h"
#include "services/api_exception.h"
#include "services/http/http_client.h"
#include "services/offline_access.h"
#include "support/run_task.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Only the status is filled in, as that is what separates the two bad-answer rows below.
HttpResponse localExportAnswer(int status)
{
    HttpResponse r;
    r.status = status;
    return r;
}

TEST(LocalExportFailures, WhichFailuresMeanTheServiceIsOutOfReach)
{
    // Used twice below: as the failure itself, and as the cause inside an HttpError of unknown
    // kind, which can only be recognised by looking at what it wraps.
    const auto offlineCause = std::make_exception_ptr(OfflineException(u"offline.not_available"_s, false));
    struct Case {
        const char* name;
        // An exception_ptr lets one table hold unrelated exception types; null stands for no
        // failure.
        std::exception_ptr failure;
        bool unavailable;
    };
    // A code is stronger than the status: 409 "offline" and 400 "requires_connection" count as out
    // of reach, though 422 and 403 do not. Without such a code the line lies between 499 and 500,
    // and no status at all means no answer came. A bad answer in an HttpError follows its own
    // status, 502 against 404. A bad certificate or a cancelled request is not an outage, so
    // neither may lead to an export on the device.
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
    // The language is shared by the whole process and the expected texts are English, so it is set
    // here instead of relying on what an earlier test left.
    AppLocale::instance().code.set(u"en"_s);
    // A denial says its own reason key's text.
    for (const QString& reason :
         {u"lx.denied.storage"_s, u"lx.denied.unknown"_s, u"lx.denied.outside"_s, u"lx.denied.former"_s}) {
        const auto text = describeLocalExportError(std::make_exception_ptr(LocalExportDenied(reason)));
        ASSERT_TRUE(text);
        // Getting the key itself back would mean that it has no text.
        EXPECT_NE(*text, reason) << "no text for " << reason.toStdString();
    }
    EXPECT_EQ(*describeLocalExportError(std::make_exception_ptr(LocalExportDenied(u"lx.denied.former"_s))),
              u"Former firm access: only entries and documents can be exported."_s);
    // Unavailable: the type's and the reason's texts, else the raw words.
    const auto known =
        describeLocalExportError(std::make_exception_ptr(LocalExportUnavailable(u"bank-statements"_s, u"audit_log"_s)));
    // Both parts are looked up: the type gives "Bank statements", the reason gives the words in
    // brackets.
    ASSERT_TRUE(known);
    EXPECT_EQ(*known, u"\"Bank statements\": data not on this device (audit trail kept on the server). Sign in to "
                      "get it from the server."_s);
    // Catches a key left untranslated inside the sentence, where comparing with the whole key
    // would not show it.
    EXPECT_FALSE(known->contains(u"lx."_s)) << known->toStdString();
    const auto unknown =
        describeLocalExportError(std::make_exception_ptr(LocalExportUnavailable(u"ledger-pdf"_s, u"quota"_s)));
    ASSERT_TRUE(unknown);
    // For a type and a reason without texts, the raw words must still appear, so that the user can
    // report them.
    EXPECT_TRUE(unknown->contains(u"ledger-pdf"_s) && unknown->contains(u"quota"_s)) << unknown->toStdString();
    // Anything else is not a local export's failure.
    EXPECT_FALSE(describeLocalExportError(std::make_exception_ptr(ApiException(u"x"_s, 500))));
    // nullopt, and not an empty text, tells the caller to describe the failure some other way.
    EXPECT_FALSE(describeLocalExportError(nullptr));
}

TEST(LocalExportDevice, WithoutAnOfflineHubNothingIsMadeOnTheDevice)
{
    EXPECT_FALSE(localExportAvailable(nullptr));
    // Without a hub the two questions get opposite answers: nothing can be made on the device, yet
    // the service counts as reachable.
    EXPECT_TRUE(localServiceReachable(nullptr));
    const auto out = kvtest::run(deviceDocumentsZip(nullptr, DossierToken{u"tok"_s}, {1, 2}, u"pdf"_s));
    // The refusal arrives as the task's error, with the same reason as a store that cannot be
    // opened, so callers handle both alike.
    const auto denial = out.errorAs<LocalExportDenied>();
    ASSERT_TRUE(denial);
    EXPECT_EQ(denial->reason, u"lx.denied.storage"_s);
}

TEST(LocalExportValues, TextFormsAndDefaults)
{
    EXPECT_EQ(std::string(LocalExportUnavailable(u"full-dossier"_s, u"not_cached"_s).what()),
              "local export unavailable: full-dossier (not_cached)");
    EXPECT_EQ(std::string(LocalExportCancelled().what()), "cancelled");
    EXPECT_EQ(textOf(LocalExportOrigin::serverCopy), u"LocalExportOrigin.serverCopy"_s);
    EXPECT_EQ(textOf(ExportPath::fallback), u"ExportPath.fallback"_s);
    // A result that nobody filled in must claim nothing: no differences, nothing missing, all
    // counters at zero.
    const LocalExportResult made;
    EXPECT_TRUE(made.differences.isEmpty() && made.missing.empty());
    EXPECT_EQ(made.files + made.serverCopies + made.pending, 0);
}

TEST(LocalExportValues, TheNoteOnAFileMadeOnTheDevice)
{
    AppLocale::instance().code.set(u"en"_s);
    LocalExportResult made;
    made.dataAt = QDateTime(QDate(2025, 3, 5), QTime(14, 7));
    // Adds the closing sentence on changes that are not synchronised.
    made.pending = 3;
    // The second argument adds the opening "Server unreachable" sentence.
    EXPECT_EQ(localExportInfo(made, true, u"Europe/Brussels"_s),
              u"Server unreachable: export produced on this device. Generated on this device from the data of "
              "03/05 at 14:07. 3 local changes not yet synchronised are not included."_s);
    // The moment is told in the user's zone, not the machine's (Brussels, where 23:30 UTC is
    // already the 6th).
    made.dataAt = QDateTime(QDate(2025, 3, 5), QTime(23, 30), Qt::UTC);
    // 23:30 UTC on 5 March is 18:30 in New York, five hours behind, and still the 5th. Brussels,
    // one hour ahead, would show 00:30 on the 6th, so both the day and the time prove the zone was
    // applied.
    EXPECT_TRUE(localExportInfo(made, false, u"America/New_York"_s).contains(u"data of 03/05 at 18:30."_s))
        << localExportInfo(made, false, u"America/New_York"_s).toStdString();
    LocalExportResult kept;
    // The origin chooses the opening: a file kept from the server is announced as such instead of
    // as generated on the device.
    kept.origin = LocalExportOrigin::serverCopy;
    kept.differences = {u"general_meeting_date"_s};
    kept.files = 42;
    // Part of the 42 files, not added to them: the note says "42 files, 5 of them from the
    // server".
    kept.serverCopies = 5;
    // Only the number of elements shows in the note, so empty objects are enough for "2 missing".
    kept.missing = {Json::object(), Json::object()};
    const QString note = localExportInfo(kept, false, u"Europe/Brussels"_s);
    EXPECT_TRUE(note.startsWith(u"Latest server file kept on this device. Parameters not applied: "_s))
        << note.toStdString();
    EXPECT_TRUE(note.endsWith(u"42 files, 5 of them from the server; 2 missing (see manifest.json)."_s))
        << note.toStdString();
}

// The period's bounds are named like every other parameter: the user never reads "from".
TEST(LocalExportValues, TheParametersNotAppliedAreNamedInTheUsersLanguage)
{
    LocalExportResult kept;
    kept.origin = LocalExportOrigin::serverCopy;
    // The names appear in the order given here. No file counts are set, so the parameter list
    // closes the note and the endsWith check can match it.
    kept.differences = {u"from"_s, u"to"_s, u"general_meeting_date"_s};
    const struct {
        const char16_t* language;
        const char16_t* list;
    } cases[] = {
        {u"fr", u"Paramètres non appliqués : Du, Au, Date de l'assemblée générale."},
        {u"en", u"Parameters not applied: From, To, General meeting date."},
        {u"nl", u"Van, Tot, Datum algemene vergadering."},
        {u"de", u"Von, Bis, Datum der Hauptversammlung."},
    };
    for (const auto& each : cases) {
        // Set before the note is built, because the texts are put together in the language current
        // at the call.
        AppLocale::instance().code.set(QString::fromUtf16(each.language));
        const QString note = localExportInfo(kept, false, u"Europe/Brussels"_s);
        EXPECT_TRUE(note.endsWith(QString::fromUtf16(each.list))) << note.toStdString();
    }
    // Back to English, since the last row leaves German set for whatever runs next in this
    // process.
    AppLocale::instance().code.set(u"en"_s);
}

} // namespace
