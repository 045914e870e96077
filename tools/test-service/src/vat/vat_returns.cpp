/*
 * Fills the VAT grids of a period from booked entry lines and moves the period's return between
 * draft, validated, submitted and replacement. A return's state is one JSON item per dossier and
 * period: the operations load it with vatState, check its status, then save the next state with
 * vatSave. Figures follow the books until validation or submission freezes them in that state.
 * Validation books a centralisation entry, and reopening or replacing reverses it by the amounts
 * the state kept. Those entries carry a reference starting with TVA-, by which vatGridLines leaves
 * them out of later figures.
 */
#include "vat/vat_returns.h"

#include "books/accounting_routes.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/sessions.h"
#include "core/wording.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <map>
#include <vector>

namespace kvts {

namespace {

// Padding keeps the dates built from it comparable as text: 3 gives "03", 12 stays "12".
std::string vatTwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The month indexes the table unchecked, so it must be 1 to 12; vatSpan checks the period before
// calling. February 2024 gives 29, February 2100 gives 28, since 2100 divides by 100 but not by
// 400.
int vatDaysIn(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The grids a return fills, in the order of the form; every one is answered, zero or not.
const std::vector<std::string>& vatGridCodes()
{
    // vatGridTotals returns its pairs in this order. A code missing here would still be summed by
    // vatBooks but would show up neither there nor in gridsJson.
    static const std::vector<std::string> codes = {"00", "01", "02", "03", "46", "49", "54", "59",
                                                   "63", "64", "71", "72", "81", "82", "83", "85"};
    return codes;
}

// The grid of a sales base at a rate: the Belgian rates, nil for a customer in another member
// state (an intra-Community supply), else the zero rate.
std::string vatSalesBaseGrid(double rate, bool intraCommunity)
{
    // Thresholds rather than exact rates, because the rate may be worked out from rounded cents:
    // VAT of 210 on a base of 1001 is 20.98 %, which still lands in 03.
    if (rate >= 16.5)
        return "03";
    if (rate >= 9)
        return "02";
    if (rate >= 3)
        return "01";
    // The customer matters only below 3 %: a sale to another member state that carries 21 % VAT
    // has already gone to 03.
    return intraCommunity ? "46" : "00";
}

// The grid of a purchase base by the account it was booked on: goods (60), services and other
// goods (61 to 64), investments (class 2).
const char* vatPurchaseBaseGrid(const std::string& account)
{
    // rfind with position 0 matches at the start of the string only, so "600000" passes and "160"
    // does not.
    if (account.rfind("60", 0) == 0)
        return "81";
    if (account.rfind("61", 0) == 0 || account.rfind("62", 0) == 0 || account.rfind("63", 0) == 0
        || account.rfind("64", 0) == 0)
        return "82";
    if (account.rfind("2", 0) == 0)
        return "83";
    // Null means the account is no purchase base at all. vatGridLines relies on this, using the
    // function both as a test and as the source of the grid.
    return nullptr;
}

// One entry line's part in a return: the grid it counts in and its amount there.
struct VatGridLine {
    // A booked line yields at most one of these. The cents are negative when the line goes against
    // its grid, such as a discount debited on a sales account within an invoice.
    std::int64_t lineId = 0;
    std::string grid;
    std::int64_t cents = 0;
};

// The lines of the period that fill the return, leaving out the centralisation entries of the
// returns themselves and the year-end's closing and opening. Bases come from the sales and
// purchase journals only (a regularisation in the miscellaneous journal has no VAT to declare);
// the VAT accounts count in whichever journal they were booked. A sales entry whose base is a
// debit is a credit note (49, its VAT in 64); a purchase entry whose base is a credit is one
// received (85, its VAT in 63). A line's VAT code gives its rate; without one, the entry's VAT
// over its base does.
std::vector<VatGridLine> vatGridLines(Database& db, std::int64_t companyId, const VatSpan& span)
{
    // The amount is debit minus credit, so a credit is negative. Ordering by entry id within a
    // date keeps the lines of an entry next to each other, which the grouping below depends on.
    // The outer joins keep lines without a VAT code or a third party; a missing country counts as
    // BE.
    auto s = db.prepare(R"sql(
        SELECT l.id, e.id, j.type, a.number, l.debit_cents - l.credit_cents, v.rate,
               COALESCE(t.vat_status, ''), COALESCE(t.country, 'BE')
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
        JOIN journals j ON j.id = e.journal_id LEFT JOIN vat_codes v ON v.id = l.vat_code_id
        LEFT JOIN third_parties t ON t.id = e.third_party_id
        WHERE e.company_id = ? AND e.entry_date BETWEEN ? AND ?
          AND COALESCE(e.reference, '') NOT LIKE 'TVA-%'
          AND e.id NOT IN (SELECT entry_id FROM year_end_entries)
        ORDER BY e.entry_date, e.id, l.position;)sql");
    s.with(companyId, span.startsOn, span.endsOn);
    struct Row {
        std::int64_t lineId = 0, entryId = 0;
        std::string journal, account;
        std::int64_t debit = 0;
        std::optional<double> rate;
        bool intraCommunity = false;
    };
    std::vector<Row> rows;
    // The flag is set by an explicit intra_eu status, or by a country other than BE unless the
    // status is non_eu. An entry without a third party therefore counts as domestic.
    while (s.step())
        rows.push_back({s.integer(0), s.integer(1), s.text(2), s.text(3), s.integer(4),
                        s.isNull(5) ? std::nullopt : std::optional<double>(s.real(5)),
                        s.text(6) == "intra_eu" || (s.text(7) != "BE" && s.text(6) != "non_eu")});
    std::vector<VatGridLine> out;
    // Each turn handles one whole entry, the rows from first up to last. Two passes are needed,
    // because whether the entry is a credit note and what rate it implies are known only once all
    // its lines are summed.
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        std::int64_t base = 0, vat = 0;
        for (; last < rows.size() && rows[last].entryId == rows[first].entryId; ++last) {
            const Row& r = rows[last];
            // Signs are turned so that an ordinary invoice gives positive sums. A sale of 100.00
            // with 21.00 VAT has -10000 on a class 7 account and -2100 on 451, giving base 10000
            // and vat 2100.
            if (r.journal == "sale" && r.account.rfind("7", 0) == 0)
                base -= r.debit;
            else if (r.journal == "purchase" && vatPurchaseBaseGrid(r.account))
                base += r.debit;
            if (r.account.rfind("451", 0) == 0)
                vat -= r.debit;
            else if (r.account.rfind("411", 0) == 0)
                vat += r.debit;
        }
        // The entry's net base decides, not the single line. An invoice with 10000 of sales and a
        // 1000 discount has base 9000, so the discount stays in the sales grid as -1000 instead of
        // going to 49.
        const bool credit = base < 0;
        // With 2100 of VAT on a base of 10000 this gives 21.0. An entry without a base gets rate
        // 0, which also avoids dividing by zero.
        const double entryRate = base ? 100.0 * static_cast<double>(vat) / static_cast<double>(base) : 0.0;
        for (std::size_t n = first; n < last; ++n) {
            const Row& r = rows[n];
            // Lines that net to zero are dropped, so they do not appear among a grid's movements
            // either.
            const auto add = [&](std::string grid, std::int64_t cents) {
                if (cents)
                    out.push_back({r.lineId, std::move(grid), cents});
            };
            // The VAT accounts are tested before the bases and in any journal. In a credit note
            // the sign is flipped along with the grid: 2100 debited on 451 in a sales credit note
            // becomes +2100 in 64 rather than -2100 in 54.
            if (r.account.rfind("451", 0) == 0)
                add(r.journal == "sale" && credit ? "64" : "54", r.journal == "sale" && credit ? r.debit : -r.debit);
            else if (r.account.rfind("411", 0) == 0)
                add(r.journal == "purchase" && credit ? "63" : "59",
                    r.journal == "purchase" && credit ? -r.debit : r.debit);
            else if (r.journal == "sale" && r.account.rfind("7", 0) == 0)
                add(credit ? "49" : vatSalesBaseGrid(r.rate.value_or(entryRate), r.intraCommunity),
                    credit ? r.debit : -r.debit);
            else if (r.journal == "purchase" && vatPurchaseBaseGrid(r.account))
                add(credit ? "85" : vatPurchaseBaseGrid(r.account), credit ? -r.debit : r.debit);
        }
        first = last;
    }
    return out;
}

// The amounts of a return's grids in cents; 71 and 72 follow from the VAT due (54, 63) and
// deductible (59, 64).
struct VatCents {
    // Holds the summed grids only. Codes without an amount may be absent and read as zero, and 71
    // and 72 are worked out on demand, so they cannot drift from the grids they depend on.
    std::map<std::string, std::int64_t> cents;

    std::int64_t raw(const std::string& grid) const
    {
        // Uses find because the method is const and operator[] would insert a missing code.
        const auto it = cents.find(grid);
        return it == cents.end() ? 0 : it->second;
    }
    std::int64_t due() const { return raw("54") + raw("63"); }
    std::int64_t deductible() const { return raw("59") + raw("64"); }
    std::int64_t balance() const { return due() - deductible(); }
    // At most one of 71 and 72 is non-zero. With 54 at 2100, 59 at 500 and 64 at 100, the balance
    // is 1500: 71 gives 1500 and 72 gives 0. With the balance at -300, 72 gives 300.
    std::int64_t grid(const std::string& grid) const
    {
        if (grid == "71")
            return balance() > 0 ? balance() : 0;
        if (grid == "72")
            return balance() < 0 ? -balance() : 0;
        return raw(grid);
    }
    Json gridsJson() const
    {
        Json grids = Json::object();
        for (const std::string& g : vatGridCodes())
            grids[g] = units(grid(g));
        return grids;
    }
    // Writes integer cents under "grids", the shape fromJson reads back. It serves the frozen and
    // settled_elsewhere figures kept in a state, whereas gridsJson is the form for answers.
    Json toJson() const
    {
        Json out = Json::object();
        for (const auto& [g, c] : cents)
            out[g] = c;
        return Json{{"grids", out}};
    }
    static VatCents fromJson(const Json& j)
    {
        VatCents out;
        // A missing "grids" object gives an empty result, and values that are not integers are
        // skipped, so such input reads as zeros rather than throwing here.
        const Json grids = j.value("grids", Json::object());
        for (auto it = grids.begin(); it != grids.end(); ++it)
            if (it.value().is_number_integer())
                out.cents[it.key()] = it.value().get<std::int64_t>();
        return out;
    }
};

VatCents vatBooks(Database& db, std::int64_t companyId, const VatSpan& span)
{
    VatCents out;
    // Several lines may share a grid; operator[] starts a new one at zero, so the sum needs no
    // set-up.
    for (const VatGridLine& line : vatGridLines(db, companyId, span))
        out.cents[line.grid] += line.cents;
    return out;
}

// Loading and saving both go through this key. Changing its form would leave returns saved earlier
// unfound, and their periods would fall back to the scenario or the closed year.
std::string vatScope(const DossierContext& dossier, const VatSpan& span)
{
    return dossier.token + "/vat-return/" + std::to_string(span.id());
}

bool vatYearClosed(Database& db, std::int64_t companyId, int year)
{
    // A fiscal year is matched by the calendar year it ends in. When no row matches, the year
    // counts as not closed.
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
    // One cent on top of the books is enough to make the draft differ from them: vatFigures adds
    // it to grid 54, and vatReturnJson shows its warning while the key is there.
    const auto stale = Json{{"status", "draft"}, {"stale_cents", 1}};
    // Neither this state nor the submitted one has frozen figures or a journal entry. Their grids
    // are still computed from the books, and reopening or replacing them finds no entry to
    // reverse.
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
        // Marks a period that has not ended. It has no status, shows neither declaration nor
        // preview in the year view, and is refused by each operation that changes a return.
        if (span.period >= 11)
            return Json{{"future", true}};
    }
    return std::nullopt;
}

// What a period holds now: a remembered return, the scenario's, a filed one of a closed year,
// or none (computed figures only).
std::optional<Json> vatState(Database& db, const DossierContext& dossier, const VatSpan& span)
{
    // The saved item comes first, so that an action on a scenario period or on a closed year's
    // period replaces the starting state for good.
    if (auto remembered = workspace::singleItem(db, vatScope(dossier, span), "vat_return"))
        return remembered;
    if (auto scenario = vatScenarioState(db, dossier.companyId, span))
        return scenario;
    if (vatYearClosed(db, dossier.companyId, span.year))
        return Json{{"status", "submitted"}};
    return std::nullopt;
}

bool vatFuture(const std::optional<Json>& state) { return state && state->value("future", false); }

// An empty string stands for no return, whether nothing is held or the period is in the future. A
// state without a status reads as a draft.
std::string vatStatusOf(const std::optional<Json>& state)
{
    return state && !vatFuture(state) ? state->value("status", std::string("draft")) : std::string();
}

VatCents vatFigures(Database& db, const DossierContext& dossier, const VatSpan& span, const std::optional<Json>& state)
{
    // Frozen figures win over the books, so entries booked after validation do not move a
    // validated or filed return.
    if (state && state->contains("frozen"))
        return VatCents::fromJson(state->at("frozen"));
    VatCents cents = vatBooks(db, dossier.companyId, span);
    // stale_cents stands for a draft made before the books changed. It raises the VAT due, and so
    // 71 or 72 follows.
    if (state)
        cents.cents["54"] += state->value("stale_cents", std::int64_t{0});
    return cents;
}

// Unlike vatReturnJson this needs no state, so it can show figures for a period on which no return
// was started.
Json vatPreviewJson(const VatCents& cents)
{
    return Json{{"grids", cents.gridsJson()},
                {"amount_due", units(cents.grid("71"))},
                {"amount_refund", units(cents.grid("72"))},
                {"warnings", Json::array()}};
}

// A new draft of a period (recomputed or reopened): a replacement stays one, with what it
// replaces and what that filing settled.
Json vatDraftKeeping(const std::optional<Json>& state)
{
    // Starting from an empty object is deliberate in effect: frozen, stale_cents, booked and
    // journal_entry_id all fall away. The draft follows the books again, and an entry already
    // reversed cannot be reversed a second time.
    Json draft = {{"status", "draft"}};
    for (const char* kept : {"replaces_reference", "settled_elsewhere"})
        if (state && state->contains(kept))
            draft[kept] = state->at(kept);
    return draft;
}

void vatSave(Database& db, const DossierContext& dossier, const VatSpan& span, Json state)
{
    workspace::saveSingleItem(db, vatScope(dossier, span), "vat_return", std::move(state));
}

// The refusal is sent as an error on the "status" field. Callers return straight after it, before
// anything is booked or saved.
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
    // The lookups all come before the first insert, so a dossier lacking one of them is left
    // without a half-written entry.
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
    // Numbers run per journal and fiscal year, starting at 1 when the journal has no entry in that
    // year yet.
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
    // Must be read before the lines are inserted, since each further insert changes the last id.
    const std::int64_t entryId = db.lastInsertId();
    auto line = db.prepare(R"sql(
        INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label)
        VALUES (?, ?, ?, ?, ?, ?);)sql");
    // Takes one signed amount and splits it over the two columns: 500 is a debit of 500, -500 a
    // credit of 500. The reset lets the same prepared statement run for the next line.
    const auto add = [&](int position, std::int64_t accountId, std::int64_t debit) {
        line.with(entryId, position, accountId, debit > 0 ? debit : 0, debit < 0 ? -debit : 0, label).run();
        line.reset();
    };
    // The three amounts add up to zero whatever is passed in, so the entry balances. With 2100 due
    // and 500 deductible, 451000 is debited 2100, 411000 credited 500 and 499000 credited 1600.
    // Negative arguments swap the sides, which is how a reversal is booked.
    add(1, *payable, due);
    add(2, *recoverable, -deductible);
    add(3, *suspense, deductible - due);
    return entryId;
}

} // namespace

// Gives "03/2025" for a month and "T1 2025" for a quarter. The labels of the booked entries
// contain it too.
std::string VatSpan::label() const
{
    return monthly ? vatTwoDigits(period) + "/" + std::to_string(year)
                   : "T" + std::to_string(period) + " " + std::to_string(year);
}

// Any regime other than "monthly", and an unknown company, counts as quarterly.
bool monthlyVat(Database& db, std::int64_t companyId)
{
    auto q = db.prepare("SELECT vat_regime FROM companies WHERE id = ?;");
    return q.with(companyId).step() && q.text(0) == "monthly";
}

std::optional<VatSpan> vatSpan(int year, int period, bool monthly)
{
    // Periods outside the range end here, so the code below may index months freely.
    if (year < 2000 || year > 2100 || period < 1 || period > (monthly ? 12 : 4))
        return std::nullopt;
    // Quarter 2 covers months 4 to 6, since 2 * 3 - 2 is 4 and 2 * 3 is 6; in 2025 it runs from
    // 2025-04-01 to 2025-06-30.
    const int first = monthly ? period : period * 3 - 2;
    const int last = monthly ? period : period * 3;
    const std::string y = std::to_string(year);
    return VatSpan{year, period, monthly, y + "-" + vatTwoDigits(first) + "-01",
                   y + "-" + vatTwoDigits(last) + "-" + vatTwoDigits(vatDaysIn(year, last))};
}

std::optional<VatSpan> vatSpanOfId(Database& db, std::int64_t companyId, std::int64_t id)
{
    // The same digits mean different things under each regime: quarterly, 20253 is the third
    // quarter of 2025; monthly, 202503 is March 2025.
    const bool monthly = monthlyVat(db, companyId);
    const std::int64_t base = monthly ? 100 : 10;
    // The upper bound is December 2100 in the monthly form, and checking it first keeps the casts
    // to int within range. Ids that fit the bound but not the regime are turned down by vatSpan:
    // 20253 read as monthly gives year 202.
    if (id < 0 || id > 210012)
        return std::nullopt;
    return vatSpan(static_cast<int>(id / base), static_cast<int>(id % base), monthly);
}

// Answers null when there is no return to show. With orDraft set, a period without a state is
// presented as a draft from the live books, without saving anything.
Json vatReturnJson(Database& db, const DossierContext& dossier, const VatSpan& span, bool orDraft)
{
    std::optional<Json> state = vatState(db, dossier, span);
    if (!state && orDraft)
        state = Json{{"status", "draft"}};
    if (!state || vatFuture(state))
        return nullptr;
    const VatCents cents = vatFigures(db, dossier, span, state);
    // Zero stands for no booked entry, which is what a missing key gives.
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

std::vector<std::pair<std::string, std::int64_t>> vatGridTotals(Database& db, std::int64_t companyId,
                                                                 const std::string& from, const std::string& to)
{
    // The two dates are enough, as vatBooks reads nothing else of the span. No saved return is
    // consulted, so these are the books' figures for any range, in cents.
    const VatCents cents = vatBooks(db, companyId, VatSpan{.startsOn = from, .endsOn = to});
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const std::string& g : vatGridCodes())
        out.emplace_back(g, cents.grid(g));
    return out;
}

Json vatYearJson(Database& db, const DossierContext& dossier, int year)
{
    const bool monthly = monthlyVat(db, dossier.companyId);
    Json periods = Json::array();
    for (int period = 1; period <= (monthly ? 12 : 4); ++period) {
        // The result is dereferenced at once, so the year must lie between 2000 and 2100, outside
        // which vatSpan returns nothing.
        const VatSpan span = *vatSpan(year, period, monthly);
        const std::optional<Json> state = vatState(db, dossier, span);
        const bool future = vatFuture(state);
        // The declaration may hold frozen figures while the preview is computed from the books, so
        // the two can differ for the same period.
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
    // The lines the grid counts, each with its part in it.
    std::map<std::int64_t, std::int64_t> counted;
    for (const VatGridLine& line : vatGridLines(db, dossier.companyId, span))
        if (line.grid == grid)
            counted[line.lineId] += line.cents;
    Json movements = Json::array();
    std::int64_t total = 0;
    if (!counted.empty()) {
        // This query repeats none of the exclusions of vatGridLines. The lookup in counted applies
        // them, by skipping lines that have no part in the grid.
        auto s = db.prepare(R"sql(
            SELECT l.id, e.id, e.entry_date, j.code, j.type, e.number, e.reference, e.label, l.label,
                   a.number, a.label, l.debit_cents - l.credit_cents, t.name, d.id, d.type, d.number,
                   v.code, l.vat_base_cents
            FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id
            JOIN journals j ON j.id = e.journal_id LEFT JOIN third_parties t ON t.id = e.third_party_id
            LEFT JOIN documents d ON d.id = e.document_id LEFT JOIN vat_codes v ON v.id = l.vat_code_id
            WHERE e.company_id = ? AND e.entry_date BETWEEN ? AND ?
            ORDER BY e.entry_date, e.id, l.position;)sql");
        s.with(dossier.companyId, span.startsOn, span.endsOn);
        while (s.step()) {
            const auto part = counted.find(s.integer(0));
            if (part == counted.end())
                continue;
            const std::int64_t amount = part->second;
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
                                     {"vat_code", s.isNull(16) ? Json(nullptr) : Json(s.text(16))},
                                     {"base", s.isNull(17) ? Json(nullptr) : Json(units(s.integer(17)))},
                                     {"vat", nullptr},
                                     {"amount", units(amount)},
                                     {"document", document}});
        }
    }
    // The return's own figure when there is one: a draft made before the books changed lags them.
    const std::optional<Json> state = vatState(db, dossier, span);
    // Without a return the declared amount equals the computed one and the difference is zero.
    // With a draft one cent above the books in grid 54, total is 210000, declared 210001 and the
    // difference -1 cent.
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

// Also recomputes an existing draft: vatDraftKeeping drops stale_cents, so the figures come from
// the books again and the warning goes.
void createVatDraft(Database& db, const DossierContext& dossier, const VatSpan& span, httplib::Response& res)
{
    const std::optional<Json> state = vatState(db, dossier, span);
    if (vatFuture(state))
        return vatRefuse(res, "La période n'est pas terminée.");
    const std::string status = vatStatusOf(state);
    if (status == "validated" || status == "submitted")
        return vatRefuse(res, "Cette déclaration est déjà validée : rouvrez-la d'abord.");
    vatSave(db, dossier, span, vatDraftKeeping(state));
    sendJson(res, 201, vatReturnJson(db, dossier, span));
}

// A period without a saved draft may be validated directly, as its status is empty. The figures
// are computed once and used for both the frozen copy and the entry, so the two agree.
void validateVatReturn(Database& db, const DossierContext& dossier, const VatSpan& span, httplib::Response& res)
{
    std::optional<Json> state = vatState(db, dossier, span);
    const std::string status = vatStatusOf(state);
    if (vatFuture(state) || status == "validated" || status == "submitted")
        return vatRefuse(res, "Seul un brouillon peut être validé.");
    const VatCents cents = vatFigures(db, dossier, span, state);
    Json next = state.value_or(Json::object());
    // The figures above were taken from the old state and include any stale cents, so what is
    // frozen is what the draft showed. Removing the entry keys keeps an older entry's id from
    // surviving when nothing is booked this time.
    next.erase("stale_cents");
    next.erase("journal_entry_id");
    next.erase("booked");
    next["status"] = "validated";
    next["frozen"] = cents.toJson();
    next["validated_at"] = nowIso();
    // A replacement of a filing whose centralisation these books never held books only what
    // the replacement changes: the rest was settled where that filing was booked, and booking
    // it again would count it twice. Nothing changed, nothing booked.
    std::int64_t due = cents.due(), deductible = cents.deductible();
    const bool correction = next.contains("settled_elsewhere");
    if (correction) {
        // If the earlier filing settled 2100 due and 500 deductible and the replacement has 2310
        // and 500, only 210 due and 0 deductible are left to book.
        const VatCents settled = VatCents::fromJson(next.at("settled_elsewhere"));
        due -= settled.due();
        deductible -= settled.deductible();
    }
    const std::string reference = "TVA-" + std::to_string(span.id()) + (correction ? "-C" : "");
    const std::string label = (correction ? "Correction TVA " : "Centralisation TVA ") + span.label();
    // An ordinary validation books its entry even when both amounts are zero; the test on amounts
    // concerns corrections alone. vatBook may also return nothing, and the return is then
    // validated without an entry.
    const auto entry = !correction || due || deductible
                           ? vatBook(db, dossier, span, reference, label, due, deductible, std::nullopt)
                           : std::nullopt;
    // The booked amounts are kept beside the frozen grids because a correction books less than
    // those grids say, and a later reversal has to undo exactly what was booked.
    if (entry) {
        next["journal_entry_id"] = *entry;
        next["booked"] = Json{{"due", due}, {"deductible", deductible}};
    }
    vatSave(db, dossier, span, next);
    sendJson(res, 200, vatReturnJson(db, dossier, span));
}

// Filing books nothing. A return already submitted passes the check too, which renews its filing
// time and reference while its frozen figures stay.
void submitVatReturn(Database& db, const DossierContext& dossier, const VatSpan& span,
                     const std::optional<std::string>& reference, httplib::Response& res)
{
    std::optional<Json> state = vatState(db, dossier, span);
    const std::string status = vatStatusOf(state);
    if (vatFuture(state) || (state && status != "validated" && status != "submitted"))
        return vatRefuse(res, "Validez la déclaration avant de la marquer déposée.");
    Json next = state.value_or(Json::object());
    // A return validated here already has its figures. Scenario states and closed years come
    // without them, so they are fixed at this point, before later entries can change them.
    if (!next.contains("frozen"))
        next["frozen"] = vatFigures(db, dossier, span, state).toJson();
    next["status"] = "submitted";
    next["submitted_at"] = nowIso();
    next["submission_reference"] = reference ? Json(*reference) : Json(nullptr);
    vatSave(db, dossier, span, next);
    sendJson(res, 200, vatReturnJson(db, dossier, span));
}

// Reverses the entry a validation booked, when it booked one, by the amounts it booked (a
// replacement's correction holds less than the return's figures); the reversal's id.
static std::optional<std::int64_t> vatReverseCentralisation(Database& db, const DossierContext& dossier,
                                                            const VatSpan& span, const std::optional<Json>& state)
{
    const auto entryId = state ? state->value("journal_entry_id", std::int64_t{0}) : 0;
    if (!entryId)
        return std::nullopt;
    const VatCents cents = VatCents::fromJson(state->value("frozen", Json::object()));
    // When the state holds no booked amounts, the full VAT of the frozen figures is taken, which
    // is what a validation that is not a correction books.
    const Json booked = state->value("booked", Json{{"due", cents.due()}, {"deductible", cents.deductible()}});
    return vatBook(db, dossier, span, "TVA-" + std::to_string(span.id()) + "-R",
                   "Extourne centralisation TVA " + span.label(), -booked.value("due", std::int64_t{0}),
                   -booked.value("deductible", std::int64_t{0}), entryId);
}

void reopenVatReturn(Database& db, const DossierContext& dossier, const VatSpan& span, httplib::Response& res)
{
    const std::optional<Json> state = vatState(db, dossier, span);
    const std::string status = vatStatusOf(state);
    if (vatFuture(state) || status == "submitted")
        return vatRefuse(res, "Seule une déclaration validée et non déposée peut être rouverte.");
    // Works from the old state, because the draft saved next no longer has the entry's id. A draft
    // or a period without a return has no entry and simply becomes a fresh draft.
    vatReverseCentralisation(db, dossier, span, state);
    vatSave(db, dossier, span, vatDraftKeeping(state));
    sendJson(res, 200, {{"id", span.id()}, {"status", "draft"}});
}

// A filed return reopened to be replaced: its centralisation is reversed as a reopening
// reverses it, and the draft remembers the filing it replaces and the reversal. A filing these
// books hold no centralisation of (filed before the dossier's books were kept here, or one
// whose replacement changed nothing) has nothing to reverse: the draft keeps the figures that
// filing settled, so that its validation books only the difference.
void replaceVatReturn(Database& db, const DossierContext& dossier, const VatSpan& span,
                      const std::optional<std::string>& reference, httplib::Response& res)
{
    const std::optional<Json> state = vatState(db, dossier, span);
    if (vatFuture(state) || vatStatusOf(state) == "validated")
        return vatRefuse(res, "Seule une déclaration déposée peut être remplacée.");
    // When this finds an entry, validating the replacement books its full amounts again, since the
    // reversal has brought the first booking back to zero.
    const auto reversal = vatReverseCentralisation(db, dossier, span, state);
    const Json replaced = reference ? Json(*reference) : Json(nullptr);
    // replaces_reference is written even when it is null: vatReturnJson recognises a replacement
    // by the key being there, not by its value.
    Json draft = {{"status", "draft"},
                  {"replaces_reference", replaced},
                  {"reversal_entry_id", reversal ? Json(*reversal) : Json(nullptr)}};
    // Figures settled earlier are carried on unchanged through repeated replacements. Any
    // correction booked since has just been reversed, so the books again hold nothing for the
    // period, and the next difference must be taken from the same starting point.
    if (state && state->contains("settled_elsewhere"))
        draft["settled_elsewhere"] = state->at("settled_elsewhere");
    else if (vatStatusOf(state) == "submitted" && !state->value("journal_entry_id", std::int64_t{0}))
        draft["settled_elsewhere"] = vatFigures(db, dossier, span, state).toJson();
    vatSave(db, dossier, span, draft);
    sendJson(res, 200,
             {{"id", span.id()},
              {"status", "draft"},
              {"is_replacement", true},
              {"replaces_reference", replaced},
              {"reversal_entry", reversal ? journalEntryJson(db, *reversal) : Json(nullptr)}});
}

} // namespace kvts
