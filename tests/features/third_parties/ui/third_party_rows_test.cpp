// The Peppol cell of the parties' table and grid: it says what the mark shows, the view's own
// look-up before the party's stored state, and nothing for a party never checked and not
// waiting for a check; a pending party's mark follows the list's pulse, the others stand still.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "features/third_parties/ui/third_party_rows.h"
#include "kit/controls/peppol_marks.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "support/screen_theme.h"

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

// Motion on while it lives: the test program's own setting holds every pulse still.
struct PulsesRun {
    PulsesRun() { useTheme(u"papier"_s, false); }
    ~PulsesRun() { useTheme(u"papier"_s); }
    PulsesRun(const PulsesRun&) = delete;
    PulsesRun& operator=(const PulsesRun&) = delete;
};

// The strongest alpha the cell's paint leaves on a clear image: how visible its mark is.
int markAlpha(const ThirdPartyRows& rows, int row, int column)
{
    QImage image(80, 36, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        rows.paintCell(&painter, image.rect(), row, column);
    }
    int alpha = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
    return alpha;
}

TEST(ThirdPartyRowsPeppol, APendingMarkFollowsThePulseTheOthersStandStill)
{
    std::vector<ThirdParty> parties;
    for (std::int64_t id : {1, 2}) {
        ThirdParty p;
        p.id = id;
        p.type = u"customer"_s;
        p.name = u"Client %1"_s.arg(id);
        p.peppolRegistered = true;
        parties.push_back(p);
    }
    const PulsesRun motion;
    ThirdPartyRows rows(PartyTableForm::table, parties, {}, {}, {1}, true, u"Europe/Brussels"_s);
    PeppolPulse pulse;
    rows.setPeppolPulse(&pulse);
    const int column = peppolColumn(PartyTableForm::table);
    const int still = markAlpha(rows, 1, column);
    ASSERT_GT(still, 200);
    // Idle, the pulse leaves the pending mark as clear as the others.
    EXPECT_EQ(markAlpha(rows, 0, column), still);

    pulse.setRunning(true);
    ASSERT_TRUE(pulse.running());
    pulse.seek(0);
    const int faint = markAlpha(rows, 0, column);
    pulse.seek(800);
    const int strong = markAlpha(rows, 0, column);
    EXPECT_LT(faint, still / 2);
    EXPECT_GT(strong, 2 * faint);
    EXPECT_LT(strong, still);
    EXPECT_EQ(markAlpha(rows, 1, column), still);

    pulse.setRunning(false);
    EXPECT_EQ(markAlpha(rows, 0, column), still);
}

} // namespace
