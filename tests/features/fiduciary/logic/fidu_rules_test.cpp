// The fiduciary panes' readings of the service's raw answers and the bodies they send: dates
// without a time keep their day, codes the catalogues lack read as sent, the access log's
// subjects, the chain's values, the backups' size, the GDPR file, the bank statements, the
// migration report, the anti-money-laundering file and the letters' and mandates' bodies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "features/fiduciary/logic/cabinet_rules.h"
#include "features/fiduciary/logic/data_security_rules.h"
#include "features/fiduciary/logic/fidu_readers.h"
#include "l10n/app_locale.h"
#include "util/json_text.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The machine's zone for one case, given back afterwards.
class MachineZone {
public:
    // Copies the current TZ before overwriting it, because the pointer from getenv may not survive
    // a setenv. tzset then makes the C library reread the variable, so local times follow the new
    // zone.
    explicit MachineZone(const char* zone)
    {
        if (const char* was = std::getenv("TZ"))
            m_was = was;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts back the earlier value, or removes the variable if there was none, and calls tzset
    // again so that later cases do not run in this zone.
    ~MachineZone()
    {
        if (m_was)
            setenv("TZ", m_was->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty means TZ was not set at all, which differs from being set to an empty string.
    std::optional<std::string> m_was;
};

// The locale is one shared instance, so each case starts in English and leaves French behind it.
class FiduRules : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"en"_s); }
    void TearDown() override { AppLocale::instance().code.set(u"fr"_s); }
};

TEST_F(FiduRules, ReadersTolerateEveryShape)
{
    // Elements that are not objects become empty objects instead of being dropped: three elements
    // in, three rows out, with positions unchanged. An object given where a list is expected
    // yields no rows.
    const std::vector<Json> rows = fdList(Json::array({Json{{"a", 1}}, 1, "x"}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Json{{"a", 1}}));
    EXPECT_TRUE(rows[1].empty() && rows[1].is_object());
    EXPECT_TRUE(rows[2].empty() && rows[2].is_object());
    EXPECT_TRUE(fdList(Json{{"a", 1}}).empty());
    EXPECT_EQ(fdMap(Json::array({1})), Json::object());
    EXPECT_EQ(fdStrings(Json::array({1, "a"})), (QStringList{u"1"_s, u"a"_s}));

    // An absent amount and an empty text both show a dash, while zero is a real amount and shows
    // 0.00. Text holding a number is formatted like a number.
    const struct {
        std::optional<Json> value;
        QString shown;
    } amounts[] = {{std::nullopt, u"-"_s}, {Json(""), u"-"_s}, {Json(0), u"0.00"_s}, {Json("12.5"), u"12.50"_s}};
    // The reader takes a pointer, and null stands for a field the answer does not have.
    for (const auto& c : amounts)
        EXPECT_EQ(fdAmount(c.value ? &*c.value : nullptr, NumberFormatStyle::language, u"en"_s), c.shown)
            << (c.value ? c.value->dump() : "absent");
}

TEST_F(FiduRules, ADateWithoutTimeKeepsItsDayInEveryZone)
{
    // A New York user on a Brussels machine: a date alone must not move to the day before.
    MachineZone brussels("Europe/Brussels");
    // The zone column is the user's, while the machine stays in Brussels for the whole case. For
    // example, 01:00Z is 02:00 in Brussels and 20:00 the evening before in New York, hence
    // 30/12/2024. A date in another layout, such as 31/12/2024, is not guessed at and shows a
    // dash.
    const struct {
        std::optional<Json> value;
        QString language;
        QString zone;
        QString shown;
    } cases[] = {
        {std::nullopt, u"fr"_s, u"Europe/Brussels"_s, u"-"_s},
        {Json(""), u"fr"_s, u"Europe/Brussels"_s, u"-"_s},
        {Json("31/12/2024"), u"fr"_s, u"Europe/Brussels"_s, u"-"_s},
        {Json("2024-12-31"), u"fr"_s, u"Europe/Brussels"_s, u"31/12/2024"_s},
        {Json("2024-12-31"), u"nl"_s, u"Europe/Brussels"_s, u"31-12-2024"_s},
        {Json("2024-12-31"), u"fr"_s, u"America/New_York"_s, u"31/12/2024"_s},
        {Json("2024-12-31"), u"de"_s, u"America/New_York"_s, u"31.12.2024"_s},
        // An instant is shown on the user's calendar: 02:00 in Brussels is the evening before in
        // New York, whether it names its zone or counts as this machine's time.
        {Json("2024-12-31T01:00:00Z"), u"fr"_s, u"America/New_York"_s, u"30/12/2024"_s},
        {Json("2024-12-31T02:00:00"), u"fr"_s, u"America/New_York"_s, u"30/12/2024"_s},
        {Json("2024-12-31T02:00:00"), u"fr"_s, u"Europe/Brussels"_s, u"31/12/2024"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fdDate(c.value ? &*c.value : nullptr, c.language, c.zone), c.shown)
            << (c.value ? c.value->dump() : "absent") << " " << c.language.toStdString() << " " << c.zone.toStdString();
}

TEST_F(FiduRules, AccessLogCells)
{
    // Brussels is one hour ahead of UTC in January, so 10:00Z reads 11:00.
    const Json winter = "2025-01-15T10:00:00Z";
    EXPECT_EQ(accessWhen(&winter, u"fr"_s, u"Europe/Brussels"_s), u"15/01/2025 11:00"_s);
    const Json notADate = "yesterday";
    EXPECT_EQ(accessWhen(&notADate, u"fr"_s, u"Europe/Brussels"_s), u"-"_s);
    EXPECT_EQ(accessWhen(nullptr, u"fr"_s, u"Europe/Brussels"_s), u"-"_s);

    // An action the catalogue lacks is shown by its raw code, so a new kind of entry still says
    // something.
    const Json known = "dossier.open", unknown = "vault.opened";
    EXPECT_EQ(accessActionLabel(&known), u"Dossier opened"_s);
    EXPECT_EQ(accessActionLabel(&unknown), u"vault.opened"_s);

    // The name wins over the address, and a dash stands in when neither is there.
    EXPECT_EQ(accessWho(Json{{"user", "Anne"}, {"email", "a@x.be"}}), u"Anne"_s);
    EXPECT_EQ(accessWho(Json{{"email", "a@x.be"}}), u"a@x.be"_s);
    EXPECT_EQ(accessWho(Json::object()), u"-"_s);

    // A subject may come as an object or as text holding JSON, and both are read the same way.
    // Null and empty fields are skipped, nested objects are flattened behind their parent's label,
    // and list items are joined by commas. An unknown key keeps its own name, and its value is not
    // trimmed: "custom", a space, then " a " gives two spaces. Text that does not parse is shown
    // untouched. These labels are expected in French although the locale is English.
    const struct {
        Json subject;
        QString label;
    } subjects[] = {
        {"{}", QString()},
        {" null ", QString()},
        {Json{{"id", 7}, {"type", "vat"}}, u"n° 7 · Type vat"_s},
        {R"([{"id": 7, "type": "vat"}, {"year": 2024, "file": ""}])", u"n° 7 · Type vat, Exercice 2024"_s},
        {"[x", u"[x"_s},
        {"{broken}", u"{broken}"_s},
        {Json{{"period", Json{{"quarter", 2}}}, {"note", nullptr}}, u"Période Trimestre 2"_s},
        {Json{{"custom", " a "}}, u"custom  a "_s},
        {12, u"12"_s},
    };
    for (const auto& c : subjects)
        EXPECT_EQ(accessSubjectLabel(&c.subject), c.label) << c.subject.dump();
    EXPECT_EQ(accessSubjectLabel(nullptr), QString());
}

TEST_F(FiduRules, IntegrityAndBackups)
{
    // Longer values are cut to 16 characters plus three dots; one of exactly 16 stays whole, which
    // pins the boundary.
    const QString sixtyFour(64, u'a');
    EXPECT_EQ(chainValue(json::toUtf8(sixtyFour)), QString(16, u'a') + u"..."_s);
    EXPECT_EQ(chainValue(json::toUtf8(QString(16, u'b'))), QString(16, u'b'));
    // Only a boolean true counts as intact. A missing flag or the text "true" does not, so an
    // unclear answer never reads as a good chain.
    EXPECT_FALSE(integrityOk(Json{{"entries", 3}}));
    EXPECT_FALSE(integrityOk(Json{{"ok", "true"}}));
    EXPECT_TRUE(integrityOk(Json{{"ok", true}}));
    // The reference names the entry, with entry_id as the fallback. A known reason gets its
    // wording, and an unknown one such as "moved" is shown as sent.
    EXPECT_EQ(integrityBrokenLines(Json{{"broken", Json::array({Json{{"reference", "VEN-12"}, {"reason", "content"}},
                                                                Json{{"entry_id", 9}, {"reason", "moved"}}})}}),
              (QStringList{u"Entry VEN-12: content changed"_s, u"Entry 9: moved"_s}));

    // Bytes are divided by 1048576 and shown with one decimal: 1572864 / 1048576 = 1.5. A missing
    // total counts as zero and a negative one keeps its sign.
    const struct {
        Json answer;
        QString size;
    } sizes[] = {{Json{{"total_size", 1572864}}, u"1.5 Mo"_s},
                 {Json::object(), u"0.0 Mo"_s},
                 {Json{{"total_size", 104857}}, u"0.1 Mo"_s}, // 0.09999... rounds up
                 {Json{{"total_size", "12"}}, u"0.0 Mo"_s},
                 {Json{{"total_size", -1572864}}, u"-1.5 Mo"_s},
                 // The largest size a Decimal holds, nearly 8.4 Tio.
                 {Json{{"total_size", 9223372036854LL}}, u"8796093.0 Mo"_s}};
    for (const auto& c : sizes)
        EXPECT_EQ(backupsSize(c.answer), c.size) << c.answer.dump();
}

TEST_F(FiduRules, GdprFileKeepsTheAnswerAsServed)
{
    // A run of characters outside the accepted set collapses into one underscore: "é " gives a
    // single one, and so does "/../", which keeps path separators out of the name.
    EXPECT_EQ(gdprFileName(u"Café du Parc"_s, QDate(2025, 3, 4)), u"rgpd_Caf_du_Parc_2025-03-04.json"_s);
    EXPECT_EQ(gdprFileName(u"a/../b"_s, QDate(2025, 3, 4)), u"rgpd_a_b_2025-03-04.json"_s);
    const Json answer = parseJson(std::string_view(R"({"z": 1, "a": {"é": [1, 2.0]}, "m": null})"));
    // Keys must stay in the order served, z before a, with two-space indentation and no byte order
    // mark. Parsing the bytes again must give back an equal answer.
    const QByteArray bytes = gdprFileBytes(answer);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.startsWith("{\n  \"z\": 1,\n  \"a\""));
    EXPECT_EQ(parseJson(bytes), answer);
}

TEST_F(FiduRules, BankStatementLines)
{
    // A statement fails when either flag is false, even if the other is true; flags that are
    // absent count as passed. A missing or empty balance shows a dash, and balances may be numbers
    // or text.
    const struct {
        Json statement;
        QString value;
        bool failed;
    } cases[] = {
        {Json{{"opening_balance", 100}, {"closing_balance", "250.5"}, {"balance_ok", true}},
         u"100.00 > 250.50 · checks passed"_s, false},
        {Json{{"opening_balance", 1}, {"closing_balance", 2}, {"balance_ok", true}, {"trailer_ok", false}},
         u"1.00 > 2.00 · check failed"_s, true},
        {Json{{"balance_ok", false}}, u"- > - · check failed"_s, true},
        {Json{{"opening_balance", ""}}, u"- > - · checks passed"_s, false},
    };
    for (const auto& c : cases) {
        const StatementLine line = statementLine(c.statement, NumberFormatStyle::language, u"en"_s);
        EXPECT_EQ(line.value, c.value) << c.statement.dump();
        EXPECT_EQ(line.failed, c.failed) << c.statement.dump();
    }
    EXPECT_EQ(statementLine(Json{{"iban", "BE68 5390"}, {"sequence", 12}}, NumberFormatStyle::language, u"en"_s).label,
              u"Statement 12 · BE68 5390"_s);
}

TEST_F(FiduRules, MigrationReport)
{
    Json errors = Json::array();
    for (int i = 1; i <= 45; ++i)
        errors.push_back(Json{{"line", i + 1}, {"code", "unknown_account"}, {"value", "6" + std::to_string(i)}});
    const Json report{{"rows", 120}, {"update", nullptr}, {"create", 80}, {"errors", errors}, {"committed", "yes"}};
    const QStringList lines = migrationErrorLines(report);
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines.front(), u"Line 2: unknown_account (61)"_s);
    EXPECT_TRUE(migrationHasErrors(report));
    // "yes" is not a boolean true, so the import does not count as committed.
    EXPECT_FALSE(migrationCommitted(report));
    // The counts come in the order of the pane, not that of the report, which names update before
    // create.
    const auto counts = migrationCounts(report);
    ASSERT_EQ(counts.size(), 2u); // "update" is null: no line
    EXPECT_EQ(counts[0], std::make_pair(u"Rows read"_s, u"120"_s));
    EXPECT_EQ(counts[1], std::make_pair(u"To create"_s, u"80"_s));
    // An error without fields still gets its line: a dash for the line number and blanks for code
    // and value, which leaves two spaces before the brackets.
    EXPECT_EQ(migrationErrorLines(Json{{"errors", Json::array({Json::object()})}}), (QStringList{u"Line -:  ()"_s}));
    EXPECT_FALSE(migrationHasErrors(Json{{"errors", Json::array()}}));
}

TEST_F(FiduRules, AmlFileReadings)
{
    // A missing file, or one that is not an object, falls back to legal_entity.
    EXPECT_EQ(amlClientKind(Json::object()), u"legal_entity"_s);
    EXPECT_EQ(amlClientKind(Json{{"file", "x"}}), u"legal_entity"_s);
    EXPECT_EQ(amlClientKind(Json{{"file", {{"client_kind", "natural_person"}}}}), u"natural_person"_s);

    EXPECT_EQ(amlLevelTone(u"high"_s), Tone::red);
    EXPECT_EQ(amlLevelTone(u"medium"_s), Tone::amber);
    EXPECT_EQ(amlLevelTone(u"low"_s), Tone::green);

    // Known codes get their wording. An unknown one loses its group prefix and is otherwise shown
    // as sent, so identity.shoe_size reads shoe_size.
    EXPECT_EQ(
        amlMissingLine(Json{
            {"status", {{"missing", Json::array({"identity.last_name", "risk_assessment", "identity.shoe_size"})}}}}),
        u"To complete: last name, risk assessment, shoe_size."_s);
    EXPECT_EQ(amlMissingLine(Json{{"status", {{"missing", Json::array()}}}}), QString());

    // The list of factors decides which answers appear and in what order. A factor without an
    // answer reads false, and an answer to a factor not listed is left out.
    const auto answers = amlRiskAnswers(Json{{"risk_factors", Json::array({"pep", "cash_intensive"})},
                                             {"risk_answers", {{"pep", true}, {"unlisted", true}}}});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], std::make_pair(u"pep"_s, true));
    EXPECT_EQ(answers[1], std::make_pair(u"cash_intensive"_s, false));

    EXPECT_EQ(amlOwnerSubtitle(Json{{"ownership_pct", 25}, {"control_type", "votes"}, {"nationality", "FR"}}),
              u"25 % · voting rights · FR"_s);
}

TEST_F(FiduRules, AmlBodies)
{
    // The map mixes fields of both kinds of client on purpose: the body takes those of the
    // requested kind, so "name" must not reach a natural person's identity.
    const QMap<QString, QString> identity{{u"last_name"_s, u" Dupont "_s}, {u"name"_s, u"Parc SRL"_s}};
    const Json person =
        amlIdentityBody(u"natural_person"_s, identity, AmlRelation{.startedOn = u"2024-03-01"_s}, false);
    // Comparing the dumped text pins the key order too. Values are trimmed, blanks are sent as
    // null rather than left out, and mark_verified is absent when not asked for.
    EXPECT_EQ(person.dump(),
              R"({"client_kind":"natural_person","identity":{"last_name":"Dupont","first_name":null,)"
              R"("birth_date":null,"birth_place":null,"address":null,"id_document_type":null,)"
              R"("id_document_number":null},"relationship_purpose":null,"verification_method":null,)"
              R"("relationship_started_on":"2024-03-01","relationship_ended_on":null,"ubo_proof_date":null})");
    const Json verified = amlIdentityBody(u"legal_entity"_s, identity, {}, true);
    EXPECT_EQ(verified["identity"].size(), 4u);
    // The default is false, so this fails if the key is missing.
    EXPECT_EQ(verified.value("mark_verified", false), true);

    // A timestamp is cut to its day. A null nationality is left out while a null name is kept.
    EXPECT_EQ(amlOwnerPayload(Json{{"name", nullptr},
                                   {"birth_date", "1970-05-02T00:00:00Z"},
                                   {"nationality", nullptr},
                                   {"ownership_pct", 12.5}})
                  .dump(),
              R"({"name":null,"birth_date":"1970-05-02","ownership_pct":12.5})");
}

TEST_F(FiduRules, TheOwnerFormRefusesWhatDoesNotRead)
{
    // A blank name is not a fault: it yields no owner, hence nullopt. Otherwise the country code
    // is put in capitals, a decimal comma is accepted ("12,5" becomes 12.5) and empty optional
    // fields are left out. Faults carry the names of the fields as they are sent.
    const struct {
        OwnerForm form;
        QStringList faults;
        std::optional<std::string> sent;
    } cases[] = {
        {{.name = u"  "_s, .controlType = u"shares"_s}, {}, std::nullopt},
        {{.name = u"Ann"_s, .nationality = u"be"_s, .percentage = u"12,5"_s, .controlType = u"votes"_s},
         {},
         R"({"name":"Ann","nationality":"BE","ownership_pct":12.5,"control_type":"votes"})"},
        {{.name = u"Ann"_s, .birthDate = u"1980-01-02"_s, .percentage = u"25"_s, .controlType = u"shares"_s},
         {},
         R"({"name":"Ann","birth_date":"1980-01-02","ownership_pct":25,"control_type":"shares"})"},
        {{.name = u"Ann"_s, .nationality = u"b"_s, .controlType = u"shares"_s}, {u"nationality"_s}, {}},
        {{.name = u"Ann"_s, .percentage = u"abc"_s, .controlType = u"shares"_s}, {u"ownership_pct"_s}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ownerFormFaults(c.form), c.faults) << c.form.name.toStdString();
        // What the form would send is checked only for forms without faults.
        if (!c.faults.isEmpty())
            continue;
        const std::optional<Json> owner = ownerFromForm(c.form);
        EXPECT_EQ(owner ? std::optional(owner->dump()) : std::nullopt, c.sent);
    }
}

TEST_F(FiduRules, LetterBodiesAndMenus)
{
    // "3" is sent as a number. "3 months" is left out of the body and flagged, whereas an empty
    // notice is left out without a flag.
    const struct {
        QString notice;
        std::string body;
        bool invalid;
    } cases[] = {{u"3"_s, R"({"fees":"1 200 EUR","notice_months":3})", false},
                 {u"3 months"_s, R"({"fees":"1 200 EUR"})", true},
                 {u""_s, R"({"fees":"1 200 EUR"})", false}};
    for (const auto& c : cases) {
        const LetterReading read = letterBody({{u"fees"_s, u" 1 200 EUR "_s}, {u"notice_months"_s, c.notice}});
        EXPECT_EQ(read.body.dump(), c.body) << c.notice.toStdString();
        EXPECT_EQ(read.noticeInvalid, c.invalid) << c.notice.toStdString();
    }
    // With no fields the body is an empty object, not null.
    EXPECT_EQ(letterBody({}).body, Json::object());

    // The order of the targets is part of the expectation. A sent letter can go back to draft, a
    // signed one can only end, and ended or unknown statuses offer nothing.
    EXPECT_EQ(letterTargets(u"draft"_s), (QStringList{u"sent"_s, u"signed"_s}));
    EXPECT_EQ(letterTargets(u"sent"_s), (QStringList{u"signed"_s, u"draft"_s}));
    EXPECT_EQ(letterTargets(u"signed"_s), (QStringList{u"ended"_s}));
    EXPECT_TRUE(letterTargets(u"ended"_s).isEmpty());
    EXPECT_TRUE(letterTargets(u"archived"_s).isEmpty());
}

TEST_F(FiduRules, MandateBodiesAndLines)
{
    // The first argument chooses between creating and updating: creation sends the type and no
    // status, an update the status and no type, although both are passed each time. Blank fields
    // go out as null.
    EXPECT_EQ(mandateBody(true, u"vat"_s, u"active"_s, {}).dump(),
              R"({"type":"vat","starts_on":null,"ends_on":null,"reference":null,"notes":null})");
    EXPECT_EQ(mandateBody(false, u"vat"_s, u"pending"_s, {.reference = u" R-1 "_s}).dump(),
              R"({"status":"pending","starts_on":null,"ends_on":null,"reference":"R-1","notes":null})");
    // A start date that does not read keeps its "since" with a dash, while an empty reference
    // drops out along with its separator.
    EXPECT_EQ(mandateSubtitle(Json{{"status", "active"}, {"starts_on", "soon"}, {"reference", ""}}, u"en"_s,
                              u"Europe/Brussels"_s),
              u"Active · since -"_s);
    // An unknown status is shown as sent.
    EXPECT_EQ(mandateSubtitle(Json{{"status", "frozen"}, {"ends_on", "2025-06-30"}, {"reference", "CSAM-7"}}, u"en"_s,
                              u"Europe/Brussels"_s),
              u"frozen · until 30/06/2025 · CSAM-7"_s);
}

} // namespace
