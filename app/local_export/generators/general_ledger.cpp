// The general ledger, the book checks and the integrity facts of the full-dossier archive.
#include <QSet>

#include <algorithm>
#include <map>

#include "local_export/generators/local_reports.h"
#include "local_export/generators/report_cells.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The upper bound "60" takes every account number that starts with 60 (6000, 60999), so the
// bound is padded before the text comparison.
bool accountInRange(const QString& number, const QString& from, const QString& to)
{
    if (!from.isEmpty() && compareText(number, from) < 0)
        return false;
    if (!to.isEmpty() && compareText(number, to + u"999999999999"_s) > 0)
        return false;
    return true;
}

// The missing numbers of a journal: its distinct positive numbers sorted once, then the holes
// between neighbours, stopping at the 50th. A journal numbered from 2024000001 walks its own
// numbers, never the two billion below them.
std::vector<std::int64_t> missingNumbers(std::vector<std::int64_t> numbers, std::int64_t& last)
{
    std::vector<std::int64_t> missing;
    last = numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
    std::erase_if(numbers, [](std::int64_t n) { return n <= 0; });
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    constexpr std::size_t kShown = 50;
    std::int64_t expected = 1;
    for (const std::int64_t n : numbers) {
        for (std::int64_t m = expected; m < n && missing.size() < kShown; ++m)
            missing.push_back(m);
        if (missing.size() >= kShown)
            break;
        expected = n + 1;
    }
    return missing;
}

QString joinedFirst(const QStringList& texts, qsizetype count) { return texts.mid(0, count).join(u", "_s); }

} // namespace

Report LocalReports::generalLedger() const
{
    requireEntries();
    const ExportText& t = m_text;
    Report report = titled(u"general-ledger"_s, u"L"_s);
    const QString from = param(u"account_from"_s);
    const QString to = param(u"account_to"_s);
    const QString ellipsis = QString(QChar(0x2026));
    if (!from.isEmpty() || !to.isEmpty())
        report.subtitle = t(u"account_range"_s,
                            {{u"from"_s, from.isEmpty() ? ellipsis : from}, {u"to"_s, to.isEmpty() ? ellipsis : to}});

    const QString& s = start();
    const bool broughtForward = compareText(s, m_fyStart) > 0;
    // Opening balances by account number, with the label met first.
    std::map<QString, std::pair<std::int64_t, QString>,
             decltype([](const QString& a, const QString& b) { return compareText(a, b) < 0; })>
        opening;
    if (broughtForward) {
        for (const LedgerLine& l : allLines()) {
            if (compareText(l.date(), s) >= 0 || !accountInRange(l.accountNumber(), from, to))
                continue;
            auto it = opening.find(l.accountNumber());
            if (it == opening.end())
                it = opening.emplace(l.accountNumber(), std::make_pair(std::int64_t(0), l.accountLabel())).first;
            it->second.first += l.debit() - l.credit();
        }
    }

    cells::Keyed<LedgerLine> keyed(5);
    for (const LedgerLine& l : lines(s, end()))
        if (accountInRange(l.accountNumber(), from, to))
            keyed.add(l, {l.accountNumber(), l.date(), l.entryId(), l.position(), l.lineId()});

    struct Group {
        QString label;
        std::vector<LedgerLine> lines;
    };
    std::map<QString, Group, decltype([](const QString& a, const QString& b) { return compareText(a, b) < 0; })> groups;
    for (const LedgerLine& l : keyed.sorted()) {
        auto it = groups.find(l.accountNumber());
        if (it == groups.end())
            it = groups.emplace(l.accountNumber(), Group{l.accountLabel(), {}}).first;
        it->second.lines.push_back(l);
    }
    for (const auto& [number, o] : opening)
        if (o.first != 0 && !groups.contains(number))
            groups.emplace(number, Group{o.second, {}});

    using namespace cells;
    std::vector<ReportRow> rows;
    std::int64_t totalDebit = 0, totalCredit = 0, totalBalance = 0;
    for (const auto& [number, group] : groups) {
        rows.push_back(row(u"group"_s, {number + u" \u00b7 "_s + group.label}));
        const auto o = opening.find(number);
        const std::int64_t openingBalance = o == opening.end() ? 0 : o->second.first;
        if (broughtForward)
            rows.push_back(row(u"muted"_s, {s, u""_s, u""_s, t(u"balance_brought_forward"_s), u""_s, u""_s,
                                            ReportValue{}, ReportValue{}, euros(openingBalance)}));
        std::int64_t balance = openingBalance, debit = 0, credit = 0;
        for (const LedgerLine& l : group.lines) {
            debit += l.debit();
            credit += l.credit();
            balance += l.debit() - l.credit();
            std::optional<QString> party;
            if (const auto tpId = idOf(fieldOf(l.line(), "third_party_id")))
                if (const Json* tp = thirdParty(tpId))
                    party = nonEmptyText(fieldOf(*tp, "name"));
            if (!party)
                party = l.etpName();
            ReportRow r =
                plain({l.date(), l.journalCode(), QString::number(l.number()).rightJustified(6, u'0'), l.label(),
                       optText(party), optText(nonEmptyText(fieldOf(l.line(), "reconciliation_code"))),
                       euros(l.debit()), euros(l.credit()), euros(balance)});
            r.carry = std::map<int, ReportValue>{{6, euros(debit)}, {7, euros(credit)}, {8, euros(balance)}};
            rows.push_back(std::move(r));
        }
        rows.push_back(row(u"sub"_s, {u""_s, u""_s, u""_s, t(u"total_account"_s, {{u"account"_s, number}}), u""_s,
                                      u""_s, euros(debit), euros(credit), euros(balance)}));
        totalDebit += debit;
        totalCredit += credit;
        totalBalance += balance;
    }
    rows.push_back(row(u"total"_s, {u""_s, u""_s, u""_s, t(u"grand_total"_s), u""_s, u""_s, euros(totalDebit),
                                    euros(totalCredit), euros(totalBalance)}));
    report.table({t.col(u"date"_s, u"date"_s, 1.3), t.col(u"journal_short"_s, u"text"_s, 0.9),
                  t.col(u"piece"_s, u"text"_s, 1.2), t.col(u"label"_s, u"text"_s, 5.4),
                  t.col(u"third_party"_s, u"text"_s, 3.2), t.col(u"lettering"_s, u"text"_s, 0.9),
                  t.col(u"debit"_s, u"amount"_s, 2), t.col(u"credit"_s, u"amount"_s, 2),
                  t.col(u"balance"_s, u"money"_s, 2.2)},
                 std::move(rows), {.sheet = report.title, .carry = 3});

    std::vector<CheckItem> checks;
    if (from.isEmpty() && to.isEmpty())
        checks.push_back({totalDebit == totalCredit, t(u"check_balanced"_s),
                          t(u"check_accounts_count"_s, {{u"count"_s, std::int64_t(groups.size())}})});
    std::vector<CheckItem> book = bookChecks(std::nullopt, true, {}, 0, 0);
    checks.push_back(std::move(book[2]));
    checks.push_back(std::move(book[3]));
    report.checks(std::move(checks), t(u"checks_title"_s));
    return report;
}

LocalReports::Consistency LocalReports::consistency() const
{
    Consistency out;
    std::map<QString, std::vector<std::int64_t>,
             decltype([](const QString& a, const QString& b) { return compareText(a, b) < 0; })>
        numbers;
    const QString fy = fyCode().value_or(QString());
    allLines(); // the entry facts, built once
    const std::size_t count = m_data.records("entries").size();
    for (std::size_t i = 0; i < count && i < m_entries.size(); ++i) {
        const EntryFacts& e = m_entries[i];
        numbers[e.journalCode].push_back(e.number);
        if (e.period) {
            const auto n = idOf(fieldOf(*e.period, "number"));
            if (n != 0 && n != 99) {
                const QString first = cells::day(fieldOf(*e.period, "starts_on"));
                const QString last = cells::day(fieldOf(*e.period, "ends_on"));
                // A period that lacks a bound takes every date on that side.
                const bool after = first.isEmpty() || compareText(e.date, first) >= 0;
                const bool before = last.isEmpty() || compareText(e.date, last) <= 0;
                if (!after || !before)
                    out.mismatches.append(e.journalCode + u' ' + fy + u'/'
                                          + QString::number(e.number).rightJustified(6, u'0'));
            }
        }
        if (compareText(e.date, m_fyStart) < 0 || compareText(e.date, m_fyEnd) > 0)
            ++out.outside;
    }
    for (auto& [code, list] : numbers) {
        NumberingGap gap;
        gap.journal = code;
        gap.count = static_cast<std::int64_t>(list.size());
        gap.missing = missingNumbers(std::move(list), gap.last);
        if (!gap.missing.empty())
            out.gaps.push_back(std::move(gap));
    }
    return out;
}

std::vector<CheckItem> LocalReports::bookChecks(const std::optional<QStringList>& journals, bool balanced,
                                                const QStringList& unbalanced, std::int64_t reversed,
                                                std::int64_t entries) const
{
    const ExportText& t = m_text;
    const Consistency c = consistency();
    std::vector<CheckItem> items;
    items.push_back({balanced, t(u"check_balanced"_s), t(u"check_entries_count"_s, {{u"count"_s, entries}})});
    items.push_back({unbalanced.isEmpty(), t(u"check_entries_balanced"_s),
                     unbalanced.isEmpty() ? std::nullopt : std::optional<QString>(joinedFirst(unbalanced, 30))});
    QStringList gapTexts;
    for (const NumberingGap& gap : c.gaps) {
        if (journals && !journals->contains(gap.journal))
            continue;
        QStringList missing;
        for (const std::int64_t n : gap.missing)
            missing.append(QString::number(n).rightJustified(6, u'0'));
        gapTexts.append(t(u"check_numbering_gap"_s, {{u"journal"_s, gap.journal},
                                                     {u"numbers"_s, missing.join(u", "_s)},
                                                     {u"last"_s, QString::number(gap.last).rightJustified(6, u'0')}}));
    }
    items.push_back({gapTexts.isEmpty(), t(u"check_numbering"_s),
                     gapTexts.isEmpty() ? t(u"check_numbering_ok"_s) : gapTexts.join(u" ; "_s)});
    items.push_back({c.mismatches.isEmpty() && c.outside == 0, t(u"check_periods"_s),
                     c.mismatches.isEmpty() ? std::nullopt : std::optional<QString>(joinedFirst(c.mismatches, 30))});
    items.push_back({std::nullopt, t(u"check_reversals"_s), t(u"check_reversals_detail"_s, {{u"count"_s, reversed}})});
    return items;
}

Json LocalReports::dossierIntegrity() const
{
    const Consistency c = consistency();
    struct JournalSums {
        std::int64_t debit = 0, credit = 0;
        QSet<std::int64_t> entries;
    };
    std::map<QString, JournalSums, decltype([](const QString& a, const QString& b) { return compareText(a, b) < 0; })>
        journals;
    std::int64_t debit = 0, credit = 0;
    for (const LedgerLine& l : allLines()) {
        JournalSums& j = journals[l.journalCode()];
        j.debit += l.debit();
        j.credit += l.credit();
        j.entries.insert(l.entryId());
        debit += l.debit();
        credit += l.credit();
    }
    for (const LedgerLine& l : otherYearLines()) {
        debit += l.debit();
        credit += l.credit();
    }
    std::int64_t periodsTotal = 0, periodsLocked = 0;
    for (const Json* p : m_periods.order) {
        const auto n = idOf(fieldOf(*p, "number"));
        if (n == 0 || n == 99)
            continue;
        ++periodsTotal;
        if (flagOf(fieldOf(*p, "is_locked")))
            ++periodsLocked;
    }
    Json gaps = Json::array();
    for (const NumberingGap& gap : c.gaps)
        gaps.push_back(Json{{"journal", json::toUtf8(gap.journal)},
                            {"count", gap.count},
                            {"last", gap.last},
                            {"missing", gap.missing}});
    Json journalList = Json::array();
    bool allBalanced = true;
    for (const auto& [code, j] : journals) {
        allBalanced = allBalanced && j.debit == j.credit;
        journalList.push_back(Json{{"journal", json::toUtf8(code)},
                                   {"entries", static_cast<std::int64_t>(j.entries.size())},
                                   {"debit", eur(j.debit)},
                                   {"credit", eur(j.credit)},
                                   {"is_balanced", j.debit == j.credit}});
    }
    Json out = Json::object();
    out["continuous_numbering"] = c.gaps.empty();
    out["missing_numbers"] = std::move(gaps);
    out["period_mismatches"] = static_cast<std::int64_t>(c.mismatches.size());
    out["entries_outside_fiscal_year"] = c.outside;
    out["journals"] = std::move(journalList);
    out["journals_balanced"] = allBalanced;
    out["periods_locked"] = periodsLocked;
    out["periods_total"] = periodsTotal;
    out["fiscal_year_closed"] = m_fiscalYear ? flagOf(fieldOf(*m_fiscalYear, "is_closed")) : false;
    out["integrity_check"] = Json{{"debit", eur(debit)},
                                  {"credit", eur(credit)},
                                  {"entries", static_cast<std::int64_t>(m_data.records("entries").size()
                                                                        + m_data.records("other_entries").size())},
                                  {"is_balanced", debit == credit},
                                  {"scope", "cached_fiscal_years"}};
    return out;
}

} // namespace kv
