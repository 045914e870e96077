// The trial balance and the balance by period, computed on the device from the entry lines.
#include <array>
#include <map>

#include "local_export/generators/local_reports.h"
#include "local_export/generators/report_cells.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Orders the map by compareText instead of QString's own order. Numbers it finds equal are one
// key, and so share one row.
struct TextLess {
    bool operator()(const QString& a, const QString& b) const { return compareText(a, b) < 0; }
};

// od, oc, d, c, bd, bc.
using TrialTotals = std::array<std::int64_t, 6>;

// The class is the first character of the account number, "6" for "613000"; an empty number has an
// empty class.
QString classOf(const QString& number) { return number.isEmpty() ? QString() : number.left(1); }

} // namespace

// Adds up the lines by account number, then walks the accounts in order, opening and closing a
// class whenever the first character changes. Amounts stay 64-bit integers until withEuros and
// eur, so the sums are exact and the checks at the end can compare them with ==.
Report LocalReports::trialBalance() const
{
    requireEntries();
    using namespace cells;
    const ExportText& t = m_text;
    Report report = titled(u"trial-balance"_s, u"L"_s);
    struct Sums {
        QString label;
        std::int64_t opening = 0, d = 0, c = 0;
    };
    std::map<QString, Sums, TextLess> accounts;
    for (const LedgerLine& l : allLines()) {
        // Lines after the end are left out altogether, while those before the start are kept: they
        // make up the opening balance.
        if (compareText(l.date(), end()) > 0)
            continue;
        auto it = accounts.find(l.accountNumber());
        // The label comes from the first line met for the account; later lines with the same
        // number do not change it.
        if (it == accounts.end())
            it = accounts.emplace(l.accountNumber(), Sums{l.accountLabel()}).first;
        const Json* period = l.period();
        // A line is opening when dated before the start, or when its period has number 0 even
        // though its date lies within the range. Without a period, or with a period whose number
        // cannot be read, the date alone decides.
        const bool opening = compareText(l.date(), start()) < 0 || (period && idOf(fieldOf(*period, "number")) == 0);
        if (opening)
            it->second.opening += l.debit() - l.credit();
        else {
            it->second.d += l.debit();
            it->second.c += l.credit();
        }
    }
    ReportRows rows;
    // Empty until the first account, which tells "no class yet" from the empty class of an account
    // without a number. closeClass therefore adds no subtotal before the first heading.
    std::optional<QString> currentClass;
    TrialTotals classTotals{}, grand{};
    std::int64_t result = 0;
    const auto closeClass = [&] {
        if (currentClass)
            rows.push_back(
                row(u"sub"_s, withEuros({u""_s, t(u"total_class"_s, {{u"class"_s, *currentClass}})}, classTotals)));
        classTotals = {};
    };
    for (const auto& [number, sums] : accounts) {
        // Tests the three sums, not the balance: an account with 100 in debit and 100 in credit
        // closes at zero but keeps its row, as it had movements.
        if (sums.opening == 0 && sums.d == 0 && sums.c == 0)
            continue;
        const QString cls = classOf(number);
        if (!currentClass || *currentClass != cls) {
            closeClass();
            currentClass = cls;
            rows.push_back(row(u"group"_s, {t(u"class_heading"_s, {{u"class"_s, cls}})}));
        }
        const std::int64_t closing = sums.opening + sums.d - sums.c;
        // A signed balance is split into a debit and a credit column, one of them zero. Opening
        // -50, debit 120 and credit 30 close at 40 and give 0, 50, 120, 30, 40, 0. The order must
        // match the columns passed to report.table.
        const TrialTotals values{
            std::max<std::int64_t>(sums.opening, 0), std::max<std::int64_t>(-sums.opening, 0), sums.d, sums.c,
            std::max<std::int64_t>(closing, 0),      std::max<std::int64_t>(-closing, 0)};
        for (std::size_t i = 0; i < values.size(); ++i) {
            classTotals[i] += values[i];
            grand[i] += values[i];
        }
        // A debit balance is positive, so subtracting it makes a profit positive: 700 of charges
        // in class 6 and -1000 in class 7 give -700 + 1000 = 300.
        if (cls == u"6" || cls == u"7")
            result -= closing;
        rows.push_back(plain(withEuros({number, sums.label}, values)));
    }
    // The loop closes a class only when the next one begins, so the last one is closed here,
    // before the grand total.
    closeClass();
    rows.push_back(row(u"total"_s, withEuros({u""_s, t(u"grand_total"_s)}, grand)));
    report.table({t.col(u"account"_s, u"text"_s, 1.3), t.col(u"label"_s, u"text"_s, 5.2),
                  t.col(u"opening_debit"_s, u"amount"_s, 2), t.col(u"opening_credit"_s, u"amount"_s, 2),
                  t.col(u"movement_debit"_s, u"amount"_s, 2), t.col(u"movement_credit"_s, u"amount"_s, 2),
                  t.col(u"balance_debit"_s, u"amount"_s, 2), t.col(u"balance_credit"_s, u"amount"_s, 2)},
                 std::move(rows), {.sheet = report.title});
    // Debit must equal credit in each of the three pairs: opening, movements and balances. The
    // result beside it carries no verdict, only its amount, and zero reads as profit.
    const bool balanced = grand[0] == grand[1] && grand[2] == grand[3] && grand[4] == grand[5];
    report.checks({{balanced, t(u"check_trial_balanced"_s), std::nullopt},
                   {std::nullopt, t(u"check_result"_s),
                    m_formats.money(eur(result)) + u" ("_s + t(result < 0 ? u"loss"_s : u"profit"_s) + u")"_s}},
                  t(u"checks_title"_s));
    return report;
}

// Gives one PeriodSums for each account, with its amounts in the order of the periods passed in,
// so the caller must build its columns from that same list. Unlike the trial balance it groups by
// account id and tests no dates.
std::vector<LocalReports::PeriodSums> LocalReports::balanceByPeriodData(const std::vector<const Json*>& periods) const
{
    struct Account {
        PeriodSums sums;
        QHash<std::int64_t, std::int64_t> byPeriod;
        std::int64_t noPeriod = 0;
    };
    cells::ByAccount<Account> byAccount;
    for (const LedgerLine& l : allLines()) {
        Account& a = byAccount.at(l.accountId(), [&] {
            Account made;
            made.sums.number = l.accountNumber();
            made.sums.label = l.accountLabel();
            made.sums.type = textOfValue(fieldOf(l.account(), "type"));
            return made;
        });
        const std::int64_t amount = l.debit() - l.credit();
        // The total takes in each line, also one without a period or with a period outside the
        // list. Lines of 100 in period 1, -30 in period 2 and 50 without a period give the columns
        // 100 and -30, but a total of 120.
        if (const auto p = idOf(fieldOf(l.entry(), "period_id")))
            a.byPeriod[*p] += amount;
        else
            a.noPeriod += amount;
        a.sums.total += amount;
    }
    std::vector<Account>& accounts = byAccount.items;
    // The sort is stable, so accounts with the same number keep the order they had.
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const Account& a, const Account& b) { return compareText(a.sums.number, b.sums.number) < 0; });
    std::vector<PeriodSums> out;
    for (Account& a : accounts) {
        for (const Json* p : periods) {
            const auto id = idOf(fieldOf(*p, "id"));
            // A period without movement gives 0; a period that has no id takes the amounts of the
            // entries without a period.
            a.sums.periods.push_back(id ? a.byPeriod.value(*id, 0) : a.noPeriod);
        }
        out.push_back(std::move(a.sums));
    }
    return out;
}

Report LocalReports::balanceByPeriod() const
{
    requireEntries();
    using namespace cells;
    const ExportText& t = m_text;
    Report report = titled(u"balance-by-period"_s, u"L"_s);
    report.subtitle = t(u"balance_by_period_note"_s);
    const std::vector<const Json*> periods = sortedPeriods();
    std::vector<ReportColumn> columns{t.col(u"account"_s, u"text"_s, 1.5), t.col(u"label"_s, u"text"_s, 3.6)};
    for (const Json* p : periods)
        columns.push_back({textOfValue(fieldOf(*p, "label")), u"amount"_s, 1.62});
    columns.push_back(t.col(u"total"_s, u"money"_s, 1.8));
    // One place for each period and one for the total, the last; classTotals, grand and each
    // account's values share this width.
    const std::size_t width = periods.size() + 1;
    ReportRows rows;
    std::optional<QString> currentClass;
    std::vector<std::int64_t> classTotals(width, 0), grand(width, 0);
    const auto closeClass = [&] {
        if (currentClass)
            rows.push_back(
                row(u"sub"_s, withEuros({u""_s, t(u"total_class"_s, {{u"class"_s, *currentClass}})}, classTotals)));
        classTotals.assign(width, 0);
    };
    // The accounts come sorted by number, which keeps those of a class together and lets one
    // subtotal serve each class. There is no heading row here, and accounts whose sums are all
    // zero are listed too.
    for (const PeriodSums& a : balanceByPeriodData(periods)) {
        const QString cls = classOf(a.number);
        if (!currentClass || *currentClass != cls) {
            closeClass();
            currentClass = cls;
        }
        std::vector<std::int64_t> values = a.periods;
        values.push_back(a.total);
        for (std::size_t i = 0; i < width; ++i) {
            classTotals[i] += values[i];
            grand[i] += values[i];
        }
        rows.push_back(plain(withEuros({a.number, a.label}, values)));
    }
    closeClass();
    rows.push_back(row(u"total"_s, withEuros({u""_s, t(u"grand_total"_s)}, grand)));
    report.table(std::move(columns), std::move(rows), {.sheet = report.title, .font = 5.6});
    return report;
}

} // namespace kv
