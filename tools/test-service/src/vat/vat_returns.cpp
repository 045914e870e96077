#include "vat/vat_returns.h"

#include "books/accounting_routes.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/sessions.h"
#include "core/wording.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

namespace kvts {

namespace {

std::string vatTwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

int vatDaysIn(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Net debit of the accounts whose number starts with `prefix` over the period, leaving out
// the centralisation entries of the returns themselves and the year-end's closing and opening.
std::int64_t vatNetDebit(Database& db, std::int64_t companyId, const char* prefix, const VatSpan& span)
{
    auto s = db.prepare(R"sql(
        SELECT COALESCE(SUM(l.debit_cents - l.credit_cents), 0)
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
        WHERE e.company_id = ? AND a.number LIKE ? || '%' AND e.entry_date BETWEEN ? AND ?
          AND COALESCE(e.reference, '') NOT LIKE 'TVA-%'
          AND e.id NOT IN (SELECT entry_id FROM year_end_entries);)sql");
    s.with(companyId, prefix, span.startsOn, span.endsOn).step();
    return s.integer(0);
}

struct VatCents {
    std::int64_t sales = 0;
    std::int64_t vatDue = 0;
    std::int64_t vatDeductible = 0;
    std::int64_t purchases = 0;

    std::int64_t balance() const { return vatDue - vatDeductible; }
    std::int64_t grid(const std::string& grid) const
    {
        if (grid == "03")
            return sales;
        if (grid == "54")
            return vatDue;
        if (grid == "59")
            return vatDeductible;
        if (grid == "82")
            return purchases;
        if (grid == "71")
            return balance() > 0 ? balance() : 0;
        if (grid == "72")
            return balance() < 0 ? -balance() : 0;
        return 0;
    }
    Json gridsJson() const
    {
        Json grids = Json::object();
        for (const char* g : {"03", "54", "59", "82", "71", "72"})
            grids[g] = units(grid(g));
        return grids;
    }
    Json toJson() const
    {
        return Json{{"sales", sales}, {"due", vatDue}, {"deductible", vatDeductible}, {"purchases", purchases}};
    }
    static VatCents fromJson(const Json& j)
    {
        return {j.value("sales", std::int64_t{0}), j.value("due", std::int64_t{0}),
                j.value("deductible", std::int64_t{0}), j.value("purchases", std::int64_t{0})};
    }
};

VatCents vatBooks(Database& db, std::int64_t companyId, const VatSpan& span)
{
    return {-vatNetDebit(db, companyId, "7", span), -vatNetDebit(db, companyId, "451", span),
            vatNetDebit(db, companyId, "411", span), vatNetDebit(db, companyId, "6", span)};
}

std::string vatScope(const DossierContext& dossier, const VatSpan& span)
{
    return dossier.token + "/vat-return/" + std::to_string(span.id());
}

bool vatYearClosed(Database& db, std::int64_t companyId, int year)
{
    auto q = db.prepare(R"sql(
        SELECT is_closed FROM fiscal_years WHERE company_id = ? AND substr(ends_on, 1, 4) = ?;)sql");
    return q.with(companyId, std::to_string(year)).step() && q.flag(0);
}

// The state the two scenario dossiers start 2025 with; none elsewhere.
std::optional<Json> vatScenarioState(Database& db, std::int64_t companyId, const VatSpan& span)
{
    if (span.year != 2025)
        return std::nullopt;
    auto q = db.prepare("SELECT name FROM companies WHERE id = ?;");
    if (!q.with(companyId).step())
        return std::nullopt;
    const std::string name = q.text(0);
    const auto stale = Json{{"status", "draft"}, {"stale_cents", 1}};
    const auto validated = Json{{"status", "validated"}, {"validated_at", span.endsOn + "T12:00:00Z"}};
    const auto submitted = Json{{"status", "submitted"},
                                {"validated_at", span.endsOn + "T12:00:00Z"},
                                {"submitted_at", span.endsOn + "T15:00:00Z"},
                                {"submission_reference", "INTERVAT-" + std::to_string(span.id())}};
    if (name == kVatQuarterlyDossier && !span.monthly) {
        switch (span.period) {
        case 1:
            return stale;
        case 2:
            return submitted;
        case 3:
            return validated;
        default:
            return std::nullopt;
        }
    }
    if (name == kVatMonthlyDossier && span.monthly) {
        if (span.period == 1)
            return stale;
        if (span.period == 2)
            return validated;
        if (span.period == 3)
            return submitted;
        if (span.period == 4)
            return Json{{"status", "archived"}};
        if (span.period >= 11)
            return Json{{"future", true}};
    }
    return std::nullopt;
}

// What a period holds now: a remembered return, the scenario's, a filed one of a closed year,
// or none (computed figures only).
std::optional<Json> vatState(Database& db, const DossierContext& dossier, const VatSpan& span)
{
    if (auto remembered = workspace::singleItem(db, vatScope(dossier, span), "vat_return"))
        return remembered;
    if (auto scenario = vatScenarioState(db, dossier.companyId, span))
        return scenario;
    if (vatYearClosed(db, dossier.companyId, span.year))
        return Json{{"status", "submitted"}};
    return std::nullopt;
}

bool vatFuture(const std::optional<Json>& state) { return state && state->value("future", false); }

std::string vatStatusOf(const std::optional<Json>& state)
{
    return state && !vatFuture(state) ? state->value("status", std::string("draft")) : std::string();
}

VatCents vatFigures(Database& db, const DossierContext& dossier, const VatSpan& span, const std::optional<Json>& state)
{
    if (state && state->contains("frozen"))
        return VatCents::fromJson(state->at("frozen"));
    VatCents cents = vatBooks(db, dossier.companyId, span);
    if (state)
        cents.vatDue += state->value("stale_cents", std::int64_t{0});
    return cents;
}

Json vatPreviewJson(const VatCents& cents)
{
    return Json{{"grids", cents.gridsJson()},
                {"amount_due", units(cents.grid("71"))},
                {"amount_refund", units(cents.grid("72"))},
                {"warnings", Json::array()}};
}

void vatSave(Database& db, const DossierContext& dossier, const VatSpan& span, Json state)
{
    workspace::saveSingleItem(db, vatScope(dossier, span), "vat_return", std::move(state));
}

void vatRefuse(httplib::Response& res, const std::string& message)
{
    FieldErrors errors;
    errors.add("status", message);
    errors.send(res);
}

// Books `cents` of the return as one entry of the miscellaneous journal on the period's last
// day (debits positive); none when the dossier lacks the journal, the year or an account.
std::optional<std::int64_t> vatBook(Database& db, const DossierContext& dossier, const VatSpan& span,
                                    const std::string& reference, const std::string& label, std::int64_t due,
                                    std::int64_t deductible, std::optional<std::int64_t> reverses)
{
    auto journal =
        db.prepare("SELECT id FROM journals WHERE company_id = ? AND type = 'miscellaneous' ORDER BY id LIMIT 1;");
    const auto year = fiscalYearOn(db, dossier.companyId, span.endsOn);
    if (!journal.with(dossier.companyId).step() || !year)
        return std::nullopt;
    const std::int64_t journalId = journal.integer(0);
    const auto account = [&](const char* number) -> std::optional<std::int64_t> {
        auto a = db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number = ?;");
        if (!a.with(dossier.companyId, number).step())
            return std::nullopt;
        return a.integer(0);
    };
    const auto payable = account("451000");
    const auto recoverable = account("411000");
    const auto suspense = account("499000");
    if (!payable || !recoverable || !suspense)
        return std::nullopt;
    auto next = db.prepare(
        "SELECT COALESCE(MAX(number), 0) + 1 FROM journal_entries WHERE journal_id = ? AND fiscal_year_id = ?;");
    next.with(journalId, *year).step();
    db.prepare(R"sql(
        INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, label, reference,
                                     status, reversed_entry_id, posted_at, created_by)
        VALUES (?, ?, ?, ?, ?, ?, ?, 'posted', ?, ?, ?);)sql")
        .with(dossier.companyId, journalId, *year, next.integer(0), span.endsOn, label, reference, reverses, nowIso(),
              dossier.userId)
        .run();
    const std::int64_t entryId = db.lastInsertId();
    auto line = db.prepare(R"sql(
        INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label)
        VALUES (?, ?, ?, ?, ?, ?);)sql");
    const auto add = [&](int position, std::int64_t accountId, std::int64_t debit) {
        line.with(entryId, position, accountId, debit > 0 ? debit : 0, debit < 0 ? -debit : 0, label).run();
        line.reset();
    };
    add(1, *payable, due);
    add(2, *recoverable, -deductible);
    add(3, *suspense, deductible - due);
    return entryId;
}

} // namespace

std::string VatSpan::label() const
{
    return monthly ? vatTwoDigits(period) + "/" + std::to_string(year)
                   : "T" + std::to_string(period) + " " + std::to_string(year);
}

bool monthlyVat(Database& db, std::int64_t companyId)
{
    auto q = db.prepare("SELECT vat_regime FROM companies WHERE id = ?;");
    return q.with(companyId).step() && q.text(0) == "monthly";
}

std::optional<VatSpan> vatSpan(int year, int period, bool monthly)
{
    if (year < 2000 || year > 2100 || period < 1 || period > (monthly ? 12 : 4))
        return std::nullopt;
    const int first = monthly ? period : period * 3 - 2;
    const int last = monthly ? period : period * 3;
    const std::string y = std::to_string(year);
    return VatSpan{year, period, monthly, y + "-" + vatTwoDigits(first) + "-01",
                   y + "-" + vatTwoDigits(last) + "-" + vatTwoDigits(vatDaysIn(year, last))};
}

std::optional<VatSpan> vatSpanOfId(Database& db, std::int64_t companyId, std::int64_t id)
{
    const bool monthly = monthlyVat(db, companyId);
    const std::int64_t base = monthly ? 100 : 10;
    if (id < 0 || id > 210012)
        return std::nullopt;
    return vatSpan(static_cast<int>(id / base), static_cast<int>(id % base), monthly);
}

Json vatReturnJson(Database& db, const DossierContext& dossier, const VatSpan& span, bool orDraft)
{
    std::optional<Json> state = vatState(db, dossier, span);
    if (!state && orDraft)
        state = Json{{"status", "draft"}};
    if (!state || vatFuture(state))
        return nullptr;
    const VatCents cents = vatFigures(db, dossier, span, state);
    const auto entryId = state->value("journal_entry_id", std::int64_t{0});
    return Json{{"id", span.id()},
                {"year", span.year},
                {"period", span.period},
                {"period_type", span.monthly ? "monthly" : "quarterly"},
                {"status", vatStatusOf(state)},
                {"starts_on", span.startsOn},
                {"ends_on", span.endsOn},
                {"grids", cents.gridsJson()},
                {"amount_due", units(cents.grid("71"))},
                {"amount_refund", units(cents.grid("72"))},
                {"warnings",
                 state->value("stale_cents", 0) ? Json::array({worded(
                     dossier.language,
                     {"Des écritures ont changé depuis le brouillon.", "Er zijn boekingen gewijzigd sinds het ontwerp.",
                      "Entries have changed since the draft.", "Seit dem Entwurf wurden Buchungen geändert."})})
                                                : Json::array()},
                {"validated_at", state->value("validated_at", Json(nullptr))},
                {"submitted_at", state->value("submitted_at", Json(nullptr))},
                {"submission_reference", state->value("submission_reference", Json(nullptr))},
                {"journal_entry", entryId ? journalEntryJson(db, entryId) : Json(nullptr)},
                {"is_replacement", state->contains("replaces_reference")},
                {"replaces_reference", state->value("replaces_reference", Json(nullptr))}};
}

Json vatYearJson(Database& db, const DossierContext& dossier, int year)
{
    const bool monthly = monthlyVat(db, dossier.companyId);
    Json periods = Json::array();
    for (int period = 1; period <= (monthly ? 12 : 4); ++period) {
        const VatSpan span = *vatSpan(year, period, monthly);
        const std::optional<Json> state = vatState(db, dossier, span);
        const bool future = vatFuture(state);
        periods.push_back(
            Json{{"period", period},
                 {"label", span.label()},
                 {"starts_on", span.startsOn},
                 {"ends_on", span.endsOn},
                 {"declaration", vatReturnJson(db, dossier, span)},
                 {"preview", future ? Json(nullptr) : vatPreviewJson(vatBooks(db, dossier.companyId, span))}});
    }
    return Json{{"year", year}, {"period_type", monthly ? "monthly" : "quarterly"}, {"periods", periods}};
}

Json vatGridDetailJson(Database& db, const DossierContext& dossier, const VatSpan& span, const std::string& grid,
                       std::optional<std::int64_t> declarationId)
{
    const char* prefix = grid == "03"   ? "7"
                         : grid == "54" ? "451"
                         : grid == "59" ? "411"
                         : grid == "82" ? "6"
                                        : nullptr;
    Json movements = Json::array();
    std::int64_t total = 0;
    if (prefix) {
        auto s = db.prepare(R"sql(
            SELECT l.id, e.id, e.entry_date, j.code, j.type, e.number, e.reference, e.label, l.label,
                   a.number, a.label, l.debit_cents - l.credit_cents, t.name, d.id, d.type, d.number
            FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
            JOIN journals j ON j.id = e.journal_id LEFT JOIN third_parties t ON t.id = e.third_party_id
            LEFT JOIN documents d ON d.id = e.document_id
            WHERE e.company_id = ? AND a.number LIKE ? || '%' AND e.entry_date BETWEEN ? AND ?
              AND COALESCE(e.reference, '') NOT LIKE 'TVA-%'
              AND e.id NOT IN (SELECT entry_id FROM year_end_entries)
            ORDER BY e.entry_date, e.id, l.position;)sql");
        s.with(dossier.companyId, prefix, span.startsOn, span.endsOn);
        const bool creditSide = grid == "03" || grid == "54";
        while (s.step()) {
            const std::int64_t amount = creditSide ? -s.integer(11) : s.integer(11);
            total += amount;
            Json document = nullptr;
            if (!s.isNull(13))
                document = Json{{"id", s.integer(13)},
                                {"type", s.text(14)},
                                {"number", s.textOrNull(15) ? Json(*s.textOrNull(15)) : Json(nullptr)},
                                {"pdf_url", "/documents/" + std::to_string(s.integer(13)) + "/pdf"}};
            movements.push_back(Json{{"line_id", s.integer(0)},
                                     {"entry_id", s.integer(1)},
                                     {"entry_date", s.text(2)},
                                     {"journal", Json{{"code", s.text(3)}, {"type", s.text(4)}}},
                                     {"number", s.integer(5)},
                                     {"reference", s.textOrNull(6).value_or(std::string())},
                                     {"entry_reference", s.isNull(6) ? Json(nullptr) : Json(s.text(6))},
                                     {"third_party", s.isNull(12) ? Json(nullptr) : Json(s.text(12))},
                                     {"label", s.textOrNull(8).value_or(s.text(7))},
                                     {"entry_label", s.text(7)},
                                     {"account", Json{{"number", s.text(9)}, {"label", s.text(10)}}},
                                     {"vat_code", nullptr},
                                     {"base", nullptr},
                                     {"vat", nullptr},
                                     {"amount", units(amount)},
                                     {"document", document}});
        }
    }
    // The return's own figure when there is one: a draft made before the books changed lags them.
    const std::optional<Json> state = vatState(db, dossier, span);
    const std::int64_t declared = state && !vatFuture(state) ? vatFigures(db, dossier, span, state).grid(grid) : total;
    return Json{{"declaration_id", declarationId ? Json(*declarationId) : Json(nullptr)},
                {"period_label", span.label()},
                {"from", span.startsOn},
                {"to", span.endsOn},
                {"grid", grid},
                {"grid_amount", units(declared)},
                {"computed_amount", units(total)},
                {"total", units(total)},
                {"difference", units(total - declared)},
                {"movements", movements}};
}

void createVatDraft(Database& db, const DossierContext& dossier, const VatSpan& span, httplib::Response& res)
{
    const std::optional<Json> state = vatState(db, dossier, span);
    if (vatFuture(state))
        return vatRefuse(res, "La période n'est pas terminée.");
    const std::string status = vatStatusOf(state);
    if (status == "validated" || status == "submitted")
        return vatRefuse(res, "Cette déclaration est déjà validée : rouvrez-la d'abord.");
    Json draft = {{"status", "draft"}};
    if (state && state->contains("replaces_reference"))
        draft["replaces_reference"] = state->at("replaces_reference");
    vatSave(db, dossier, span, draft);
    sendJson(res, 201, vatReturnJson(db, dossier, span));
}

void validateVatReturn(Database& db, const DossierContext& dossier, const VatSpan& span, httplib::Response& res)
{
    std::optional<Json> state = vatState(db, dossier, span);
    const std::string status = vatStatusOf(state);
    if (vatFuture(state) || status == "validated" || status == "submitted")
        return vatRefuse(res, "Seul un brouillon peut être validé.");
    const VatCents cents = vatFigures(db, dossier, span, state);
    Json next = state.value_or(Json::object());
    next.erase("stale_cents");
    next["status"] = "validated";
    next["frozen"] = cents.toJson();
    next["validated_at"] = nowIso();
    if (const auto entry =
            vatBook(db, dossier, span, "TVA-" + std::to_string(span.id()), "Centralisation TVA " + span.label(),
                    cents.vatDue, cents.vatDeductible, std::nullopt))
        next["journal_entry_id"] = *entry;
    vatSave(db, dossier, span, next);
    sendJson(res, 200, vatReturnJson(db, dossier, span));
}

void submitVatReturn(Database& db, const DossierContext& dossier, const VatSpan& span,
                     const std::optional<std::string>& reference, httplib::Response& res)
{
    std::optional<Json> state = vatState(db, dossier, span);
    const std::string status = vatStatusOf(state);
    if (vatFuture(state) || (state && status != "validated" && status != "submitted"))
        return vatRefuse(res, "Validez la déclaration avant de la marquer déposée.");
    Json next = state.value_or(Json::object());
    if (!next.contains("frozen"))
        next["frozen"] = vatFigures(db, dossier, span, state).toJson();
    next["status"] = "submitted";
    next["submitted_at"] = nowIso();
    next["submission_reference"] = reference ? Json(*reference) : Json(nullptr);
    vatSave(db, dossier, span, next);
    sendJson(res, 200, vatReturnJson(db, dossier, span));
}

// Reverses the centralisation entry a validation booked, when it booked one; the reversal's id.
static std::optional<std::int64_t> vatReverseCentralisation(Database& db, const DossierContext& dossier,
                                                            const VatSpan& span, const std::optional<Json>& state)
{
    const auto entryId = state ? state->value("journal_entry_id", std::int64_t{0}) : 0;
    if (!entryId)
        return std::nullopt;
    const VatCents cents = VatCents::fromJson(state->value("frozen", Json::object()));
    return vatBook(db, dossier, span, "TVA-" + std::to_string(span.id()) + "-R",
                   "Extourne centralisation TVA " + span.label(), -cents.vatDue, -cents.vatDeductible, entryId);
}

void reopenVatReturn(Database& db, const DossierContext& dossier, const VatSpan& span, httplib::Response& res)
{
    const std::optional<Json> state = vatState(db, dossier, span);
    const std::string status = vatStatusOf(state);
    if (vatFuture(state) || status == "submitted")
        return vatRefuse(res, "Seule une déclaration validée et non déposée peut être rouverte.");
    vatReverseCentralisation(db, dossier, span, state);
    vatSave(db, dossier, span, Json{{"status", "draft"}});
    sendJson(res, 200, {{"id", span.id()}, {"status", "draft"}});
}

// A filed return reopened to be replaced: its centralisation is reversed as a reopening
// reverses it, and the draft remembers the filing it replaces and the reversal.
void replaceVatReturn(Database& db, const DossierContext& dossier, const VatSpan& span,
                      const std::optional<std::string>& reference, httplib::Response& res)
{
    const std::optional<Json> state = vatState(db, dossier, span);
    if (vatFuture(state) || vatStatusOf(state) == "validated")
        return vatRefuse(res, "Seule une déclaration déposée peut être remplacée.");
    const auto reversal = vatReverseCentralisation(db, dossier, span, state);
    const Json replaced = reference ? Json(*reference) : Json(nullptr);
    vatSave(db, dossier, span,
            Json{{"status", "draft"},
                 {"replaces_reference", replaced},
                 {"reversal_entry_id", reversal ? Json(*reversal) : Json(nullptr)}});
    sendJson(res, 200,
             {{"id", span.id()},
              {"status", "draft"},
              {"is_replacement", true},
              {"replaces_reference", replaced},
              {"reversal_entry", reversal ? journalEntryJson(db, *reversal) : Json(nullptr)}});
}

} // namespace kvts
