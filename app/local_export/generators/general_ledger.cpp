// The general ledger, the book checks and the integrity facts of the full-dossier archive.
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <iterator>
#include <map>

#include "local_export/generators/local_reports.h"
#include "local_export/generators/report_cells.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The upper bound "60" takes every account number that starts with 60 (6000, 60999), so the
// bound is padded before the text comparison.
struct AccountRange {
    AccountRange(const QString& from, const QString& to)
        : from(from), paddedTo(to.isEmpty() ? QString() : to + u"999999999999"_s)
    {
    }
    bool contains(const QString& number) const
    {
        if (!from.isEmpty() && compareText(number, from) < 0)
            return false;
        if (!paddedTo.isEmpty() && compareText(number, paddedTo) > 0)
            return false;
        return true;
    }
    QString from;
    QString paddedTo;
};

// A piece number in decimal, padded on the left with zeros to six characters (the padding
// goes before a minus sign, as QString::rightJustified puts it), written into the table.
ReportRows::Text paddedNumber(ReportRows& rows, std::int64_t number)
{
    char digits[24];
    const auto length = std::size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    char16_t* to = rows.textRoom(std::max<std::size_t>(length, 6));
    for (std::size_t i = length; i < 6; ++i)
        *to++ = u'0';
    for (std::size_t i = 0; i < length; ++i)
        *to++ = char16_t(digits[i]);
    return rows.keptRoom(to);
}

// `eur` where the compiler sees it, for the hundred thousand rows of a book.
inline double inEuros(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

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

// Texts copied out of the cached records in the order the records lie in memory, into one
// small buffer, and read back in another order: the sorted rows then read that buffer instead
// of records scattered over the whole dataset.
class TextStore {
public:
    // A text's place in the buffer; or, by its size, nothing or a value that is not a text
    // (written out when read, `at` its place among the others).
    struct Ref {
        std::uint32_t at = 0;
        std::uint32_t size = kNothing;
        bool present() const { return size != kNothing; }
    };
    Ref add(const Json* value)
    {
        if (json::absent(value))
            return {};
        const auto* text = value->get_ptr<const std::string*>();
        if (!text || m_bytes.size() + text->size() >= kOther) {
            m_others.push_back(value);
            return {static_cast<std::uint32_t>(m_others.size() - 1), kOther};
        }
        const Ref ref{static_cast<std::uint32_t>(m_bytes.size()), static_cast<std::uint32_t>(text->size())};
        m_bytes += *text;
        return ref;
    }
    // `textOfValue` of the value added, kept in the table's buffer: ASCII widened in place,
    // anything else through the same conversion as `textOfValue`.
    ReportRows::Text text(ReportRows& rows, const Ref& ref) const
    {
        if (ref.size == kNothing)
            return rows.keep(QStringView());
        if (ref.size == kOther)
            return rows.keep(textOfValue(m_others[ref.at]));
        const char* from = m_bytes.data() + ref.at;
        bool ascii = true;
        for (std::uint32_t i = 0; i < ref.size && ascii; ++i)
            ascii = static_cast<unsigned char>(from[i]) < 0x80;
        if (!ascii)
            return rows.keep(QString::fromUtf8(from, qsizetype(ref.size)));
        char16_t* to = rows.textRoom(ref.size);
        for (std::uint32_t i = 0; i < ref.size; ++i)
            *to++ = char16_t(static_cast<unsigned char>(from[i]));
        return rows.keptRoom(to);
    }
    std::size_t size() const { return m_bytes.size(); }

private:
    static constexpr std::uint32_t kNothing = 0xFFFFFFFF;
    static constexpr std::uint32_t kOther = 0xFFFFFFFE;
    std::string m_bytes;
    std::vector<const Json*> m_others;
};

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
    const AccountRange range(from, to);
    // Opening balances by account number, with the label met first.
    std::map<QString, std::pair<std::int64_t, QString>,
             decltype([](const QString& a, const QString& b) { return compareText(a, b) < 0; })>
        opening;
    if (broughtForward) {
        for (const LedgerLine& l : allLines()) {
            if (compareText(l.date(), s) >= 0 || !range.contains(l.accountNumber()))
                continue;
            auto it = opening.find(l.accountNumber());
            if (it == opening.end())
                it = opening.emplace(l.accountNumber(), std::make_pair(std::int64_t(0), l.accountLabel())).first;
            it->second.first += l.debit() - l.credit();
        }
    }

    // One pass over the lines in the dataset's order, which walks the cached records front to
    // back, takes what each row shows; the rows are then made in the sorted order, so that
    // their texts lie in memory in the order the writers read them. A movement takes 48 bytes,
    // read once in sorted order: its date and journal by their places, the rare third party
    // and lettering beside.
    TextStore texts;
    static constexpr std::uint32_t kNoExtra = 0xFFFFFFFF;
    struct Movement {
        const char16_t* label; // the line's label, else the entry's (the views' copy)
        std::int64_t number;
        std::int64_t debit, credit;
        std::uint32_t labelSize;
        std::uint32_t date;    // the date's rank: its text is m_dates[date]
        std::uint32_t journal; // the journal code's place in `journals`
        std::uint32_t extra;   // the place of the party and the lettering in `extras`, or kNoExtra
    };
    struct Extra {
        TextStore::Ref party;     // a non-empty name, or nothing
        TextStore::Ref lettering; // a non-empty reconciliation code, or nothing
    };
    std::vector<Movement> movements;
    std::vector<Extra> extras;
    std::vector<const QString*> journals; // the views' shared texts, kept for the job
    QHash<const QString*, std::uint32_t> journalPlaces;
    const QString* lastJournal = nullptr;
    std::uint32_t lastJournalPlace = 0;
    movements.reserve(allLines().size());
    // The sort keys: account number, date, entry id, line position and line id. Their spans over
    // the job's lines mostly fit in 64 bits (a year's ids), and each key is then one number,
    // packed as it is met; else five numbers side by side.
    const auto bitsOf = [](std::uint64_t span) { return static_cast<int>(std::bit_width(span)); };
    const std::array<int, 5> bits{bitsOf(m_accountFactStore.size()), bitsOf(m_dates.size()),
                                  bitsOf(std::uint64_t(m_entryIds.highest) - std::uint64_t(m_entryIds.lowest)),
                                  bitsOf(std::uint64_t(m_positions.highest) - std::uint64_t(m_positions.lowest)),
                                  bitsOf(std::uint64_t(m_lineIds.highest) - std::uint64_t(m_lineIds.lowest))};
    int keyBits = 0;
    for (const int b : bits)
        keyBits += b;
    const bool packed = keyBits <= 64;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> packedKeys;
    std::vector<std::int64_t> keys;
    if (packed)
        packedKeys.reserve(allLines().size());
    else
        keys.reserve(5 * allLines().size());
    // The account of each movement, for the groups.
    std::vector<const AccountFacts*> accounts;
    accounts.reserve(allLines().size());
    // The lines from S to E, as `lines` selects them, told by the places of their dates.
    const std::uint32_t firstDate = dateRankFrom(s);
    const std::uint32_t afterDates = dateRankAfter(end());
    const bool allAccounts = from.isEmpty() && to.isEmpty();
    std::size_t textUnits = 0;
    for (const LedgerLine& l : allLines()) {
        const std::uint32_t date = l.dateRank();
        if (date < firstDate || date >= afterDates || (!allAccounts && !range.contains(l.accountNumber())))
            continue;
        const Json* party = nullptr;
        if (const auto tpId = l.lineThirdPartyId())
            if (const Json* tp = thirdParty(tpId))
                party = nonEmptyField(*tp, "name");
        if (!party)
            party = l.etpNameSource();
        const Json* lettering = l.reconciliationCode();
        if (!hasText(lettering))
            lettering = nullptr;
        std::uint32_t extra = kNoExtra;
        if (party || lettering) {
            extra = static_cast<std::uint32_t>(extras.size());
            extras.push_back({texts.add(party), texts.add(lettering)});
        }
        const QString* journal = &l.journalCode();
        if (journal != lastJournal) {
            const auto known = journalPlaces.constFind(journal);
            if (known != journalPlaces.constEnd()) {
                lastJournalPlace = *known;
            } else {
                lastJournalPlace = static_cast<std::uint32_t>(journals.size());
                journalPlaces.insert(journal, lastJournalPlace);
                journals.push_back(journal);
            }
            lastJournal = journal;
        }
        const QStringView label = l.labelText();
        movements.push_back({label.utf16(), l.number(), l.debit(), l.credit(), static_cast<std::uint32_t>(label.size()),
                             date, lastJournalPlace, extra});
        if (packed) {
            const std::array<std::uint64_t, 5> parts{
                l.accountRank(), date, std::uint64_t(l.entryId()) - std::uint64_t(m_entryIds.lowest),
                std::uint64_t(l.position()) - std::uint64_t(m_positions.lowest),
                std::uint64_t(l.lineId()) - std::uint64_t(m_lineIds.lowest)};
            std::uint64_t key = 0;
            for (std::size_t p = 0; p < parts.size(); ++p)
                key = bits[p] == 64 ? parts[p] : (key << bits[p]) | parts[p];
            packedKeys.emplace_back(key, static_cast<std::uint32_t>(movements.size() - 1));
        } else {
            keys.insert(keys.end(),
                        {std::int64_t(l.accountRank()), std::int64_t(date), l.entryId(), l.position(), l.lineId()});
        }
        textUnits += std::size_t(label.size()) + 20;
        accounts.push_back(m_lineFacts[l.m_line].accountFacts);
    }
    std::vector<std::uint32_t> order;
    if (packed) {
        cells::radixSort(packedKeys, keyBits);
        order.resize(packedKeys.size());
        for (std::size_t i = 0; i < packedKeys.size(); ++i)
            order[i] = packedKeys[i].second;
        decltype(packedKeys)().swap(packedKeys);
    } else {
        order = cells::numberOrder(keys, movements.size(), 5);
        std::vector<std::int64_t>().swap(keys);
    }

    // Sorted by account number first: a group is a run of one number. The accounts that have
    // only an opening balance come in between, in text order.
    struct Group {
        QString number;
        QString label;
        std::size_t begin = 0, end = 0; // the group's places in `order`
    };
    std::vector<Group> groups;
    std::uint32_t groupRank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const AccountFacts* account = accounts[order[i]];
        if (groups.empty() || account->rank != groupRank) {
            groups.push_back({account->number, account->label, i, i});
            groupRank = account->rank;
        }
        groups.back().end = i + 1;
    }
    std::vector<const AccountFacts*>().swap(accounts);
    if (!opening.empty()) {
        std::vector<Group> merged;
        auto g = groups.begin();
        for (const auto& [number, o] : opening) {
            while (g != groups.end() && compareText(g->number, number) < 0)
                merged.push_back(std::move(*g++));
            if (g != groups.end() && g->number == number)
                continue;
            if (o.first != 0)
                merged.push_back({number, o.second, 0, 0});
        }
        std::move(g, groups.end(), std::back_inserter(merged));
        groups = std::move(merged);
    }

    // The rows go straight into the table's arrays: a movement is nine cells and three carry
    // values, its texts copied into the table's buffer, nothing allocated per line. Each date
    // and journal code is kept once, for all its rows.
    using namespace cells;
    ReportRows rows;
    for (const QString* journal : journals)
        textUnits += std::size_t(journal->size());
    for (const QString& date : m_dates)
        textUnits += std::size_t(date.size());
    rows.reserve(order.size() + 3 * groups.size() + 1, 9 * (order.size() + 3 * groups.size()) + 1, 3 * order.size(),
                 textUnits + texts.size());
    std::vector<std::optional<ReportRows::Text>> dateTexts(m_dates.size());
    std::vector<std::optional<ReportRows::Text>> journalTexts(journals.size());
    const QString plain;
    std::int64_t totalDebit = 0, totalCredit = 0, totalBalance = 0;
    for (const Group& group : groups) {
        const QString& number = group.number;
        rows.push_back(row(u"group"_s, {number + u" \u00b7 "_s + group.label}));
        const auto o = opening.find(number);
        const std::int64_t openingBalance = o == opening.end() ? 0 : o->second.first;
        if (broughtForward)
            rows.push_back(row(u"muted"_s, {s, u""_s, u""_s, t(u"balance_brought_forward"_s), u""_s, u""_s,
                                            ReportValue{}, ReportValue{}, euros(openingBalance)}));
        std::int64_t balance = openingBalance, debit = 0, credit = 0;
        for (std::size_t i = group.begin; i < group.end; ++i) {
            // The movements are read in sorted order, scattered over their list: each is asked
            // for some rows ahead, and its label once it has arrived.
            if (i + 32 < order.size())
                __builtin_prefetch(&movements[order[i + 32]]);
            if (i + 16 < order.size())
                __builtin_prefetch(movements[order[i + 16]].label);
            const Movement& m = movements[order[i]];
            debit += m.debit;
            credit += m.credit;
            balance += m.debit - m.credit;
            rows.startRow(plain);
            std::optional<ReportRows::Text>& date = dateTexts[m.date];
            if (!date)
                date = rows.keep(m_dates[m.date]);
            rows.addText(*date);
            std::optional<ReportRows::Text>& journal = journalTexts[m.journal];
            if (!journal)
                journal = rows.keep(*journals[m.journal]);
            rows.addText(*journal);
            rows.addText(paddedNumber(rows, m.number));
            rows.addText(QStringView(m.label, qsizetype(m.labelSize)));
            const Extra* extra = m.extra == kNoExtra ? nullptr : &extras[m.extra];
            if (extra && extra->party.present())
                rows.addText(texts.text(rows, extra->party));
            else
                rows.addNull();
            if (extra && extra->lettering.present())
                rows.addText(texts.text(rows, extra->lettering));
            else
                rows.addNull();
            rows.addReal(inEuros(m.debit));
            rows.addReal(inEuros(m.credit));
            rows.addReal(inEuros(balance));
            rows.addCarry(6, inEuros(debit));
            rows.addCarry(7, inEuros(credit));
            rows.addCarry(8, inEuros(balance));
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
        const QString& date = *e.date;
        const QString& journalCode = *e.journalCode;
        numbers[journalCode].push_back(e.number);
        if (e.period) {
            const auto n = idOf(fieldOf(*e.period, "number"));
            if (n != 0 && n != 99) {
                const QString first = cells::day(fieldOf(*e.period, "starts_on"));
                const QString last = cells::day(fieldOf(*e.period, "ends_on"));
                // A period that lacks a bound takes every date on that side.
                const bool after = first.isEmpty() || compareText(date, first) >= 0;
                const bool before = last.isEmpty() || compareText(date, last) <= 0;
                if (!after || !before)
                    out.mismatches.append(journalCode + u' ' + fy + u'/'
                                          + QString::number(e.number).rightJustified(6, u'0'));
            }
        }
        if (compareText(date, m_fyStart) < 0 || compareText(date, m_fyEnd) > 0)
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
