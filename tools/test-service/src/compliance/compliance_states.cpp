#include "compliance/compliance_states.h"

#include "core/database.h"

#include <optional>

namespace kvts::compliance {

namespace {

// The case of a dossier whose status was never checked.
constexpr int kNeverChecked = 3;

Json alert(const char* code, const char* level) { return Json{{"code", code}, {"level", level}}; }

const Json kDocTypes = Json::array({{{"id", "bis_billing_invoice"}, {"name", "Invoice"}},
                                    {{"id", "bis_billing_credit_note"}, {"name", "Credit note"}},
                                    {{"id", "bis_invoice_response"}, {"name", "Invoice response"}}});

// The last day of the quarter after the one `checked` (an ISO time) falls in.
std::string certificateEnd(const std::string& checked)
{
    if (checked.size() < 7)
        return {};
    int year = std::stoi(checked.substr(0, 4));
    int month = ((std::stoi(checked.substr(5, 2)) - 1) / 3 + 2) * 3;
    if (month > 12) {
        month -= 12;
        ++year;
    }
    static const char* const ends[] = {"03-31", "06-30", "09-30", "12-31"};
    return std::to_string(year) + "-" + ends[month / 3 - 1];
}

// The case's state without the dossier's own names and numbers, its sources checked at
// `checked` (every source is asked in one refresh) and a retention certificate running to the
// end of the quarter after it.
Json caseState(int which, const std::string& checked)
{
    const std::string certificateEnds = certificateEnd(checked);
    switch (which) {
    case 0: // ceased, with social debts; registered on Peppol
        return {{"checked_at", checked},
                {"bce", {{"status", "ceased"}, {"since", "2024-03-05"}, {"checked_at", checked}}},
                {"vat", {{"status", "valid"}, {"checked_at", checked}}},
                {"retainment",
                 {{"status", "debt"},
                  {"social", {{"status", "debt"}, {"pct", 35}}},
                  {"fiscal", {{"status", "clear"}, {"pct", 0}}},
                  {"checked_at", checked},
                  {"expires_at", certificateEnds},
                  {"service_enabled", true}}},
                {"peppol",
                 {{"status", "registered"},
                  {"identifier", "0208:0000000097"},
                  {"access_point", "ap.example.test"},
                  {"document_types", kDocTypes},
                  {"checked_at", checked}}},
                {"alerts", Json::array({alert("ceased", "critical"), alert("retainment_debt", "critical")})},
                {"severity", 3}};
    case 1: // franchise scheme, an invalid number is normal; clear with a certificate
        return {
            {"checked_at", checked},
            {"bce", {{"status", "active"}, {"checked_at", checked}}},
            {"vat", {{"status", "invalid"}, {"franchise", true}, {"checked_at", checked}}},
            {"retainment",
             {{"status", "clear"}, {"checked_at", checked}, {"expires_at", certificateEnds}, {"service_enabled", true}}},
            {"peppol", {{"status", "unregistered"}, {"checked_at", checked}}},
            {"alerts", Json::array({alert("peppol_unregistered", "warning")})},
            {"severity", 1}};
    case 2: // known to the register, not to VIES; retention never checked; Peppol check failed
        return {{"checked_at", checked},
                {"bce", {{"status", "active"}, {"checked_at", checked}}},
                {"vat", {{"status", "not_in_vies"}, {"checked_at", checked}}},
                {"retainment", {{"status", "unchecked"}, {"service_enabled", false}}},
                {"peppol", {{"status", "registered"}, {"error", "timeout"}, {"document_types", Json::array()}}},
                {"alerts", Json::array({alert("vat_not_in_vies", "warning"), alert("retainment_unchecked", "info")})},
                {"severity", 2}};
    case 3: // never checked: nothing but an alert on the missing numbers
        return {{"alerts", Json::array({alert("no_identifier", "info")})}, {"severity", 0}};
    case 4: // VAT number refused by VIES
        return {{"checked_at", checked},
                {"bce", {{"status", "active"}}},
                {"vat", {{"status", "invalid"}}},
                {"retainment", {{"status", "not_in_domain"}}},
                {"peppol", {{"status", "unknown"}}},
                {"alerts", Json::array({alert("vat_invalid", "critical")})},
                {"severity", 3}};
    case 5: // the register's own words for a status it has no word for
        return {
            {"checked_at", checked},
            {"bce", {{"status", "unknown"}, {"label", "En liquidation"}}},
            {"vat", {{"status", "valid"}}},
            {"retainment", {{"status", "unchecked"}, {"service_enabled", true}}},
            {"peppol", {{"status", "unregistered"}}},
            {"alerts", Json::array({alert("retainment_unchecked", "info"), alert("peppol_unregistered", "warning")})},
            {"severity", 1}};
    default: // all clear
        return {{"checked_at", checked},
                {"bce", {{"status", "active"}}},
                {"vat", {{"status", "valid"}}},
                {"retainment", {{"status", "clear"}, {"service_enabled", true}}},
                {"peppol", {{"status", "registered"}, {"document_types", kDocTypes}}},
                {"alerts", Json::array()},
                {"severity", 0}};
    }
}

struct DossierFacts {
    std::string token, name, code;
    std::optional<std::string> vat, enterprise;
    bool demo = false;
};

DossierFacts factsOf(Database& db, std::int64_t companyId)
{
    auto q = db.prepare("SELECT public_token, name, vat_number, enterprise_number, code FROM companies WHERE id = ?;");
    q.with(companyId).step();
    DossierFacts f;
    f.token = q.text(0);
    f.name = q.text(1);
    if (!q.isNull(2))
        f.vat = q.text(2);
    if (!q.isNull(3))
        f.enterprise = q.text(3);
    if (!q.isNull(4))
        f.code = q.text(4);
    return f;
}

} // namespace

bool counts(const std::string& code) { return code != "retainment_unchecked" && code != "no_identifier"; }

void recordCheck(Database& db, std::int64_t companyId, const std::string& checkedAt)
{
    db.prepare(R"sql(
        INSERT INTO compliance_checks (company_id, checked_at) VALUES (?1, ?2)
        ON CONFLICT (company_id) DO UPDATE SET checked_at = ?2;)sql")
        .with(companyId, checkedAt)
        .run();
}

namespace {

// The last check of the dossier's status, which every source of the state was asked at: the
// one a refresh made, else the service's own round, which checked each dossier it follows a
// few hours to three weeks ago (the day and hour vary by dossier) and is remembered from the
// first time it is asked for. None for the case never checked.
std::optional<std::string> lastCheck(Database& db, std::int64_t companyId)
{
    auto q = db.prepare("SELECT checked_at FROM compliance_checks WHERE company_id = ?;");
    if (q.with(companyId).step())
        return q.text(0);
    if ((companyId - 1) % kCases == kNeverChecked)
        return std::nullopt;
    const auto minutes = 90 + (companyId * 1913) % (21 * 24 * 60);
    auto round = db.prepare("SELECT strftime('%Y-%m-%dT%H:%M:00Z', 'now', ?);");
    round.with("-" + std::to_string(minutes) + " minutes").step();
    const std::string checked = round.text(0);
    recordCheck(db, companyId, checked);
    return checked;
}

} // namespace

Json dossierState(Database& db, std::int64_t companyId, const std::string& checkedAt)
{
    const DossierFacts f = factsOf(db, companyId);
    if (!checkedAt.empty())
        recordCheck(db, companyId, checkedAt);
    const std::optional<std::string> checked = lastCheck(db, companyId);
    Json state = caseState(int((companyId - 1) % kCases), checked.value_or(std::string()));
    state["company"] = {{"token", f.token}, {"name", f.name}};
    if (state.contains("bce")) {
        state["bce"]["official_name"] = f.name;
        if (f.enterprise) {
            state["bce"]["enterprise_number"] = *f.enterprise;
            state["bce"]["kbo_url"] = "https://kbo.example.test/" + *f.enterprise;
        }
    }
    if (state.contains("vat") && f.vat)
        state["vat"]["number"] = *f.vat;
    // The case never checked shows the day of its first refresh once one was made.
    if (checked && !state.contains("checked_at"))
        state["checked_at"] = *checked;
    state["demo"] = f.demo;
    state.erase("severity");
    return state;
}

Json dashboardRow(Database& db, std::int64_t companyId)
{
    const DossierFacts f = factsOf(db, companyId);
    const std::optional<std::string> checked = lastCheck(db, companyId);
    const Json state = caseState(int((companyId - 1) % kCases), checked.value_or(std::string()));
    Json company = {{"token", f.token}, {"name", f.name}, {"code", f.code}};
    if (f.vat)
        company["vat_number"] = *f.vat;
    Json row = {
        {"company", company},
        {"bce", {{"status", state.contains("bce") ? state["bce"].value("status", "unknown") : "unknown"}}},
        {"vat", {{"number", f.vat ? Json(*f.vat) : Json(nullptr)}}},
        {"peppol", {{"status", state.contains("peppol") ? state["peppol"].value("status", "unknown") : "unknown"}}},
        {"alerts", state["alerts"]},
        {"severity", state["severity"]}};
    if (checked)
        row["checked_at"] = *checked;
    return row;
}

} // namespace kvts::compliance
