#pragma once
// The rules of the list of a dossier's customers or suppliers that need no widget: which
// fetched parties the client-side filters keep, the inactive count, the Peppol
// state a row shows, which parties a bulk Peppol check makes pulse, and the CSV of a selection.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/third_party.h"
#include "util/list_cursor.h"
#include "util/party_kind.h"

namespace kv {

enum class PartyKindFilter { all, pro, person };

// What narrows the fetched rows on the client; the search goes to the service instead.
struct ThirdPartyListFilter {
    bool inactiveOnly = false;
    PartyKindFilter kind = PartyKindFilter::all;
    // None: every category; the empty text: the parties without one; else that name exactly.
    std::optional<QString> category{};
};

using BalancesById = QHash<std::int64_t, ThirdPartyBalance>;

// One answer of the list: the parties of a kind (and search), then their balances.
struct ThirdPartyListAnswer {
    std::vector<ThirdParty> parties;
    std::vector<ThirdPartyBalance> balances;
};
// The Peppol answers a bulk check gave during the view's life; a held none hides the record's.
using PeppolResults = QHash<std::int64_t, std::optional<bool>>;

PartyKindGuess kindOfParty(const ThirdParty& party);
bool isShownBy(const ThirdParty& party, const ThirdPartyListFilter& filter);
// In the service's order.
std::vector<ThirdParty> visibleParties(const std::vector<ThirdParty>& fetched, const ThirdPartyListFilter& filter);
int inactiveCount(const std::vector<ThirdParty>& fetched);
BalancesById balancesById(const std::vector<ThirdPartyBalance>& balances);

std::optional<bool> peppolStateOf(const ThirdParty& party, const PeppolResults& results);

// The parties a bulk check will look at again: those with a VAT number whose last check is
// unknown or older than a week at `now`.
QSet<std::int64_t> stalePeppolIds(const std::vector<ThirdParty>& parties, const QDateTime& now);

// The CSV of the selected parties among `fetched`, in their fetched order, with their balance:
// UTF-8 with a byte-order mark, ";" between fields, CR LF after every line. Texts a spreadsheet
// would run as a formula are neutralised. Empty when no selected party was fetched.
QByteArray selectedPartiesCsv(const std::vector<ThirdParty>& fetched, const BalancesById& balances,
                              const QSet<std::int64_t>& selection);
QString partiesCsvFileName(const QString& kind, const QDate& today);

} // namespace kv
