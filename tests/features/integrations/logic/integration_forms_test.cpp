/*
 * Checks the logic behind the integration screens without a window or a network: JSON goes in, and
 * plain values come out to be compared. The settings cases follow one path, from the service's
 * schema and masked values through the form's start values to the submission, then back from a
 * refusal to the fields. The others cover which files may be sent, the consent record, the
 * connection badge, the detail sections and the status colours. Most are tables whose rows carry a
 * name or their input, printed on failure. The consent text depends on the shared interface
 * language, so that case sets it first.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/stat.h>
#include <unistd.h>

#include "features/integrations/logic/integration_forms.h"
#include "integration_fixture.h"
#include "services/api_exception.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::integrations;
using kvtest::integrationOf;

namespace {

// Every kind of field, with what the service keeps (masked) for each.
const char* kSchema = R"({"slug":"octopus","name":"Octopus","connection":{"is_active":true,
  "config_masked":{"token":"ab••••yz","mode":"legacy","flag":"true","sandbox":"0","folder":"Ventes","region":"eu"}},
  "config_schema":[
    {"key":"token","label":"Token","type":"secret","required":true},
    {"key":"mode","label":"Mode","type":"select","required":true,"options":[{"value":"api","label":"API"},{"value":"ftp","label":"FTP"}]},
    {"key":"lang","label":"Langue","type":"select","options":["fr","nl"]},
    {"key":"flag","label":"Actif","type":"bool"},
    {"key":"sandbox","label":"Test","type":"bool"},
    {"key":"folder","label":"Dossier","type":"text","required":true},
    {"key":"region","label":"Région","type":"region"}]})";

// Returns a reference into the given vector, so a call on a temporary is good only within the same
// full expression. A missing key throws, which GoogleTest reports as a failure of the running
// case, instead of returning a made-up field that could let a check pass.
const ConfigFieldValue& field(const std::vector<ConfigFieldValue>& fields, const char* key)
{
    for (const ConfigFieldValue& f : fields)
        if (f.field.key == QLatin1String(key))
            return f;
    throw std::runtime_error(key);
}

} // namespace

// The second argument of startValues says whether the integration is being activated (true) or an
// existing connection configured (false). Both calls read the same JSON, so the differences come
// from that flag alone.
TEST(IntegrationSettings, StartFromTheStoredSettings)
{
    const Integration integration = integrationOf(kSchema);
    const auto configuring = startValues(integration, false);
    EXPECT_EQ(field(configuring, "token").text, QString()) << "a secret never starts filled";
    // The masked text is kept beside the field and not in it: placed in the text, it would be sent
    // back at submission as if it were a new secret.
    EXPECT_EQ(field(configuring, "token").storedSecret, u"ab••••yz"_s);
    EXPECT_EQ(field(configuring, "mode").choice, u"api"_s) << "unknown stored value, required: first option";
    // Nothing is stored for this select and it is not required, so no option is picked for the
    // user. Its options are bare strings, where those of "mode" are value and label pairs.
    EXPECT_EQ(field(configuring, "lang").choice, std::nullopt);
    // Stored switches arrive as text: "true" reads as on and "0" as off. A plain test for
    // non-empty text would turn both on.
    EXPECT_TRUE(field(configuring, "flag").on);
    EXPECT_FALSE(field(configuring, "sandbox").on);
    EXPECT_EQ(field(configuring, "folder").text, u"Ventes"_s);
    EXPECT_EQ(field(configuring, "region").text, u"eu"_s) << "an unknown type is a text";
    // Without a stored secret, the required token has to be typed: the second submission case
    // below relies on this.
    EXPECT_EQ(field(startValues(integration, true), "token").storedSecret, std::nullopt)
        << "activating keeps nothing stored";
}

// Runs start values through an edit and then submission. A required secret may stay empty when one
// is already stored, and must be typed when none is.
TEST(IntegrationSettings, SubmitChecksRequiredFieldsAndNeverSendsAnEmptySecret)
{
    const Integration integration = integrationOf(kSchema);
    struct Case {
        const char* name;
        bool activating;
        QString token;
        QString folder;
        QStringList errors;
        Json values;
    };
    // "lang" has no choice and so is missing from every expected object, while an emptied text is
    // still sent as "". Texts are trimmed before both the check and the sending: " Achats " goes
    // out as "Achats", and two spaces count as empty, which makes the required folder an error.
    const Case cases[] = {
        {"configuring keeps the stored secret", false, {}, u" Achats "_s, {},
         Json::parse(R"({"mode":"api","flag":true,"sandbox":false,"folder":"Achats","region":"eu"})")},
        {"activating needs the secret", true, {}, u"Achats"_s, {u"token"_s},
         Json::parse(R"({"mode":"api","flag":true,"sandbox":false,"folder":"Achats","region":"eu"})")},
        {"an emptied text is sent empty, and is required", false, u" new "_s, u"  "_s, {u"folder"_s},
         Json::parse(R"({"token":"new","mode":"api","flag":true,"sandbox":false,"folder":"","region":"eu"})")},
    };
    for (const Case& c : cases) {
        auto fields = startValues(integration, c.activating);
        // Plays the user's typing. The other fields keep their start values, which is why "mode"
        // goes out as "api" although the service had stored "legacy".
        for (ConfigFieldValue& f : fields) {
            if (f.field.key == u"token")
                f.text = c.token;
            if (f.field.key == u"folder")
                f.text = c.folder;
        }
        const ConfigSubmission sent = submission(fields);
        // Compares just the keys of the fields in error, so the wording of the messages can change
        // freely. The values are checked even when there are errors, since submission fills both.
        EXPECT_EQ(sent.errors.keys(), c.errors) << c.name;
        EXPECT_EQ(sent.values, c.values) << c.name << " " << sent.values.dump();
    }
    // A required select left without a value.
    auto fields = startValues(integrationOf(R"({"config_schema":[{"key":"m","type":"select","required":true}]})"), true);
    // With no options there is no first one to fall back on, so the required select stays without
    // a choice and is reported.
    EXPECT_EQ(submission(fields).errors.keys(), QStringList{u"m"_s});
    // An integration without fields submits an empty object, not a JSON null.
    EXPECT_EQ(submission({}).values, Json::object());
}

TEST(IntegrationSettings, RefusalsGoUnderTheirFieldsOrInTheBox)
{
    // The schema is taken by value because the integration it comes from is a temporary, gone at
    // the end of this line.
    const auto schema = integrationOf(kSchema).configSchema;
    struct Case {
        const char* name;
        FieldErrors errors;
        QMap<QString, QString> byField;
        std::optional<QString> general;
    };
    // A "config." prefix is dropped before the name is looked up, so "config.token" lands under
    // "token". Several messages for one field are joined by a line break. The box stays empty when
    // each error found its field; in the second row "account" matches no field and goes there,
    // while "mode" still gets its own message.
    const Case cases[] = {
        {"prefixed and bare names, two messages",
         {{u"config.token"_s, {u"Invalid token."_s}}, {u"folder"_s, {u"Too long."_s, u"Unknown."_s}}},
         {{u"token"_s, u"Invalid token."_s}, {u"folder"_s, u"Too long.\nUnknown."_s}}, std::nullopt},
        {"an unknown name goes to the box", {{u"account"_s, {u"Suspended."_s}}, {u"mode"_s, {u"Bad."_s}}},
         {{u"mode"_s, u"Bad."_s}}, u"Suspended."_s},
        {"no field errors: the message", {}, {}, u"The service refused."_s},
    };
    for (const Case& c : cases) {
        // The exception's own message is the fallback: it is expected in the box just for the row
        // without field errors.
        const ApiException refusal(u"The service refused."_s, 422, c.errors);
        const RefusalPlacement placed = placeRefusal(refusal, schema);
        EXPECT_EQ(placed.fieldErrors, c.byField) << c.name;
        EXPECT_EQ(placed.general, c.general) << c.name;
    }
}

TEST(IntegrationSettings, StoredSettingsKeepTheServicesOrder)
{
    // Six entries for seven schema fields, as nothing is stored for "lang". Sorted keys would
    // begin with "flag" and end with "token", so the first and last entries tell the service's
    // order from an alphabetical one.
    const auto stored = storedSettings(integrationOf(kSchema));
    // Stops here on a wrong size, because front() and back() on an empty list are undefined.
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(stored.front().first, u"token"_s);
    EXPECT_EQ(stored.back().first, u"region"_s);
}

// Builds one example of each kind of path in a temporary directory, which is deleted with its
// content when dir goes out of scope.
TEST(IntegrationFileImport, OnlyAReadableRegularFileIsSent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(u"statement.cod"_s);
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0000001");
    file.close();
    const QString fifo = dir.filePath(u"pipe"_s);
    // Opening a pipe for reading normally waits for a writer, and there is none here: a check that
    // opened the path before looking at its kind could hang the test.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString toZero = dir.filePath(u"zero.cod"_s);
    // The link is judged by its target. /dev/zero opens and reads without error but has no end, so
    // being readable is not enough.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, toZero));
    const QString toGood = dir.filePath(u"link.cod"_s);
    ASSERT_TRUE(QFile::link(good, toGood));
    const QString locked = dir.filePath(u"locked.cod"_s);
    QFile lockedFile(locked);
    ASSERT_TRUE(lockedFile.open(QIODevice::WriteOnly));
    lockedFile.close();
    // Leaves the owner the right to write but not to read: a regular file that exists and still
    // must be refused.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));

    const std::pair<QString, bool> cases[] = {
        {good, true},           {toGood, true},      {dir.filePath(u"missing.cod"_s), false},
        {dir.path(), false},    {fifo, false},       {u"/dev/zero"_s, false},
        {toZero, false},        {QString(), false},
    };
    for (const auto& [path, sendable] : cases)
        EXPECT_EQ(isSendableFile(path), sendable) << path.toStdString();
    if (::geteuid() != 0) { // the superuser reads whatever the permissions say
        EXPECT_FALSE(isSendableFile(locked));
    }
}

TEST(IntegrationConsent, TheRecordInTheInterfaceLanguage)
{
    const QDateTime at(QDate(2026, 3, 4), QTime(9, 15, 7, 123), QTimeZone::utc());
    EXPECT_EQ(consentInstant(at), u"2026-03-04T09:15:07.123Z"_s);
    // The second argument adds microseconds below the millisecond, padded to three digits: 123 ms
    // and 45 µs give .123045. Left out, the fraction stops at milliseconds.
    EXPECT_EQ(consentInstant(at, 45), u"2026-03-04T09:15:07.123045Z"_s);
    // An instant given in another zone is written in UTC.
    EXPECT_EQ(consentInstant(at.toOffsetFromUtc(3600)), u"2026-03-04T09:15:07.123Z"_s);

    // The consent sentence follows the interface language, so it is fixed before the payload is
    // built. The guard has to stay a named variable: a temporary would be destroyed at once.
    const kvtest::InterfaceLanguage french(u"fr"_s);
    const Json payload = consentPayload(u"Octopus"_s, at);
    // Compares the written JSON, so the order of the keys is checked as well as their values.
    EXPECT_EQ(payload.dump(),
              R"({"given":true,"text":"Le client a autorisé le cabinet à connecter son compte Octopus et à y envoyer ou )"
              R"(lire ses documents comptables (mandat ou accord écrit conservé par le cabinet).","channel":"app",)"
              R"("given_at":"2026-03-04T09:15:07.123Z"})");
}

TEST(IntegrationConsent, ConnectBadges)
{
    const Integration active = integrationOf(R"({"slug":"exact","connection":{"is_active":true}})");
    const Integration inactive = integrationOf(R"({"slug":"exact","connection":{"is_active":false}})");
    // A null url leaves authorizeUrl as the result was created, which stands for a test that
    // brought back no address.
    const auto test = [](bool ok, const char* url) {
        IntegrationTestResult r;
        r.ok = ok;
        if (url)
            r.authorizeUrl = QString::fromUtf8(url);
        return std::optional<IntegrationTestResult>(r);
    };
    struct Case {
        const char* name;
        // A reference, so both integrations have to be declared before the table and outlive it.
        const Integration& integration;
        std::optional<IntegrationTestResult> test;
        ConnectBadge badge;
    };
    // The test result comes before the stored state when it brings an address or a failure. A
    // plain success adds nothing: an inactive connection stays notConnected even when its test
    // passed.
    const Case cases[] = {
        {"active, not tested", active, std::nullopt, ConnectBadge::connected},
        {"active, tested ok", active, test(true, nullptr), ConnectBadge::connected},
        {"an address keeps it pending even when active", active, test(true, "https://login.example.com/a"),
         ConnectBadge::pending},
        {"inactive, tested ok", inactive, test(true, nullptr), ConnectBadge::notConnected},
        {"inactive, not tested", inactive, std::nullopt, ConnectBadge::notConnected},
        {"a failed test", inactive, test(false, nullptr), ConnectBadge::error},
    };
    for (const Case& c : cases)
        EXPECT_EQ(connectState(c.integration, c.test).badge, c.badge) << c.name;
}

TEST(IntegrationConsent, OnlyWebAddressesAreOpened)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://login.example.com/oauth?x=1", true}, {"http://login.example.com/", true},
        {"HTTPS://login.example.com/", true},          {"file:///etc/passwd", false},
        {"kestravon://open/company/abc", false},       {"mailto:someone@example.com", false},
        {"javascript:alert(1)", false},                {"https:///nohost", false},
        {"", false},
    };
    for (const auto& [address, openable] : cases)
        EXPECT_EQ(isOpenableAuthorisation(QString::fromUtf8(address)), openable) << address;
}

TEST(IntegrationDetail, SectionsBySlugAndState)
{
    struct Case {
        const char* json;
        DetailSections expected;
    };
    // The expected flags are given by position, so reordering the fields of DetailSections changes
    // what each row means. The seventh value follows is_active, while the eighth stays true for an
    // inactive connection and is false for the integration still to come.
    const Case cases[] = {
        {R"({"slug":"wings","status":"available","capabilities":["e_invoicing"],"connection":{"is_active":true}})",
         {true, true, false, false, false, false, true, true}},
        {R"({"slug":"winauditor","status":"available","connection":{"is_active":true,
            "last_result":{"booked":1,"present":3}}})",
         {false, false, true, false, false, true, true, true}},
        {R"({"slug":"exact","status":"available","connection":{"is_active":false,"last_result":{"missing":2}}})",
         {false, false, false, true, false, false, false, true}},
        {R"({"slug":"brevalund","status":"available","connection":{"is_active":true}})",
         {false, false, false, false, true, true, true, true}},
        {R"({"slug":"peppol","status":"coming_soon"})", {false, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        const DetailSections s = detailSections(integrationOf(c.json));
        // Flattens both sides into the same list of flags, so one comparison covers them all and a
        // failure prints the whole row.
        const auto row = [](const DetailSections& d) {
            return std::vector<bool>{d.capabilities, d.connectorDeposits, d.bookings, d.missingDocuments,
                                     d.mandateCard,  d.overviewPanel,     d.settings, d.runs};
        };
        EXPECT_EQ(row(s), row(c.expected)) << c.json;
    }
}

TEST(IntegrationDetail, StatusColours)
{
    EXPECT_EQ(connectionColour(u"connected"_s), StatusColour::success);
    EXPECT_EQ(connectionColour(u"paused"_s), StatusColour::muted);
    EXPECT_EQ(runColour(u"running"_s), StatusColour::warning);
    EXPECT_EQ(runColour(u"queued"_s), StatusColour::muted);
    // The last row is the fallback: "archived" has no text of its own and gets the "sent" wording
    // in the warning colour.
    const std::tuple<const char*, const char*, StatusColour> deposits[] = {
        {"booked", "integrations.wings_status_booked", StatusColour::success},
        {"rejected", "integrations.wings_status_rejected", StatusColour::error},
        {"pending", "integrations.wings_status_pending", StatusColour::warning},
        {"archived", "integrations.wings_status_sent", StatusColour::warning},
    };
    for (const auto& [status, key, colour] : deposits)
        EXPECT_EQ(depositStatus(QString::fromUtf8(status)), std::make_pair(QString::fromUtf8(key), colour)) << status;
}
