// One dossier (read, create, change, settings, official sheet and its application), the
// country packs, a firm, and the reference data of the dossier forms (legal forms, NACE
// codes, what register look-up a country offers), at account level and under a dossier.
#include "dossiers/company_register.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/secrets.h"
#include "core/sessions.h"
#include "core/wording.h"
#include "fiduciary/firm_compliance.h"
#include "messenger/messenger_seed.h"
#include "util/json_text.h"
#include "workspace/routes_workspace.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace kvts {

using namespace workspace;

namespace {

// A new dossier opens on the year the creation form chose, with its twelve monthly periods,
// as the service does; without one the dossier has no fiscal year yet.
bool insertFirstFiscalYear(Database& db, std::int64_t companyId, const Json& body, httplib::Response& res)
{
    // The fiscal year is optional. A body without one, or with something other than an object,
    // counts as success, and the creation goes on without a year or periods.
    const auto year = body.find("fiscal_year");
    if (year == body.end() || !year->is_object())
        return true;
    // A missing key and a value that is not a text both come back empty, so the one check below
    // refuses them together.
    const auto text = [&](const char* key) {
        const auto v = year->find(key);
        return v != year->end() && v->is_string() ? v->get<std::string>() : std::string();
    };
    const std::string code = text("code");
    const std::string startsOn = text("starts_on");
    const std::string endsOn = text("ends_on");
    int startYear = 0;
    int startMonth = 0;
    // A day has ten characters, as in "2025-07-01", from which sscanf must fill both the year 2025
    // and the month 7. The month range matters because the month later indexes the table of days.
    if (code.empty() || startsOn.size() != 10 || endsOn.size() != 10
        || std::sscanf(startsOn.c_str(), "%4d-%2d", &startYear, &startMonth) != 2 || startMonth < 1
        || startMonth > 12) {
        FieldErrors errors;
        errors.add("fiscal_year", "The fiscal year needs a code, a start and an end day.");
        // The answer is sent here, so a caller that gets false must leave without answering again
        // and without committing.
        errors.send(res);
        return false;
    }
    db.prepare("INSERT INTO fiscal_years (company_id, code, starts_on, ends_on, is_closed) VALUES (?, ?, ?, ?, 0);")
        .with(companyId, code, startsOn, endsOn)
        .run();
    // Taken before the periods are inserted, because each of those inserts changes the last id.
    const std::int64_t yearId = db.lastInsertId();
    auto period = db.prepare(R"sql(
        INSERT INTO periods (fiscal_year_id, number, label, starts_on, ends_on, is_locked)
        VALUES (?, ?, ?, ?, ?, 0);)sql");
    for (int n = 0; n < 12; ++n) {
        // Months are counted from zero, wrapped at twelve and shifted back. For a start in July
        // 2025, n = 5 gives 11 % 12 + 1 = 12 in 2025, and n = 6 gives 12 % 12 + 1 = 1 with 12 / 12
        // = 1 year added, so January 2026. The last one, n = 11, is June 2026.
        const int month = (startMonth - 1 + n) % 12 + 1;
        const int calendarYear = startYear + (startMonth - 1 + n) / 12;
        // The Gregorian rule: 2024 and 2000 are leap years, 1900 is not. It is applied to the
        // period's own calendar year, which may be the one after the start year.
        const bool leap = (calendarYear % 4 == 0 && calendarYear % 100 != 0) || calendarYear % 400 == 0;
        static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int last = month == 2 && leap ? 29 : kDays[month - 1];
        // The longest text for a four-digit year, such as "2026-01-31", takes eleven bytes with
        // its terminator, and snprintf never writes past the size it is given.
        char label[16];
        char first[16];
        char end[16];
        std::snprintf(label, sizeof label, "%02d/%04d", month, calendarYear);
        std::snprintf(first, sizeof first, "%04d-%02d-01", calendarYear, month);
        std::snprintf(end, sizeof end, "%04d-%02d-%02d", calendarYear, month, last);
        // Periods are numbered from 1 to 12 in order of time, whatever month the year starts with.
        // The reset readies the statement for the next period.
        period.with(yearId, n + 1, std::string(label), std::string(first), std::string(end)).run();
        period.reset();
    }
    return true;
}

// The Dutch name and the abbreviation may be null, and legalFormsOf answers null for them. The
// code is a text because some codes start with a zero ("014") and the Luxembourg one is made of
// letters.
struct LegalFormSpec {
    const char* country;
    const char* code;
    const char* fr;
    const char* nl;
    const char* abbreviation;
    bool common;
};

// The rows are answered in this order within their country, so a new form appears where it is
// placed here.
const std::vector<LegalFormSpec> kLegalForms = {
    {"BE", "610", "Société à responsabilité limitée", "Besloten vennootschap", "SRL", true},
    {"BE", "014", "Société anonyme", "Naamloze vennootschap", "SA", true},
    {"BE", "706", "Société coopérative", "Coöperatieve vennootschap", "SC", false},
    {"BE", "017", "Association sans but lucratif", "Vereniging zonder winstoogmerk", "ASBL", false},
    {"BE", "001", "Personne physique", "Natuurlijk persoon", nullptr, true},
    {"FR", "5499", "Société à responsabilité limitée", nullptr, "SARL", true},
    {"FR", "5710", "Société par actions simplifiée", nullptr, "SAS", true},
    {"LU", "SARL", "Société à responsabilité limitée", nullptr, "SARL", true},
};

// Both labels must be set, since naceRows turns each into a string without testing for null. The
// code is a text so that it can be searched by its first digits.
struct NaceSpec {
    const char* code;
    const char* fr;
    const char* nl;
    int level;
};

const std::vector<NaceSpec> kNace = {
    {"10711", "Fabrication de pain et de pâtisserie fraîche", "Vervaardiging van brood en van vers banketbakkerswerk",
     5},
    {"11050", "Fabrication de bière", "Vervaardiging van bier", 5},
    {"45201", "Entretien et réparation de véhicules automobiles légers", "Onderhoud en reparatie van lichte auto's", 5},
    {"56101", "Restauration à service complet", "Eetgelegenheden met volledige bediening", 5},
    {"69201", "Activités des experts-comptables", "Activiteiten van accountants", 5},
    {"70220", "Conseil pour les affaires et autres conseils de gestion",
     "Adviesbureaus op het gebied van bedrijfsbeheer", 5},
    {"86210", "Activités des médecins généralistes", "Praktijken van huisartsen", 5},
};

// Filters the table by exact country code, so the caller passes it in capitals, as countryOf does.
// A country without forms gets an empty list. The plain label repeats the French one, and the
// German and English labels are null for every row.
Json legalFormsOf(const std::string& country)
{
    Json rows = Json::array();
    for (const auto& f : kLegalForms) {
        if (country != f.country)
            continue;
        rows.push_back({{"code", f.code},
                        {"label", f.fr},
                        {"label_fr", f.fr},
                        {"label_nl", f.nl ? Json(f.nl) : Json(nullptr)},
                        {"label_de", nullptr},
                        {"label_en", nullptr},
                        {"abbreviation", f.abbreviation ? Json(f.abbreviation) : Json(nullptr)},
                        {"is_common", f.common}});
    }
    return rows;
}

// Searches codes by their beginning and both labels by any part, with text and labels lowered
// alike. "56" finds 56101 by its code, and "bier" finds 11050 through its Dutch label.
Json naceRows(const std::string& q, long long limit)
{
    const std::string needle = lowered(q);
    Json rows = Json::array();
    for (const auto& n : kNace) {
        // Tested before a row is added, so a limit of 0 gives an empty list. It counts the hits
        // and not the entries looked at.
        if (static_cast<long long>(rows.size()) >= limit)
            break;
        // An empty search text matches every entry. rfind with position 0 can only match at the
        // start, which makes it a test of the prefix.
        const bool hit = needle.empty() || std::string(n.code).rfind(needle, 0) == 0
                         || lowered(n.fr).find(needle) != std::string::npos
                         || lowered(n.nl).find(needle) != std::string::npos;
        if (hit)
            rows.push_back(
                {{"code", n.code}, {"label", n.fr}, {"label_fr", n.fr}, {"label_nl", n.nl}, {"level", n.level}});
    }
    return rows;
}

// Belgium offers search, cities and streets; France offers search alone. Any other country offers
// none of the three and names "vies" as its source.
Json capabilitiesOf(const std::string& country)
{
    const bool be = country == "BE";
    const bool search = be || country == "FR";
    return {{"search", search},
            {"cities", be},
            {"streets", be},
            {"source", search ? "companysearch" : "vies"},
            {"provider_configured", true}};
}

// The digits of a number as typed ("BE 0123.456.749" -> "0123456749").
std::string digitsOf(const std::string& text)
{
    // Everything but the digits is dropped, the country prefix included, so "BE0123456749" and
    // "0123.456.749" come out alike. A text without digits gives an empty string.
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    return digits;
}

// A Belgian enterprise number: ten digits whose last two are 97 minus the first eight modulo 97.
bool passesMod97(const std::string& digits)
{
    // The length is settled first, so both parts exist and are short enough for the conversions.
    // Callers pass the result of digitsOf, as anything but digits could make stoll or stoi throw.
    if (digits.size() != 10)
        return false;
    const long long body = std::stoll(digits.substr(0, 8));
    const int check = std::stoi(digits.substr(8));
    // For 0123456749 the body is 1234567, which leaves 48 modulo 97, and 97 - 48 = 49 matches the
    // last two digits. A body divisible by 97 has 97 as its check, never 00.
    return 97 - body % 97 == check;
}

// The companies the register knows beyond the dossiers themselves and the look-ups' list
// (company_register.h): one the tests look up by number, and one whose number does not pass
// the check but is listed all the same.
struct RegisterCompany {
    // Ten bare digits, without prefix or points, because registerSheet compares them with the
    // output of digitsOf.
    const char* digits;
    const char* name;
    const char* legalForm;
    const char* legalFormCode;
    const char* street;
    const char* houseNumber;
    const char* postalCode;
    const char* city;
    const char* nace;
    const char* naceLabel;
};
// The second company is the one that fails the check: its body 4521873 leaves 24 modulo 97, which
// asks for 73 where the number ends in 55.
const RegisterCompany kRegister[] = {
    {"0123456749", "ACME DEMO SA", "SA", "014", "Rue de la Loi", "16", "1000", "Bruxelles", "62010",
     "Activités de programmation informatique"},
    {"0452187355", "Brasserie Demo SRL", "SRL", "610", "Grand-Place", "1", "1000", "Bruxelles", "56301",
     "Cafés et bars"},
};

// What the register says of a company, every field of its sheet, as the dossier takes it.
struct RegisterSheet {
    // An empty optional means that the register says nothing about that field. The name has no
    // such state: applyRegisterSheet writes it in every case.
    std::string name;
    std::optional<std::string> legalForm, legalFormCode, enterpriseNumber, vatNumber, street, houseNumber, box,
        postalCode, city, country, mainNace;
    struct Nace {
        std::string code, classification;
        std::optional<std::string> label;
    };
    // In the order the register gives them, which becomes their position in the dossier.
    std::vector<Nace> nace;
    bool naceKnown = false; // the register lists the activities (a short entry leaves them be)
};

// Turns an empty text into no value, which is bound as NULL, so that COALESCE in
// applyRegisterSheet keeps what the dossier holds instead of blanking it.
std::optional<std::string> nonEmpty(const std::string& text)
{
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// The register's sheet of a number: a listed company, a dossier with that number (its own
// data), a company of the look-ups' list; none for a number the register does not know.
std::optional<RegisterSheet> registerSheet(Database& db, const std::string& identifier)
{
    // The sources are tried in a fixed order, and the first that knows the number answers. A
    // company of the list above therefore wins over a dossier that has the same number.
    const std::string digits = digitsOf(identifier);
    // The comparison is on digits alone, so any way of typing the number finds the company. What
    // is kept as enterprise number depends on the typing: "BE0123456749" gives "0123456749", while
    // "0123.456.749" stays as it is.
    for (const RegisterCompany& c : kRegister)
        if (digits == c.digits)
            return RegisterSheet{.name = c.name,
                                 .legalForm = c.legalForm,
                                 .legalFormCode = c.legalFormCode,
                                 // The number as the dossier has always kept it from these: a VAT
                                 // number by its digits, an enterprise number as typed.
                                 .enterpriseNumber = identifier.rfind("BE", 0) == 0 ? digits : identifier,
                                 .vatNumber = "BE" + digits,
                                 .street = c.street,
                                 .houseNumber = c.houseNumber,
                                 .box = std::nullopt,
                                 .postalCode = c.postalCode,
                                 .city = c.city,
                                 .country = "BE",
                                 .mainNace = c.nace,
                                 .nace = {{c.nace, "MAIN", std::string(c.naceLabel)}},
                                 .naceKnown = true};
    // The identifier goes in as typed, since this look-up reduces numbers to letters and digits
    // itself.
    const auto entry = findRegisteredCompany(db, identifier);
    if (!entry)
        return std::nullopt;
    // An entry that is not a dossier has only name, numbers and address. The legal form stays
    // empty, and naceKnown is false, so applying this sheet leaves the dossier's activities alone.
    if (!entry->dossierId)
        return RegisterSheet{.name = entry->name,
                             .legalForm = std::nullopt,
                             .legalFormCode = std::nullopt,
                             .enterpriseNumber = nonEmpty(entry->enterpriseNumber),
                             .vatNumber = nonEmpty(entry->vatNumber),
                             .street = nonEmpty(entry->street),
                             .houseNumber = nonEmpty(entry->houseNumber),
                             .box = std::nullopt,
                             .postalCode = nonEmpty(entry->postalCode),
                             .city = nonEmpty(entry->city),
                             .country = entry->country,
                             .mainNace = std::nullopt,
                             .nace = {},
                             .naceKnown = false};
    // The columns are read by index just below, so the two lists must change together. A dossier
    // without a country falls back on its country pack.
    auto q = db.prepare(R"sql(
        SELECT name, legal_form, legal_form_code, enterprise_number, vat_number, street, house_number, box,
               postal_code, city, COALESCE(country, country_pack), main_nace_code
        FROM companies WHERE id = ?;)sql");
    q.with(*entry->dossierId).step();
    RegisterSheet sheet{.name = q.text(0),
                        .legalForm = q.textOrNull(1),
                        .legalFormCode = q.textOrNull(2),
                        .enterpriseNumber = q.textOrNull(3),
                        .vatNumber = q.textOrNull(4),
                        .street = q.textOrNull(5),
                        .houseNumber = q.textOrNull(6),
                        .box = q.textOrNull(7),
                        .postalCode = q.textOrNull(8),
                        .city = q.textOrNull(9),
                        .country = q.textOrNull(10),
                        .mainNace = q.textOrNull(11),
                        .nace = {},
                        .naceKnown = true};
    // naceKnown is already true for a dossier, so even an empty result counts as its full list,
    // and applying it clears the activities of the dossier that takes the sheet.
    auto n = db.prepare("SELECT code, classification, label FROM company_nace WHERE company_id = ? ORDER BY position;");
    n.with(*entry->dossierId);
    while (n.step())
        sheet.nace.push_back({n.text(0), n.text(1), n.textOrNull(2)});
    return sheet;
}

// The dossier takes the sheet whole: names, legal form, numbers, address and activities. A
// field the register leaves empty keeps what the dossier holds.
void applyRegisterSheet(Database& db, std::int64_t companyId, const RegisterSheet& sheet)
{
    // Builds the one-line address from the parts: "Rue de la Loi", "16", "1000" and "Bruxelles"
    // give "Rue de la Loi 16, 1000 Bruxelles". With no part at all it stays empty and is bound as
    // NULL, which keeps the held address.
    std::string address = sheet.street.value_or("");
    if (sheet.houseNumber)
        address += " " + *sheet.houseNumber;
    if (sheet.box)
        address += " bte " + *sheet.box;
    // The comma comes with either of the two, the space between them only when both are there.
    if (sheet.postalCode || sheet.city)
        address += ", " + sheet.postalCode.value_or("") + (sheet.postalCode && sheet.city ? " " : "")
                   + sheet.city.value_or("");
    // The parameters are numbered so that the company id can be bound first although it stands
    // last in the statement. The name and the box are set outright: a sheet without a box clears
    // the one the dossier had. The other columns keep their value when NULL is bound.
    db.prepare(R"sql(
        UPDATE companies SET name = ?2, legal_form = COALESCE(?3, legal_form),
               legal_form_code = COALESCE(?4, legal_form_code), enterprise_number = COALESCE(?5, enterprise_number),
               vat_number = COALESCE(?6, vat_number), street = COALESCE(?7, street),
               house_number = COALESCE(?8, house_number), box = ?9, postal_code = COALESCE(?10, postal_code),
               city = COALESCE(?11, city), country = COALESCE(?12, country),
               main_nace_code = COALESCE(?13, main_nace_code), address = COALESCE(?14, address)
        WHERE id = ?1;)sql")
        .with(companyId, sheet.name, sheet.legalForm, sheet.legalFormCode, sheet.enterpriseNumber, sheet.vatNumber,
              sheet.street, sheet.houseNumber, sheet.box, sheet.postalCode, sheet.city, sheet.country, sheet.mainNace,
              nonEmpty(address))
        .run();
    // Leaving here keeps the stored activities. Going on with an empty list would delete them.
    if (!sheet.naceKnown)
        return;
    // The old rows go first, so the new list replaces them whole and its positions start again
    // from 0.
    db.prepare("DELETE FROM company_nace WHERE company_id = ?;").with(companyId).run();
    auto insert = db.prepare(R"sql(INSERT INTO company_nace (company_id, position, code, classification, label)
                                   VALUES (?, ?, ?, ?, ?);)sql");
    int position = 0;
    for (const auto& n : sheet.nace) {
        insert.with(companyId, position++, n.code, n.classification, n.label).run();
        insert.reset();
    }
}

// How a test wants the register to answer for a dossier: "full", "vies" (the validity of the
// number alone) and the number of establishments it lists.
struct SheetShape {
    // These defaults hold for a dossier without a row in company_sheet_switches. sheetOf tests for
    // "vies" alone, so any other text gives the full sheet.
    std::string shape = "full";
    long long establishments = 2;
};

void setSheetShape(Database& db, std::int64_t companyId, const std::string& shape, long long establishments)
{
    // A dossier has one row here: setting its shape again overwrites both values of the earlier
    // setting.
    db.prepare(R"sql(INSERT INTO company_sheet_switches (company_id, shape, establishments) VALUES (?, ?, ?)
                     ON CONFLICT(company_id) DO UPDATE SET shape = excluded.shape,
                                                          establishments = excluded.establishments;)sql")
        .with(companyId, shape, establishments)
        .run();
}

// The map picture every sheet points at.
const std::string& mapPicturePng() { return messengerLogoPng(); }

SheetShape sheetShapeOf(Database& db, std::int64_t companyId)
{
    // Starts from the defaults, which stand when the dossier has no row.
    SheetShape shape;
    auto q = db.prepare("SELECT shape, establishments FROM company_sheet_switches WHERE company_id = ?;");
    if (q.with(companyId).step()) {
        shape.shape = q.text(0);
        shape.establishments = q.integer(1);
    }
    return shape;
}

// The dossier's official sheet, made from what the register would say about it.
Json sheetOf(Database& db, std::int64_t companyId, const std::string& language)
{
    // The columns are read by index all through this function, so a new one belongs at the end of
    // the list, where legal_form_code already stands.
    auto q = db.prepare(R"sql(
        SELECT name, enterprise_number, vat_number, legal_form, street, house_number, postal_code, city, country_pack,
               main_nace_code, company_sheet_at, legal_form_code
        FROM companies WHERE id = ?;)sql");
    q.with(companyId).step();
    const SheetShape shape = sheetShapeOf(db, companyId);
    // Stays null when the dossier has no enterprise number and the short answer below does not
    // apply; the date and the map are answered all the same.
    Json sheet = nullptr;
    // Null until a sheet has been applied through the apply-sheet route, which stamps this column.
    const Json at = q.isNull(10) ? Json(nullptr) : Json(q.text(10));
    // The short answer needs a VAT number to speak of. Without one, a dossier set to "vies" falls
    // through to the full sheet. The map is null here even when the city is known.
    if (shape.shape == "vies" && !q.isNull(2)) {
        sheet = {{"vat_number", q.text(2)}, {"valid", true}, {"source", "vies"}, {"country", q.text(8)}};
        return {{"sheet", sheet}, {"sheet_at", at}, {"map", nullptr}};
    }
    if (!q.isNull(1)) {
        const std::string name = q.text(0);
        const std::string enterprise = q.text(1);
        Json nace = Json::array();
        auto n =
            db.prepare("SELECT code, classification, label FROM company_nace WHERE company_id = ? ORDER BY position;");
        n.with(companyId);
        while (n.step())
            nace.push_back({{"code", n.text(0)},
                            {"classification", n.text(1)},
                            {"label", n.isNull(2) ? Json(nullptr) : Json(n.text(2))}});
        Json establishments = Json::array();
        // The first establishment is "2.100000001" and bears the dossier's name followed by 1; the
        // second has a null name, and so on in turn, so a reader meets both cases. A count of 0 or
        // less gives an empty list.
        for (long long e = 1; e <= shape.establishments; ++e)
            establishments.push_back({{"number", "2." + std::to_string(100000000 + e)},
                                      {"name", e % 2 ? Json(name + " " + std::to_string(e)) : Json(nullptr)},
                                      {"address",
                                       {{"street", "Rue du Commerce"},
                                        {"house_number", std::to_string(e)},
                                        {"postal_code", "1000"},
                                        {"city", "Bruxelles"}}},
                                      {"start_date", "2015-06-01"}});
        // Makes a host name from the dossier's name: "ACME DEMO SA" becomes "acme-demo-sa". It
        // works byte by byte, and the casts are needed because isalnum and tolower are undefined
        // for negative char values.
        std::string slug;
        for (char c : name)
            slug.push_back(
                std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c))) : '-');
        // The two entries of "names" use different keys on purpose of variety in shape, "name" and
        // "value", so a reader has to accept both. The Peppol id takes the bare digits, while both
        // enterprise number fields repeat the number as the dossier stores it.
        sheet = {{"country", q.text(8)},
                 {"name", name},
                 {"commercial_name", name + " Shop"},
                 {"names", Json::array({{{"name", name}}, {{"value", name + " Group"}}})},
                 {"enterprise_number", enterprise},
                 {"enterprise_number_formatted", enterprise},
                 {"vat_number", q.isNull(2) ? Json(nullptr) : Json(q.text(2))},
                 {"status", activeRegisterStatus(language)},
                 {"juridical_situation", worded(language, {"Situation normale", "Normale toestand", "Normal situation",
                                                           "Normale Rechtslage"})},
                 {"legal_form", q.isNull(3) ? Json(nullptr) : Json(q.text(3))},
                 {"legal_form_label", q.isNull(3) ? Json(nullptr) : Json(q.text(3))},
                 {"legal_form_code", q.isNull(11) ? Json(nullptr) : Json(q.text(11))},
                 {"start_date", "2012-09-14"},
                 {"address",
                  {{"street", q.isNull(4) ? Json(nullptr) : Json(q.text(4))},
                   {"house_number", q.isNull(5) ? Json(nullptr) : Json(q.text(5))},
                   {"postal_code", q.isNull(6) ? Json(nullptr) : Json(q.text(6))},
                   {"city", q.isNull(7) ? Json(nullptr) : Json(q.text(7))},
                   {"country", q.text(8)}}},
                 // A website as registers often give it: without its scheme.
                 {"contacts",
                  {{"phone", "+32 2 555 01 00"},
                   {"email", "info@" + slug + ".be"},
                   {"website", "www." + slug + ".be"},
                   {"fax", "+32 2 555 01 99"}}},
                 {"nace_codes", nace},
                 {"main_nace_code", q.isNull(9) ? Json(nullptr) : Json(q.text(9))},
                 {"peppol", {{"id", "0208:" + digitsOf(enterprise)}, {"active", true}}},
                 {"establishments", establishments},
                 {"fetched_at", at},
                 {"source", "companysearch"}};
    }
    // The map depends on the city alone and is given even when the sheet is null. Its picture
    // address is answered by the /files/maps route below, which serves the same picture for every
    // id.
    const std::string city = q.isNull(7) ? std::string() : q.text(7);
    return {{"sheet", sheet},
            {"sheet_at", at},
            {"map", city.empty() ? Json(nullptr)
                                 : Json{{"query", city},
                                        {"google_url", "https://maps.google.com/?q=" + city},
                                        {"static_url", "/files/maps/" + std::to_string(companyId) + ".png"}}}};
}

// The texts a dossier form may change.
const std::vector<std::string> kEditableTexts = {
    "name",        "code",           "legal_form", "legal_form_code", "enterprise_number",
    "vat_number",  "address",        "street",     "house_number",    "box",
    "postal_code", "city",           "country",    "vat_regime",      "currency",
    "locale",      "main_nace_code",
};

// Applies the known keys of `body`; gives false after answering 422.
bool applyCompanyFields(Database& db, std::int64_t companyId, const Json& body, httplib::Response& res)
{
    // Works in two passes: the first checks the whole body and gathers the errors, the second
    // writes. The user thus sees all the errors in one answer, and a refused body has changed
    // nothing in this function.
    FieldErrors errors;
    for (const auto& key : kEditableTexts) {
        const auto it = body.find(key);
        if (it == body.end())
            continue;
        // Null is accepted as a way to clear a field. The second pass relies on this check, as it
        // reads whatever is not null as a string.
        if (!it->is_null() && !it->is_string()) {
            errors.add(key, "The " + key + " must be a text.");
            continue;
        }
        // The name is the exception: it may be left out, but neither null nor empty.
        if (key == "name" && (it->is_null() || it->get<std::string>().empty()))
            errors.add(key, "The name is required.");
    }
    // Only a number starting with "BE" has check digits to verify here; other prefixes go through
    // as they are. BE0123456749 passes, while BE0452187355 is refused because its body asks for
    // 73.
    if (const auto vat = body.find("vat_number"); vat != body.end() && vat->is_string()) {
        const std::string text = vat->get<std::string>();
        if (text.rfind("BE", 0) == 0 && !passesMod97(digitsOf(text)))
            errors.add("vat_number", "This VAT number does not exist (check digits).");
    }
    // This iterator and the one for the settings are used again in the writing pass, which trusts
    // the types checked here.
    const auto nace = body.find("nace_codes");
    if (nace != body.end() && !nace->is_array())
        errors.add("nace_codes", "The activities must be a list.");
    const auto settings = body.find("settings");
    if (settings != body.end() && !settings->is_object())
        errors.add("settings", "The settings must be an object.");
    if (settings != body.end() && settings->is_object()) {
        const Json& s = *settings;
        if (s.contains("vat") && s["vat"].is_object() && s["vat"].contains("declarant")
            && s["vat"]["declarant"].is_object()) {
            // value gives back a new object, which the const reference keeps alive to the end of
            // the block. A missing e-mail comes back as null and is not checked; a text needs at
            // least an "@".
            const Json& email = s["vat"]["declarant"].value("email", Json(nullptr));
            if (email.is_string() && email.get<std::string>().find('@') == std::string::npos)
                errors.add("vat.declarant.email", "The declarant's e-mail is not valid.");
        }
        if (s.contains("auto_entries") && s["auto_entries"].is_object()
            && s["auto_entries"].contains("reconciliation_difference")
            && s["auto_entries"]["reconciliation_difference"].is_object()) {
            // Looks at the characters of a text and nothing more: "5.00" passes, "5,00" is refused
            // for its comma. A value that is not a text is left unchecked.
            const Json& max = s["auto_entries"]["reconciliation_difference"].value("max_amount", Json(nullptr));
            if (max.is_string() && max.get<std::string>().find_first_not_of("0123456789.-") != std::string::npos)
                errors.add("settings", "The maximum difference must be an amount.");
        }
    }
    // Last exit before the first write, so an error added further down would come too late to be
    // answered.
    if (!errors.empty()) {
        errors.send(res);
        return false;
    }
    // Runs over the fixed list and not over the body, so unknown keys are ignored. A key that is
    // absent leaves its column alone, while one that is null reaches the update.
    for (const auto& key : kEditableTexts) {
        const auto it = body.find(key);
        if (it == body.end())
            continue;
        const std::optional<std::string> value =
            it->is_null() ? std::nullopt : std::optional<std::string>(it->get<std::string>());
        // Column names come from the fixed list above, never from the request.
        static const std::map<std::string, Sql> updates = {
            {"name", Sql("UPDATE companies SET name = ? WHERE id = ?;")},
            {"code", Sql("UPDATE companies SET code = ? WHERE id = ?;")},
            {"legal_form", Sql("UPDATE companies SET legal_form = ? WHERE id = ?;")},
            {"legal_form_code", Sql("UPDATE companies SET legal_form_code = ? WHERE id = ?;")},
            {"enterprise_number", Sql("UPDATE companies SET enterprise_number = ? WHERE id = ?;")},
            {"vat_number", Sql("UPDATE companies SET vat_number = ? WHERE id = ?;")},
            {"address", Sql("UPDATE companies SET address = ? WHERE id = ?;")},
            {"street", Sql("UPDATE companies SET street = ? WHERE id = ?;")},
            {"house_number", Sql("UPDATE companies SET house_number = ? WHERE id = ?;")},
            {"box", Sql("UPDATE companies SET box = ? WHERE id = ?;")},
            {"postal_code", Sql("UPDATE companies SET postal_code = ? WHERE id = ?;")},
            {"city", Sql("UPDATE companies SET city = ? WHERE id = ?;")},
            {"country", Sql("UPDATE companies SET country = ? WHERE id = ?;")},
            {"vat_regime", Sql("UPDATE companies SET vat_regime = COALESCE(?, vat_regime) WHERE id = ?;")},
            {"currency", Sql("UPDATE companies SET currency = COALESCE(?, currency) WHERE id = ?;")},
            {"locale", Sql("UPDATE companies SET locale = COALESCE(?, locale) WHERE id = ?;")},
            {"main_nace_code", Sql("UPDATE companies SET main_nace_code = ? WHERE id = ?;")},
        };
        // at throws for a key without a statement, so a name added to kEditableTexts needs its
        // entry in this map too. For the VAT regime, currency and locale, null keeps the stored
        // value instead of clearing it.
        db.prepare(updates.at(key)).with(value, companyId).run();
    }
    // The list sent replaces the stored one whole, so an empty list removes all activities and a
    // partial one drops the rest.
    if (nace != body.end()) {
        db.prepare("DELETE FROM company_nace WHERE company_id = ?;").with(companyId).run();
        long long position = 0;
        for (const Json& n : *nace) {
            // An entry without a text code is passed over before position is raised, so the stored
            // positions run on without gaps.
            if (!n.is_object() || !n.contains("code") || !n["code"].is_string())
                continue;
            const std::string classification = n.value("classification", std::string("SECO"));
            db.prepare("INSERT INTO company_nace (company_id, position, code, classification, label) VALUES (?, ?, ?, "
                       "?, ?);")
                .with(companyId, position++, n["code"].get<std::string>(), classification,
                      n.contains("label") && n["label"].is_string()
                          ? std::optional<std::string>(n["label"].get<std::string>())
                          : std::nullopt)
                .run();
        }
    }
    // Merges at the top level only. A body with "vat" replaces the whole stored "vat" object, and
    // the keys it does not name stay as they were.
    if (settings != body.end()) {
        auto q = db.prepare("SELECT settings FROM companies WHERE id = ?;");
        q.with(companyId).step();
        Json merged = kv::parseJson(q.text(0));
        // Settings that are not an object cannot take keys, so the merge then starts from an empty
        // one.
        if (!merged.is_object())
            merged = Json::object();
        for (auto it = settings->begin(); it != settings->end(); ++it)
            merged[it.key()] = it.value();
        db.prepare("UPDATE companies SET settings = ? WHERE id = ?;").with(dumpJson(merged), companyId).run();
    }
    return true;
}

// Serves a reference route at account level and under a dossier.
void bothScopes(Router& router, RouteContext& context, const std::string& tail,
                std::function<void(const httplib::Request&, httplib::Response&)> answer)
{
    // The handlers run long after this function has returned, so each holds its own copy of
    // answer. The context is held by reference and must outlive the router's use of them.
    router.get("/v1" + tail, [&context, answer](const httplib::Request& req, httplib::Response& res) {
        // The database is used for the check alone. The answer is made after the store call has
        // ended, which suits these routes because their data comes from the constant tables above.
        const bool allowed = context.store.run([&](Database& db) { return requireSession(db, req, res).has_value(); });
        if (allowed)
            answer(req, res);
    });
    // The dossier decides who may read, not what is answered: answer gets the same request and
    // does not learn which dossier was opened.
    router.get("/v1/companies/([^/]+)" + tail, [&context, answer](const httplib::Request& req, httplib::Response& res) {
        const bool allowed = context.store.run([&](Database& db) {
            return openDossier(db, req, res, req.matches[1], Refusal::messageAndCode).has_value();
        });
        if (allowed)
            answer(req, res);
    });
}

std::string countryOf(const httplib::Request& req)
{
    // "be" and "BE" count as the same country, and a request without one gets Belgium. The lambda
    // takes an unsigned char because toupper is undefined for negative values.
    std::string country = queryText(req, "country");
    std::transform(country.begin(), country.end(), country.begin(), [](unsigned char c) { return std::toupper(c); });
    return country.empty() ? "BE" : country;
}

} // namespace

// The handlers share one pattern: the work runs inside context.store.run, the access checks come
// first and answer their own refusals, and a handler returns at once when one fails. Captures by
// reference mean that the context must live as long as the routes.
void registerCompanyRoutes(Router& router, RouteContext& context)
{
    // The group takes no slash, so this pattern leaves the longer paths, such as /settings and
    // /sheet, to their own routes.
    router.get("/v1/companies/([^/]+)", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            if (const auto access = openDossier(db, req, res, req.matches[1], Refusal::messageAndCode))
                sendJson(res, 200, companyJson(db, access->companyId));
        });
    });

    router.post("/v1/companies", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            const auto body = objectBody(req, res);
            if (!body)
                return;
            // The dossier goes to a firm where the user is an active admin or manager. For a
            // member of several such firms, the lowest firm id decides.
            auto firm = db.prepare(R"sql(
                SELECT firm_id, all_companies FROM firm_members
                WHERE user_id = ? AND is_active = 1 AND role IN ('admin', 'manager') ORDER BY firm_id LIMIT 1;)sql");
            if (!firm.with(session->userId).step()) {
                sendError(res, 403, "Only a firm's managers may create dossiers.", "forbidden");
                return;
            }
            const std::int64_t firmId = firm.integer(0);
            const bool seesAll = firm.flag(1);
            const auto name = body->find("name");
            if (name == body->end() || !name->is_string() || name->get<std::string>().empty()) {
                FieldErrors errors;
                errors.add("name", "The name is required.");
                errors.send(res);
                return;
            }
            std::string pack = "BE";
            // A pack that is missing or not a text falls back on "BE"; a text other than the three
            // known codes is refused just below.
            if (const auto p = body->find("country_pack"); p != body->end() && p->is_string())
                pack = p->get<std::string>();
            if (pack != "BE" && pack != "FR" && pack != "LU") {
                FieldErrors errors;
                errors.add("country_pack", "Unknown country pack.");
                errors.send(res);
                return;
            }
            // Opened after the checks that need no row. From here on the early returns skip the
            // commit, so a refused field or fiscal year must not leave a half-made dossier.
            Transaction transaction(db);
            db.prepare("INSERT INTO companies (public_token, firm_id, name, country_pack) VALUES (?, ?, ?, ?);")
                .with(randomHex(10), firmId, name->get<std::string>(), pack)
                .run();
            // The row has to exist by now, because applyCompanyFields works by updates on this id
            // and the fiscal year refers to it.
            const std::int64_t id = db.lastInsertId();
            if (!applyCompanyFields(db, id, *body, res))
                return;
            if (!insertFirstFiscalYear(db, id, *body, res))
                return;
            // A member whose all_companies flag is off gets an own row for the new dossier. With
            // the flag on, no such row is written.
            if (!seesAll)
                db.prepare("INSERT INTO company_users (company_id, user_id, role) VALUES (?, ?, 'admin');")
                    .with(id, session->userId)
                    .run();
            transaction.commit();
            sendJson(res, 201, companyJson(db, id));
        });
    });

    router.patch("/v1/companies/([^/]+)", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto access = openDossier(db, req, res, req.matches[1], Refusal::messageAndCode);
            if (!access)
                return;
            const auto body = objectBody(req, res);
            if (!body)
                return;
            // Checks and writes happen inside the transaction, and a refused body returns before
            // the commit.
            Transaction transaction(db);
            if (!applyCompanyFields(db, access->companyId, *body, res))
                return;
            transaction.commit();
            sendJson(res, 200, companyJson(db, access->companyId));
        });
    });

    router.get("/v1/companies/([^/]+)/settings", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto access = openDossier(db, req, res, req.matches[1], Refusal::messageAndCode);
            if (!access)
                return;
            // Takes both parts from the same JSON the dossier route answers, so the two routes
            // agree.
            const Json company = companyJson(db, access->companyId);
            sendJson(res, 200, {{"settings", company["settings"]}, {"journals", company["journals"]}});
        });
    });

    router.get("/v1/companies/([^/]+)/sheet", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            if (const auto access = openDossier(db, req, res, req.matches[1], Refusal::messageAndCode))
                sendJson(res, 200, sheetOf(db, access->companyId, access->language));
        });
    });

    router.post("/v1/companies/([^/]+)/apply-sheet", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto access = openDossier(db, req, res, req.matches[1], Refusal::messageAndCode);
            if (!access)
                return;
            const auto body = objectBody(req, res);
            if (!body)
                return;
            const auto identifier = body->find("identifier");
            if (identifier == body->end() || !identifier->is_string() || identifier->get<std::string>().empty()) {
                FieldErrors errors;
                errors.add("identifier", "The identifier is required.");
                errors.send(res);
                return;
            }
            // The number is looked up before anything is written, so an unknown one leaves the
            // dossier and its sheet date unchanged.
            const std::optional<RegisterSheet> known = registerSheet(db, identifier->get<std::string>());
            if (!known) {
                FieldErrors errors;
                errors.add("identifier", "No company is registered under this number.");
                errors.send(res, "company_not_found");
                return;
            }
            // Without "overwrite" the dossier's own fields stay as they are, and the call does no
            // more than stamp the date below.
            if (body->value("overwrite", false) == true)
                applyRegisterSheet(db, access->companyId, *known);
            // Stamped whether or not the fields were overwritten; sheetOf gives this time back as
            // "sheet_at" and, in the full sheet, as "fetched_at".
            db.prepare("UPDATE companies SET company_sheet_at = ? WHERE id = ?;")
                .with(nowIso(), access->companyId)
                .run();
            // The company is read again after the updates, so the answer shows the new values.
            // "refreshed" just repeats the request's "refresh" flag.
            sendJson(res, 200,
                     {{"company", companyJson(db, access->companyId)},
                      {"data", {{"refreshed", body->value("refresh", false) == true}}}});
        });
    });

    // The map picture of a dossier's sheet: a small image, no session (images carry no token).
    router.get("/files/maps/(\\d+)\\.png",
               [](const httplib::Request&, httplib::Response& res) { res.set_content(mapPicturePng(), "image/png"); });

    // POST /__control/company-sheet {"company": token, "shape": "full"|"vies", "establishments": n}
    router.post("/__control/company-sheet", [&context](const httplib::Request& req, httplib::Response& res) {
        const auto body = objectBody(req, res);
        if (!body)
            return;
        context.store.run([&](Database& db) {
            // The dossier is named here by its public token, while the switches are stored under
            // its id.
            auto q = db.prepare("SELECT id FROM companies WHERE public_token = ?;");
            if (!q.with(body->value("company", std::string())).step()) {
                sendError(res, 404, "Unknown dossier.", "not_found");
                return;
            }
            // A key left out takes the same default as SheetShape, so a body with the token alone
            // puts the dossier back to the full sheet with two establishments.
            setSheetShape(db, q.integer(0), body->value("shape", std::string("full")),
                          body->value("establishments", 2LL));
            sendJson(res, 200, {{"ok", true}});
        });
    });

    router.get("/v1/country-packs", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            if (!requireSession(db, req, res))
                return;
            // These are the three packs the creation route accepts, so a new pack has to be added
            // in both places. "franchise" is listed for Belgium alone.
            sendJson(res, 200,
                     Json::array({{{"code", "BE"}, {"vat_regimes", {"monthly", "quarterly", "franchise"}}},
                                  {{"code", "FR"}, {"vat_regimes", {"monthly", "quarterly"}}},
                                  {{"code", "LU"}, {"vat_regimes", {"monthly", "quarterly"}}}}));
        });
    });

    router.get("/v1/firms/([^/]+)", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            if (const auto access = requireFirmMembership(db, req, res, req.matches[1], Refusal::messageAndCode)) {
                // Its managers see the firm's compliance settings too.
                Json firm = firmJson(db, access->firmId, access->userId);
                // Adds to the firm object in place, so it has to run before the answer is sent.
                addFirmComplianceSettings(db, firm);
                sendJson(res, 200, firm);
            }
        });
    });

    bothScopes(router, context, "/reference/legal-forms", [](const httplib::Request& req, httplib::Response& res) {
        sendJson(res, 200, {{"data", legalFormsOf(countryOf(req))}});
    });
    bothScopes(router, context, "/reference/nace", [](const httplib::Request& req, httplib::Response& res) {
        // Without a limit 30 rows are allowed. A negative value becomes 0, which gives an empty
        // list, and anything above 100 is cut to 100.
        const long long limit = std::clamp(queryInt(req, "limit").value_or(30), 0LL, 100LL);
        sendJson(res, 200, {{"data", naceRows(queryText(req, "q"), limit)}});
    });
    bothScopes(router, context, "/lookup/capabilities", [](const httplib::Request& req, httplib::Response& res) {
        sendJson(res, 200, {{"data", capabilitiesOf(countryOf(req))}});
    });
}

} // namespace kvts
