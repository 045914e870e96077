// The dossier list's rules beyond the filters: grid columns and card height, the texts of a
// card, what the firm bar offers, the per-dossier menu and the quick-panel actions.
#include <gtest/gtest.h>

#include "features/dossiers/logic/dossier_list_rules.h"
#include "l10n/app_locale.h"

using namespace kv;
using namespace kv::dossiers;
using namespace Qt::StringLiterals;

namespace {

FirmRef firm(const char* token, std::optional<QString> role = std::nullopt)
{
    return FirmRef{QString::fromLatin1(token), QString::fromLatin1(token), std::move(role), {}};
}

TEST(DossierGrid, ColumnCount)
{
    const struct {
        double width, spacing;
        int columns;
    } cases[] = {
        {250, 14, 1},               // narrower than one card: still one column
        {613, 14, 1}, {614, 14, 2}, // (614 + 14) / 314 = 2 exactly
        {942, 14, 3}, {927, 14, 2}, {928, 14, 3}, {1256, 14, 4}, {0, 14, 1},
        {-20, 14, 1}, {620, 10, 2}, {919, 10, 2}, {920, 10, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gridColumnCount(c.width, c.spacing), c.columns) << c.width << " / " << c.spacing;
}

TEST(DossierGrid, CardHeightIsAWholeNumberThatGrowsWithTheLines)
{
    const struct {
        double title, detail, badge, height;
    } cases[] = {
        // Small lines: the avatar's 44 sets the head; the badge and its padding the footer.
        {20, 16, 14, 32 + 44 + 12 + 20 + 4},
        {20.4, 16.2, 15.1, 114}, // 32 + 44 + 12 + 21.1 + 4 = 113.1, rounded up
        // A larger text scale: the head grows past 44.
        {30, 22, 18, 32 + 54 + 12 + 24 + 4},
        {26, 17, 8, 32 + 45 + 12 + 17 + 4}, // the detail line wins the footer
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardHeightFor(c.title, c.detail, c.badge), c.height) << c.title << " " << c.detail << " " << c.badge;
}

// The legal form follows the reader's language when the dossier's form code is a Belgian form
// the catalogue names (the service keeps the label in the language of whoever chose it); any
// other form shows the service's label as it is.
TEST(DossierCard, DetailsLine)
{
    const struct {
        std::optional<QString> form, code;
        const char* country;
        const char* language;
        std::optional<QString> vat;
        const char16_t* expected;
    } cases[] = {
        {std::nullopt, std::nullopt, "BE", "fr", std::nullopt, u""},
        {std::nullopt, std::nullopt, "BE", "fr", u"BE0123456749"_s, u"BE0123456749"}, // no separator
        {u"SRL"_s, std::nullopt, "BE", "nl", std::nullopt, u"SRL"},
        {u"SRL"_s, std::nullopt, "BE", "fr", u"BE0123456749"_s, u"SRL \u00B7 BE0123456749"},
        {u""_s, std::nullopt, "BE", "fr", u"BE0123456749"_s, u" \u00B7 BE0123456749"}, // an empty text is present
        {u"SRL"_s, u"610"_s, "BE", "nl", u"BE0123456749"_s, u"BV \u00B7 BE0123456749"},
        {u"BV"_s, u"610"_s, "BE", "fr", std::nullopt, u"SRL"},
        {u"SRL"_s, u"610"_s, "BE", "de", std::nullopt, u"GmbH"},
        {u"SA"_s, u"014"_s, "BE", "nl", std::nullopt, u"NV"},
        {std::nullopt, u"017"_s, "BE", "nl", std::nullopt, u"VZW"},                   // the code alone is enough
        {u"Société civile"_s, u"999"_s, "BE", "nl", std::nullopt, u"Société civile"}, // a form not named
        {u"SARL"_s, u"5499"_s, "FR", "nl", std::nullopt, u"SARL"},
        {u"SARL"_s, u"610"_s, "FR", "nl", std::nullopt, u"SARL"}, // a code is read in its own country
        // A person keeps no abbreviation but is named in the reader's language, not the service's.
        {u"Personne physique"_s, u"001"_s, "BE", "nl", u"BE0801234747"_s, u"Natuurlijk persoon \u00B7 BE0801234747"},
        {u"Personne physique"_s, u"001"_s, "BE", "de", std::nullopt, u"Natürliche Person"},
    };
    for (const auto& c : cases) {
        Company company;
        company.name = u"X"_s;
        company.legalForm = c.form;
        company.legalFormCode = c.code;
        company.countryPack = QString::fromLatin1(c.country);
        company.vatNumber = c.vat;
        EXPECT_EQ(detailsLine(company, QString::fromLatin1(c.language)), QString::fromUtf16(c.expected))
            << c.country << " " << (c.code ? c.code->toStdString() : "none") << " in " << c.language;
    }
}

TEST(DossierCard, RegimeLabelFallsBackToTheCode)
{
    AppLocale::instance().code.set(u"fr"_s);
    EXPECT_EQ(vatRegimeLabel(u"special_scheme"_s), u"special_scheme"_s);
    EXPECT_EQ(vatRegimeLabel(u"quarterly"_s), u"Trimestriel"_s);
}

TEST(DossierRow, EntriesBlockFromNineHundred)
{
    EXPECT_TRUE(rowShowsEntries(900));
    EXPECT_FALSE(rowShowsEntries(899));
    EXPECT_TRUE(rowShowsEntries(1400));
}

TEST(DossierFirm, CanManage)
{
    CurrentUser member;
    member.firms = {firm("f1", u"manager"_s), firm("f2", u"encoder"_s), firm("f3", u"encoder"_s)};
    member.managedFirms = {firm("f3")};
    const struct {
        const CurrentUser* user;
        std::optional<FirmRef> active;
        bool demo;
        bool expected;
    } cases[] = {
        {nullptr, firm("f1", u"admin"_s), false, false}, {&member, std::nullopt, false, false},
        {&member, member.firms[0], false, true},  // manager, not among the managed firms
        {&member, member.firms[1], false, false}, // encoder
        {&member, member.firms[2], false, true},  // encoder, but a managed firm
        {&member, firm("fx", u"admin"_s), false, true},  {&member, member.firms[0], true, false}, // demo mode: never
        {&member, member.firms[2], true, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(canManageFirm(cases[i].user, cases[i].active, cases[i].demo), cases[i].expected) << i;
}

TEST(DossierFirm, SeveralFirms)
{
    CurrentUser u;
    EXPECT_FALSE(hasSeveralFirms(nullptr));
    EXPECT_FALSE(hasSeveralFirms(&u));
    u.firms = {firm("a")};
    EXPECT_FALSE(hasSeveralFirms(&u));
    u.firms.push_back(firm("b"));
    EXPECT_TRUE(hasSeveralFirms(&u));
}

QString values(const std::vector<FirmAction>& actions)
{
    QStringList out;
    for (FirmAction a : actions)
        out << firmActionValue(a);
    return out.join(u',');
}

TEST(DossierFirm, ActionsOffered)
{
    EXPECT_EQ(values(firmActions(false, true)), u"team,transfers,firm_integrations,compliance,fidu"_s);
    EXPECT_EQ(values(firmActions(false, false)), u"team,transfers,compliance,fidu"_s);
    EXPECT_EQ(values(firmActions(true, false)), u"team,compliance,fidu"_s);
}

TEST(DossierFirm, MenuValues)
{
    for (FirmAction a : {FirmAction::team, FirmAction::transfers, FirmAction::firmIntegrations, FirmAction::compliance,
                         FirmAction::fidu})
        EXPECT_EQ(firmActionOfValue(firmActionValue(a)), a);
    EXPECT_EQ(firmActionOfValue(u"agenda"_s), FirmAction::compliance);
    EXPECT_EQ(firmActionOfValue(QString()), FirmAction::compliance);
}

TEST(DossierToolbar, Counter)
{
    EXPECT_EQ(counterText(120, 300, QString()), u"300"_s); // the firm filter alone shows the total
    EXPECT_EQ(counterText(3, 300, u"abc"_s), u"3 / 300"_s);
    EXPECT_EQ(counterText(0, 0, u"x"_s), u"0 / 0"_s);
}

QString menuValues(const std::vector<CompanyMenuEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.value + (e.tab ? u":"_s + *e.tab : QString()) + (e.dividerAfter ? u"|"_s : QString());
    return out.join(u',');
}

TEST(DossierMenu, EntriesFollowTheDossierAndTheFirm)
{
    Company withVat;
    withVat.vatNumber = u"BE0123456749"_s;
    Company withoutVat;
    Company emptyVat;
    emptyVat.vatNumber = QString();
    const QString all = u"open,documents:documents,bank:bank,vat:vat,obligations:obligations,compliance:compliance|"_s;
    EXPECT_EQ(menuValues(companyMenuEntries(withVat, true)), all + u",event,copy_vat,edit:settings"_s);
    EXPECT_EQ(menuValues(companyMenuEntries(withoutVat, true)), all + u",event,edit:settings"_s);
    EXPECT_EQ(menuValues(companyMenuEntries(emptyVat, true)), all + u",event,edit:settings"_s);
    EXPECT_EQ(menuValues(companyMenuEntries(withVat, false)), all + u",copy_vat,edit:settings"_s);
}

TEST(DossierPanel, ActionsNeedAFirm)
{
    const struct {
        const char16_t* action;
        bool firm;
        PanelEffect effect;
    } cases[] = {
        {u"new-dossier", true, PanelEffect::newCompany}, {u"prospect", true, PanelEffect::leadCode},
        {u"new-dossier", false, PanelEffect::none},      {u"prospect", false, PanelEffect::none},
        {u"messenger", true, PanelEffect::none},         {u"", true, PanelEffect::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panelActionEffect(QString::fromUtf16(c.action), c.firm), c.effect)
            << QString::fromUtf16(c.action).toStdString();
}

TEST(DossierContent, KeyChangesWithEachPart)
{
    const QString base = contentKey(ListLayout::grid, u"ab"_s, u"f1"_s, 3);
    EXPECT_EQ(base, u"grid-ab-f1-3"_s);
    EXPECT_EQ(contentKey(ListLayout::list, u"ab"_s, u"f1"_s, 3), u"list-ab-f1-3"_s);
    EXPECT_EQ(contentKey(ListLayout::grid, QString(), std::nullopt, 0), u"grid---0"_s);
    EXPECT_NE(contentKey(ListLayout::grid, u"ab"_s, u"f2"_s, 3), base);
    EXPECT_NE(contentKey(ListLayout::grid, u"ab"_s, u"f1"_s, 4), base);
}

TEST(DossierSelection, OpenNeedsASelectionInRange)
{
    EXPECT_FALSE(selectionInRange(-1, 5));
    EXPECT_TRUE(selectionInRange(0, 5));
    EXPECT_TRUE(selectionInRange(4, 5));
    EXPECT_FALSE(selectionInRange(5, 5)); // after a reload that shortened the list
    EXPECT_FALSE(selectionInRange(0, 0));
}

} // namespace
