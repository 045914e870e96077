// The fiduciary group against the test service: every call is live with a 120 s receive
// time-out (uploads and the integrity check have their own), answers stay raw maps (a
// non-object answer is the empty map), row lists keep one row per element, and official
// files are bytes named from Content-Disposition, else by a default per call.
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "l10n/strings.h"
#include "services/call_table.h"
#include "services/caught_failure.h"
#include "services/endpoints/fidu.h"
#include "services/endpoints/integrations.h"
#include "workspace/workspace_items.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using caught::failure;
using kv::ApiClientFidu;
using kv::ResponseType;

namespace {

// Adds nothing to CallTableTest; it gives the two dossier and firm tables a suite of their own,
// with seed(), fileWith() and runTable() from the base. A table row is the call's name, a note, a
// coroutine that makes the call and checks the answer, and the request that is expected to have
// gone out.
class ApiClientFiduTest : public CallTableTest {};

// The seeded books supply the id, so rows use the same function for the argument and for the value
// expected back, and no number has to be kept in step with the seed.
std::int64_t fiscalYearId(CallContext& c) { return c.books().latestYear; }

// Used three times in the export row: as the argument, as the expected id and as the value saved
// for the path.
std::int64_t thirdPartyId(CallContext& c) { return c.books().firstThirdParty; }

// Sets what the service answers on a path. A disposition of nullopt is the case of an answer that
// names no file, which is how the default file name gets tested. Both by-value arguments are moved
// on, so callers can pass literals.
void fileAnswer(CallContext& c, const std::string& path, std::optional<std::string> disposition, std::string content)
{
    c.service.data().setFileAnswer(path, std::move(disposition), std::move(content));
}

// Looks at the first logged request and no other. A row that makes several calls must clear the
// log before the one it wants to check, as the bank file row does. With nothing logged the result
// is nullopt, so a comparison with a value fails without reading an empty list.
std::optional<std::string> query(CallContext& c, const char* key)
{
    // A local copy of the log, so front() stays valid while the value is read out of it.
    const auto logged = c.service.requests();
    return logged.empty() ? std::nullopt : logged.front().queryValue(key);
}

// The content of the first part of that name the service received.
std::string part(CallContext& c, const std::string& name)
{
    // The two failures return different marker texts, so a failed comparison with "0" or "1" shows
    // whether no request arrived or the request lacked the part. An empty string would hide that
    // difference.
    const auto logged = c.service.requests();
    if (logged.empty())
        return "<no request>";
    for (const auto& p : logged.front().parts)
        if (p.name == name)
            return p.content;
    return "<missing>";
}

} // namespace

// The rows share one service and one c.saved map, and their order matters: the first row saves
// "fy", the mandate list saves "mandate", the letter creation saves "letter", and later paths name
// those keys in braces. Moving a row above the one that saves its key leaves its path without a
// value.
TEST_F(ApiClientFiduTest, DossierTools)
{
    // Expected paths start from the token of the first seeded dossier, the same one that the
    // fdCompanyRaw row compares with the answer's public_token.
    const std::string dossier = "/v1/companies/" + seed().dossiers.at(0).publicToken;
    // The names on disk differ from the names the calls pass on: retour.xml is sent as choisi.xml,
    // lettre.pdf as signée.pdf, banque.csv as releve.csv and export.csv as clients.csv. A check on
    // the sent name therefore shows that it comes from the argument and not from the path.
    const QString vatFile = fileWith(u"retour.xml"_s, "<VATConsignment/>");
    const QString letterFile = fileWith(u"lettre.pdf"_s, "%PDF-1.4");
    const QString bankFile = fileWith(u"banque.csv"_s, "date;amount\n2025-03-01;12.00\n");
    // Three lines, a heading and two customers. The migration row expects "rows" to be 3, so a
    // line added here changes that number too.
    const QString migrationFile = fileWith(u"export.csv"_s, "code;name\nC1;Un\nC2;Deux\n");

    runTable(
        "ApiClientFidu (dossier)",
        {
            {"fdAccessLog",
             "the log's rows; always 200 of them",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Saved in the first row although this path has no year in it, because the
                 // self-employed, tax schedule, XBRL, corporate tax and appropriation rows further
                 // down have {fy} in theirs.
                 c.saved["fy"] = fiscalYearId(c);
                 const auto rows = co_await c.api.fidu().fdAccessLog(c.dossier());
                 EXPECT_EQ(rows.size(), 200u); // of the 250 kept
                 // The size alone could come from a cap in the service; the query value shows that
                 // the client itself asks for 200.
                 EXPECT_EQ(query(c, "limit"), std::optional<std::string>("200"));
             },
             {.method = "GET",
              .path = dossier + "/access-log",
              .query = {"limit", "locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdAccessLog",
             "a list answer is no rows",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // The answer is a bare array with one element and no object around it. The
                 // element must not surface as a row, since rows are read from inside an object.
                 // The lambda captures dossier by value, and a coroutine lambda reads its captures
                 // from the function object, so the table has to keep that object alive until the
                 // task has ended.
                 c.service.forceAnswer(dossier + "/access-log", {.status = 200, .body = Json::array({Json{{"id", 1}}})},
                                       1);
                 EXPECT_TRUE((co_await c.api.fidu().fdAccessLog(c.dossier())).empty());
             },
             {.method = "GET",
              .path = dossier + "/access-log",
              .query = {"limit", "locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdBackups",
             "a map",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json backups = co_await c.api.fidu().fdBackups(c.dossier());
                 // at() throws when "archives" is missing, so a changed answer shape fails the row
                 // instead of passing as an empty list.
                 EXPECT_EQ(backups.at("archives").size(), 1u);
             },
             {.method = "GET", .path = dossier + "/backups", .query = {"locale"}, .live = true, .receiveSeconds = 120}},
            {"fdSelfEmployed",
             "the fiscal year's summary",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json summary = co_await c.api.fidu().fdSelfEmployed(c.dossier(), fiscalYearId(c));
                 // value() falls back to 0 when the key is missing, so an answer without the id
                 // shows up as a failed comparison rather than as an exception. Most of the checks
                 // on single values in this table work that way.
                 EXPECT_EQ(summary.value("fiscal_year_id", 0), fiscalYearId(c));
             },
             {.method = "GET",
              .path = dossier + "/fiscal-years/{fy}/self-employed-summary",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdTaxSchedule",
             "no locale word in the path",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The expectation below has no query list, unlike the neighbouring fiscal-year
                 // rows: this request goes out without a locale.
                 const Json schedule = co_await c.api.fidu().fdTaxSchedule(c.dossier(), fiscalYearId(c));
                 EXPECT_TRUE(schedule.contains("rows"));
             },
             {.method = "GET",
              .path = dossier + "/fixed-assets/tax-schedule/{fy}",
              .live = true,
              .receiveSeconds = 120}},
            {"fdIntervatReread",
             "the file first, then the flag as \"0\"",
             [vatFile](CallContext& c) -> QCoro::Task<void> {
                 // Passes false for the flag and a file name that differs from the one on disk;
                 // the checks below follow both through to what was sent.
                 const Json read = co_await c.api.fidu().fdIntervatReread(c.dossier(), false, u"choisi.xml"_s, vatFile);
                 EXPECT_EQ(read.value("file_name", ""), "choisi.xml");
                 // An unset flag travels as "0" and is not left out, so the service can tell an
                 // explicit no from a missing part.
                 EXPECT_EQ(part(c, "keep_self_representative"), "0");
                 // The part order is checked on the form that the client built, as recorded by the
                 // hook, because the service's log keeps the parts by name and not by position.
                 // The reference points into c.hook.sent and holds until that list is cleared or
                 // changed.
                 const auto& form = *c.hook.sent.front().multipart;
                 EXPECT_TRUE(form.filesFirst);
                 EXPECT_EQ(form.files.front().fileName, u"choisi.xml"_s);
             },
             {.method = "POST",
              .path = dossier + "/intervat/regenerate",
              .query = {"locale"},
              .parts = {"file", "keep_self_representative"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdAml",
             "the file as a map",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json aml = co_await c.api.fidu().fdAml(c.dossier());
                 EXPECT_EQ(aml.at("file").value("risk_level", ""), "medium");
             },
             {.method = "GET", .path = dossier + "/aml", .query = {"locale"}, .live = true, .receiveSeconds = 120}},
            {"fdAmlUpdate",
             "the map as given",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Carries one key, and the expected body lists that key alone: the client adds no
                 // other fields to a partial update. The answer wraps the updated record in
                 // "file", as the plain read does.
                 Json body = Json{{"notes", "Revu en mars"}};
                 const Json aml = co_await c.api.fidu().fdAmlUpdate(c.dossier(), body);
                 EXPECT_EQ(aml.at("file").value("notes", ""), "Revu en mars");
             },
             {.method = "PATCH",
              .path = dossier + "/aml",
              .query = {"locale"},
              .body = std::vector<std::string>{"notes"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdAmlRisk",
             "{\"answers\": ...}",
             [](CallContext& c) -> QCoro::Task<void> {
                 Json answers = Json{{"pep", true}, {"cash_intensive", false}};
                 const Json risk = co_await c.api.fidu().fdAmlRisk(c.dossier(), answers);
                 // The fallback is -1 and not 0, so a missing score cannot be taken for a low one.
                 EXPECT_EQ(risk.value("risk_score", -1), 20);
                 // Compares the nested map as a whole. The expected body list below sees just the
                 // top-level key "answers", so without this line a lost or altered answer would go
                 // unnoticed.
                 EXPECT_EQ(sentBody(c).at("answers"), answers);
             },
             {.method = "POST",
              .path = dossier + "/aml/risk",
              .query = {"locale"},
              .body = std::vector<std::string>{"answers"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdAmlOwners",
             "the whole list under \"owners\"",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Two owners go out in one PUT, and the count of 2 in the answer shows that both
                 // elements arrived under the one key.
                 std::vector<Json> owners{Json{{"name", "Jean Martin"}, {"share", 50}},
                                          Json{{"name", "Luc Martin"}, {"share", 50}}};
                 const Json saved = co_await c.api.fidu().fdAmlOwners(c.dossier(), owners);
                 EXPECT_EQ(saved.value("count", 0), 2);
             },
             {.method = "PUT",
              .path = dossier + "/aml/beneficial-owners",
              .query = {"locale"},
              .body = std::vector<std::string>{"owners"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdVatDeclaration",
             "the return as raw JSON",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The id goes into the path as plain digits, and the answer is compared with the
                 // same number.
                 const Json declaration = co_await c.api.fidu().fdVatDeclaration(c.dossier(), 20251);
                 EXPECT_EQ(declaration.value("id", 0), 20251);
             },
             {.method = "GET",
              .path = dossier + "/vat-declarations/20251",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdVatReplace",
             "the reference unchanged, blanks included",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The blanks on both sides of the reference are the point: the client must not
                 // trim here, whereas fdBelcotaxFile does trim its fields.
                 const Json replaced = co_await c.api.fidu().fdVatReplace(c.dossier(), 20251, u" INT-42 "_s);
                 EXPECT_EQ(replaced.value("replaces_reference", ""), " INT-42 ");
             },
             {.method = "POST",
              .path = dossier + "/vat-declarations/20251/replace",
              .query = {"locale"},
              .body = std::vector<std::string>{"intervat_reference"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdVatReplace",
             "an empty reference posts an empty object",
             [](CallContext& c) -> QCoro::Task<void> {
                 // An empty QString must drop the key altogether. Sending it as "" would be a
                 // different body from the one expected here.
                 co_await c.api.fidu().fdVatReplace(c.dossier(), 20251, QString());
                 // Checks the raw text, because an empty object is two characters long while a
                 // request without a body has none. In the expectations, an empty key list stands
                 // for the object, and rows that send no body leave the list unset.
                 EXPECT_EQ(c.service.requests().front().body, "{}");
             },
             {.method = "POST",
              .path = dossier + "/vat-declarations/20251/replace",
              .query = {"locale"},
              .body = std::vector<std::string>{},
              .live = true,
              .receiveSeconds = 120}},
            {"fdVatReplace",
             "no reference posts an empty object",
             [](CallContext& c) -> QCoro::Task<void> { co_await c.api.fidu().fdVatReplace(c.dossier(), 20251); },
             {.method = "POST",
              .path = dossier + "/vat-declarations/20251/replace",
              .query = {"locale"},
              .body = std::vector<std::string>{},
              .live = true,
              .receiveSeconds = 120}},
            {"fdMandates",
             "one row per mandate",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto rows = co_await c.api.fidu().fdMandates(c.dossier());
                 // Stops the row at once when the count is off, since front() on an empty list is
                 // undefined. The plain ASSERT macros leave with a bare return, which a coroutine
                 // does not allow, hence the CO_ form.
                 CO_ASSERT_EQ(rows.size(), 3u);
                 // Kept for the update and end rows below, which use the id both as argument and
                 // in their expected path.
                 c.saved["mandate"] = rows.front().at("id");
             },
             {.method = "GET",
              .path = dossier + "/mandates",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdMandates",
             "an element that is not an object is an empty row",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // The list holds an object and the number 5. The 5 has to come back as an empty
                 // row and not vanish, so the two elements give two rows and positions still match
                 // the service's list.
                 Json answer = Json{{"data", Json::array({Json{{"id", 1}}, 5})}};
                 c.service.forceAnswer(dossier + "/mandates", {.status = 200, .body = answer}, 1);
                 const auto rows = co_await c.api.fidu().fdMandates(c.dossier());
                 CO_ASSERT_EQ(rows.size(), 2u);
                 // The extra parentheses keep the commas inside the braces from being read as
                 // separate macro arguments.
                 EXPECT_EQ(rows[0], (Json{{"id", 1}}));
                 EXPECT_EQ(rows[1], Json::object());
             },
             {.method = "GET",
              .path = dossier + "/mandates",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdMandates",
             "a \"data\" that is no list fails the read",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // Here "data" is present but is a string. That must fail, while a missing or null
                 // "data" counts as no rows, as the reader test further down shows.
                 c.service.forceAnswer(dossier + "/mandates", {.status = 200, .body = Json{{"data", "x"}}}, 1);
                 // failure() awaits the call and gives back the error as a value, so the row can
                 // ask what kind it was. A read error means that the answer arrived but had the
                 // wrong shape.
                 EXPECT_TRUE((co_await failure(c.api.fidu().fdMandates(c.dossier()))).isReadError());
             },
             {.method = "GET",
              .path = dossier + "/mandates",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdCreateMandate",
             "the map as given",
             [](CallContext& c) -> QCoro::Task<void> {
                 Json body = Json{{"type", "biztax"}, {"starts_on", "2025-01-01"}};
                 const Json made = co_await c.api.fidu().fdCreateMandate(c.dossier(), body);
                 // The created mandate sits under "mandate" in the answer, while the list read
                 // returns bare rows, so the two need different access.
                 EXPECT_EQ(made.at("mandate").value("type", ""), "biztax");
             },
             {.method = "POST",
              .path = dossier + "/mandates",
              .query = {"locale"},
              .body = std::vector<std::string>{"type", "starts_on"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdUpdateMandate",
             "the map as given",
             [](CallContext& c) -> QCoro::Task<void> {
                 Json body = Json{{"authority", "SPF Finances - Namur"}};
                 // The key is the id that the list row saved; this row changes one field of that
                 // mandate and expects it back with the new value.
                 const Json changed = co_await c.api.fidu().fdUpdateMandate(c.dossier(), c.saved["mandate"], body);
                 EXPECT_EQ(changed.at("mandate").value("authority", ""), "SPF Finances - Namur");
             },
             {.method = "PATCH",
              .path = dossier + "/mandates/{mandate}",
              .query = {"locale"},
              .body = std::vector<std::string>{"authority"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdEndMandate",
             "no body",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Runs after the update because both use the same saved mandate. Ending is a
                 // DELETE, yet the answer still holds the mandate, now with the status "ended", so
                 // the call returns a map and not nothing.
                 const Json ended = co_await c.api.fidu().fdEndMandate(c.dossier(), c.saved["mandate"]);
                 EXPECT_EQ(ended.at("mandate").value("status", ""), "ended");
             },
             {.method = "DELETE",
              .path = dossier + "/mandates/{mandate}",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdLetterCreate",
             "the map as given",
             [](CallContext& c) -> QCoro::Task<void> {
                 Json body = Json{{"title", "Lettre de mission 2026"}, {"missions", Json::array({"vat"})}};
                 const Json made = co_await c.api.fidu().fdLetterCreate(c.dossier(), body);
                 // The letter made here is the one that the next three rows read, send and sign;
                 // without this line their paths have no id.
                 c.saved["letter"] = made.at("id");
                 EXPECT_EQ(made.value("status", ""), "draft");
                 // The body had just a title and missions, so a content that is not empty was
                 // filled in by the service and passed through by the client.
                 EXPECT_FALSE(made.value("content", "").empty());
             },
             {.method = "POST",
              .path = dossier + "/engagement-letters",
              .query = {"locale"},
              .body = std::vector<std::string>{"title", "missions"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdLetter",
             "one letter",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json letter = co_await c.api.fidu().fdLetter(c.dossier(), c.saved["letter"]);
                 // Reads back the title posted in the row before, which ties the two rows
                 // together.
                 EXPECT_EQ(letter.value("title", ""), "Lettre de mission 2026");
             },
             {.method = "GET",
              .path = dossier + "/engagement-letters/{letter}",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdLetterStatus",
             "without a file the form has \"status\" only",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The file name and path are left out. The request is still a form with the one
                 // part "status", not a JSON body, so the service reads both variants of this call
                 // in the same way.
                 const Json letter = co_await c.api.fidu().fdLetterStatus(c.dossier(), c.saved["letter"], u"sent"_s);
                 EXPECT_EQ(letter.at("letter").value("status", ""), "sent");
             },
             {.method = "POST",
              .path = dossier + "/engagement-letters/{letter}/status",
              .query = {"locale"},
              .parts = {"status"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdLetterStatus",
             "signed with its copy: \"status\", then \"signed_file\"",
             [letterFile](CallContext& c) -> QCoro::Task<void> {
                 // Signs the letter that the previous row marked as sent. The accent in the file
                 // name checks that a name outside ASCII gets through the form and back unchanged.
                 const Json letter = co_await c.api.fidu().fdLetterStatus(c.dossier(), c.saved["letter"], u"signed"_s,
                                                                          u"signée.pdf"_s, letterFile);
                 EXPECT_EQ(letter.at("letter").value("signed_file", ""), "signée.pdf");
                 // The opposite order from the Intervat upload: the field goes first and the file
                 // follows, so filesFirst has to stay off for this call.
                 const auto& form = *c.hook.sent.front().multipart;
                 EXPECT_FALSE(form.filesFirst);
             },
             {.method = "POST",
              .path = dossier + "/engagement-letters/{letter}/status",
              .query = {"locale"},
              .parts = {"status", "signed_file"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdBankFile",
             "one file, 180 s each way",
             [bankFile](CallContext& c) -> QCoro::Task<void> {
                 // Refused until the dossier's file import is activated, then taken.
                 const auto refused = co_await failure(c.api.fidu().fdBankFile(c.dossier(), u"releve.csv"_s, bankFile));
                 // api() is empty when the failure was not an API error, so it is checked before
                 // it is read; the row ends here if it has no value.
                 CO_ASSERT_TRUE(refused.api().has_value());
                 EXPECT_EQ(refused.api()->code, std::optional<QString>(u"not_connected"_s));
                 // The same upload is refused before this call and accepted after it, so the
                 // refusal above has to be tested first.
                 co_await c.api.integrations().activateIntegration(c.dossier(), u"file_import"_s);
                 // The refused upload and the activation have left their own entries. Both the
                 // service's log and the hook's list are cleared, so that what remains for the
                 // comparison below is the one successful upload.
                 c.service.clearRequests();
                 c.hook.sent.clear();
                 const Json run = co_await c.api.fidu().fdBankFile(c.dossier(), u"releve.csv"_s, bankFile);
                 EXPECT_TRUE(run.contains("result"));
             },
             {.method = "POST",
              .path = dossier + "/integrations/file_import/sync",
              .parts = {"file"},
              .live = true,
              .receiveSeconds = 180,
              .sendSeconds = 180}},
            {"fdBankFile",
             "a file without a path is refused before anything is sent",
             [](CallContext& c) -> QCoro::Task<void> {
                 const auto failed = co_await failure(c.api.fidu().fdBankFile(c.dossier(), u"releve.csv"_s, QString()));
                 // The refusal comes as an API error, so a caller handles it like one from the
                 // service. The empty expectation that follows stands for no request at all.
                 EXPECT_TRUE(failed.api().has_value());
             },
             {}},
            {"fdMigration",
             "commit \"0\", update \"1\", then the file; 300 s each way",
             [migrationFile](CallContext& c) -> QCoro::Task<void> {
                 // The two flags differ on purpose of the check: commit is false and update is
                 // true, so swapping them in the client would show up in the parts below.
                 const Json preview = co_await c.api.fidu().fdMigration(c.dossier(), u"winbooks"_s, u"customers"_s,
                                                                        false, u"clients.csv"_s, migrationFile, true);
                 // The fallback is the opposite of the expected value. If "committed" were
                 // missing, value() would give true and the check would fail.
                 EXPECT_EQ(preview.value("committed", true), false);
                 EXPECT_EQ(preview.value("rows", 0), 3);
                 EXPECT_EQ(part(c, "commit"), "0");
                 EXPECT_EQ(part(c, "update_existing"), "1");
                 const auto& form = *c.hook.sent.front().multipart;
                 // The size is checked before fields[0] is read, because indexing past the end of
                 // the list is undefined.
                 CO_ASSERT_EQ(form.fields.size(), 2);
                 // With two fields in the form, finding "commit" at index 0 also fixes
                 // "update_existing" at index 1; the part contents above say nothing about order.
                 EXPECT_EQ(form.fields[0].first, u"commit"_s);
                 EXPECT_FALSE(form.filesFirst);
             },
             {.method = "POST",
              .path = dossier + "/dossier-migration/winbooks/customers",
              .query = {"locale"},
              .parts = {"commit", "update_existing", "file"},
              .live = true,
              .receiveSeconds = 300,
              .sendSeconds = 300}},
            {"fdIntegrity",
             "180 s",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json chain = co_await c.api.fidu().fdIntegrity(c.dossier());
                 // A missing "ok" falls back to false, so an answer without a verdict cannot pass
                 // as an intact chain.
                 EXPECT_EQ(chain.value("ok", false), true);
             },
             {.method = "GET",
              .path = dossier + "/integrity/chain",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 180}},
            {"fdGdprExport",
             "the party's export",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json exported = co_await c.api.fidu().fdGdprExport(c.dossier(), thirdPartyId(c));
                 EXPECT_EQ(exported.at("third_party").value("id", 0), thirdPartyId(c));
                 // Saved after the call and used by this row's own expected path, so the names in
                 // braces are filled in once the coroutine has run and not before.
                 c.saved["party"] = thirdPartyId(c);
             },
             {.method = "GET",
              .path = dossier + "/third-parties/{party}/gdpr-export",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdDeadlines",
             "the year",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json deadlines = co_await c.api.fidu().fdDeadlines(c.dossier(), 2025);
                 // The year is sent as a query value here, while the Belcotax calls put it in the
                 // path.
                 EXPECT_EQ(deadlines.value("year", 0), 2025);
             },
             {.method = "GET",
              .path = dossier + "/deadlines",
              .query = {"year", "locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdXbrlCheck",
             "an empty rubrics map sends only the scheme",
             [](CallContext& c) -> QCoro::Task<void> {
                 // An empty map must leave out "extra_rubrics" altogether. The call takes the map
                 // by position, so passing an empty object is how a caller says there are none.
                 const Json check =
                     co_await c.api.fidu().fdXbrlCheck(c.dossier(), fiscalYearId(c), Json::object(), u"m02-f"_s);
                 EXPECT_EQ(check.value("ready", false), true);
             },
             {.method = "POST",
              .path = dossier + "/fiscal-years/{fy}/annual-accounts/xbrl/check",
              .query = {"locale"},
              .body = std::vector<std::string>{"scheme"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdXbrlCheck",
             "with rubrics: scheme, then the rubrics",
             [](CallContext& c) -> QCoro::Task<void> {
                 // One rubric is enough to bring the key back: the expected body goes from
                 // {"scheme"} to {"scheme", "extra_rubrics"}.
                 Json rubrics = Json{{"9087", "4.2"}};
                 const Json check =
                     co_await c.api.fidu().fdXbrlCheck(c.dossier(), fiscalYearId(c), rubrics, u"m02-f"_s);
                 // The scheme sent is m02-f and the model expected is m01-f, so this value belongs
                 // to the service's answer and is not an echo of the request.
                 EXPECT_EQ(check.value("model", ""), "m01-f");
             },
             {.method = "POST",
              .path = dossier + "/fiscal-years/{fy}/annual-accounts/xbrl/check",
              .query = {"locale"},
              .body = std::vector<std::string>{"scheme", "extra_rubrics"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdBelcotaxPreview",
             "the year in the path",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json preview = co_await c.api.fidu().fdBelcotaxPreview(c.dossier(), 2025);
                 // Compares the year in the answer with the one in the path, which shows that the
                 // argument was placed in the right segment.
                 EXPECT_EQ(preview.value("year", 0), 2025);
             },
             {.method = "GET",
              .path = dossier + "/belcotax/2025/preview",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdCorporateTax",
             "the computation as a map",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Uses the same path as fdCorporateTaxCsv in the other table; what sets them
                 // apart is the format value in the query, absent here.
                 const Json tax = co_await c.api.fidu().fdCorporateTax(c.dossier(), fiscalYearId(c));
                 EXPECT_EQ(tax.value("fiscal_year_id", 0), fiscalYearId(c));
             },
             {.method = "GET",
              .path = dossier + "/fiscal-years/{fy}/corporate-tax",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdAdvancePayments",
             "the flag unset sends no key",
             [](CallContext& c) -> QCoro::Task<void> {
                 // A false flag drops its key from the query. That differs from the upload forms,
                 // where false is written as "0".
                 const Json plan =
                     co_await c.api.fidu().fdAdvancePayments(c.dossier(), u"12000.00"_s, false, u"company"_s);
                 EXPECT_EQ(plan.at("plans").size(), 3u);
                 // The amount is passed as text and must arrive as the same text. A trip through a
                 // number could turn 12000.00 into 12000.
                 EXPECT_EQ(query(c, "estimated_tax"), std::optional<std::string>("12000.00"));
             },
             {.method = "GET",
              .path = dossier + "/advance-payments",
              .query = {"estimated_tax", "taxpayer", "locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdAdvancePayments",
             "the flag set sends 1",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json plan =
                     co_await c.api.fidu().fdAdvancePayments(c.dossier(), u"12000.00"_s, true, u"company"_s);
                 // The expected result is zero, so the fallback is -1.0; with a fallback of 0.0 a
                 // missing key would pass unnoticed.
                 EXPECT_EQ(plan.value("majoration", -1.0), 0.0);
                 EXPECT_EQ(query(c, "small_company_first_years"), std::optional<std::string>("1"));
             },
             {.method = "GET",
              .path = dossier + "/advance-payments",
              .query = {"estimated_tax", "taxpayer", "small_company_first_years", "locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdAppropriate",
             "the map as given",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The next row depends on these amounts: 500.0 to the reserve and 0.0 in
                 // dividends are read back there as 500.0.
                 Json body = Json{{"legal_reserve", 500.0}, {"dividends", 0.0}};
                 const Json saved = co_await c.api.fidu().fdAppropriate(c.dossier(), fiscalYearId(c), body);
                 EXPECT_TRUE(saved.contains("id"));
             },
             {.method = "POST",
              .path = dossier + "/fiscal-years/{fy}/appropriation",
              .query = {"locale"},
              .body = std::vector<std::string>{"legal_reserve", "dividends"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdAppropriation",
             "what was saved",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json read = co_await c.api.fidu().fdAppropriation(c.dossier(), fiscalYearId(c));
                 // Holds only when the posting row above has run first, since it reads what that
                 // row saved for the same fiscal year.
                 EXPECT_EQ(read.value("already_appropriated", 0.0), 500.0);
             },
             {.method = "GET",
              .path = dossier + "/fiscal-years/{fy}/appropriation",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdCompanyRaw",
             "the dossier as raw JSON, no locale",
             [](CallContext& c) -> QCoro::Task<void> {
                 const Json company = co_await c.api.fidu().fdCompanyRaw(c.dossier());
                 EXPECT_EQ(company.value("public_token", ""), c.seed.dossiers.at(0).publicToken);
             },
             {.method = "GET", .path = dossier, .live = true, .receiveSeconds = 120}},
            {"fdCompanyRaw",
             "a list answer is the empty map",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // The JSON is valid but is not an object. The caller still gets a map, so it can
                 // look up keys without testing the type first.
                 c.service.forceAnswer(dossier, {.status = 200, .body = Json::array()}, 1);
                 EXPECT_EQ(co_await c.api.fidu().fdCompanyRaw(c.dossier()), Json::object());
             },
             {.method = "GET", .path = dossier, .live = true, .receiveSeconds = 120}},
            {"fdCompanyRaw",
             "an empty body is the empty map",
             [dossier](CallContext& c) -> QCoro::Task<void> {
                 // Here there is nothing to parse at all, and the result is the same empty map.
                 // For a file download, zero bytes are an error instead, as the consignment row in
                 // the other table shows.
                 c.service.forceAnswer(dossier, {.status = 200, .body = Json("")}, 1);
                 EXPECT_EQ(co_await c.api.fidu().fdCompanyRaw(c.dossier()), Json::object());
             },
             {.method = "GET", .path = dossier, .live = true, .receiveSeconds = 120}},
            {"fdUpdateCompanySettings",
             "{\"settings\": the map}",
             [](CallContext& c) -> QCoro::Task<void> {
                 // The caller passes the inner map alone; the client puts it under "settings",
                 // which is the single key expected in the body.
                 Json settings = Json{{"vat", Json{{"self_representative", true}}}};
                 const Json company = co_await c.api.fidu().fdUpdateCompanySettings(c.dossier(), settings);
                 // Compares just the "vat" branch, since the answer is the whole company and its
                 // settings may hold other branches.
                 EXPECT_EQ(company.at("settings").at("vat"), settings.at("vat"));
             },
             {.method = "PATCH",
              .path = dossier,
              .body = std::vector<std::string>{"settings"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdVatOptions",
             "the map as given",
             [](CallContext& c) -> QCoro::Task<void> {
                 Json options = Json{{"grid_55_manual", true}};
                 // The options go out unwrapped, unlike the company settings above, although the
                 // answer has them under "options".
                 const Json saved = co_await c.api.fidu().fdVatOptions(c.dossier(), 20251, options);
                 EXPECT_EQ(saved.at("options").value("grid_55_manual", false), true);
             },
             {.method = "PATCH",
              .path = dossier + "/vat-declarations/20251/options",
              .query = {"locale"},
              .body = std::vector<std::string>{"grid_55_manual"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdVatReopen",
             "no body",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Sends a POST without a body: the id in the path is the whole request. The
                 // status "draft" in the answer shows that the return is open again.
                 const Json reopened = co_await c.api.fidu().fdVatReopen(c.dossier(), 20251);
                 EXPECT_EQ(reopened.value("status", ""), "draft");
             },
             {.method = "POST",
              .path = dossier + "/vat-declarations/20251/reopen",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdClientListing",
             "the year's listing",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Without a format in the query this path answers with JSON; fdClientListingXml
                 // calls the same path with a format and takes bytes.
                 const Json listing = co_await c.api.fidu().fdClientListing(c.dossier(), 2025);
                 EXPECT_EQ(listing.value("year", 0), 2025);
             },
             {.method = "GET",
              .path = dossier + "/vat-declarations/client-listing/2025",
              .query = {"locale"},
              .live = true,
              .receiveSeconds = 120}},
            {"fdIntracom",
             "year and period",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Year and period are both plain numbers passed by position, and the check on the
                 // period would catch a swap, which would put 2025 there.
                 const Json listing = co_await c.api.fidu().fdIntracom(c.dossier(), 2025, 1);
                 EXPECT_EQ(listing.value("period", 0), 1);
             },
             {.method = "GET",
              .path = dossier + "/vat-declarations/intracom-listing",
              .query = {"year", "period", "locale"},
              .live = true,
              .receiveSeconds = 120}},
        });
}

// Covers the calls on the firm and the calls that return a file. The table runs apart from the
// dossier table and saves its own values. The rows for files expect the response type Bytes, which
// keeps the client from parsing the answer as JSON.
TEST_F(ApiClientFiduTest, FirmToolsAndFiles)
{
    const std::string dossier = "/v1/companies/" + seed().dossiers.at(0).publicToken;
    const std::string firm = "/v1/firms/" + seed().firmToken;
    const std::string belcotax = dossier + "/belcotax/2025/file";
    const QString vatFile = fileWith(u"retour.xml"_s, "<VATConsignment/>");
    // Supplies one filled field for the rows that test file names, so their query stays the same
    // while the Content-Disposition varies. The value also shapes the default name: 281.50 appears
    // there as 28150.
    const auto belcotaxFields = [] {
        Json fields = Json::object();
        fields["form"] = "281.50";
        return fields;
    };

    runTable("ApiClientFidu (firm, files)",
             {
                 {"fdFirmDeadlines",
                  "days ahead",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The map does not carry over from the dossier table by any step in these
                      // rows, so the year is saved again here for the XBRL and corporate tax paths
                      // below.
                      c.saved["fy"] = fiscalYearId(c);
                      const Json deadlines = co_await c.api.fidu().fdFirmDeadlines(c.firm(), 45);
                      EXPECT_EQ(deadlines.value("days", 0), 45);
                      // One row per Belgian dossier, and one of a dossier closed since, without a token.
                      const auto belgian = std::count_if(c.seed.dossiers.begin(), c.seed.dossiers.end(),
                                                         [](const auto& d) { return d.countryPack == "BE"; });
                      const Json rows = deadlines.at("deadlines");
                      // With two Belgian dossiers in the seed, three rows are expected: one for
                      // each of them and one for the closed dossier.
                      EXPECT_EQ(rows.size(), std::size_t(belgian) + 1);
                      // Looks at both ends of the list just when these are two different rows.
                      // With a single row, front() and back() would be the same element, which
                      // cannot both have and lack a token; with none, reading them would be
                      // undefined.
                      if (rows.size() > 1) {
                          EXPECT_TRUE(rows.front().at("company").contains("public_token"));
                          EXPECT_FALSE(rows.back().at("company").contains("public_token"));
                      }
                  },
                  {.method = "GET",
                   .path = firm + "/deadlines",
                   .query = {"days", "locale"},
                   .live = true,
                   .receiveSeconds = 120}},
                 {"fdFirmGlobalAssessment",
                  "the text",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json assessment = co_await c.api.fidu().fdFirmGlobalAssessment(c.firm());
                      // Checks the shape alone, an array and an object side by side, which shows
                      // that the answer is passed on whole and not reduced to its "data".
                      EXPECT_TRUE(assessment.at("data").is_array());
                      EXPECT_TRUE(assessment.at("annual_report").is_object());
                  },
                  {.method = "GET",
                   .path = firm + "/aml/global-assessment",
                   .query = {"locale"},
                   .live = true,
                   .receiveSeconds = 120}},
                 {"fdFirmGlobalAssessmentSave",
                  "{\"content\": the text}",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json saved =
                          co_await c.api.fidu().fdFirmGlobalAssessmentSave(c.firm(), u"Risque faible."_s);
                      // A lower bound and not an exact number, so the row also holds when earlier
                      // versions of the text exist. The fallback 0 makes a missing version fail.
                      EXPECT_GE(saved.value("version", 0), 1);
                  },
                  {.method = "POST",
                   .path = firm + "/aml/global-assessment",
                   .query = {"locale"},
                   .body = std::vector<std::string>{"content"},
                   .live = true,
                   .receiveSeconds = 120}},
                 {"fdFirmRaw",
                  "the firm as raw JSON, no locale",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The path is the bare firm path and no query is expected, as with the raw
                      // read of a dossier.
                      const Json f = co_await c.api.fidu().fdFirmRaw(c.firm());
                      EXPECT_EQ(f.value("public_token", ""), c.seed.firmToken);
                  },
                  {.method = "GET", .path = firm, .live = true, .receiveSeconds = 120}},
                 {"fdFirmUpdate",
                  "the fields as given",
                  [](CallContext& c) -> QCoro::Task<void> {
                      Json fields = Json{{"website", "https://fidu.example"}};
                      // The one given field is the whole body; the client does not fill in the
                      // rest of the firm around it.
                      const Json f = co_await c.api.fidu().fdFirmUpdate(c.firm(), fields);
                      EXPECT_EQ(f.value("website", ""), "https://fidu.example");
                  },
                  {.method = "PATCH",
                   .path = firm,
                   .body = std::vector<std::string>{"website"},
                   .live = true,
                   .receiveSeconds = 120}},
                 {"fdFirmAtypical",
                  "the register",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const Json reg = co_await c.api.fidu().fdFirmAtypical(c.firm());
                      // Counts one record, so this row stands before the one that posts another to
                      // the same path.
                      EXPECT_EQ(reg.at("data").size(), 1u);
                  },
                  {.method = "GET",
                   .path = firm + "/aml/atypical",
                   .query = {"locale"},
                   .live = true,
                   .receiveSeconds = 120}},
                 {"fdFirmAtypicalCreate",
                  "the record as given",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The amount is a text and comes back as the same text, and the accent in
                      // the description passes through the JSON body.
                      Json record = Json{{"description", "Paiement fractionné"}, {"amount", "4900.00"}};
                      const Json made = co_await c.api.fidu().fdFirmAtypicalCreate(c.firm(), record);
                      EXPECT_EQ(made.at("operation").value("amount", ""), "4900.00");
                  },
                  {.method = "POST",
                   .path = firm + "/aml/atypical",
                   .query = {"locale"},
                   .body = std::vector<std::string>{"description", "amount"},
                   .live = true,
                   .receiveSeconds = 120}},

                 {"fdVatXml",
                  "without the flag: only the hook's locale; the service's name",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The flag is optional and has a state of its own for not given: then the
                      // query has no representative key. The next row passes false, which does
                      // send the key.
                      const auto file = co_await c.api.fidu().fdVatXml(c.dossier(), 20251);
                      EXPECT_EQ(file.fileName, u"intervat_20251.xml"_s);
                      EXPECT_TRUE(file.bytes.startsWith("<?xml"));
                      // The bytes must be marked as coming from the service and not from a stored
                      // copy.
                      EXPECT_FALSE(file.fromCache);
                  },
                  {.method = "GET",
                   .path = dossier + "/vat-declarations/20251/xml",
                   .query = {"locale"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdVatXml",
                  "false sends representative=0",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // A default of false would make this call and the one above the same
                      // request; the expected query lists show that they differ.
                      co_await c.api.fidu().fdVatXml(c.dossier(), 20251, false);
                      EXPECT_EQ(query(c, "representative"), std::optional<std::string>("0"));
                  },
                  {.method = "GET",
                   .path = dossier + "/vat-declarations/20251/xml",
                   .query = {"representative", "locale"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdFirmVatConsignment",
                  "ids and reference",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const std::vector<std::int64_t> ids{20251, 20252};
                      const auto file = co_await c.api.fidu().fdFirmVatConsignment(c.firm(), ids, u"LOT-3"_s);
                      EXPECT_EQ(file.fileName, u"intervat_lot.xml"_s);
                      // The key list below checks names alone; this comparison also fixes the
                      // values, the order of the two ids and that they are sent as numbers.
                      EXPECT_EQ(sentBody(c),
                                (Json{{"declaration_ids", Json::array({20251, 20252})}, {"reference", "LOT-3"}}));
                  },
                  {.method = "POST",
                   .path = firm + "/intervat/vat-consignment",
                   .query = {"locale"},
                   .body = std::vector<std::string>{"declaration_ids", "reference"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdFirmVatConsignment",
                  "no reference; zero bytes fail with the empty-file text",
                  [firm](CallContext& c) -> QCoro::Task<void> {
                      // The status is 200 and the body has no bytes. The client must turn this
                      // into a failure, because otherwise the user would be left with an empty
                      // official file.
                      c.service.forceAnswer(firm + "/intervat/vat-consignment", {.status = 200, .body = Json("")}, 1);
                      const std::vector<std::int64_t> ids{20251};
                      const auto failed = co_await failure(c.api.fidu().fdFirmVatConsignment(c.firm(), ids, QString()));
                      CO_ASSERT_TRUE(failed.api().has_value());
                      // The message is taken from the string table and not written out here, so a
                      // change of wording does not break the row.
                      EXPECT_EQ(failed.api()->message, kv::Strings::of(u"exports.error_empty"_s));
                      // The error is raised by the client and not by the service, so it has
                      // neither a status nor a code, although the HTTP answer had status 200.
                      EXPECT_FALSE(failed.api()->statusCode.has_value());
                      EXPECT_FALSE(failed.api()->code.has_value());
                  },
                  {.method = "POST",
                   .path = firm + "/intervat/vat-consignment",
                   .query = {"locale"},
                   .body = std::vector<std::string>{"declaration_ids"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdClientListingXml",
                  "representative false, no turnover: format only; default name",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Leaves out the last two arguments. Here a false flag is dropped from the
                      // query, while fdVatXml sends an explicit false as 0, so the two calls must
                      // not share one rule.
                      const auto file = co_await c.api.fidu().fdClientListingXml(c.dossier(), 2025);
                      // On failure the first 80 bytes are printed, which is enough to see whether
                      // JSON or an error text came in place of the XML.
                      EXPECT_TRUE(file.bytes.startsWith("<?xml")) << file.bytes.left(80).toStdString();
                      EXPECT_EQ(file.fileName, u"listing_clients_2025.xml"_s);
                  },
                  {.method = "GET",
                   .path = dossier + "/vat-declarations/client-listing/2025",
                   .query = {"format", "locale"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdClientListingXml",
                  "representative 1 and the turnover",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Both optional values are given, and the expected query has them after the
                      // format and before the locale.
                      co_await c.api.fidu().fdClientListingXml(c.dossier(), 2025, true, u"250000.00"_s);
                      EXPECT_EQ(query(c, "representative"), std::optional<std::string>("1"));
                  },
                  {.method = "GET",
                   .path = dossier + "/vat-declarations/client-listing/2025",
                   .query = {"format", "representative", "turnover", "locale"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdIntracomXml",
                  "year, period, format, then the flag",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const auto file = co_await c.api.fidu().fdIntracomXml(c.dossier(), 2025, 2, true);
                      // The name carries both arguments, the year 2025 and the period 2, so a swap
                      // of the two would change it.
                      EXPECT_EQ(file.fileName, u"releve_intracom_2025_2.xml"_s);
                      EXPECT_EQ(query(c, "representative"), std::optional<std::string>("1"));
                  },
                  {.method = "GET",
                   .path = dossier + "/vat-declarations/intracom-listing",
                   .query = {"year", "period", "format", "representative", "locale"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdIntervatRegenerate",
                  "format=xml; the file, then the flag",
                  [vatFile](CallContext& c) -> QCoro::Task<void> {
                      // Posts the same form to the same path as fdIntervatReread; the format in
                      // the query is what makes the answer a file instead of a map.
                      const auto file =
                          co_await c.api.fidu().fdIntervatRegenerate(c.dossier(), true, u"choisi.xml"_s, vatFile);
                      EXPECT_EQ(file.fileName, u"intervat_regenere.xml"_s);
                      // The counterpart of the reread row: true is written as "1", and the file
                      // still goes ahead of the flag.
                      EXPECT_EQ(part(c, "keep_self_representative"), "1");
                      EXPECT_TRUE(c.hook.sent.front().multipart->filesFirst);
                  },
                  {.method = "POST",
                   .path = dossier + "/intervat/regenerate",
                   .query = {"format", "locale"},
                   .parts = {"file", "keep_self_representative"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdXbrlFile",
                  "always with_vendor",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const auto file =
                          co_await c.api.fidu().fdXbrlFile(c.dossier(), fiscalYearId(c), Json::object(), u"m02-f"_s);
                      EXPECT_EQ(file.fileName, u"comptes_annuels.zip"_s);
                      // A zip file begins with the letters PK, so this shows that the archive
                      // arrived as raw bytes and was not decoded as text.
                      EXPECT_TRUE(file.bytes.startsWith("PK"));
                      // Compares the whole body: an empty rubrics map adds no key, and the vendor
                      // flag is there although the caller passes no such argument. fdXbrlCheck
                      // sends no such flag.
                      EXPECT_EQ(sentBody(c), (Json{{"scheme", "m02-f"}, {"with_vendor", true}}));
                  },
                  {.method = "POST",
                   .path = dossier + "/fiscal-years/{fy}/annual-accounts/xbrl",
                   .query = {"locale"},
                   .body = std::vector<std::string>{"scheme", "with_vendor"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdXbrlFile",
                  "rubrics after the vendor flag",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // The same single rubric as in the check call; the expected body grows from
                      // two keys to three.
                      Json rubrics = Json{{"9087", "4.2"}};
                      co_await c.api.fidu().fdXbrlFile(c.dossier(), fiscalYearId(c), rubrics, u"m02-f"_s);
                  },
                  {.method = "POST",
                   .path = dossier + "/fiscal-years/{fy}/annual-accounts/xbrl",
                   .query = {"locale"},
                   .body = std::vector<std::string>{"scheme", "with_vendor", "extra_rubrics"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdBelcotaxFile",
                  "blank fields left out, the others trimmed, in order",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Four fields go in and two come out. "  Jean Martin " is sent as "Jean
                      // Martin" and "1200.00" stays as it is, while "   " is blank after trimming
                      // and "" was empty from the start, so both are left out.
                      Json fields = Json::object();
                      fields["beneficiary"] = "  Jean Martin ";
                      fields["nature"] = "   ";
                      fields["amount"] = "1200.00";
                      fields["empty"] = "";
                      // This row comes before those that set an answer for the same path, so the
                      // name it expects is not affected by them.
                      const auto file = co_await c.api.fidu().fdBelcotaxFile(c.dossier(), 2025, fields);
                      EXPECT_EQ(file.fileName, u"belcotax_2025.jsonl"_s);
                      EXPECT_EQ(query(c, "beneficiary"), std::optional<std::string>("Jean Martin"));
                  },
                  {.method = "GET",
                   .path = belcotax,
                   .query = {"beneficiary", "amount", "locale"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdBelcotaxFile",
                  "the extended name, percent-decoded",
                  [belcotax, belcotaxFields](CallContext& c) -> QCoro::Task<void> {
                      // In the extended form the part after UTF-8'' is percent-encoded UTF-8. The
                      // two bytes C3 A9 make one é, so r%C3%A9sum%C3%A9 becomes résumé; decoding
                      // byte by byte as Latin-1 would give two wrong characters for each.
                      fileAnswer(c, belcotax, "attachment; filename*=UTF-8''r%C3%A9sum%C3%A9.jsonl", "{}\n");
                      const auto file = co_await c.api.fidu().fdBelcotaxFile(c.dossier(), 2025, belcotaxFields());
                      EXPECT_EQ(file.fileName, u"résumé.jsonl"_s);
                  },
                  {.method = "GET",
                   .path = belcotax,
                   .query = {"form", "locale"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdBelcotaxFile",
                  "a quoted plain name without its quotes and outer blanks",
                  [belcotax, belcotaxFields](CallContext& c) -> QCoro::Task<void> {
                      // The blanks are inside the quotes, so the quotes must go first and the
                      // trimming after. The blank between fiches and 2025 belongs to the name and
                      // stays.
                      fileAnswer(c, belcotax, "attachment; filename=\"  fiches 2025.jsonl \"", "{}\n");
                      const auto file = co_await c.api.fidu().fdBelcotaxFile(c.dossier(), 2025, belcotaxFields());
                      EXPECT_EQ(file.fileName, u"fiches 2025.jsonl"_s);
                  },
                  {.method = "GET",
                   .path = belcotax,
                   .query = {"form", "locale"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdBelcotaxFile",
                  "both forms: the extended one wins",
                  [belcotax, belcotaxFields](CallContext& c) -> QCoro::Task<void> {
                      // The plain name stands first in the header, so a reader that took the first
                      // match would return plain.jsonl.
                      fileAnswer(c, belcotax,
                                 "attachment; filename=\"plain.jsonl\"; filename*=UTF-8''%C3%A9t%C3%A9.jsonl", "{}\n");
                      const auto file = co_await c.api.fidu().fdBelcotaxFile(c.dossier(), 2025, belcotaxFields());
                      EXPECT_EQ(file.fileName, u"été.jsonl"_s);
                  },
                  {.method = "GET",
                   .path = belcotax,
                   .query = {"form", "locale"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdBelcotaxFile",
                  "no name in the answer: the default name",
                  [belcotax, belcotaxFields](CallContext& c) -> QCoro::Task<void> {
                      // Replaces the answer set by the rows above with one that has no name. The
                      // client then builds the name from its arguments: 281.50 without its dot and
                      // the year 2025 give belcotax_28150_2025.jsonl.
                      fileAnswer(c, belcotax, std::nullopt, "{}\n");
                      const auto file = co_await c.api.fidu().fdBelcotaxFile(c.dossier(), 2025, belcotaxFields());
                      EXPECT_EQ(file.fileName, u"belcotax_28150_2025.jsonl"_s);
                      // The bytes must be the content exactly, with its line end.
                      EXPECT_EQ(file.bytes, QByteArray("{}\n"));
                  },
                  {.method = "GET",
                   .path = belcotax,
                   .query = {"form", "locale"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
                 {"fdCorporateTaxCsv",
                  "format=csv",
                  [](CallContext& c) -> QCoro::Task<void> {
                      const auto file = co_await c.api.fidu().fdCorporateTaxCsv(c.dossier(), fiscalYearId(c));
                      EXPECT_EQ(file.fileName, u"isoc.csv"_s);
                      // The heading line starts with "code" and a semicolon as separator, so a
                      // JSON answer, which starts with a brace, would fail here.
                      EXPECT_TRUE(file.bytes.startsWith("code;"));
                  },
                  {.method = "GET",
                   .path = dossier + "/fiscal-years/{fy}/corporate-tax",
                   .query = {"format", "locale"},
                   .live = true,
                   .receiveSeconds = 120,
                   .responseType = ResponseType::Bytes}},
             });
}

// Calls the two static readers directly, without a service, for shapes that are awkward to provoke
// one by one through a call.
TEST(ApiClientFiduReaders, RowsAndMaps)
{
    EXPECT_EQ(ApiClientFidu::fdMap(Json::array()), Json::object());
    EXPECT_EQ(ApiClientFidu::fdMap(Json("text")), Json::object());
    // A null and a missing "data" both mean that there are no rows. An object in that place is an
    // error, so an answer of the wrong shape is not mistaken for an empty list.
    EXPECT_TRUE(ApiClientFidu::fdRows(Json{{"data", nullptr}}).empty());
    EXPECT_TRUE(ApiClientFidu::fdRows(Json{{"other", Json::array()}}).empty());
    EXPECT_THROW(ApiClientFidu::fdRows(Json{{"data", Json::object()}}), kv::RecordReadError);
}

namespace {

// A one-request HTTP server that keeps the raw request, to see it as it went over the wire
// (the test service's log keeps multipart parts by name, not in order, and drops empty headers).
class RawCapture : public QObject {
public:
    RawCapture()
    {
        // Port 0 lets the system choose a free port, so tests running at the same time do not
        // collide; base() asks the server which one it got.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            // A request may arrive in several pieces, and this runs for each of them. It therefore
            // adds to raw and starts the search over, answering once the whole request is there.
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                raw += socket->readAll();
                const qsizetype end = raw.indexOf("\r\n\r\n");
                // The blank line that ends the headers has not arrived yet, so the length of the
                // body is still unknown; wait for more.
                if (end < 0)
                    return;
                // Header names may come in any case, so the search runs on a lowered copy. raw
                // itself stays as it was sent, since the tests compare against it.
                const QByteArray head = raw.left(end).toLower();
                const qsizetype at = head.indexOf("content-length:");
                // The 15 is the length of "content-length:". From "content-length: 42" this cuts "
                // 42", and trimmed it reads as 42. A request without the header counts as having
                // no body.
                const qsizetype length =
                    at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                // The 4 is the length of the blank line. With the headers ending at 100 and 150
                // bytes received, 46 bytes of body are there; a declared length of 60 means
                // waiting for more. Answering too early would leave raw cut short.
                if (raw.size() - end - 4 < length)
                    return;
                // The declared length of 2 matches the body {} and has to change with it; too
                // large a number would leave the client waiting for bytes that do not come.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                              "Connection: close\r\n\r\n{}");
                // Closes after the pending bytes are written, so the answer is not cut off.
                socket->disconnectFromHost();
            });
        });
    }
    // Usable once the constructor has run, because the port is known only after listen().
    QString base() const { return u"http://127.0.0.1:%1/v1"_s.arg(m_server.serverPort()); }

    // Read by the tests after the call has ended. It is not emptied between requests, so a second
    // request to the same object would be added to the first.
    QByteArray raw;

private:
    // The sockets it hands out are its children and are deleted with it. Declared after raw, it is
    // destroyed first, while the buffer that the socket handlers write to still exists.
    QTcpServer m_server;
};

} // namespace

// Sends one form through the real client and compares positions in the captured bytes, which is
// the evidence the service's log cannot give.
TEST(HttpOnTheWire, FilesFirstAndPartsFromMemory)
{
    RawCapture capture;
    kv::HttpClient http(capture.base());
    kv::HttpRequest request;
    request.method = u"POST"_s;
    request.path = u"/upload"_s;
    kv::MultipartForm form;
    form.fields.append({u"keep_self_representative"_s, u"1"_s});
    kv::MultipartFile file;
    file.field = u"file"_s;
    file.fileName = u"retour.xml"_s;
    // The content is set as bytes and no path is given, so the part has to be built from memory.
    file.bytes = "<VATConsignment/>";
    form.files.append(file);
    // The field was added to the form before the file, so without this flag it would be expected
    // to come first; the flag reverses the order on the wire.
    form.filesFirst = true;
    request.multipart = form;

    // The capturing server lives in the same thread as the client, so its handlers run only while
    // events are processed during this wait.
    const auto out = kvtest::run(http.fetch(request));
    ASSERT_TRUE(out.done);
    ASSERT_FALSE(out.error);
    const qsizetype filePart = capture.raw.indexOf("name=\"file\"; filename=\"retour.xml\"");
    const qsizetype fieldPart = capture.raw.indexOf("name=\"keep_self_representative\"");
    // indexOf gives -1 for a part that is missing, and -1 would pass the comparison below as being
    // ahead of the field. Both positions are therefore checked first.
    ASSERT_GE(filePart, 0) << capture.raw.toStdString();
    ASSERT_GE(fieldPart, 0);
    EXPECT_LT(filePart, fieldPart);
    // The content must follow its own part header, which shows that the bytes were sent and not
    // just the file's name.
    EXPECT_GT(capture.raw.indexOf("<VATConsignment/>"), filePart);
}

// The typing signal's empty client mutation id must reach the service as an empty header.
TEST(HttpOnTheWire, EmptyHeaderIsSent)
{
    RawCapture capture;
    kv::HttpClient http(capture.base());
    kv::HttpRequest request;
    request.method = u"POST"_s;
    request.path = u"/typing"_s;
    // A null QString as value: the header has to be set with an empty value and not treated as
    // absent.
    request.headers.set(u"X-Client-Mutation-Id"_s, QString());
    const auto out = kvtest::run(http.fetch(request));
    ASSERT_TRUE(out.done);
    // The line breaks on both sides pin down a complete header line: the one in front rules out a
    // match inside another line, and the one behind allows nothing after the blank. The name is
    // compared with its exact case.
    EXPECT_TRUE(capture.raw.contains("\r\nX-Client-Mutation-Id: \r\n")) << capture.raw.toStdString();
}
