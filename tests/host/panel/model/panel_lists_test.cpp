// The home list's rows and counters over a small firm of dossiers.
#include <gtest/gtest.h>

#include "panel_lists.h"

using namespace Qt::StringLiterals;
using namespace kv::panel;

namespace {

// Builds one dossier; id and name are required, and more, when given, changes the remaining fields
// before the dossier is returned.
QxDossier dossier(const QString& id, const QString& name, std::function<void(QxDossier&)> more = {})
{
    QxDossier d;
    d.id = id;
    d.name = name;
    // An empty std::function throws std::bad_function_call when called, so a dossier without
    // extras has to skip this.
    if (more)
        more(d);
    return d;
}

// Owns everything the list functions read. A test changes the fields, then takes fresh inputs from
// in() or kept() for each call.
struct Lists {
    QList<QxFirm> firms;
    QList<QxDossier> dossiers;
    std::optional<QString> activeFirm;
    QStringList pins, recents;
    QMap<QString, qint64> drafts;
    std::optional<QxKpiFilter> filter;
    QString query;
    QList<QString> folded;
    QxListInputs in() const { return {firms, dossiers, activeFirm, pins, recents, drafts, filter, query}; }
    // With the haystacks folded once, as the model keeps them.
    QxListInputs kept()
    {
        // Folded again at each call, so that the haystacks match the dossiers as the test last
        // left them, one per dossier in the same order.
        folded = haystacksOf(dossiers);
        // The inputs carry a pointer to this object's own member, so the Lists must outlive them.
        return {firms, dossiers, activeFirm, pins, recents, drafts, filter, query, &folded};
    }
};

QStringList ids(const QList<QxDossier>& list)
{
    QStringList out;
    for (const auto& d : list)
        out.append(d.id);
    return out;
}

// Five dossiers whose values tie or differ on purpose: sa1 and vat both have 5 to process, only
// vat and num have a VAT date, only salon and num have unread messages, and zero has no counts at
// all.
Lists sample()
{
    Lists l;
    l.dossiers = {
        dossier(u"sa1"_s, u"Brasserie Dupont"_s,
                [](QxDossier& d) {
                    d.legalForm = u"S.A."_s;
                    d.toProcess = 5;
                }),
        dossier(u"salon"_s, u"Salon Dupont"_s,
                [](QxDossier& d) {
                    d.toProcess = 3;
                    d.unread = 2;
                }),
        dossier(u"vat"_s, u"Garage Lambert"_s,
                [](QxDossier& d) {
                    d.vatNumber = u"BE 041.23"_s;
                    d.toProcess = 5;
                    d.vatDue = u"2024-07-20"_s;
                }),
        dossier(u"num"_s, u"Atelier 12"_s,
                [](QxDossier& d) {
                    d.vatDue = u"2024-04-20"_s;
                    d.unread = 7;
                }),
        dossier(u"zero"_s, u"Proximus"_s, [](QxDossier& d) { d.enterpriseNumber = u"0123.456.789"_s; }),
    };
    return l;
}

// Each query runs twice, without and with the kept haystacks, and both ways must give the same
// rows. Every word of a query has to match, in any order: "brasserie sa" leaves out salon, which
// holds "sa" but not "brasserie".
TEST(PanelLists, QueriesMatchWordsAndNumbers)
{
    struct Case {
        QString query;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {u"SA"_s, {u"sa1"_s, u"salon"_s}}, // S.A. folds to sa; Salon holds it
        {u"dupont sa"_s, {u"sa1"_s, u"salon"_s}},
        {u"brasserie sa"_s, {u"sa1"_s}},
        {u"be04123"_s, {u"vat"_s}}, // through the digits, the haystack has a blank
        {u"1-2"_s, {}},             // two digits are too few for the number rule
        {u"0-4-1"_s, {u"vat"_s}},   // three are enough
        {u"0123 456"_s, {u"zero"_s}},
        {u"GÂRAGE"_s, {u"vat"_s}},
        {u" "_s, {u"sa1"_s, u"salon"_s, u"vat"_s, u"num"_s, u"zero"_s}},
        {u"nothing"_s, {}},
    };
    for (const Case& c : cases) {
        Lists l = sample();
        l.query = c.query;
        EXPECT_EQ(ids(homeRows(l.in())), c.expected) << c.query.toStdString();
        EXPECT_EQ(ids(homeRows(l.kept())), c.expected) << c.query.toStdString();
    }
}

// A filter drops the dossiers that have nothing for it and sorts the others: the larger count
// first, or the earlier VAT date first. Equal values keep the list's order, so sa1 and vat, both
// at 5, stay in that order before salon at 3.
TEST(PanelLists, FiltersNarrowAndOrderStably)
{
    struct Case {
        QxKpiFilter filter;
        QString query;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {QxKpiFilter::toProcess, {}, {u"sa1"_s, u"vat"_s, u"salon"_s}},
        {QxKpiFilter::vat, {}, {u"num"_s, u"vat"_s}},
        {QxKpiFilter::unread, {}, {u"num"_s, u"salon"_s}},
        {QxKpiFilter::toProcess, u"dupont"_s, {u"sa1"_s, u"salon"_s}},
    };
    for (const Case& c : cases) {
        Lists l = sample();
        // The pinned dossier has nothing to process, no VAT date and nothing unread, so its
        // absence shows that a pin brings no row into a filtered list.
        l.pins = {u"zero"_s};
        l.filter = c.filter;
        l.query = c.query;
        EXPECT_EQ(ids(homeRows(l.in())), c.expected) << int(c.filter);
        EXPECT_EQ(ids(homeRows(l.kept())), c.expected) << int(c.filter);
    }
}

TEST(PanelLists, PinsRecentsAndTheRest)
{
    Lists l = sample();
    l.pins = {u"num"_s, u"gone"_s, u"vat"_s};
    l.recents = {u"vat"_s, u"zero"_s, u"removed"_s, u"salon"_s};
    // Pins keep their own order, not that of the dossiers, and an id without a dossier is skipped.
    EXPECT_EQ(ids(pinnedDossiers(l.in())), (QStringList{u"num"_s, u"vat"_s}));
    // vat is recent too, but it is already pinned and must not show twice.
    EXPECT_EQ(ids(recentDossiers(l.in())), (QStringList{u"zero"_s, u"salon"_s}));
    // Without filter or query the rows are the pins, then the recents, then what is left, here sa1
    // alone.
    EXPECT_EQ(ids(homeRows(l.in())), (QStringList{u"num"_s, u"vat"_s, u"zero"_s, u"salon"_s, u"sa1"_s}));
}

TEST(PanelLists, FirmsNarrowTheDossiersAndNameTheCabinet)
{
    Lists l = sample();
    l.dossiers[0].firm = u"f1"_s;
    l.dossiers[1].firm = u"f2"_s;
    EXPECT_EQ(firmDossiers(l.in()).size(), 5) << "no firm: every dossier";
    EXPECT_EQ(activeFirmName(l.in()), u"Kestravon"_s);
    l.firms = {{u"f1"_s, u"Fidu One"_s, {}}};
    // The second dossier names f2, which is not among the firms, and still counts: narrowing
    // starts with two firms.
    EXPECT_EQ(firmDossiers(l.in()).size(), 5) << "one firm: every dossier, with a firm or none";
    l.firms.append({u"f2"_s, u"Fidu Two"_s, {}});
    l.activeFirm = u"f2"_s;
    EXPECT_EQ(ids(firmDossiers(l.in())), QStringList{u"salon"_s});
    EXPECT_EQ(activeFirmName(l.in()), u"Fidu Two"_s);
    // An unknown choice is treated in two ways: the name falls back to the first firm, while no
    // dossier matches the id.
    l.activeFirm = u"unknown"_s;
    EXPECT_EQ(activeFirmName(l.in()), u"Fidu One"_s);
    EXPECT_TRUE(firmDossiers(l.in()).isEmpty());
}

TEST(PanelLists, CountersOverTheFirm)
{
    Lists l = sample();
    l.filter = QxKpiFilter::unread; // the counters ignore filter and query
    l.query = u"zzz"_s;
    QxCounters c = counters(l.in());
    // To process is 5 + 3 + 5, unread is 2 + 7, and vat counts the two dossiers with a date, of
    // which vatNext is the earlier. The drafts stay empty, not 0, as long as no count is known.
    EXPECT_EQ(c, (QxCounters{.toProcess = 13, .unread = 9, .vat = 2, .vatNext = u"2024-04-20"_s, .drafts = {}}));
    // One known count, even of 0, is enough to turn the empty value into a number.
    l.drafts = {{u"vat"_s, 0}};
    EXPECT_EQ(counters(l.in()).drafts, 0);
    // The sum runs over the whole map, so an id that belongs to none of the dossiers adds its 4 as
    // well.
    l.drafts.insert(u"elsewhere"_s, 4);
    EXPECT_EQ(counters(l.in()).drafts, 4);
}

} // namespace
