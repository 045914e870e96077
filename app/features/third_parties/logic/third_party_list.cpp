/*
 * Decides which fetched parties the list keeps and shapes them for display and export. The
 * functions hold no state and change none of their inputs, so a caller can run them again after
 * any change of filter, balance or selection. The visible list and the CSV both walk the fetched
 * vector, which is why both keep its order. Balances are first indexed by party id; the CSV then
 * looks each selected party up in that index.
 */
#include "features/third_parties/logic/third_party_list.h"

#include <algorithm>

#include "util/csv_text.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr qint64 kPeppolFreshSeconds = 7 * 24 * 3600;

} // namespace

PartyKindGuess kindOfParty(const ThirdParty& party)
{
    return guessPartyKind(party.enterpriseNumber, party.name, party.vatNumber, party.isNaturalPerson);
}

bool isShownBy(const ThirdParty& party, const ThirdPartyListFilter& filter)
{
    // The filters add up: a party must pass each one that is set, and a default filter lets every
    // party through.
    if (filter.inactiveOnly && party.activityStatus != u"inactive"_s)
        return false;
    if (filter.kind != PartyKindFilter::all) {
        const PartyKind wanted = filter.kind == PartyKindFilter::person ? PartyKind::person : PartyKind::pro;
        if (kindOfParty(party).kind != wanted)
            return false;
    }
    // A party without a category compares as the empty text, so a filter holding the empty text
    // keeps it, while an unset filter skips the comparison.
    return !filter.category || party.category.value_or(QString()) == *filter.category;
}

std::vector<ThirdParty> visibleParties(const std::vector<ThirdParty>& fetched, const ThirdPartyListFilter& filter)
{
    std::vector<ThirdParty> out;
    std::copy_if(fetched.begin(), fetched.end(), std::back_inserter(out),
                 [&](const ThirdParty& p) { return isShownBy(p, filter); });
    return out;
}

int inactiveCount(const std::vector<ThirdParty>& fetched)
{
    return static_cast<int>(std::count_if(fetched.begin(), fetched.end(),
                                          [](const ThirdParty& p) { return p.activityStatus == u"inactive"_s; }));
}

BalancesById balancesById(const std::vector<ThirdPartyBalance>& balances)
{
    BalancesById out;
    out.reserve(static_cast<qsizetype>(balances.size()));
    // Inserting an id twice replaces the first value, so with duplicate balances for one party the
    // last one counts.
    for (const ThirdPartyBalance& b : balances)
        out.insert(b.thirdPartyId, b);
    return out;
}

std::optional<bool> peppolStateOf(const ThirdParty& party, const PeppolResults& results)
{
    // Only the absence of an entry falls back to the record. An entry that holds none is returned
    // as none, even when the record says true or false.
    const auto it = results.constFind(party.id);
    return it != results.constEnd() ? *it : party.peppolRegistered;
}

QSet<std::int64_t> stalePeppolIds(const std::vector<ThirdParty>& parties, const QDateTime& now)
{
    const QDateTime limit = now.addSecs(-kPeppolFreshSeconds);
    QSet<std::int64_t> out;
    for (const ThirdParty& p : parties) {
        if (p.vatNumber.value_or(QString()).isEmpty())
            continue;
        // The comparison is strict: with `now` at noon on the 15th the limit is noon on the 8th,
        // and a check made exactly then still counts as fresh.
        if (!p.peppolCheckedAt || *p.peppolCheckedAt < limit)
            out.insert(p.id);
    }
    return out;
}

QByteArray selectedPartiesCsv(const std::vector<ThirdParty>& fetched, const BalancesById& balances,
                              const QSet<std::int64_t>& selection)
{
    QString text = u"code;name;vat_number;vies_valid;country;open_items;outstanding\r\n"_s;
    bool any = false;
    // Walking the fetched rows rather than the set gives the file a stable order, since a QSet has
    // none, and drops selected ids that were not fetched.
    for (const ThirdParty& p : fetched) {
        if (!selection.contains(p.id))
            continue;
        any = true;
        const auto balance = balances.constFind(p.id);
        // A party without a balance still gets its line, with 0 open items and 0.00 outstanding.
        const bool has = balance != balances.constEnd();
        // Three states: an empty field when the VIES answer is unknown, else 1 or 0.
        const QString vies = !p.viesValid ? QString() : *p.viesValid ? u"1"_s : u"0"_s;
        // Amounts are summed and rounded here, not by the spreadsheet: half away from zero.
        const QString outstanding = has ? balance->outstanding.toDecimal().toString(2) : u"0.00"_s;
        text += QStringList{csvTextField(p.code),
                            csvTextField(p.name),
                            csvTextField(p.vatNumber.value_or(QString())),
                            vies,
                            csvTextField(p.country),
                            QString::number(has ? balance->openItems : 0),
                            outstanding}
                    .join(u';')
                + u"\r\n"_s;
    }
    // Without this the caller would receive a heading line alone and could not tell by emptiness
    // that nothing was exported.
    if (!any)
        return {};
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString partiesCsvFileName(const QString& kind, const QDate& today)
{
    return u"tiers_"_s + kind + u'_' + today.toString(u"yyyy-MM-dd"_s) + u".csv"_s;
}

} // namespace kv
