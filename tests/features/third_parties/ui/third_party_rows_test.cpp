// The Peppol cell of the parties' table and grid: it says what the mark shows, the view's own
// look-up before the party's stored state, and nothing for a party never checked and not
// waiting for a check.
#include <gtest/gtest.h>

#include "features/third_parties/ui/third_party_rows.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

int peppolColumn(PartyTableForm form)
{
    const QList<GridColumn> columns = partyColumns(form);
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].key == u"peppol"_s)
            return i;
    return -1;
}

TEST(ThirdPartyRowsPeppol, TheCellSaysWhatTheMarkShows)
{
    const QString before = AppLocale::instance().code.value();
    AppLocale::instance().code.set(u"fr"_s);
    const struct {
        std::optional<bool> stored;
        std::optional<std::optional<bool>> lookedUp; // the view's look-up, when it made one
        bool pending;
        QString tooltip;
    } cases[] = {
        {std::nullopt, std::nullopt, false, QString()},
        {std::nullopt, std::nullopt, true, u"Vérification Peppol en attente…"_s},
        {true, std::nullopt, false, u"Enregistré sur Peppol"_s},
        {false, std::nullopt, false, u"Non enregistré sur Peppol"_s},
        {false, std::optional<bool>(true), false, u"Enregistré sur Peppol"_s},
        {true, std::optional<bool>(false), true, u"Vérification Peppol en attente…"_s},
        // A look-up that answered nothing leaves the party as never checked.
        {true, std::optional<bool>(), false, QString()},
    };
    std::vector<ThirdParty> parties;
    PeppolResults results;
    QSet<std::int64_t> pending;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ThirdParty p;
        p.id = std::int64_t(i + 1);
        p.type = u"customer"_s;
        p.name = u"Client %1"_s.arg(i + 1);
        p.peppolRegistered = cases[i].stored;
        parties.push_back(p);
        if (cases[i].lookedUp)
            results.insert(p.id, *cases[i].lookedUp);
        if (cases[i].pending)
            pending.insert(p.id);
    }
    for (const PartyTableForm form : {PartyTableForm::table, PartyTableForm::grid}) {
        const ThirdPartyRows rows(form, parties, {}, results, pending, true, u"Europe/Brussels"_s);
        const int column = peppolColumn(form);
        ASSERT_GE(column, 0);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(rows.tooltip(int(i), column), cases[i].tooltip) << "case " << i << ", form " << int(form);
    }
    AppLocale::instance().code.set(before);
}

} // namespace
