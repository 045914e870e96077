/*
 * Checks the rules behind the dossier list as plain function calls: which dossiers a user sees for
 * a firm and a search text, which firm counts as active, and where a keyboard step moves the
 * selection. Most checks compare a whole visible list as one comma-joined string of tokens, so a
 * missing dossier, an extra one and a changed order all fail alike. The search table passes its
 * text through filterTextOf first, while the firm tests hand visibleCompanies a filter that is
 * already lower case or empty.
 */
#include <gtest/gtest.h>

#include "features/dossiers/logic/dossier_list_rules.h"

using namespace kv;
using namespace kv::dossiers;

namespace {

// The token is read as Latin-1 but the name as UTF-8, which the accented name in the search table
// needs.
Company dossier(const char* token, const char* name, std::optional<QString> code = std::nullopt,
                std::optional<QString> vat = std::nullopt, std::optional<QString> firmRef = std::nullopt)
{
    Company c;
    c.publicToken = QString::fromLatin1(token);
    c.name = QString::fromUtf8(name);
    c.code = std::move(code);
    c.vatNumber = std::move(vat);
    c.firmPublicToken = std::move(firmRef);
    return c;
}

FirmRef firmRef(const char* token) { return FirmRef{QString::fromLatin1(token), QString::fromLatin1(token), {}, {}}; }

// The visible tokens joined by commas, easy to compare with a table.
std::string tokens(const std::vector<Company>& list)
{
    QStringList out;
    for (const Company& c : list)
        out << c.publicToken;
    return out.join(u',').toStdString();
}

TEST(DossierSearch, Table)
{
    // "abc" sits in a different field of each of the first three: the name, inside the code
    // "XABC1", and in mixed case inside the VAT number. One query thus proves all three fields and
    // substring matching.
    const std::vector<Company> all{
        dossier("name", "ABC Consult"),
        dossier("code", "Other", QStringLiteral("XABC1")),
        dossier("vat", "Third", QStringLiteral("T1"), QStringLiteral("BE0AbC123")),
        dossier("none", "Nothing", std::nullopt, std::nullopt),
        dossier("accent", "Café Zoé"),
    };
    const struct {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"", "name,code,vat,none,accent"},
        {"abc", "name,code,vat"},
        {"ABC", "name,code,vat"}, // lower-cased when set
        {" abc", ""},             // not trimmed
        {"cafe", ""},             // no accent folding
        {"café", "accent"},
        {"t1", "vat"},
    };
    for (const auto& c : cases) {
        const QString filter = filterTextOf(QString::fromUtf8(c.typed));
        EXPECT_EQ(tokens(visibleCompanies(all, nullptr, std::nullopt, filter)), c.expected) << c.typed;
    }
}

TEST(DossierFirm, ActiveFirm)
{
    CurrentUser u;
    EXPECT_EQ(activeFirm(nullptr, QStringLiteral("f1")), std::nullopt);
    EXPECT_EQ(activeFirm(&u, QStringLiteral("f1")), std::nullopt);
    u.firms = {firmRef("f1"), firmRef("f2")};
    EXPECT_EQ(activeFirm(&u, QStringLiteral("f2"))->publicToken, u"f2");
    // A token that names none of the user's firms falls back to the first one, as does having no
    // token.
    EXPECT_EQ(activeFirm(&u, QStringLiteral("gone"))->publicToken, u"f1");
    EXPECT_EQ(activeFirm(&u, std::nullopt)->publicToken, u"f1");
}

TEST(DossierFirm, FilterOnlyForUsersOfSeveralFirms)
{
    const std::vector<Company> all{
        dossier("a", "A", {}, {}, QStringLiteral("f1")), dossier("b", "B", {}, {}, QStringLiteral("f2")),
        dossier("c", "C"), // no firm
    };
    CurrentUser single;
    single.firms = {firmRef("f1")};
    // With a single firm the filter is off: "b" stays visible although it belongs to f2.
    EXPECT_EQ(tokens(visibleCompanies(all, &single, QStringLiteral("f1"), {})), "a,b,c");

    CurrentUser two;
    two.firms = {firmRef("f1"), firmRef("f2")};
    EXPECT_EQ(tokens(visibleCompanies(all, &two, QStringLiteral("f2"), {})), "b,c");
    // Without a stored choice the first firm, f1, filters the list, so "b" drops out. "c" has no
    // firm and passes under either.
    EXPECT_EQ(tokens(visibleCompanies(all, &two, std::nullopt, {})), "a,c");
    // firm filter then search, order kept
    EXPECT_EQ(tokens(visibleCompanies(all, &two, QStringLiteral("f2"), QStringLiteral("c"))), "c");
    // no user known yet: everything
    EXPECT_EQ(tokens(visibleCompanies(all, nullptr, QStringLiteral("f2"), {})), "a,b,c");
}

TEST(DossierSelection, Moves)
{
    const struct {
        int selected, delta, count, expected;
    } cases[] = {
        {-1, +1, 5, 0},  {-1, -1, 5, 0}, // from no selection both land on the first
        {0, -1, 5, 0},   {4, +1, 5, 4},  {2, +1, 5, 3},
        {2, -1, 5, 1},   {7, +1, 3, 2}, // out of range after a shorter reload
        {-1, +1, 0, -1},                // empty list: unchanged
    };
    // For {7, +1, 3} the step would reach 8, and the result is held to the last index, 2.
    for (const auto& c : cases)
        EXPECT_EQ(movedSelection(c.selected, c.delta, c.count), c.expected)
            << c.selected << " " << c.delta << " " << c.count;
}

} // namespace
