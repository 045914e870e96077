// What the help centre takes from the tree: the page a missing context page stands for, the
// pages around the one read, and the search while the index is missing.
#include <gtest/gtest.h>

#include "features/help/logic/help_centre_state.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Builds a documentation tree of three sections and checks three lookups over it: resolving a path
// the tree lacks, finding the pages before and after one, and searching by text. The order of
// sections and pages matters, because the expected fallback is a section's first page and the
// expected neighbours run on from one section into the next. The third section has no pages, which
// covers a section that is found but has nothing to fall back on.
std::vector<DocSection> tree()
{
    return {DocSection{u"getting-started"_s,
                       u"Premiers pas"_s,
                       std::nullopt,
                       {{u"getting-started/overview"_s, u"Vue d'ensemble"_s, u"Le dossier et ses onglets"_s},
                        {u"getting-started/dashboard"_s, u"Tableau de bord"_s, {}}}},
            DocSection{u"bank"_s, u"Banque"_s, std::nullopt, {{u"bank/reconciliation"_s, u"Rapprochement"_s, {}}}},
            DocSection{u"empty"_s, u"Vide"_s, std::nullopt, {}}};
}

TEST(HelpCentreState, ResolvesAContextPageTheTreeLacks)
{
    const std::optional<std::vector<DocSection>> sections = tree();
    // Three kinds of tree are passed: a filled one, none at all and an empty one; with the last
    // two the path comes back unchanged. In the filled tree getting-started/companies shares its
    // first segment with a section that has pages, so that section's first page replaces it, while
    // vat matches no section.
    const struct {
        QString path;
        std::optional<std::vector<DocSection>> sections;
        QString resolved;
    } cases[] = {
        {u"getting-started/companies"_s, sections, u"getting-started/overview"_s},
        {u"getting-started/dashboard"_s, sections, u"getting-started/dashboard"_s},
        {u"empty/page"_s, sections, u"empty/page"_s},
        {u"vat/declaration"_s, sections, u"vat/declaration"_s},
        {u"getting-started/companies"_s, std::nullopt, u"getting-started/companies"_s},
        {u"getting-started/companies"_s, std::vector<DocSection>{}, u"getting-started/companies"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(help_centre::resolve(c.path, c.sections), c.resolved) << c.path.toStdString();
}

TEST(HelpCentreState, FindsNeighboursAcrossSections)
{
    const std::optional<std::vector<DocSection>> sections = tree();
    auto [prev, next] = help_centre::neighbours(nullptr, u"getting-started/dashboard"_s, sections);
    EXPECT_EQ(prev->path, u"getting-started/overview"_s);
    EXPECT_EQ(next->path, u"bank/reconciliation"_s);
    // This is the last page of the whole tree, since the section after it is empty, so there is no
    // next page.
    std::tie(prev, next) = help_centre::neighbours(nullptr, u"bank/reconciliation"_s, sections);
    EXPECT_EQ(prev->path, u"getting-started/dashboard"_s);
    EXPECT_FALSE(next);
    std::tie(prev, next) = help_centre::neighbours(nullptr, u"vat/declaration"_s, sections);
    EXPECT_FALSE(prev || next);
    // Links of a given page win over the tree. The tree would offer getting-started/dashboard as
    // the previous page here, but the page sets only next, so prev is expected to be empty.
    DocPage page;
    page.next = DocPageRef{u"x/y"_s, u"Y"_s, {}};
    std::tie(prev, next) = help_centre::neighbours(&page, u"bank/reconciliation"_s, sections);
    EXPECT_FALSE(prev);
    EXPECT_EQ(next->path, u"x/y"_s);
}

TEST(HelpCentreState, SearchesTheTreeWhileTheIndexIsMissing)
{
    // The word onglets occurs only in the third field of the overview page, so this match cannot
    // come from a path or a title.
    const auto found = help_centre::results({}, tree(), u"onglets"_s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().path(), u"getting-started/overview"_s);
    EXPECT_EQ(help_centre::results({}, tree(), u"banque"_s).size(), 1u); // by the section's title
    // Once an index is given its entry comes first, although the tree also holds a match for
    // banque.
    const std::vector<DocSearchEntry> index = {DocSearchEntry(u"a/b"_s, u"Banque en ligne"_s, {}, {})};
    EXPECT_EQ(help_centre::results(index, tree(), u"banque"_s).front().path(), u"a/b"_s);
}

} // namespace
