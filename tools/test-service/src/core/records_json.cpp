/*
 * Reads rows of the bookkeeping database and builds the JSON objects that describe them, without
 * writing to the database. The exported builders of a single record query it by id, throw
 * std::out_of_range when the row is absent, and nest one another: a company holds its journals, a
 * journal its control account, an account its VAT code. Values are read by their position in the
 * SELECT list, so a changed list must be followed through every read of that statement. Json keeps
 * insertion order, so the order of assignments is the order of members in the answer.
 */
#include "core/records_json.h"

#include "core/database.h"
#include "util/json_text.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace kvts {

// Strict on purpose of its result: text that does not parse raises std::runtime_error here,
// whereas company settings and document extras below fall back quietly.
Json storedJson(std::string_view text)
{
    Json value = kv::parseJson(text);
    if (value.is_discarded())
        throw std::runtime_error("a stored JSON text does not read");
    return value;
}

namespace {

// Tests for NULL before reading, so an unset column goes out as JSON null and can be told from a
// stored value. idOrNull and flagOrNull do the same for integers and booleans.
Json textOrNull(const Statement& row, int column)
{
    if (row.isNull(column))
        return nullptr;
    return row.text(column);
}

// Also serves nullable integers that are not ids, such as payment_terms_days.
Json idOrNull(const Statement& row, int column)
{
    if (row.isNull(column))
        return nullptr;
    return row.integer(column);
}

Json flagOrNull(const Statement& row, int column)
{
    if (row.isNull(column))
        return nullptr;
    return row.flag(column);
}

// Cents as a number of currency units.
Json amount(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

// Whole rates and quantities go out as integers (21, not 21.0), others as fractions.
Json number(double value)
{
    // modf splits off the fraction: 21.0 leaves 0 and goes out as 21, while 5.5 leaves 0.5 and
    // stays a fraction. The bound keeps the cast within std::int64_t; infinity, whose fraction is
    // 0 as well, is stopped by it.
    double whole = 0;
    if (std::modf(value, &whole) == 0.0 && std::fabs(whole) < 9.0e15)
        return static_cast<std::int64_t>(whole);
    return value;
}

// Because this never returns, callers can read the row directly after a failed step() has been
// handed here.
[[noreturn]] void missing(const char* what, std::int64_t id)
{
    throw std::out_of_range(std::string("no ") + what + " with id " + std::to_string(id));
}

// One statement serves both lists. With managedOnly false the second parameter is 0, which makes
// the role test true for every row; with true only admin and manager roles remain. Inactive
// memberships are left out either way.
Json firmRefs(Database& db, std::int64_t userId, bool managedOnly)
{
    auto q = db.prepare(R"sql(
        SELECT f.public_token, f.name, m.role, f.logo_url
        FROM firm_members m JOIN firms f ON f.id = m.firm_id
        WHERE m.user_id = ? AND m.is_active = 1 AND (? = 0 OR m.role IN ('admin', 'manager'))
        ORDER BY f.name, f.id;)sql");
    q.with(userId, managedOnly);
    Json list = Json::array();
    while (q.step())
        list.push_back(Json{
            {"public_token", q.text(0)}, {"name", q.text(1)}, {"role", q.text(2)}, {"logo_url", textOrNull(q, 3)}});
    return list;
}

// Ordered by period number, with the id settling ties so that the order stays the same between
// calls. A year without periods gives an empty array, not null.
Json periodsOf(Database& db, std::int64_t fiscalYearId)
{
    auto q = db.prepare(R"sql(
        SELECT id, number, label, starts_on, ends_on, is_locked
        FROM periods WHERE fiscal_year_id = ? ORDER BY number, id;)sql");
    q.with(fiscalYearId);
    Json list = Json::array();
    while (q.step())
        list.push_back(Json{{"id", q.integer(0)},
                            {"number", q.integer(1)},
                            {"label", q.text(2)},
                            {"starts_on", q.text(3)},
                            {"ends_on", q.text(4)},
                            {"is_locked", q.flag(5)}});
    return list;
}

// Runs write for each id that the statement yields and keeps their order. The statement must have
// its parameters bound and carry the id in its first column.
template <class Writer>
Json listOf(Database& db, Statement& ids, Writer write)
{
    // All ids are collected first, so the id query has been stepped to its end before write starts
    // queries of its own.
    std::vector<std::int64_t> found;
    while (ids.step())
        found.push_back(ids.integer(0));
    Json list = Json::array();
    for (auto id : found)
        list.push_back(write(db, id));
    return list;
}

// Gives null both for no id and for an id without a row, so a dangling reference does not fail the
// whole entry as the throwing builders would.
Json partyRef(Database& db, std::optional<std::int64_t> partyId)
{
    if (!partyId)
        return nullptr;
    auto q = db.prepare("SELECT id, name FROM third_parties WHERE id = ?;");
    if (!q.with(*partyId).step())
        return nullptr;
    return Json{{"id", q.integer(0)}, {"name", q.text(1)}};
}

} // namespace

// A company is visible by either of two routes: an active membership of its firm that covers all
// companies, or an active assignment to the company itself. Both are conditions of one SELECT over
// companies, so a company reached both ways is listed once. An inactive assignment does not hide a
// company that the firm route opens.
std::vector<std::int64_t> visibleCompanyIds(Database& db, std::int64_t userId)
{
    auto q = db.prepare(R"sql(
        SELECT c.id FROM companies c
        WHERE c.firm_id IN (SELECT firm_id FROM firm_members
                            WHERE user_id = ?1 AND is_active = 1 AND all_companies = 1)
           OR c.id IN (SELECT company_id FROM company_users WHERE user_id = ?1 AND is_active = 1)
        ORDER BY c.name COLLATE NOCASE, c.id;)sql");
    // The numbered parameter ?1 occurs twice in the text but takes a single binding.
    q.bind(1, userId);
    std::vector<std::int64_t> ids;
    while (q.step())
        ids.push_back(q.integer(0));
    return ids;
}

// Describes the user together with the firms they belong to. managed_firms is the part of firms
// where the role is admin or manager, so a firm can stand in both lists.
Json currentUserJson(Database& db, std::int64_t userId)
{
    auto q = db.prepare(R"sql(
        SELECT id, name, email, locale, is_platform_admin, is_demo, totp_enabled, sms_2fa_enabled, sms_2fa_phone,
               must_change_password, phone, phone_country, country_code, sms_2fa_available
        FROM users WHERE id = ?;)sql");
    if (!q.with(userId).step())
        missing("user", userId);
    // The members do not follow the SELECT order: sms_2fa_available is column 13 but is written
    // before column 9. Check the index, not the position in this list, when adding a column.
    Json user = {
        {"id", q.integer(0)},
        {"name", q.text(1)},
        {"email", q.text(2)},
        {"locale", textOrNull(q, 3)},
        {"is_platform_admin", q.flag(4)},
        {"is_demo", q.flag(5)},
        {"totp_enabled", q.flag(6)},
        {"sms_2fa_enabled", q.flag(7)},
        {"sms_2fa_phone", textOrNull(q, 8)},
        {"sms_2fa_available", q.flag(13)},
        {"must_change_password", q.flag(9)},
        {"phone", textOrNull(q, 10)},
        {"phone_country", textOrNull(q, 11)},
        {"country_code", textOrNull(q, 12)},
    };
    user["firms"] = firmRefs(db, userId, false);
    user["managed_firms"] = firmRefs(db, userId, true);
    return user;
}

// Builds the full company sheet from one main row plus separate queries for fiscal years, journals
// and activity codes. The main statement q stays on its row throughout, since its later columns
// are read after those nested queries.
Json companyJson(Database& db, std::int64_t companyId)
{
    auto q = db.prepare(R"sql(
        SELECT c.id, c.public_token, c.name, c.code, c.legal_form, c.enterprise_number, c.vat_number, c.address,
               c.country_pack, c.vat_regime, c.currency, c.locale, f.public_token, f.name,
               (SELECT COUNT(*) FROM journal_entries e WHERE e.company_id = c.id),
               c.source, c.logo_url, c.icon_url, c.settings, c.legal_form_code, c.street, c.house_number, c.box,
               c.postal_code, c.city, c.country, c.main_nace_code, c.company_sheet_at, c.external_id, c.synced_at
        FROM companies c LEFT JOIN firms f ON f.id = c.firm_id
        WHERE c.id = ?;)sql");
    if (!q.with(companyId).step())
        missing("company", companyId);

    Json company = {
        {"id", q.integer(0)},
        {"public_token", q.text(1)},
        {"name", q.text(2)},
        {"code", textOrNull(q, 3)},
        {"legal_form", textOrNull(q, 4)},
        {"enterprise_number", textOrNull(q, 5)},
        {"vat_number", textOrNull(q, 6)},
        {"address", textOrNull(q, 7)},
        {"country_pack", q.text(8)},
        {"vat_regime", q.text(9)},
        {"currency", q.text(10)},
        {"locale", q.text(11)},
    };
    // The LEFT JOIN leaves the firm's columns NULL when there is no firm, and the token's column
    // serves as the test for that.
    company["firm"] = q.isNull(12) ? Json(nullptr) : Json{{"public_token", q.text(12)}, {"name", q.text(13)}};
    company["journal_entries_count"] = q.integer(14);

    // Latest year first. Each id is expanded by fiscalYearJson, so the periods come along.
    auto years = db.prepare("SELECT id FROM fiscal_years WHERE company_id = ? ORDER BY starts_on DESC, id;");
    years.with(companyId);
    company["fiscal_years"] = listOf(db, years, fiscalYearJson);
    auto journals = db.prepare("SELECT id FROM journals WHERE company_id = ? ORDER BY id;");
    journals.with(companyId);
    // journalJson expands the control account and its VAT code in turn, so each journal costs
    // several queries.
    company["journals"] = listOf(db, journals, journalJson);

    company["source"] = q.text(15);
    company["logo_url"] = textOrNull(q, 16);
    company["icon_url"] = textOrNull(q, 17);
    company["settings"] = kv::parseJson(q.text(18));
    // Text that does not parse, or parses to something else such as an array, is replaced by {},
    // so settings is an object in every answer.
    if (!company["settings"].is_object())
        company["settings"] = Json::object();
    company["legal_form_code"] = textOrNull(q, 19);
    company["street"] = textOrNull(q, 20);
    company["house_number"] = textOrNull(q, 21);
    company["box"] = textOrNull(q, 22);
    company["postal_code"] = textOrNull(q, 23);
    company["city"] = textOrNull(q, 24);
    company["country"] = textOrNull(q, 25);

    // The stored position decides the order. main_nace_code is a column of the company and is not
    // derived from this list.
    auto nace = db.prepare(R"sql(
        SELECT code, classification, label FROM company_nace WHERE company_id = ? ORDER BY position;)sql");
    nace.with(companyId);
    Json naceCodes = Json::array();
    while (nace.step())
        naceCodes.push_back(
            Json{{"code", nace.text(0)}, {"classification", nace.text(1)}, {"label", textOrNull(nace, 2)}});
    company["nace_codes"] = std::move(naceCodes);
    company["main_nace_code"] = textOrNull(q, 26);
    company["company_sheet_at"] = textOrNull(q, 27);
    company["external_id"] = textOrNull(q, 28);
    company["synced_at"] = textOrNull(q, 29);
    return company;
}

// Used alone and, through listOf, for each year of a company. closed_at stays null for as long as
// the column is unset, independently of is_closed.
Json fiscalYearJson(Database& db, std::int64_t fiscalYearId)
{
    auto q = db.prepare(R"sql(
        SELECT id, code, starts_on, ends_on, is_closed, closed_at FROM fiscal_years WHERE id = ?;)sql");
    if (!q.with(fiscalYearId).step())
        missing("fiscal year", fiscalYearId);
    return Json{{"id", q.integer(0)},
                {"code", q.text(1)},
                {"starts_on", q.text(2)},
                {"ends_on", q.text(3)},
                {"is_closed", q.flag(4)},
                {"closed_at", textOrNull(q, 5)},
                {"periods", periodsOf(db, fiscalYearId)}};
}

// The innermost of the nested builders: it refers to no other record, which is where the chain
// from company to journal to account ends.
Json vatCodeJson(Database& db, std::int64_t vatCodeId)
{
    auto q = db.prepare(R"sql(
        SELECT id, code, label, rate, direction, nature, description FROM vat_codes WHERE id = ?;)sql");
    if (!q.with(vatCodeId).step())
        missing("VAT code", vatCodeId);
    return Json{{"id", q.integer(0)},
                {"code", q.text(1)},
                {"label", q.text(2)},
                {"rate", number(q.real(3))},
                {"direction", q.text(4)},
                {"nature", q.text(5)},
                {"description", textOrNull(q, 6)}};
}

namespace {

// The type of a Belgian chart's account by its class: 0 off the balance sheet, 1 the equity
// and long-term debts, 2, 3 and 5 assets, 40-41 receivables, the rest of 4 debts, 6 charges
// and 7 income (what the service's own chart says of its accounts).
const char* accountTypeOf(const std::string& number)
{
    // Tested first because front() on an empty string is undefined.
    if (number.empty())
        return "asset";
    switch (number.front()) {
    case '0':
        return "off_balance";
    case '1':
        return "liability";
    case '4':
        // Class 4 is the one that needs a second digit: "400000" and "411000" are assets, "440000"
        // is a liability, and so is a bare "4".
        return number.starts_with("40") || number.starts_with("41") ? "asset" : "liability";
    case '6':
        return "expense";
    case '7':
        return "income";
    default:
        return "asset";
    }
}

} // namespace

// Expands the default VAT code in place. An account naming a VAT code whose row is gone makes
// vatCodeJson throw, so it fails here too.
Json accountJson(Database& db, std::int64_t accountId)
{
    auto q = db.prepare("SELECT id, number, label, default_vat_code_id FROM accounts WHERE id = ?;");
    if (!q.with(accountId).step())
        missing("account", accountId);
    const auto vatCodeId = q.integerOrNull(3);
    // Kept in a variable because the type is not stored: it is worked out from the same number.
    const std::string number = q.text(1);
    return Json{{"id", q.integer(0)},
                {"number", number},
                {"label", q.text(2)},
                {"type", accountTypeOf(number)},
                {"default_vat_code", vatCodeId ? vatCodeJson(db, *vatCodeId) : Json(nullptr)}};
}

// Adds two figures that are counted at each call, not stored: how many entries the journal has and
// the number after its highest. Entries 1, 2 and 5 give a count of 3 and a next number of 6; for
// an empty journal MAX is NULL, COALESCE makes it 0, and the next number is 1. Reading it reserves
// nothing.
Json journalJson(Database& db, std::int64_t journalId)
{
    auto q = db.prepare(R"sql(
        SELECT j.id, j.code, j.label, j.type, j.control_account_id, j.iban, j.is_active, j.is_default,
               j.description,
               (SELECT COUNT(*) FROM journal_entries e WHERE e.journal_id = j.id),
               (SELECT COALESCE(MAX(number), 0) + 1 FROM journal_entries e WHERE e.journal_id = j.id)
        FROM journals j WHERE j.id = ?;)sql");
    if (!q.with(journalId).step())
        missing("journal", journalId);
    // The control account is optional, and null when unset; when set, its row must exist or
    // accountJson throws.
    const auto control = q.integerOrNull(4);
    return Json{{"id", q.integer(0)},
                {"code", q.text(1)},
                {"label", q.text(2)},
                {"type", q.text(3)},
                {"control_account", control ? accountJson(db, *control) : Json(nullptr)},
                {"iban", textOrNull(q, 5)},
                {"is_active", q.flag(6)},
                {"is_default", q.flag(7)},
                {"description", textOrNull(q, 8)},
                {"entries_count", q.integer(9)},
                {"next_number", q.integer(10)}};
}

// Gives the defaults for VAT code and account twice, as bare ids and as expanded objects, with
// both forms null when unset.
Json thirdPartyJson(Database& db, std::int64_t thirdPartyId)
{
    auto q = db.prepare(R"sql(
        SELECT id, type, code, name, vat_number, country, iban, bic, email, address, postal_code, city,
               contact_name, language, category, currency, vat_status, phone, payment_terms_days,
               is_natural_person, notes, default_vat_code_id, default_account_id, vies_valid, vies_checked_at,
               enterprise_number, activity_status, legal_form_code, nace_code, house_number, box,
               address_line_2, fax, website, bank_account, form_281_50_type, profession_281_50
        FROM third_parties WHERE id = ?;)sql");
    if (!q.with(thirdPartyId).step())
        missing("third party", thirdPartyId);
    const auto vatCodeId = q.integerOrNull(21);
    const auto accountId = q.integerOrNull(22);
    // Members are ordered for the answer, not by column: address_line_2 is column 31 and sits
    // between columns 9 and 10. Appending a new column to the end of the SELECT leaves the
    // existing indexes valid. Members given a fixed null or false have no column behind them here,
    // yet their keys are present in each answer.
    return Json{
        {"id", q.integer(0)},
        {"type", q.text(1)},
        {"code", q.text(2)},
        {"name", q.text(3)},
        {"vat_number", textOrNull(q, 4)},
        {"country", q.text(5)},
        {"iban", textOrNull(q, 6)},
        {"bic", textOrNull(q, 7)},
        {"email", textOrNull(q, 8)},
        {"address", textOrNull(q, 9)},
        {"address_line_2", textOrNull(q, 31)},
        {"postal_code", textOrNull(q, 10)},
        {"city", textOrNull(q, 11)},
        {"contact_name", textOrNull(q, 12)},
        {"language", textOrNull(q, 13)},
        {"category", textOrNull(q, 14)},
        {"currency", q.text(15)},
        {"vat_status", q.text(16)},
        {"phone", textOrNull(q, 17)},
        {"fax", textOrNull(q, 32)},
        {"website", textOrNull(q, 33)},
        {"bank_account", textOrNull(q, 34)},
        {"payment_terms_days", idOrNull(q, 18)},
        {"form_281_50_type", textOrNull(q, 35)},
        {"profession_281_50", textOrNull(q, 36)},
        {"is_natural_person", q.flag(19)},
        {"notes", textOrNull(q, 20)},
        {"default_vat_code_id", idOrNull(q, 21)},
        {"default_account_id", idOrNull(q, 22)},
        {"default_vat_code", vatCodeId ? vatCodeJson(db, *vatCodeId) : Json(nullptr)},
        {"default_account", accountId ? accountJson(db, *accountId) : Json(nullptr)},
        {"vies_valid", flagOrNull(q, 23)},
        {"vies_checked_at", textOrNull(q, 24)},
        {"vies_name", nullptr},
        {"peppol_identifier", nullptr},
        {"peppol_registered", nullptr},
        {"peppol_checked_at", nullptr},
        {"enterprise_number", textOrNull(q, 25)},
        {"legal_form_code", textOrNull(q, 27)},
        {"house_number", textOrNull(q, 29)},
        {"box", textOrNull(q, 30)},
        {"nace_code", textOrNull(q, 28)},
        {"company_sheet_at", nullptr},
        {"pending_sync", false},
        {"activity_status", q.text(26)},
        {"activity_checked_at", nullptr},
        {"activity_changed_at", nullptr},
        {"inactive_since", nullptr},
        {"registry_status_label", nullptr},
        {"retainment_status", nullptr},
    };
}

namespace {

// The columns documentRowJson reads, in its order.
#define KV_DOCUMENT_COLUMNS                                                                                            \
    "d.id, d.external_id, d.type, d.direction, d.is_credit_note, d.number, d.document_date, d.due_date, "              \
    "d.subject, d.communication, d.currency, d.amount_net_cents, d.amount_vat_cents, d.amount_gross_cents, "           \
    "d.is_paid, d.third_party_id, t.name, t.vat_number, d.status, d.journal_entry_id, d.origin, d.extras "             \
    "FROM documents d LEFT JOIN third_parties t ON t.id = d.third_party_id "

// The lines' columns that documentLineJson reads from its first column on.
#define KV_DOCUMENT_LINE_COLUMNS                                                                                       \
    "l.id, l.description, l.quantity, l.unit_price_cents, l.tax_rate, l.amount_net_cents, a.id, a.number, "            \
    "a.label, b.id, b.number, b.label, l.corrected_at FROM document_lines l "                                          \
    "LEFT JOIN accounts a ON a.id = l.account_id LEFT JOIN accounts b ON b.id = l.actual_account_id "

// Reads one line from a row that is already stepped to. Offsets count from `first`, so the line's
// columns may start further right in a wider SELECT; they must keep the order of
// KV_DOCUMENT_LINE_COLUMNS.
Json documentLineJson(const Statement& row, int first)
{
    // Reads an id, number and label from three neighbouring columns. A LEFT JOIN without a match
    // leaves the id NULL, and the whole reference becomes null.
    auto refAt = [&](int column) {
        return row.isNull(column) ? Json(nullptr)
                                  : Json{{"id", row.integer(column)},
                                         {"number", row.text(column + 1)},
                                         {"label", row.text(column + 2)}};
    };
    // A corrected line keeps its recorded account and names the actual one beside it.
    const Json recorded = refAt(first + 6);
    // Without a correction actual_account repeats the recorded one; with one it names the second
    // joined account. A unit price of 1250 cents goes out as 12.5. A line that has neither account
    // gives null for both.
    return Json{{"id", row.integer(first)},
                {"description", textOrNull(row, first + 1)},
                {"quantity", number(row.real(first + 2))},
                {"unit_price", amount(row.integer(first + 3))},
                {"tax_rate", number(row.real(first + 4))},
                {"amount_net", amount(row.integer(first + 5))},
                {"recorded_account_number", textOrNull(row, first + 7)},
                {"recorded_account", recorded},
                {"actual_account", row.isNull(first + 9) ? recorded : refAt(first + 9)},
                {"corrected_at", textOrNull(row, first + 12)}};
}

// Turns the current row of a KV_DOCUMENT_COLUMNS query into a document. The caller must have
// stepped q successfully and supplies the finished lines, which are moved into place.
Json documentRowJson(const Statement& q, Json lines)
{
    Json document = {
        {"id", q.integer(0)},
        {"external_id", q.text(1)},
        {"type", q.text(2)},
        {"direction", q.text(3)},
        {"is_credit_note", q.flag(4)},
        {"number", textOrNull(q, 5)},
        {"document_date", textOrNull(q, 6)},
        {"due_date", textOrNull(q, 7)},
        {"subject", textOrNull(q, 8)},
        {"communication", textOrNull(q, 9)},
        {"currency", q.text(10)},
        {"amount_net", amount(q.integer(11))},
        {"amount_vat", amount(q.integer(12))},
        {"amount_gross", amount(q.integer(13))},
        {"is_paid", q.flag(14)},
        {"third_party_id", idOrNull(q, 15)},
        {"third_party", q.isNull(15) ? Json(nullptr) : Json{{"id", q.integer(15)}, {"name", q.text(16)}}},
        {"third_party_name", textOrNull(q, 16)},
        {"third_party_vat", textOrNull(q, 17)},
        {"pdf_url", nullptr},
        {"pdf_generated", false},
        {"thumbnail_url", nullptr},
        {"xml_url", nullptr},
        {"status", q.text(18)},
        {"journal_entry_id", idOrNull(q, 19)},
    };
    document["lines"] = std::move(lines);
    document["origin"] = q.text(20);
    document["accountant_locked"] = false;
    document["brevalund_push_status"] = nullptr;
    document["files"] = Json::array();
    document["has_probable_duplicate"] = false;
    document["merged_into_document_id"] = nullptr;
    document["payload"] = Json::object();
    document["third_party_warning"] = nullptr;
    // Applied last, so a member of the extras replaces whatever was set above, lines included, or
    // is appended when the key is new. With is_paid stored as 0 and extras of {"is_paid": true},
    // the document says true. Extras that are unreadable or not an object change nothing.
    if (const auto extras = q.textOrNull(21)) {
        const Json over = kv::parseJson(*extras);
        if (over.is_object())
            for (auto it = over.begin(); it != over.end(); ++it)
                document[it.key()] = it.value();
    }
    return document;
}

} // namespace

// Reads the lines first, then the document. For an unknown id the first query simply yields no
// lines, and the second one throws.
Json documentJson(Database& db, std::int64_t documentId)
{
    // The macro holds the columns as well as the FROM and JOIN parts and ends in a space, so the
    // WHERE clause can follow it directly.
    auto lines = db.prepare("SELECT " KV_DOCUMENT_LINE_COLUMNS "WHERE l.document_id = ? ORDER BY l.position, l.id;");
    lines.with(documentId);
    Json lineList = Json::array();
    while (lines.step())
        lineList.push_back(documentLineJson(lines, 0));

    auto q = db.prepare("SELECT " KV_DOCUMENT_COLUMNS "WHERE d.id = ?;");
    if (!q.with(documentId).step())
        missing("document", documentId);
    return documentRowJson(q, std::move(lineList));
}

// Reads all of a company's documents with one query and leaves out lines and other bulky members.
// The result is empty when the company has no documents; an unknown company id gives the same, not
// an exception.
std::vector<Json> companyDocumentKeysJson(Database& db, std::int64_t companyId)
{
    // The members written as documentRowJson writes them, and an extra's value over the
    // column's as there: a list filters and sorts these exactly as it would the whole documents.
    static const char* const overridable[] = {
        "type",     "direction",      "is_credit_note",   "number",     "document_date",
        "due_date", "subject",        "amount_net",       "amount_vat", "amount_gross",
        "is_paid",  "third_party_id", "third_party_name", "status",     "origin"};
    // Newest first, the higher id leading among equal dates; SQLite puts documents without a date
    // last in this order. The sort uses the stored column, so a document_date taken from the
    // extras below changes the value shown but not the place in the vector.
    auto q = db.prepare("SELECT d.id, d.type, d.direction, d.is_credit_note, d.number, d.document_date, d.due_date, "
                        "d.subject, d.amount_net_cents, d.amount_vat_cents, d.amount_gross_cents, d.is_paid, "
                        "d.third_party_id, t.name, d.status, d.origin, d.extras "
                        "FROM documents d LEFT JOIN third_parties t ON t.id = d.third_party_id "
                        "WHERE d.company_id = ? ORDER BY d.document_date DESC, d.id DESC;");
    q.with(companyId);
    std::vector<Json> out;
    while (q.step()) {
        Json keys = {
            {"id", q.integer(0)},
            {"type", q.text(1)},
            {"direction", q.text(2)},
            {"is_credit_note", q.flag(3)},
            {"number", textOrNull(q, 4)},
            {"document_date", textOrNull(q, 5)},
            {"due_date", textOrNull(q, 6)},
            {"subject", textOrNull(q, 7)},
            {"amount_net", amount(q.integer(8))},
            {"amount_vat", amount(q.integer(9))},
            {"amount_gross", amount(q.integer(10))},
            {"is_paid", q.flag(11)},
            {"third_party_id", idOrNull(q, 12)},
            {"third_party_name", textOrNull(q, 13)},
            {"status", q.text(14)},
            {"origin", q.text(15)},
        };
        // Only the listed keys are taken over, and each of them is already present, so the objects
        // all keep the same set of members. The id is not on the list and stays that of the row.
        if (const auto extras = q.textOrNull(16)) {
            const Json over = kv::parseJson(*extras);
            if (over.is_object())
                for (const char* key : overridable)
                    if (const auto it = over.find(key); it != over.end())
                        keys[key] = *it;
        }
        out.push_back(std::move(keys));
    }
    return out;
}

#undef KV_DOCUMENT_COLUMNS
#undef KV_DOCUMENT_LINE_COLUMNS

namespace {

// Declared ahead so that the two callers below can use it; the definition follows in a later
// unnamed namespace, which is the same one within a source file.
Json entryJsonWith(Database& db, std::int64_t entryId, const std::function<Json(std::int64_t)>& journalOf);

} // namespace

// Builds the journal afresh for each call, which suits a single entry. For a run of entries
// JournalEntriesJson avoids the repeated queries.
Json journalEntryJson(Database& db, std::int64_t entryId)
{
    return entryJsonWith(db, entryId, [&db](std::int64_t journal) { return journalJson(db, journal); });
}

// Remembers each journal by id across calls, so a hundred entries of one journal build it once.
// The remembered copy keeps the entries_count and next_number of that first reading; an object
// kept while entries are being added would go on showing the old figures.
Json JournalEntriesJson::entry(std::int64_t entryId)
{
    return entryJsonWith(m_db, entryId, [this](std::int64_t journal) {
        auto known = m_journals.find(journal);
        // Looks first and builds only on a miss. Calling emplace straight away would run
        // journalJson's queries even for a known id, since arguments are evaluated before the
        // call. If journalJson throws, nothing is stored.
        if (known == m_journals.end())
            known = m_journals.emplace(journal, journalJson(m_db, journal)).first;
        return known->second;
    });
}

namespace {

// The common body of both ways to read an entry. They differ only in journalOf, which supplies the
// JSON for a journal id and may take it from a store.
Json entryJsonWith(Database& db, std::int64_t entryId, const std::function<Json(std::int64_t)>& journalOf)
{
    auto q = db.prepare(R"sql(
        SELECT id, number, entry_date, due_date, label, journal_id, reference, third_party_id, status,
               reversed_entry_id, posted_at, created_by, document_id
        FROM journal_entries WHERE id = ?;)sql");
    if (!q.with(entryId).step())
        missing("journal entry", entryId);

    Json entry = {
        {"id", q.integer(0)},
        {"number", q.integer(1)},
        {"entry_date", q.text(2)},
        {"due_date", textOrNull(q, 3)},
        {"label", q.text(4)},
        {"journal", journalOf(q.integer(5))},
        {"reference", textOrNull(q, 6)},
        {"third_party", partyRef(db, q.integerOrNull(7))},
    };

    auto lines = db.prepare(R"sql(
        SELECT account_id, debit_cents, credit_cents, label, reconciliation_code, third_party_id, vat_code_id,
               vat_base_cents
        FROM entry_lines WHERE entry_id = ? ORDER BY position, id;)sql");
    // Lines come in their stored position, with the id settling ties. Each line expands its
    // account through accountJson, so the number of queries grows with the number of lines.
    lines.with(entryId);
    Json lineList = Json::array();
    while (lines.step()) {
        // Debit and credit are separate amounts in currency units: 12550 cents go out as 125.5.
        Json line{{"account", accountJson(db, lines.integer(0))}, {"debit", amount(lines.integer(1))},
                  {"credit", amount(lines.integer(2))},           {"label", textOrNull(lines, 3)},
                  {"reconciliation_code", textOrNull(lines, 4)},  {"third_party_id", idOrNull(lines, 5)}};
        // A line booked with a VAT code names it and the base it was computed on.
        if (const auto vatCode = lines.integerOrNull(6)) {
            // These two members exist only on lines with a VAT code, so a reader must test for the
            // key. A code stored without a base gives a base of 0.
            line["vat_code_id"] = *vatCode;
            line["vat_base"] = amount(lines.integerOrNull(7).value_or(0));
        }
        lineList.push_back(std::move(line));
    }
    entry["lines"] = std::move(lineList);
    entry["status"] = q.text(8);
    entry["reversed_entry_id"] = idOrNull(q, 9);
    // The link is stored on the reversing entry: if entry 9 reverses entry 7, row 9 holds 7 in
    // reversed_entry_id, and finding 9 from 7 takes this reverse lookup. The lowest id is taken if
    // several match, and null if none does. For other statuses the member is absent altogether.
    if (q.text(8) == "reversed") {
        auto by = db.prepare("SELECT id FROM journal_entries WHERE reversed_entry_id = ? ORDER BY id LIMIT 1;");
        entry["reversed_by_entry_id"] = by.with(entryId).step() ? Json(by.integer(0)) : Json(nullptr);
    }
    entry["posted_at"] = textOrNull(q, 10);
    entry["created_by"] = idOrNull(q, 11);
    entry["provisional_number"] = nullptr;
    entry["pending_sync"] = false;

    // Stays null when the entry has no document or the document's row no longer exists.
    Json document = nullptr;
    if (const auto documentId = q.integerOrNull(12)) {
        // A short reference instead of documentJson, which would pull in all lines. It reads the
        // columns alone, so a document's extras do not show in it.
        auto d = db.prepare(R"sql(
            SELECT d.id, d.type, d.number, t.name
            FROM documents d LEFT JOIN third_parties t ON t.id = d.third_party_id
            WHERE d.id = ?;)sql");
        if (d.with(*documentId).step())
            document = Json{{"id", d.integer(0)},         {"type", d.text(1)},
                            {"number", textOrNull(d, 2)}, {"third_party_name", textOrNull(d, 3)},
                            {"pdf_url", nullptr},         {"xml_url", nullptr}};
    }
    entry["document"] = std::move(document);
    return entry;
}

} // namespace

// Describes one member as seen by viewerId: the viewer affects only password_reset, the rest is
// the same for everyone. Throws when userId has no membership in the firm, while an inactive
// membership is still described.
Json firmMemberJson(Database& db, std::int64_t firmId, std::int64_t userId, std::int64_t viewerId)
{
    auto q = db.prepare(R"sql(
        SELECT u.id, u.name, u.email, u.auth_source, m.role, m.is_active, m.all_companies, u.locale,
               (SELECT role FROM firm_members WHERE firm_id = m.firm_id AND user_id = ?3 AND is_active = 1)
        FROM firm_members m JOIN users u ON u.id = m.user_id
        WHERE m.firm_id = ?1 AND m.user_id = ?2;)sql");
    // Numbered parameters, bound by number. The viewer's role comes from a subquery on the same
    // firm and is NULL when the viewer has no active membership there.
    q.bind(1, firmId).bind(2, userId).bind(3, viewerId);
    if (!q.step())
        missing("firm member", userId);

    // Only active assignments, and only to companies of this firm; a member's work for companies
    // elsewhere does not appear.
    auto assigned = db.prepare(R"sql(
        SELECT c.public_token, c.name, cu.role
        FROM company_users cu JOIN companies c ON c.id = cu.company_id
        WHERE cu.user_id = ? AND c.firm_id = ? AND cu.is_active = 1
        ORDER BY c.name COLLATE NOCASE, c.id;)sql");
    assigned.with(userId, firmId);
    Json companies = Json::array();
    while (assigned.step())
        companies.push_back(
            Json{{"public_token", assigned.text(0)}, {"name", assigned.text(1)}, {"role", assigned.text(2)}});

    // Who may hand this member a temporary password: an active admin of the firm, for
    // another active member who signs in with a password of ours.
    const std::string viewerRole = q.isNull(8) ? std::string() : q.text(8);
    // The first test that applies gives the reason, so their order matters: an admin looking at
    // their own inactive membership gets "self", and a viewer who is no admin learns only
    // "admin_only". Null means that nothing stands in the way.
    Json reason = nullptr;
    if (viewerRole != "admin")
        reason = "admin_only";
    else if (userId == viewerId)
        reason = "self";
    else if (!q.flag(5))
        reason = "inactive";
    else if (q.text(3) == "brevalund")
        reason = "brevalund";

    Json temp = nullptr;
    // SQLite compares the two times as text. That gives the order in time only while expires_at is
    // stored in the same UTC layout as the strftime format. A password past its time is still
    // reported, with expired true.
    auto pending = db.prepare(R"sql(
        SELECT expires_at, expires_at < strftime('%Y-%m-%dT%H:%M:%SZ', 'now')
        FROM member_temp_passwords WHERE firm_id = ? AND user_id = ?;)sql");
    if (pending.with(firmId, userId).step())
        temp = Json{{"expires_at", pending.text(0)}, {"expired", pending.flag(1)}};

    // `allowed` is derived from the reason, so the two cannot contradict each other.
    return Json{{"id", q.integer(0)},
                {"name", q.text(1)},
                {"email", q.text(2)},
                {"auth_source", q.text(3)},
                {"role", q.text(4)},
                {"is_active", q.flag(5)},
                {"all_companies", q.flag(6)},
                {"locale", textOrNull(q, 7)},
                {"companies", std::move(companies)},
                {"password_reset", Json{{"allowed", reason.is_null()}, {"reason", reason}}},
                {"temp_password", std::move(temp)}};
}

// Describes a firm with all its members and companies. The viewer decides can_manage here and
// password_reset inside each member.
Json firmJson(Database& db, std::int64_t firmId, std::int64_t viewerId)
{
    auto q = db.prepare(R"sql(
        SELECT f.public_token, f.name, f.enterprise_number, f.vat_number, f.country_code, f.locale, f.email,
               f.phone, f.itaa_number, f.itaa_status, f.itaa_quality, f.address, f.postal_code, f.city,
               f.website, f.logo_url, f.is_partner, f.source, f.synced_at,
               EXISTS (SELECT 1 FROM firm_members m WHERE m.firm_id = f.id AND m.user_id = ? AND m.is_active = 1
                       AND m.role IN ('admin', 'manager'))
        FROM firms f WHERE f.id = ?;)sql");
    // The viewer is bound first because the placeholder in the EXISTS subquery comes before the
    // one in the outer WHERE.
    if (!q.with(viewerId, firmId).step())
        missing("firm", firmId);

    Json firm = {
        {"public_token", q.text(0)},
        {"name", q.text(1)},
        {"enterprise_number", textOrNull(q, 2)},
        {"vat_number", textOrNull(q, 3)},
        {"country_code", q.text(4)},
        {"locale", q.text(5)},
        {"email", textOrNull(q, 6)},
        {"phone", textOrNull(q, 7)},
        {"itaa_number", textOrNull(q, 8)},
        {"itaa_status", textOrNull(q, 9)},
        {"itaa_quality", textOrNull(q, 10)},
        {"address", textOrNull(q, 11)},
        {"postal_code", textOrNull(q, 12)},
        {"city", textOrNull(q, 13)},
        {"website", textOrNull(q, 14)},
        {"logo_url", textOrNull(q, 15)},
        {"is_partner", q.flag(16)},
        {"source", q.text(17)},
        {"synced_at", textOrNull(q, 18)},
        {"can_manage", q.flag(19)},
    };

    // Inactive members are included; each one carries its own is_active. Names are sorted without
    // regard to ASCII case, then by id.
    auto members = db.prepare(R"sql(
        SELECT m.user_id FROM firm_members m JOIN users u ON u.id = m.user_id
        WHERE m.firm_id = ? ORDER BY u.name COLLATE NOCASE, u.id;)sql");
    members.with(firmId);
    // Ids are gathered before any member is built, as in listOf, which cannot be used here because
    // firmMemberJson also needs the firm and the viewer.
    std::vector<std::int64_t> memberIds;
    while (members.step())
        memberIds.push_back(members.integer(0));
    Json memberList = Json::array();
    // Each member runs three queries of its own, so the cost rises with the size of the firm.
    for (auto id : memberIds)
        memberList.push_back(firmMemberJson(db, firmId, id, viewerId));
    firm["members"] = std::move(memberList);

    auto companies = db.prepare(R"sql(
        SELECT id, public_token, name, code, icon_url, logo_url FROM companies
        WHERE firm_id = ? ORDER BY name COLLATE NOCASE, id;)sql");
    // This statement stays open while the loop below runs another one for each company.
    companies.with(firmId);
    Json companyList = Json::array();
    while (companies.step()) {
        // The firm members assigned to the dossier, with their role there.
        auto assigned = db.prepare(R"sql(
            SELECT u.id, u.name, u.email, cu.role, cu.is_active
            FROM company_users cu JOIN users u ON u.id = cu.user_id
            JOIN firm_members m ON m.user_id = cu.user_id AND m.firm_id = ?
            WHERE cu.company_id = ? ORDER BY u.name COLLATE NOCASE, u.id;)sql");
        assigned.with(firmId, companies.integer(0));
        Json companyMembers = Json::array();
        while (assigned.step())
            companyMembers.push_back(Json{{"id", assigned.integer(0)},
                                          {"name", assigned.text(1)},
                                          {"email", assigned.text(2)},
                                          {"role", assigned.text(3)},
                                          {"is_active", assigned.flag(4)}});
        // A company to which no firm member is assigned has an empty members array.
        companyList.push_back(Json{{"public_token", companies.text(1)},
                                   {"name", companies.text(2)},
                                   {"code", textOrNull(companies, 3)},
                                   {"icon_url", textOrNull(companies, 4)},
                                   {"logo_url", textOrNull(companies, 5)},
                                   {"members", std::move(companyMembers)}});
    }
    firm["companies"] = std::move(companyList);
    return firm;
}

} // namespace kvts
