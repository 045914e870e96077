// The sibling product (Brevalund) seen from a dossier. Only a dossier whose source is
// "brevalund" is linked: the others get "linked": false from the reads that name it.
//
// GET  /v1/companies/{c}/brevalund/inventory?date&method[&warehouse_id]
//      {"linked", "data", "totals", "currency", "method", "warehouses"}; the shop's lines lie in
//      two warehouses, one negative, one without cost, one of an unknown basis, some with units;
//      the warehouses list a numeric, a text and an unreadable id; before 2020 nothing is in stock.
// POST /v1/companies/{c}/brevalund/inventory/__lines  {"lines": n}: n further made-up lines
//      from then on (0: the shop's own alone)
// GET  /v1/companies/{c}/brevalund/inventory.csv   the same valuation; its name by the query:
//      "wac" without a warehouse: no name; "last": filename* (UTF-8); warehouse 1: a hostile
//      name; warehouse 2: a plain name; the date 2000-01-01: an empty body.
// GET  /v1/companies/{c}/brevalund/payroll?year    official and internal payslips, employer
//      documents with and without a month, the year's totals.
// GET  /v1/companies/{c}/brevalund/payroll/{payslip|company}/{id}/file   a PDF, 404 otherwise
// GET  /v1/companies/{c}/documents/{id}/brevalund-history   every kind of event for a document
//      from Brevalund; "linked": false for the others
// GET  /v1/companies/{c}/brevalund-activation, POST .../send {"email", "locale"}, POST .../revoke
// POST /v1/companies/{c}/brevalund-activation/__step {"step"}: the later steps (opened, sign-up
//      begun, activated, expired, unavailable) that the client's side makes
// GET  /v1/companies/{c}/carrowby, PUT the same    the document-sharing settings (422 for an
//      address without "@" or a dot after it)
#include "integrations/routes_sibling.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/route_access.h"
#include "core/router.h"
#include "core/sessions.h"
#include "documents/routes_documents.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace kvts {

namespace {

// One dossier's invitation to open a Brevalund account. A default-built one means nobody was
// invited yet, which is what a dossier gets on its first lookup in the store.
struct Invitation {
    // The __step route can also store the later steps here, so a reader must expect any key of
    // invitationSteps.
    std::string step = "none"; // "none", "sent", "revoked"
    // Null as long as there is no link to show. invitationJson then leaves the "link" key out
    // instead of sending a null.
    Json link = nullptr;
};

// What the routes remember between requests. It lives in memory and not in the database, so it
// starts empty with each registration of the routes. Handlers run for several requests at once, so
// the maps are read and written only with the mutex held. The keys are dossier ids.
struct SiblingStore {
    std::mutex mutex;
    // Entries appear on first access through operator[], even from a plain read, and then hold the
    // step "none".
    std::map<std::int64_t, Invitation> invitations;
    // The last accepted settings of a dossier, kept word for word. A missing entry means that the
    // defaults of defaultSharing still apply.
    std::map<std::int64_t, Json> carrowby;
    // Stock lines made up beyond the shop's own, at a size a test asks for, per dossier id.
    std::map<std::int64_t, int> inventoryLines;
};

// Decides the "linked" flag of the reads. A dossier that does not exist counts as not linked:
// without a row, step() is false and the column is not read.
bool linkedDossier(Database& db, std::int64_t companyId)
{
    auto q = db.prepare("SELECT source FROM companies WHERE id = ?;");
    return q.with(companyId).step() && q.text(0) == "brevalund";
}

// Falls back to "?" for an unknown id, so the caller always has a text to put into the
// invitation's "sent_by".
std::string userName(Database& db, std::int64_t userId)
{
    auto q = db.prepare("SELECT name FROM users WHERE id = ?;");
    return q.with(userId).step() ? q.text(0) : std::string("?");
}

// A moment in UTC that lies the given number of days ahead, as ISO 8601 text with a final Z. It
// counts days of 86400 seconds, so the time of day in UTC stays the same: 14 days after
// 2025-03-10T08:30:00Z is 2025-03-24T08:30:00Z.
std::string daysFromNow(int days)
{
    const std::time_t later = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
    std::tm utc{};
    gmtime_r(&later, &utc);
    // The text takes 20 characters and its ending zero, so 32 bytes leave room to spare.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// ---- the shop's stock ----------------------------------------------------------------------

struct StockPlace {
    // 1 or 2. inventoryAnswer gives the second warehouse's name to every number other than 1, so a
    // third warehouse needs a change there too.
    int warehouse;
    // May be a fraction for goods sold by weight, and may be below zero.
    double quantity;
};
// One article of the fixed stock with both of its prices. The texts point to string literals, so
// the struct owns nothing but its list of places.
struct StockItem {
    const char* reference;
    const char* ean;
    const char* name;
    const char* category;
    const char* unit; // empty: counted in pieces, no unit id
    // The marker is negative and not 0, because a cost of 0 counts as known and gives a line worth
    // 0.
    double wac;       // < 0: no cost known
    double last;
    // "none" makes the line count as one without cost whatever the prices say. The other texts go
    // out unchanged under "wac", and "last" replaces them when the last price is asked for and a
    // cost is known.
    const char* source; // "wac", "product", "none", or an unknown one
    std::vector<StockPlace> places;
};

// The list is built once, on the first call, and then shared by all requests, so it must stay
// constant. The articles are picked to reach the branches of inventoryAnswer: a negative quantity,
// a missing cost, a fractional weight, an unknown source and stock in one warehouse or in both.
const std::vector<StockItem>& stockItems()
{
    static const std::vector<StockItem> items = {
        {"BDS-TRP-33", "5412345000012", "Tripel De Smet 33 cl", "Bières", "", 0.92, 0.95, "wac", {{1, 1440}, {2, 960}}},
        {"BDS-BLD-75", "5412345000029", "Blonde De Smet 75 cl", "Bières", "", 2.1, 2.25, "wac", {{1, 312}}},
        {"MALT-PILS", "", "Malt pils 25 kg", "Matières premières", "kg", 0.685, 0.7125, "wac", {{2, 1250.5}}},
        {"HOP-SAAZ", "", "Houblon Saaz", "Matières premières", "kg", 18.3456, 19.1, "product", {{2, 12.125}}},
        {"BOT-33",
         "5400000000337",
         "Bouteilles brunes 33 cl",
         "Emballages",
         "",
         -1,
         -1,
         "none",
         {{1, 5000}, {2, 2000}}},
        {"CAPS-26", "", "Capsules 26 mm", "Emballages", "", 0.012, 0.0125, "wac", {{1, -2}}},
        {"CRATE-24", "", "Casiers 24 x 33 cl", "Emballages", "", 4.5, 4.5, "barter", {{1, 120}, {2, 80}}},
        {"GLS-TULIP", "5412345000104", "Verres tulipe De Smet", "Merchandising", "", 3.1, 3.2, "wac", {{1, 96}}},
    };
    return items;
}

// Values the stock for one method and, if a warehouse is given, for that warehouse alone. The
// shop's own articles come first, then the made-up ones, and both feed the same totals. The date
// does not change quantities; it only decides whether there is any stock at all.
Json inventoryAnswer(const std::string& date, const std::string& method, std::optional<int> warehouse, bool linked,
                     int madeUp = 0)
{
    // The answer for a dossier that is not linked has neither "data" nor "totals", so a caller
    // must not take these keys for granted.
    if (!linked)
        return Json{{"linked", false}, {"date", date}, {"method", method}, {"warehouses", Json::array()}};
    Json data = Json::array();
    double value = 0;
    double quantity = 0;
    int products = 0;
    int negative = 0;
    int noCost = 0;
    // The shop opened in 2020: nothing was in stock before.
    const bool opened = date >= "2020-01-01";
    // The condition compares text, which orders dates correctly as long as they are written
    // YYYY-MM-DD. The choice yields a copy of the list, and the range-for keeps that copy alive
    // until the loop ends.
    for (const StockItem& item : opened ? stockItems() : std::vector<StockItem>{}) {
        double qty = 0;
        Json places = Json::array();
        for (const StockPlace& place : item.places) {
            if (warehouse && place.warehouse != *warehouse)
                continue;
            // Without a warehouse the quantity is the sum over both: 1440 + 960 = 2400 for the
            // first article. With warehouse 2 it is 960 alone, and the line lists just that place.
            qty += place.quantity;
            places.push_back(Json{{"warehouse_id", place.warehouse},
                                  {"name", place.warehouse == 1 ? "Magasin Brugge" : "Entrepôt Roeselare"},
                                  {"quantity", place.quantity}});
        }
        // An article that the chosen warehouse does not hold gets no line at all, rather than one
        // with quantity 0. Warehouse 2 therefore shows no negative line, since that article lies
        // in warehouse 1.
        if (places.empty())
            continue;
        const double cost = method == "last" ? item.last : item.wac;
        // Both conditions count: a negative price means unknown, and the source "none" rules out a
        // cost even if a price were there.
        const bool hasCost = cost >= 0 && std::string_view(item.source) != "none";
        const bool isNegative = qty < 0;
        // Rounded to cents per line: 1250.5 x 0.685 = 856.5925 becomes 856.59. A negative quantity
        // or a missing cost gives 0, so neither can lower the total value.
        const double lineValue = hasCost && !isNegative ? std::round(qty * cost * 100) / 100 : 0;
        // The unit cost is null when unknown, while the value is then 0, so a client can tell "no
        // cost" from "free". The cost is sent unrounded, with up to four decimals here.
        Json line = {{"reference", item.reference},
                     {"ean", item.ean},
                     {"name", item.name},
                     {"category", item.category},
                     {"quantity", qty},
                     {"unit_cost_htva", cost >= 0 ? Json(cost) : Json(nullptr)},
                     {"value_htva", lineValue},
                     {"cost_source", method == "last" && hasCost ? "last" : item.source},
                     {"warehouses", places}};
        // Tests the first character, so an empty text means pieces. Those lines get "pc" and no
        // "unit_id" key.
        if (*item.unit) {
            line["unit"] = item.unit;
            line["unit_id"] = 3;
        } else {
            line["unit"] = "pc";
        }
        data.push_back(std::move(line));
        // Adds up the rounded values, so the total agrees with the sum of the lines that a client
        // sees.
        value += lineValue;
        // Includes negative quantities and adds kilograms to pieces, so the figure is a plain sum:
        // 11268.625 for the whole shop without made-up lines.
        quantity += qty;
        // Counts what is really in stock, cost or no cost. For both warehouses that makes 7 of the
        // 8 articles, the one at -2 being left out.
        if (qty > 0)
            ++products;
        negative += isNegative ? 1 : 0;
        // A line is counted as negative or as without cost, not as both: the negative quantity
        // takes precedence.
        noCost += !isNegative && !hasCost ? 1 : 0;
    }
    // A large shop's further lines: plain products, each in one of the two warehouses, with a known
    // cost.
    static const char* const kShelves[] = {"Bières", "Softs", "Emballages", "Merchandising", "Épicerie"};
    // Everything about a made-up line follows from its number i, so the same request gives the
    // same lines each time. For i = 5 that is ART-00006 in warehouse 2, with a quantity of 6 at
    // 0.90, worth 5.40.
    for (int i = 0; opened && i < madeUp; ++i) {
        const int place = 1 + i % 2;
        // Skipped numbers are not made up for: 10 further lines come out as 5 when one warehouse
        // is asked for, and each keeps the reference it has in the full list.
        if (warehouse && *warehouse != place)
            continue;
        const double qty = 1 + i % 240;
        const double cost = 0.35 + (i % 97) * 0.11;
        const double lineValue = std::round(qty * cost * 100) / 100;
        std::string reference = std::to_string(i + 1);
        // Pads to five digits, so 6 becomes 00006. The size is compared first because the
        // subtraction is unsigned and would wrap to a huge count for a longer number.
        reference.insert(0, reference.size() < 5 ? 5 - reference.size() : 0, '0');
        data.push_back(Json{{"reference", "ART-" + reference},
                            {"ean", "54" + std::to_string(10000000000LL + i)},
                            {"name", "Article " + reference + " " + kShelves[i % 5]},
                            {"category", kShelves[i % 5]},
                            {"quantity", qty},
                            {"unit", "pc"},
                            {"unit_cost_htva", cost},
                            {"value_htva", lineValue},
                            {"cost_source", method == "last" ? "last" : "wac"},
                            {"warehouses", Json::array({Json{{"warehouse_id", place},
                                                             {"name", place == 1 ? "Magasin Brugge" : "Entrepôt Roeselare"},
                                                             {"quantity", qty}}})}});
        value += lineValue;
        quantity += qty;
        // Needs no test here, unlike above: the quantity is at least 1 and the cost at least 0.35,
        // so these lines are neither negative nor without cost.
        ++products;
    }
    // The list of warehouses is the same whatever the filter. Its second id is the text "2" while
    // the lines carry the number 2, so a client has to match the two forms.
    return Json{{"linked", true},
                {"date", date},
                {"method", method},
                {"currency", "EUR"},
                {"data", std::move(data)},
                {"totals",
                 {{"products", products},
                  {"value_htva", std::round(value * 100) / 100},
                  {"quantity", quantity},
                  {"negative_lines", negative},
                  {"no_cost_lines", noCost}}},
                {"warehouses", Json::array({Json{{"id", 1}, {"name", "Magasin Brugge"}, {"code", "BRG"}},
                                            Json{{"id", "2"}, {"name", "Entrepôt Roeselare"}, {"code", "RSL"}},
                                            Json{{"id", "ancien"}, {"name", "Ancien dépôt"}}})}};
}

// Reads and checks the query shared by the JSON and the CSV route. On bad input it has already
// written the error response and returns nothing, so the caller must just return. The warehouse
// comes back through the reference and stays empty when the query names none.
std::optional<Json> inventoryQuery(const httplib::Request& req, httplib::Response& res, std::optional<int>& warehouse)
{
    FieldErrors errors;
    const std::string date = req.get_param_value("date");
    const std::string method = req.get_param_value("method");
    // Looks at the length alone, which also catches a missing date, since that reads as empty
    // text. Later code only compares the date as text and never parses it.
    if (date.size() != 10)
        errors.add("date", "The date must be a date of the form YYYY-MM-DD.");
    if (method != "wac" && method != "last")
        errors.add("method", "The selected method is invalid.");
    // A parameter that is present but empty is an error; only leaving it out means all warehouses.
    if (req.has_param("warehouse_id")) {
        const std::string id = req.get_param_value("warehouse_id");
        if (id != "1" && id != "2")
            errors.add("warehouse_id", "The selected warehouse is invalid.");
        else
            warehouse = std::stoi(id);
    }
    if (!errors.empty()) {
        errors.send(res);
        return std::nullopt;
    }
    return Json{{"date", date}, {"method", method}};
}

// ---- the payroll ---------------------------------------------------------------------------

struct Employee {
    const char* name;
    double gross;
    double days;
};
// The position in this array is the last digit of a payslip's id, so reordering it changes whose
// payslip an id names. payrollAnswer and the file route both count on exactly two entries.
const Employee kEmployees[] = {{"Lotte Vermeulen", 3250.0, 21}, {"Pieter Claeys", 2875.5, 20.5}};

// Packs year, month and employee into one number that the file route takes apart again. February
// 2025 for the second employee is 25 x 1000 + 2 x 10 + 1 = 25021. Month and employee stay below
// 1000 together, so the parts do not overlap. The century is dropped, so the way back holds for
// 2000 to 2099.
std::int64_t payslipId(int year, int month, int employee) { return (year % 100) * 1000 + month * 10 + employee; }

// Works out a year's payslips from the two fixed salaries and sums them up as it goes. The totals
// cover the official payslips alone; the estimates are appended after the sums are done.
Json payrollAnswer(int year, bool linked)
{
    if (!linked)
        return Json{{"linked", false}, {"year", year}};
    // The past years are whole; the current one stops at March, as the secretariat has sent so far.
    std::tm now{};
    const std::time_t t = std::time(nullptr);
    gmtime_r(&t, &now);
    // The current year and any later one get three months. That makes 24 official payslips for a
    // past year and 6 otherwise, and the "payslips" total says so.
    const int months = year < now.tm_year + 1900 ? 12 : 3;
    Json payslips = Json::array();
    double gross = 0, onssEmployee = 0, onssEmployer = 0, withholding = 0, net = 0, cost = 0;
    int count = 0;
    for (int month = 1; month <= months; ++month)
        for (int e = 0; e < 2; ++e) {
            const Employee& who = kEmployees[e];
            // The rate is in percent, so gross times rate is already in cents, and one rounding
            // does for both: 2875.50 x 13.07 = 37582.785, rounded to 37583, is 375.83.
            const double own = std::round(who.gross * 13.07) / 100;
            const double employer = std::round(who.gross * 25.07) / 100;
            // The tax is taken on what is left after the employee's contribution, so it must come
            // after it: 2875.50 - 375.83 = 2499.67, and 24.5 percent of that is 612.42.
            const double tax = std::round((who.gross - own) * 24.5) / 100;
            // Built from the rounded amounts, so that gross less the two deductions gives the net
            // to the cent: 2499.67 - 612.42 = 1887.25. The rounding only removes what binary
            // fractions leave behind.
            const double pay = std::round((who.gross - own - tax) * 100) / 100;
            payslips.push_back(Json{{"id", payslipId(year, month, e)},
                                    {"official", true},
                                    {"employee", who.name},
                                    {"secretariat", e == 0 ? "Securex" : "Partena"},
                                    {"days_worked", who.days},
                                    {"month", month},
                                    {"year", year},
                                    {"gross", who.gross},
                                    {"onss_employee", own},
                                    {"onss_employer", employer},
                                    {"withholding", tax},
                                    {"net", pay},
                                    {"employer_cost", std::round((who.gross + employer) * 100) / 100},
                                    {"has_pdf", !(month == 2 && e == 1)}});
            gross += who.gross, onssEmployee += own, onssEmployer += employer, withholding += tax, net += pay;
            cost += who.gross + employer;
            ++count;
        }
    // Brevalund's own estimates of the first quarter, which the secretariat's payslips replace.
    for (int month = 1; month <= 3; ++month)
        payslips.push_back(Json{{"id", payslipId(year, month, 9)},
                                {"official", false},
                                {"employee", "Lotte Vermeulen"},
                                {"month", month},
                                {"year", year},
                                {"gross", 3250.0},
                                {"has_pdf", false}});
    // Sums of cents held as binary fractions drift a little, so the totals are rounded once more
    // on the way out.
    const auto round2 = [](double v) { return std::round(v * 100) / 100; };
    return Json{{"linked", true},
                {"year", year},
                {"payslips", std::move(payslips)},
                {"company_documents",
                 Json::array({Json{{"id", year * 10 + 1}, {"title", "Décompte ONSS T1"}, {"month", 4}, {"year", year}},
                              Json{{"id", year * 10 + 2}, {"title", "Fiches 281.10"}, {"year", year}}})},
                {"totals",
                 {{"gross", round2(gross)},
                  {"payslips", count},
                  {"onss_employee", round2(onssEmployee)},
                  {"onss_employer", round2(onssEmployer)},
                  {"withholding", round2(withholding)},
                  {"net", round2(net)},
                  {"employer_cost", round2(cost)}}}};
}

// ---- the invitation --------------------------------------------------------------------------

// The service's wording of each step of an invitation.
const std::map<std::string, std::string>& invitationSteps()
{
    static const std::map<std::string, std::string> steps{{"none", "Pas d'invitation"},
                                                          {"sent", "Lien envoyé"},
                                                          {"opened", "Lien ouvert"},
                                                          {"signup_started", "Inscription commencée"},
                                                          {"activated", "Compte activé"},
                                                          {"expired", "Lien expiré"},
                                                          {"revoked", "Lien révoqué"},
                                                          {"unavailable", "Indisponible"}};
    return steps;
}

// A link still waiting for its client: sent, opened or with a sign-up begun.
bool invitationPending(const std::string& step)
{
    return step == "sent" || step == "opened" || step == "signup_started";
}

// Turns the stored state into the answer that all the activation routes give. It takes a reference
// into the store, so the caller must hold the mutex until it returns.
Json invitationJson(const Invitation& s, std::optional<std::string> message)
{
    const auto label = invitationSteps().find(s.step);
    const bool activated = s.step == "activated";
    Json out = {{"available", s.step != "unavailable"},
                {"step", s.step},
                {"status", s.step},
                {"step_label", label != invitationSteps().end() ? label->second : s.step},
                {"activated", activated},
                {"can_send", !activated},
                {"can_revoke", invitationPending(s.step)},
                {"prefill_email", "gerant@desmet.test"},
                {"prefill_locale", "nl"},
                {"link_days", 14}};
    if (!s.link.is_null())
        out["link"] = s.link;
    if (activated) {
        out["activated_at"] = "2025-03-12T09:41:00Z";
        out["activated_by"] = "Anja De Smet";
    }
    if (s.step == "unavailable")
        out["message"] = "Brevalund ne répond pas pour le moment.";
    // Comes last, so a caller's message replaces the one about the service being unavailable.
    if (message)
        out["message"] = *message;
    return out;
}

// ---- the document-sharing settings ---------------------------------------------------------

Json defaultSharing(bool linked)
{
    if (!linked)
        return Json{{"enabled", false}, {"auto_send_days", 45}};
    return Json{
        {"enabled", false},
        {"send_pdf", false},
        {"include_xml", true},
        {"auto_send_enabled", true},
        {"auto_send_days", 14.0},
        {"email_rules",
         Json::array({Json{{"email", "compta@vandamme-fidu.test"}, {"types", {"invoices", "receipts"}}},
                      Json{{"email", "achats@vandamme-fidu.test"}, {"types", {"purchases", "credit-notes"}}}})}};
}

bool plausibleAddress(const std::string& email)
{
    const auto at = email.find('@');
    return at != std::string::npos && at > 0 && email.find('@', at + 1) == std::string::npos
           && email.find('.', at + 2) != std::string::npos && email.back() != '.';
}

} // namespace

// Registers the routes, which share one store. The order of registration carries no state: each
// handler finds what it needs in the store or the database at the time of the request.
void registerSiblingRoutes(Router& router, RouteContext& context)
{
    // Handlers capture this pointer by value, so the store lives on after this function returns,
    // for as long as one of them exists.
    auto state = std::make_shared<SiblingStore>();
    // Puts the dossier's prefix before each path and wraps the handler in withDossier. The tail is
    // part of a regular expression, so a literal dot must be escaped. The prefix holds the first
    // group, so a handler's own groups start at matches[2].
    const auto company = [&router, &context](void (Router::*method)(const std::string&, Router::Handler),
                                             const std::string& tail, DossierRoute handler) {
        (router.*method)("/v1/companies/([^/]+)" + tail, withDossier(context.store, std::move(handler)));
    };

    company(&Router::get, "/brevalund/inventory",
            [state](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                std::optional<int> warehouse;
                const auto query = inventoryQuery(req, res, warehouse);
                if (!query)
                    return;
                int madeUp = 0;
                {
                    // The lock covers just this lookup. The database query and the building of up
                    // to 50,000 lines run without it, so other requests need not wait.
                    std::lock_guard lock(state->mutex);
                    if (const auto lines = state->inventoryLines.find(a.companyId); lines != state->inventoryLines.end())
                        madeUp = lines->second;
                }
                sendJson(res, 200,
                         inventoryAnswer(query->at("date"), query->at("method"), warehouse,
                                         linkedDossier(db, a.companyId), madeUp));
            });
    // The switch of a large shop: {"lines": n} further lines from now on (at most 50,000; 0 goes
    // back to the shop's own).
    company(&Router::post, "/brevalund/inventory/__lines",
            [state](Database&, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                // Clamps instead of refusing: -5 becomes 0 and 60000 becomes 50000. The answer
                // carries the number that was really taken.
                const int lines = std::clamp(body->value("lines", 0), 0, 50000);
                std::lock_guard lock(state->mutex);
                // No entry and 0 mean the same to the inventory route, so the entry goes away.
                if (lines == 0)
                    state->inventoryLines.erase(a.companyId);
                else
                    state->inventoryLines[a.companyId] = lines;
                sendJson(res, 200, Json{{"lines", lines}});
            });

    company(&Router::get, "/brevalund/inventory\\.csv",
            [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                std::optional<int> warehouse;
                const auto query = inventoryQuery(req, res, warehouse);
                if (!query)
                    return;
                const std::string date = query->at("date");
                const std::string method = query->at("method");
                res.status = 200;
                // Comes after the check of the query, so even the empty body needs a valid method.
                if (date == "2000-01-01") {
                    res.set_content("", "text/csv; charset=utf-8");
                    return;
                }
                const Json answer = inventoryAnswer(date, method, warehouse, linkedDossier(db, a.companyId));
                std::string csv = "sku;name;ean;category;quantity;unit_cost_htva;value_htva;cost_source\n";
                // A dossier that is not linked has no "data", so the default leaves the file with
                // its heading alone. Numbers are written as in JSON, with a decimal point, and an
                // unknown unit cost appears as null.
                for (const Json& line : answer.value("data", Json::array()))
                    csv += line.value("reference", "") + ";\"" + line.value("name", "") + "\";" + line.value("ean", "")
                           + ";" + line.value("category", "") + ";" + line.at("quantity").dump() + ";"
                           + line.at("unit_cost_htva").dump() + ";" + line.at("value_htva").dump() + ";"
                           + line.value("cost_source", "") + "\n";
                // The method is looked at first, so "last" gets its name with or without a
                // warehouse. The second form of the name is percent-encoded UTF-8, where %E2%80%93
                // is a dash. An empty warehouse equals neither 1 nor 2, so "wac" without one sends
                // no name.
                if (method == "last")
                    res.set_header("Content-Disposition",
                                   "attachment; filename=\"stock.csv\"; filename*=UTF-8''Stock%20Brugge%20" + date
                                       + "%20%E2%80%93%20dernier%20prix.csv");
                else if (warehouse == 1)
                    res.set_header("Content-Disposition", "attachment; filename=\"../x.csv\"");
                else if (warehouse == 2)
                    res.set_header("Content-Disposition", "attachment; filename=\"stock-roeselare-" + date + ".csv\"");
                res.set_content(csv, "text/csv; charset=utf-8");
            });

    company(&Router::get, "/brevalund/payroll",
            [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                // A missing or non-numeric year reads as 0, which the range check below turns into
                // the error.
                const int year = std::atoi(req.get_param_value("year").c_str());
                if (year < 2000 || year > 2100) {
                    FieldErrors errors;
                    errors.add("year", "The year field is required.");
                    errors.send(res);
                    return;
                }
                sendJson(res, 200, payrollAnswer(year, linkedDossier(db, a.companyId)));
            });

    company(&Router::get, "/brevalund/payroll/([a-z]+)/(\\d+)/file",
            [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                const std::string kind = req.matches[2];
                const std::int64_t id = std::stoll(req.matches[3]);
                // Payslips of the seeded years and their employer documents; the second
                // employee's February payslip has no PDF.
                const int year = kind == "payslip" ? 2000 + static_cast<int>(id / 1000) : static_cast<int>(id / 10);
                const int month = static_cast<int>(id % 1000 / 10);
                const int employee = static_cast<int>(id % 10);
                // The limit on the employee also keeps the index into kEmployees within its two
                // entries, and it turns away the estimates, whose last digit is 9.
                const bool payslip = kind == "payslip" && year >= 2020 && month >= 1 && month <= 12 && employee <= 1
                                     && !(month == 2 && employee == 1);
                const bool document =
                    kind == "company" && year >= 2020 && year <= 2100 && (id % 10 == 1 || id % 10 == 2);
                // A kind other than the two known ones leaves both flags false, so it ends here as
                // well.
                if (!linkedDossier(db, a.companyId) || (!payslip && !document)) {
                    sendError(res, 404, "Document introuvable dans Brevalund.");
                    return;
                }
                std::vector<std::string> lines;
                if (payslip)
                    lines = {"Fiche de paie", kEmployees[employee].name,
                             std::to_string(month) + "/" + std::to_string(year)};
                else
                    lines = {id % 10 == 1 ? "Décompte ONSS T1" : "Fiches 281.10", std::to_string(year)};
                res.status = 200;
                res.set_content(simplePdf(lines), "application/pdf");
            });

    company(
        &Router::get, "/documents/(\\d+)/brevalund-history",
        [](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
            const std::int64_t documentId = std::stoll(req.matches[2]);
            // The dossier is part of the condition, so a document of another dossier is answered
            // like one that does not exist.
            auto q = db.prepare("SELECT origin, created_at FROM documents WHERE id = ? AND company_id = ?;");
            if (!q.with(documentId, a.companyId).step()) {
                sendError(res, 404, "Document not found.");
                return;
            }
            // Both must come from Brevalund, the document and its dossier. A document entered by
            // other means in a linked dossier is therefore not linked.
            const bool linked = q.text(0) == "brevalund" && linkedDossier(db, a.companyId);
            Json answer = {
                {"document_id", documentId},
                {"linked", linked},
                {"available", true},
                {"origin", q.text(0)},
                {"events", Json::array({Json{{"at", q.text(1)}, {"event", "created"}, {"side", "brevalund"}},
                                        Json{{"at", q.text(1)}, {"event", "received"}, {"side", "kestravon"}}})}};
            // The "events" go out for every document, the "items" for linked ones only. The items
            // vary on purpose in which keys they carry, and a text, a number and a non-object
            // detail stand among them, so a client must skip what it cannot read.
            if (linked)
                answer["items"] = Json::array(
                    {Json{{"kind", "payment_added"},
                          {"title", "Paiement ajouté"},
                          {"at_local", "04/03/2025 10:12"},
                          {"user", "Lotte Vermeulen"},
                          {"app", "Brevalund Caisse"},
                          {"details", Json::array({Json{{"label", "Montant"}, {"before", ""}, {"after", "120,00 €"}},
                                                   Json{{"label", "Mode"}, {"after", "Bancontact"}}})},
                          {"reverted", true}},
                     Json{{"kind", "payment_reverted"},
                          {"title", "Paiement annulé"},
                          {"at_local", "04/03/2025 10:20"},
                          {"user", "Lotte Vermeulen"},
                          {"is_revert", true},
                          {"reason", "Double encodage à la caisse"}},
                     Json{{"kind", "bank_link_created"},
                          {"title", "Lié au mouvement bancaire"},
                          {"at_local", "05/03/2025 08:03"},
                          {"app", "Brevalund Banque"},
                          {"details", Json::array({Json{{"label", "Extrait"}, {"after", "2025-021"}}})}},
                     Json{{"kind", "credit_note_linked"}, {"title", "Note de crédit NC-2025-004 liée"}},
                     Json{{"kind", "status_changed"},
                          {"title", "Statut modifié"},
                          {"details", Json::array({Json{{"label", "Statut"}, {"before", "Ouverte"}, {"after", "Payée"}},
                                                   "ignored"})}},
                     Json{{"kind", "deleted"}, {"title", "Supprimé"}, {"at_local", "06/03/2025 17:45"}},
                     Json{{"kind", "restored"}, {"title", "Restauré"}, {"at_local", "06/03/2025 17:46"}},
                     Json{{"kind", "note_added"}, {"title", "Note ajoutée"}, {"user", "Pieter Claeys"}}, "not an event",
                     7});
            sendJson(res, 200, answer);
        });

    company(&Router::get, "/brevalund-activation",
            [state](Database&, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(state->mutex);
                // The lookup creates the entry if there is none, so a dossier that was not invited
                // answers with the step "none".
                sendJson(res, 200, invitationJson(state->invitations[a.companyId], std::nullopt));
            });

    company(&Router::post, "/brevalund-activation/send",
            [state](Database& db, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                FieldErrors errors;
                const auto email = stringField(*body, "email", errors);
                const auto locale = stringField(*body, "locale", errors);
                // A missing address is tested as empty text, which fails, so the second half is
                // not reached and does not read an absent value.
                if (!plausibleAddress(email.value_or("")) || email->find(' ') != std::string::npos)
                    errors.add("email", "L'adresse e-mail n'est pas valide.");
                if (!locale || !std::set<std::string>{"fr", "nl", "en", "de"}.count(*locale))
                    errors.add("locale", "La langue choisie n'est pas valide.");
                // Past this point both values are present, since the checks above report a missing
                // one, and can be read without a further test.
                if (!errors.empty()) {
                    errors.send(res);
                    return;
                }
                std::lock_guard lock(state->mutex);
                Invitation& s = state->invitations[a.companyId];
                s.step = "sent";
                // Replaces the whole link, so the times at which an earlier one was opened or used
                // for a sign-up are gone after a new sending.
                s.link = Json{{"sent_at", nowIso()}, {"sent_by", userName(db, a.userId)},
                              {"sent_to", *email},   {"locale", *locale},
                              {"state", "active"},   {"expires_at", daysFromNow(14)}};
                sendJson(res, 200, invitationJson(s, "Invitation envoyée à " + *email + "."));
            });

    // The switch of the invitation's later steps, which only the client's side makes:
    // {"step": one of the service's steps}; a link is made up for the steps that have one.
    company(&Router::post, "/brevalund-activation/__step",
            [state](Database&, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                const std::string step = body->value("step", "");
                // A body without a step reads as empty text, which is no key of the map and is
                // refused too.
                if (!invitationSteps().count(step)) {
                    sendError(res, 422, "Étape inconnue.", "unknown_step");
                    return;
                }
                std::lock_guard lock(state->mutex);
                Invitation& s = state->invitations[a.companyId];
                s.step = step;
                // These two steps have no link, so an earlier one is dropped.
                if (step == "none" || step == "unavailable") {
                    s.link = nullptr;
                } else {
                    // A link from a real sending keeps its address, sender and dates; one is made
                    // up only if the test jumps straight to a later step.
                    if (s.link.is_null())
                        s.link = Json{{"sent_at", "2025-03-10T08:30:00Z"}, {"sent_by", "Claire Delvaux"},
                                      {"sent_to", "gerant@desmet.test"},   {"locale", "nl"},
                                      {"expires_at", "2025-03-24T08:30:00Z"}};
                    // Each later step also brings the times of those before it: "activated" sets
                    // both the opening and the sign-up.
                    if (step == "opened" || step == "signup_started" || step == "activated")
                        s.link["opened_at"] = "2025-03-11T18:02:00Z";
                    if (step == "signup_started" || step == "activated")
                        s.link["signup_started_at"] = "2025-03-11T18:05:00Z";
                    // The link knows fewer states than the invitation has steps: sent, opened and
                    // sign-up begun are all "active", and activated is "used".
                    s.link["state"] = step == "expired"   ? "expired"
                                      : step == "revoked" ? "revoked"
                                      : step == "activated" ? "used"
                                                            : "active";
                }
                sendJson(res, 200, invitationJson(s, std::nullopt));
            });

    company(&Router::post, "/brevalund-activation/revoke",
            [state](Database&, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(state->mutex);
                Invitation& s = state->invitations[a.companyId];
                // A pending invitation has a link, because both the send route and the __step
                // route set one for these steps. The state below is thus written into an existing
                // object.
                if (!invitationPending(s.step)) {
                    sendError(res, 409, "Aucune invitation en attente.", "no_invitation");
                    return;
                }
                s.step = "revoked";
                s.link["state"] = "revoked";
                sendJson(res, 200, invitationJson(s, "Invitation retirée."));
            });

    company(&Router::get, "/carrowby",
            [state](Database& db, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(state->mutex);
                auto it = state->carrowby.find(a.companyId);
                // Saved settings are returned as they were put, without filling in keys from the
                // defaults.
                sendJson(res, 200,
                         it != state->carrowby.end() ? it->second : defaultSharing(linkedDossier(db, a.companyId)));
            });

    company(&Router::put, "/carrowby",
            [state](Database&, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                FieldErrors errors;
                // Leaving the rules out is allowed and counts as an empty list.
                const Json rules = body->value("email_rules", Json::array());
                if (!rules.is_array())
                    errors.add("email_rules", "Les destinataires doivent être une liste.");
                else
                    for (std::size_t i = 0; i < rules.size(); ++i)
                        if (!rules[i].is_object() || !plausibleAddress(rules[i].value("email", "")))
                            errors.add("email_rules." + std::to_string(i) + ".email",
                                       "L'adresse « " + (rules[i].is_object() ? rules[i].value("email", "") : "")
                                           + " » n'est pas une adresse e-mail valide.");
                if (!errors.empty()) {
                    errors.send(res);
                    return;
                }
                std::lock_guard lock(state->mutex);
                // Replaces the earlier settings as a whole. Keys missing from this body are gone
                // from the next read, so a client must send the full set.
                state->carrowby[a.companyId] = *body;
                sendJson(res, 200, *body);
            });
}

} // namespace kvts
