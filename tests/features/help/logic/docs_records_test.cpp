// The documentation's readers and its local search: every shape the site answers in, folded
// accents, the points each kind of match earns and the cut at thirty results.
#include <gtest/gtest.h>

#include "features/help/logic/docs_records.h"
#include "util/json_text.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

Json parsed(const char* text) { return parseJson(std::string_view(text)); }

TEST(DocsSearch, ScoresEachTermByWhereItMatches)
{
    const DocSearchEntry declaration(u"vat/declaration"_s, u"Déclaration TVA"_s, u"TVA"_s, u"Déposer"_s);
    const DocSearchEntry keywordsOnly(u"a/b"_s, u"Intervat"_s, u"Outils"_s, u""_s, u"btw vat"_s);
    const struct {
        const DocSearchEntry* entry;
        QString query;
        int score;
    } cases[] = {
        {&declaration, u"Déclar"_s, 12},
        {&declaration, u"TVA  déclaration"_s, 20}, // starts with "declaration" (12) + contains "tva" (8)
        {&declaration, u"tva"_s, 8},
        {&declaration, u"deposer"_s, 2},   // the excerpt alone
        {&declaration, u"tva bilan"_s, 0}, // one term matching nowhere: none at all
        {&keywordsOnly, u"btw"_s, 5},      // keywords sent as an array are one text
        {&keywordsOnly, u"BTW VAT"_s, 13}, // "vat" also lies inside the title "Intervat"
        {&keywordsOnly, u"outils"_s, 2},   // the section's title
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.entry->score(searchTerms(c.query)), c.score) << c.query.toStdString();
}

TEST(DocsSearch, FoldsTheThirtyAccentedLettersOnly)
{
    EXPECT_EQ(DocSearchEntry::fold(u"ÉCOLE Œuvre Ærø Straße ñ"_s), u"ecole ouvre arø strase n"_s);
}

TEST(DocsSearch, ListsAtMostThirtyOfTheBestAndNothingForBlankQueries)
{
    std::vector<DocSearchEntry> entries;
    for (int i = 0; i < 45; ++i)
        entries.emplace_back(u"p/%1"_s.arg(i), i == 40 ? u"Banque"_s : u"La banque %1"_s.arg(i), QString(), QString());
    entries.emplace_back(u"p/other"_s, u"TVA"_s, QString(), QString());
    const auto found = searchDocs(entries, u"banque"_s);
    ASSERT_EQ(found.size(), 30u);
    EXPECT_EQ(found.front().path(), u"p/40"_s); // the only title starting with it
    EXPECT_TRUE(searchDocs(entries, u"   "_s).empty());
    EXPECT_TRUE(searchDocs(entries, u"bilan"_s).empty());
}

TEST(DocsReaders, ReadTheTreeAndTheIndexInEveryShape)
{
    const struct {
        const char* body;
        size_t sections;
    } trees[] = {
        {R"({"sections":[{"slug":"bank","pages":[{"path":"/bank/reconciliation"}]},{"title":"no slug"}]})", 1},
        {R"([{"slug":"bank","title":"Banque"},{"slug":""}])", 1},
        {R"({"pages":[]})", 0},
        {R"("text")", 0},
    };
    for (const auto& c : trees)
        EXPECT_EQ(readSections(parsed(c.body)).size(), c.sections) << c.body;

    const auto tree = readSections(
        parsed(R"({"sections":[{"slug":"bank","pages":[{"path":"//bank/reconciliation"},{"path":""},7]}]})"));
    ASSERT_EQ(tree.at(0).pages.size(), 1u);
    EXPECT_EQ(tree.at(0).pages.at(0).path, u"bank/reconciliation"_s);
    EXPECT_EQ(tree.at(0).pages.at(0).title, u"bank/reconciliation"_s);
    EXPECT_EQ(tree.at(0).title, u"bank"_s);

    const struct {
        const char* body;
        size_t entries;
    } indexes[] = {
        {R"({"entries":[{"path":"a/b"}],"pages":[{"path":"c/d"},{"path":"e/f"}]})", 1},
        {R"({"pages":[{"path":"c/d"},{"path":"e/f"}]})", 2},
        {R"({"entries":null,"data":[{"path":"a/b"},{"path":"/"}]})", 1},
        {R"([{"path":"a/b"},{"path":"c/d"},{"title":"no path"}])", 2},
        {R"({"other":[{"path":"a/b"}]})", 0},
    };
    for (const auto& c : indexes)
        EXPECT_EQ(readSearchIndex(parsed(c.body)).size(), c.entries) << c.body;
}

TEST(DocsReaders, ReadAPageLeniently)
{
    const DocPage page = DocPage::fromJson(u"asked/path"_s, parsed(R"({
        "path":"other/path","title":"Banque","html":"<p>x</p>","updated":20260301,
        "toc":[{"id":"a","level":3},{"id":"b","level":"3"},{"id":"c","level":"h3"},{"title":"no id"},{"id":"d"},"x"],
        "prev":{"path":"/a/b","title":"A"},"next":{"path":""}})"),
                                           true);
    EXPECT_EQ(page.path, u"asked/path"_s);
    EXPECT_EQ(page.updated, u"20260301"_s);
    ASSERT_EQ(page.toc.size(), 4u);
    EXPECT_EQ(page.toc[0].level, 3);
    EXPECT_EQ(page.toc[1].level, 3);
    EXPECT_EQ(page.toc[2].level, 2);
    EXPECT_EQ(page.toc[3].title, u"d"_s);
    EXPECT_EQ(page.prev->path, u"a/b"_s);
    EXPECT_FALSE(page.next);
    EXPECT_TRUE(page.fromCache);

    const DocPage empty = DocPage::fromJson(u"p/q"_s, parsed("[1,2]"), false);
    EXPECT_TRUE(empty.title.isEmpty());
    EXPECT_TRUE(empty.html.isEmpty());
}

} // namespace
