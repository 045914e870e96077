// The JSON the service writes for every seeded record: keys of the right kinds (a wrong
// kind fails the client's strict reads), books that balance, and registry numbers whose
// check digits hold.
#include <gtest/gtest.h>

#include "core/database.h"
#include "core/records_json.h"
#include "core/schema.h"
#include "core/seed.h"

#include <map>
#include <string>
#include <vector>

using kvts::Json;

namespace {

// Kinds: s text, S text or null, i integer, I integer or null, n number, b boolean,
// B boolean or null, o object, O object or null, a array.
using Shape = std::vector<std::pair<const char*, char>>;

// Checks only the keys the shape lists, so further keys in the value pass. A missing key ends this
// call at once, while a wrong kind is reported and the next key is still checked. The fatal checks
// return from this function only: the calling test goes on with its next record.
void expectShape(const Json& value, const Shape& shape, const std::string& what)
{
    ASSERT_TRUE(value.is_object()) << what;
    for (const auto& [key, kind] : shape) {
        ASSERT_TRUE(value.contains(key)) << what << ": " << key;
        const Json& v = value.at(key);
        // Starting from false makes a kind letter that the switch does not know fail, so a typing
        // error in a shape cannot pass unseen.
        bool ok = false;
        switch (kind) {
        case 's':
            ok = v.is_string();
            break;
        case 'S':
            ok = v.is_string() || v.is_null();
            break;
        case 'i':
            // A number stored as floating point is refused here even when its value is whole: 21.0
            // fails as 'i' but passes as 'n', which takes both forms.
            ok = v.is_number_integer();
            break;
        case 'I':
            ok = v.is_number_integer() || v.is_null();
            break;
        case 'n':
            ok = v.is_number();
            break;
        case 'b':
            ok = v.is_boolean();
            break;
        case 'B':
            ok = v.is_boolean() || v.is_null();
            break;
        case 'o':
            ok = v.is_object();
            break;
        case 'O':
            ok = v.is_object() || v.is_null();
            break;
        case 'a':
            ok = v.is_array();
            break;
        }
        EXPECT_TRUE(ok) << what << ": " << key << " is " << v.dump();
    }
}

const Shape kAccount = {{"id", 'i'}, {"number", 's'}, {"label", 's'}, {"default_vat_code", 'O'}};
const Shape kVatCode = {{"id", 'i'},        {"code", 's'},   {"label", 's'},      {"rate", 'n'},
                        {"direction", 's'}, {"nature", 's'}, {"description", 'S'}};
// Used for journals read on their own and for the journal nested in an entry, so both must carry
// the full set of keys.
const Shape kJournal = {
    {"id", 'i'},         {"code", 's'},      {"label", 's'},      {"type", 's'},        {"control_account", 'O'},
    {"iban", 'S'},       {"is_active", 'b'}, {"is_default", 'b'}, {"description", 'S'}, {"entries_count", 'i'},
    {"next_number", 'i'}};
// The kind 'a' says only that lines is an array. Its elements are checked one by one against
// kEntryLine, and the account inside each line against kAccount.
const Shape kEntry = {{"id", 'i'},
                      {"number", 'i'},
                      {"entry_date", 's'},
                      {"due_date", 'S'},
                      {"label", 's'},
                      {"journal", 'o'},
                      {"reference", 'S'},
                      {"third_party", 'O'},
                      {"lines", 'a'},
                      {"status", 's'},
                      {"reversed_entry_id", 'I'},
                      {"posted_at", 'S'},
                      {"created_by", 'I'},
                      {"provisional_number", 'S'},
                      {"pending_sync", 'b'},
                      {"document", 'O'}};
const Shape kEntryLine = {
    {"account", 'o'},       {"debit", 'n'}, {"credit", 'n'}, {"label", 'S'}, {"reconciliation_code", 'S'},
    {"third_party_id", 'I'}};
// The three amounts may not be null, which the tests rely on when they convert them to cents
// without a check.
const Shape kDocument = {{"id", 'i'},
                         {"external_id", 's'},
                         {"type", 's'},
                         {"direction", 's'},
                         {"is_credit_note", 'b'},
                         {"number", 'S'},
                         {"document_date", 'S'},
                         {"due_date", 'S'},
                         {"subject", 'S'},
                         {"communication", 'S'},
                         {"currency", 's'},
                         {"amount_net", 'n'},
                         {"amount_vat", 'n'},
                         {"amount_gross", 'n'},
                         {"is_paid", 'b'},
                         {"third_party_id", 'I'},
                         {"third_party", 'O'},
                         {"third_party_vat", 'S'},
                         {"pdf_url", 'S'},
                         {"pdf_generated", 'b'},
                         {"xml_url", 'S'},
                         {"status", 's'},
                         {"journal_entry_id", 'I'},
                         {"lines", 'a'},
                         {"origin", 's'},
                         {"files", 'a'},
                         {"payload", 'o'}};
const Shape kDocumentLine = {{"id", 'i'},
                             {"description", 'S'},
                             {"quantity", 'n'},
                             {"unit_price", 'n'},
                             {"tax_rate", 'n'},
                             {"amount_net", 'n'},
                             {"recorded_account_number", 'S'},
                             {"recorded_account", 'O'},
                             {"actual_account", 'O'},
                             {"corrected_at", 'S'}};
// vies_valid has three states: true, false and null. The other flags in this shape must be plain
// booleans.
const Shape kThirdParty = {{"id", 'i'},
                           {"type", 's'},
                           {"code", 's'},
                           {"name", 's'},
                           {"vat_number", 'S'},
                           {"country", 's'},
                           {"iban", 'S'},
                           {"email", 'S'},
                           {"address", 'S'},
                           {"postal_code", 'S'},
                           {"city", 'S'},
                           {"language", 'S'},
                           {"currency", 's'},
                           {"vat_status", 's'},
                           {"payment_terms_days", 'I'},
                           {"is_natural_person", 'b'},
                           {"default_vat_code", 'O'},
                           {"default_account", 'O'},
                           {"vies_valid", 'B'},
                           {"vies_checked_at", 'S'},
                           {"enterprise_number", 'S'},
                           {"pending_sync", 'b'},
                           {"activity_status", 's'}};
const Shape kFirm = {{"public_token", 's'}, {"name", 's'},        {"enterprise_number", 'S'}, {"country_code", 's'},
                     {"locale", 's'},       {"itaa_status", 'S'}, {"logo_url", 'S'},          {"is_partner", 'b'},
                     {"source", 's'},       {"can_manage", 'b'},  {"members", 'a'},           {"companies", 'a'}};
// password_reset must be present for every member, whatever the answer in it, while temp_password
// may be null.
const Shape kFirmMember = {
    {"id", 'i'},        {"name", 's'},          {"email", 's'},     {"auth_source", 's'},    {"role", 's'},
    {"is_active", 'b'}, {"all_companies", 'b'}, {"companies", 'a'}, {"password_reset", 'o'}, {"temp_password", 'O'}};

// Amounts are exact cents written as numbers of currency units.
long long cents(const Json& value)
{
    const double units = value.get<double>();
    // The half added away from zero makes the cast round instead of cut. 19.99 * 100 is slightly
    // below 1999 in a double, so a bare cast would give 1998; with 0.5 added it gives 1999.
    // Negative amounts mirror this: -19.99 gives -1999.
    return static_cast<long long>(units * 100.0 + (units >= 0 ? 0.5 : -0.5));
}

// Collects the first column of every row, in the order the query returns them. A query that
// matches nothing gives an empty list, so a loop over the result then checks nothing.
std::vector<std::int64_t> ids(kvts::Database& db, kvts::Sql sql)
{
    auto q = db.prepare(sql);
    std::vector<std::int64_t> found;
    while (q.step())
        found.push_back(q.integer(0));
    return found;
}

bool beCheckDigitsHold(const std::string& number)
{
    std::string digits;
    // Dots, spaces and a country prefix are skipped, so written and bare forms of a number give
    // the same result.
    for (char c : number)
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    // A number that lost its leading zero has nine digits and is refused. This check also keeps
    // the substr and stoll calls below from short input.
    if (digits.size() != 10)
        return false;
    const long long base = std::stoll(digits.substr(0, 8));
    return 97 - base % 97 == std::stoll(digits.substr(8, 2));
}

class RecordsJson : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The schema has to exist before the seeding, which writes its records into those tables.
        kvts::createSchema(db);
        facts = kvts::seedDemoData(db, kvts::SeedOptions{});
    }

    kvts::Database db{""};
    // What the seeding reports about its own work: the firm, the users, the dossiers and some
    // counts. The tests compare the database with these facts instead of repeating ids.
    kvts::SeedFacts facts;
};

} // namespace

TEST_F(RecordsJson, ChartAndJournalsHaveTheirKinds)
{
    for (auto id : ids(db, "SELECT id FROM accounts;"))
        expectShape(kvts::accountJson(db, id), kAccount, "account " + std::to_string(id));
    for (auto id : ids(db, "SELECT id FROM vat_codes;"))
        expectShape(kvts::vatCodeJson(db, id), kVatCode, "VAT code " + std::to_string(id));
    for (auto id : ids(db, "SELECT id FROM journals;"))
        expectShape(kvts::journalJson(db, id), kJournal, "journal " + std::to_string(id));

    // Whole rates go out as integers, others as fractions.
    auto whole = db.prepare("SELECT id FROM vat_codes WHERE rate = 21 LIMIT 1;");
    // step() moves to the first row and must succeed before a column is read, so a seed without
    // such a rate stops the test here.
    ASSERT_TRUE(whole.step());
    const Json wholeRate = kvts::vatCodeJson(db, whole.integer(0))["rate"];
    // The kind needs its own check, because a Json holding 21.0 would also compare equal to 21.
    EXPECT_TRUE(wholeRate.is_number_integer());
    EXPECT_EQ(wholeRate, 21);
    auto fraction = db.prepare("SELECT id FROM vat_codes WHERE rate = 5.5 LIMIT 1;");
    ASSERT_TRUE(fraction.step());
    // 5.5 has an exact binary form, so this comparison needs no tolerance.
    EXPECT_EQ(kvts::vatCodeJson(db, fraction.integer(0))["rate"], 5.5);
}

TEST_F(RecordsJson, EntriesHaveTheirKindsAndBalance)
{
    const auto entries = ids(db, "SELECT id FROM journal_entries;");
    // Four of each dossier's ordinary books, and one for every other booked document of the
    // large inbox (its 2025 ones beyond the ordinary two, and twelve of 2024), and the booked
    // twin among the third dossier's duplicates, the open invoices of the large parties list and
    // the second dossier's year of books.
    ASSERT_EQ(entries.size(), facts.dossiers.size() * 4 + kvts::SeedDocumentsInbox::kBooked - 2 + 12 + 1
                                  + facts.partyList.entries + kvts::kYearBooksEntries);
    for (auto id : entries) {
        const Json entry = kvts::journalEntryJson(db, id);
        const std::string what = "entry " + std::to_string(id);
        expectShape(entry, kEntry, what);
        expectShape(entry["journal"], kJournal, what);
        // The sums are kept in whole cents, so that adding many lines cannot leave a fraction that
        // spoils the comparison.
        long long debit = 0;
        long long credit = 0;
        for (const auto& line : entry["lines"]) {
            expectShape(line, kEntryLine, what);
            expectShape(line["account"], kAccount, what);
            debit += cents(line["debit"]);
            credit += cents(line["credit"]);
        }
        // An entry without lines would balance at 0 = 0; this check rules it out.
        EXPECT_GT(debit, 0) << what;
        EXPECT_EQ(debit, credit) << what;
    }
}

TEST_F(RecordsJson, DocumentsHaveTheirKindsAndMatchTheirEntries)
{
    for (auto id : ids(db, "SELECT id FROM documents;")) {
        const Json document = kvts::documentJson(db, id);
        const std::string what = "document " + std::to_string(id);
        expectShape(document, kDocument, what);
        // Compared in cents, because adding the two doubles directly can miss by a last bit, as
        // 0.1 + 0.2 does against 0.3.
        EXPECT_EQ(cents(document["amount_gross"]), cents(document["amount_net"]) + cents(document["amount_vat"]))
            << what;
        long long lines = 0;
        for (const auto& line : document["lines"]) {
            expectShape(line, kDocumentLine, what);
            lines += cents(line["amount_net"]);
        }
        // This also covers documents without lines: their sum is 0, so their net amount must be 0
        // as well.
        EXPECT_EQ(lines, cents(document["amount_net"])) << what;
        if (document["status"] == "booked") {
            // Fatal, because the id is converted to an integer on the next line and converting a
            // null throws.
            ASSERT_TRUE(document["journal_entry_id"].is_number_integer()) << what;
            const Json entry = kvts::journalEntryJson(db, document["journal_entry_id"]);
            // The link is followed both ways: the document names the entry, and that entry must
            // name the same document.
            EXPECT_EQ(entry["document"]["id"], document["id"]) << what;
        } else {
            EXPECT_TRUE(document["journal_entry_id"].is_null()) << what;
        }
    }
}

// A list filters, counts and sorts documents by these members and writes only its page whole:
// each must be what the whole document says, an extra stored over a column included, and the
// order the one the lists page through.
TEST_F(RecordsJson, DocumentsAreListedByTheMembersTheyAreWrittenWith)
{
    const std::int64_t overridden = ids(db, "SELECT id FROM documents ORDER BY id LIMIT 1;").at(0);
    // The stored extras give values for status, amount and name that are meant to win over the
    // row's columns. The change is made before any list is read, so both ways of writing the
    // document see it.
    db.prepare("UPDATE documents SET extras = ? WHERE id = ?;")
        .with(R"({"status": "merged", "amount_gross": 12.5, "third_party_name": "Ailleurs", "payload": {}})",
              overridden)
        .run();
    std::size_t listed = 0;
    for (auto company : ids(db, "SELECT id FROM companies;")) {
        const std::vector<Json> keys = kvts::companyDocumentKeysJson(db, company);
        std::vector<std::int64_t> expected;
        // Many documents may share a date, so the id settles the order between them. Without it
        // the expected order would not be fixed.
        auto order = db.prepare("SELECT id FROM documents WHERE company_id = ? ORDER BY document_date DESC, id DESC;");
        order.with(company);
        while (order.step())
            expected.push_back(order.integer(0));
        std::vector<std::int64_t> got;
        for (const Json& row : keys) {
            const std::int64_t id = row.at("id").get<std::int64_t>();
            got.push_back(id);
            const Json whole = kvts::documentJson(db, id);
            // Only the keys of the short row are compared, so it may carry fewer than the whole
            // document. A key that the whole document lacks makes at() throw, which fails the
            // test.
            for (const auto& [key, value] : row.items())
                EXPECT_EQ(value, whole.at(key)) << "document " << id << ": " << key;
            // Both forms could agree and still ignore the extras, so the overridden document is
            // also checked against the literal values.
            if (id == overridden) {
                EXPECT_EQ(row.at("status"), "merged");
                EXPECT_EQ(row.at("amount_gross"), 12.5);
                EXPECT_EQ(row.at("third_party_name"), "Ailleurs");
            }
        }
        EXPECT_EQ(got, expected) << "company " << company;
        listed += keys.size();
    }
    // The lists of all companies together must hold as many rows as the table, so a document whose
    // company is not in the companies table would show up here.
    EXPECT_EQ(listed, ids(db, "SELECT id FROM documents;").size());
}

TEST_F(RecordsJson, ThirdPartiesHaveTheirKindsAndValidNumbers)
{
    for (auto id : ids(db, "SELECT id FROM third_parties;")) {
        const Json party = kvts::thirdPartyJson(db, id);
        expectShape(party, kThirdParty, "third party " + std::to_string(id));
        // The number may be null, and then there is nothing to check; a number that is present
        // must hold.
        if (party["enterprise_number"].is_string()) {
            EXPECT_TRUE(beCheckDigitsHold(party["enterprise_number"])) << party["enterprise_number"];
        }
    }
    // Limited to the dossiers with the BE pack, since the modulo 97 rule and the "BE" prefix are
    // Belgian.
    for (auto id : ids(db, "SELECT id FROM companies WHERE country_pack = 'BE';")) {
        const Json company = kvts::companyJson(db, id);
        EXPECT_TRUE(beCheckDigitsHold(company["enterprise_number"])) << company["enterprise_number"];
        EXPECT_EQ(company["vat_number"].get<std::string>().substr(0, 2), "BE");
    }
}

TEST_F(RecordsJson, TheFirmAnswersForItsViewer)
{
    // The last argument is the viewer. The same firm is written again below for the collaborator,
    // and the answers differ in can_manage and in each member's password_reset.
    const Json asAdmin = kvts::firmJson(db, facts.firmId, facts.admin.id);
    expectShape(asAdmin, kFirm, "firm");
    EXPECT_TRUE(asAdmin["can_manage"].get<bool>());
    // Claire, Jan, and the manager, the member switched off and the sibling-product member.
    ASSERT_EQ(asAdmin["members"].size(), 5u);
    EXPECT_EQ(asAdmin["companies"].size(), facts.dossiers.size());

    std::map<std::string, Json> byEmail;
    for (const auto& member : asAdmin["members"]) {
        expectShape(member, kFirmMember, "member");
        // Keyed by e-mail so that the checks below do not depend on the order of the members.
        byEmail[member["email"]] = member;
    }
    // The extra parentheses around the expected object keep the macro from splitting it at its
    // commas. Comparing whole objects also fails on an unexpected third key.
    EXPECT_EQ(byEmail[facts.admin.email]["password_reset"], (Json{{"allowed", false}, {"reason", "self"}}));
    EXPECT_EQ(byEmail[facts.collaborator.email]["password_reset"], (Json{{"allowed", true}, {"reason", nullptr}}));
    EXPECT_EQ(byEmail[facts.collaborator.email]["companies"].size(), facts.collaboratorDossiers.size());
    EXPECT_EQ(byEmail[facts.collaborator.email]["temp_password"]["expired"], false);
    // The two temporary passwords cover both sides of the expiry: the collaborator's still works
    // as not expired, this member's has run out.
    EXPECT_EQ(byEmail["luc.lambert@fidu-delvaux.test"]["temp_password"]["expired"], true);
    EXPECT_EQ(byEmail["luc.lambert@fidu-delvaux.test"]["password_reset"]["reason"], "inactive");

    const Json asCollaborator = kvts::firmJson(db, facts.firmId, facts.collaborator.id);
    EXPECT_FALSE(asCollaborator["can_manage"].get<bool>());
    // For a viewer who may not manage, one reason replaces all others: the collaborator's own row
    // says "admin_only" and not "self", and the inactive member's row says it too.
    for (const auto& member : asCollaborator["members"])
        EXPECT_EQ(member["password_reset"]["reason"], "admin_only");
}

TEST_F(RecordsJson, UnknownIdsAreRefused)
{
    // The id only has to lie above whatever the seeding hands out. An unknown record must throw
    // and not come back as null or as an empty object.
    EXPECT_THROW(kvts::companyJson(db, 999999), std::out_of_range);
    EXPECT_THROW(kvts::currentUserJson(db, 999999), std::out_of_range);
}
