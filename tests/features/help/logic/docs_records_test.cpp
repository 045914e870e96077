// The documentation's readers and its local search: every shape the site answers in, folded
// accents, the points each kind of match earns and the cut at thirty results; the records read
// from an answer's text are the records read from its tree.
#include <gtest/gtest.h>

#include "features/help/logic/docs_records.h"
#include "support/record_variants.h"
#include "util/json_text.h"
#include "util/json_view.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Gives the tree form of a body, for the cases that do not compare it with the reading from text.
Json parsed(const char* text) { return parseJson(std::string_view(text)); }

// Values that have told readers apart before, as JSON texts.
const char* const kHardValues[] = {
    "null",
    "0",
    "-0",
    "3",
    "3.0",
    "-3.5",
    "1e2",
    "9223372036854775807",
    "9223372036854775808",
    "18446744073709551615",
    "-9223372036854775808",
    "123456789012345678901234567890",
    "true",
    "false",
    "\"\"",
    "\"3\"",
    "\" 42 \"",
    "\"/lead/slash\"",
    "\"caf\\u00e9 \\\"q\\\" \\\\ \\n \\ud83d\\ude00\"",
    "\"\\u0000nul\"",
    "[]",
    "[1,\"2\",null,-0,3.0]",
    "{}",
    "{\"path\":\"a/b\",\"path\":\"c/d\",\"title\":\"first\",\"title\":null}",
};

std::string joined(const QStringList& parts) { return parts.join(u'|').toStdString(); }

// Every field a record keeps, as one line, so that two readings compare whole.
std::string described(const std::optional<DocPageRef>& ref)
{
    // A missing reference prints as "-" and one with three empty fields as "||", so the two cannot
    // pass for each other.
    if (!ref)
        return "-";
    return joined({ref->path, ref->title, ref->description});
}

// What the index entries keep shows through their fields and the points probe terms earn.
std::string described(const std::vector<DocSearchEntry>& entries)
{
    // The probes bring out searchable text that the four printed fields do not show. If one
    // reading kept a keyword as "3" and the other as "3.0", the fields would agree but the points
    // for "3.0" would not.
    static const QString probes[] = {u"0"_s,    u"3"_s,   u"3.0"_s, u"-0"_s, u"100.0"_s, u"true"_s,
                                     u"null"_s, u"a/b"_s, u"c/d"_s, u"2"_s,  u"-3.5"_s};
    std::string out;
    for (const DocSearchEntry& entry : entries) {
        out += joined({entry.path(), entry.title(), entry.section(), entry.excerpt()});
        for (const QString& probe : probes)
            out += ' ' + std::to_string(entry.score(searchTerms(probe)));
        out += ';';
    }
    return out;
}

std::string described(const std::vector<DocSection>& sections)
{
    std::string out;
    for (const DocSection& section : sections) {
        // The "-" keeps an absent icon apart from an icon that is an empty text.
        out += joined({section.slug, section.title, section.icon.value_or(u"-"_s)}) + '[';
        for (const DocPageRef& page : section.pages)
            out += described(page) + ',';
        out += "];";
    }
    return out;
}

std::string described(const DocPage& page)
{
    std::string out = joined({page.path, page.title, page.html, page.updated.value_or(u"-"_s)});
    for (const DocTocEntry& entry : page.toc)
        out += ";" + joined({entry.id, entry.title}) + '|' + std::to_string(entry.level);
    // The cached mark is part of the line, so two readings also have to agree on where the page
    // came from.
    return out + " prev " + described(page.prev) + " next " + described(page.next) + (page.fromCache ? " cached" : "");
}

// The three answers' readings of one body: each reader is lenient, so every body feeds all three.
template <typename V>
std::string readingsOf(const V& body)
{
    // Path and cached flag are fixed here, which leaves the body as the only thing that can make
    // two lines differ. The template lets the same calls run on the tree and on the view of the
    // text.
    return described(readSections(body)) + " / " + described(readSearchIndex(body)) + " / "
           + described(DocPage::fromJson(u"asked/path"_s, body, true));
}

TEST(DocsSearch, ScoresEachTermByWhereItMatches)
{
    const DocSearchEntry declaration(u"vat/declaration"_s, u"Déclaration TVA"_s, u"TVA"_s, u"Déposer"_s);
    const DocSearchEntry keywordsOnly(u"a/b"_s, u"Intervat"_s, u"Outils"_s, u""_s, u"btw vat"_s);
    // Each term earns its best match only, and the terms add up: 12 where the title starts with
    // it, 8 where the title contains it, 5 for keywords, 2 for section or excerpt. "tva" gives 8
    // and not 10 although the section matches too, and "BTW VAT" gives 5 + 8 = 13.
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
    // Folding replaces one letter by one letter: œ becomes o, Æ becomes a and ß becomes s, never a
    // pair. The ø is not among the folded letters and stays as it is.
    EXPECT_EQ(DocSearchEntry::fold(u"ÉCOLE Œuvre Ærø Straße ñ"_s), u"ecole ouvre arø strase n"_s);
}

TEST(DocsSearch, ListsAtMostThirtyOfTheBestAndNothingForBlankQueries)
{
    std::vector<DocSearchEntry> entries;
    // All 45 titles match, 44 by containing the word (8 points) and number 40 by starting with it
    // (12). Entry 40 lies past the first thirty, so it is found only if the sorting comes before
    // the cut.
    for (int i = 0; i < 45; ++i)
        entries.emplace_back(u"p/%1"_s.arg(i), i == 40 ? u"Banque"_s : u"La banque %1"_s.arg(i), QString(), QString());
    entries.emplace_back(u"p/other"_s, u"TVA"_s, QString(), QString());
    const auto found = searchDocs(entries, u"banque"_s);
    // Fatal, because the next check takes front() of the list.
    ASSERT_EQ(found.size(), 30u);
    EXPECT_EQ(found.front().path(), u"p/40"_s); // the only title starting with it
    // Blanks alone give no term to match, and that must not count as matching everything.
    EXPECT_TRUE(searchDocs(entries, u"   "_s).empty());
    EXPECT_TRUE(searchDocs(entries, u"bilan"_s).empty());
}

TEST(DocsReaders, ReadTheTreeAndTheIndexInEveryShape)
{
    // Sections come from the "sections" key or from a bare array; other shapes give an empty list
    // and no error. A section whose slug is missing or empty is dropped.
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
    // Of the three items one is left: the empty path and the number 7 are dropped. Both leading
    // slashes go from the path that stays, and a missing title falls back to the path for a page
    // and to the slug for a section.
    ASSERT_EQ(tree.at(0).pages.size(), 1u);
    EXPECT_EQ(tree.at(0).pages.at(0).path, u"bank/reconciliation"_s);
    EXPECT_EQ(tree.at(0).pages.at(0).title, u"bank/reconciliation"_s);
    EXPECT_EQ(tree.at(0).title, u"bank"_s);

    // One list is taken, not all of them joined: "entries" wins over "pages" in the first body,
    // giving 1 and not 3. A null "entries" is passed over for "data", where the path "/" is empty
    // once its slash is gone and so is dropped.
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

TEST(DocsReaders, ReadTheSameRecordsFromTheTextAsFromTheTree)
{
    // Each record as the site sends it, alone and where its answer holds it; every hard value
    // takes each key's place in turn (variantsOf).
    const struct {
        const char* record;
        const char* before;
        const char* after;
    } places[] = {
        {R"({"slug":"bank","title":"Banque","icon":"account_balance","pages":[{"path":"/bank/a","title":"A"}]})",
         R"({"sections":[)", "]}"},
        {R"({"path":"/bank/a","title":"A","description":"About A"})", R"({"sections":[{"slug":"s","pages":[)", "]}]}"},
        {R"({"path":"/bank/a","title":"A","description":"About A"})", R"({"prev":)", R"(,"next":{"path":"n"}})"},
        {R"({"path":"vat/b","title":"TVA","section":"Tax","excerpt":"Dépôt","keywords":["btw",3,"x"]})",
         R"({"entries":[)", "]}"},
        {R"({"path":"vat/b","title":"TVA","section":"Tax","excerpt":"Dépôt","keywords":"btw vat"})", "[", "]"},
        {R"({"id":"a","title":"Heading","level":3})", R"({"title":"T","toc":[)", R"(,{"id":"z"}]})"},
        {R"({"title":"Banque","html":"<p>x</p>","updated":"2026-03-01","toc":[{"id":"a"}],"prev":{"path":"p"},"next":{"path":"n"}})",
         "", ""},
        {R"({"sections":[{"slug":"a"}],"entries":[{"path":"e"}],"pages":[{"path":"p"}],"data":[{"path":"d"}]})", "",
         ""},
    };
    std::vector<std::string> texts;
    // Before and after wrap each variant into a whole answer, so a hard value reaches the reader
    // at the depth where it would really stand. Empty wrappers mean that the record is itself the
    // answer.
    for (const auto& place : places)
        for (const std::string& record : kvtest::variantsOf(place.record, kHardValues))
            texts.push_back(place.before + record + place.after);
    // Repeated keys where the readers look, and the hard values as whole answers and list items.
    texts.push_back(R"({"sections":[{"slug":"a","slug":"b","pages":[{"path":"x"}],"pages":null}],"sections":[]})");
    // The repeated key has null first and a list second, so the two readings differ if one takes
    // the first value and the other the last.
    texts.push_back(R"({"entries":null,"entries":[{"path":"a/b"}],"pages":[{"path":"c/d"}]})");
    texts.push_back(R"({"title":"one","html":"<p>1</p>","title":"two","toc":[{"id":"a","level":2,"level":-0}]})");
    for (const char* value : kHardValues) {
        texts.emplace_back(value);
        texts.push_back(std::string(R"({"toc":[{"id":"a","level":)") + value + R"(}],"updated":)" + value + "}");
        // The value stands twice in the list, as first and as last item, so joining the keywords
        // is tried on both sides of the comma.
        texts.push_back(std::string(R"({"entries":[{"path":"p","keywords":[)") + value + "," + value + "]}]}");
    }
    for (const std::string& text : texts) {
        const Json tree = parseJson(text);
        // A text put together wrongly would otherwise be compared as a discarded tree and tell
        // nothing about the readers.
        ASSERT_FALSE(tree.is_discarded()) << text;
        const std::string fromTree = readingsOf(tree);
        // The lambda is generic because readJsonText chooses the type of body it passes. The
        // description is built inside the call, so no view of the text is used after it returns.
        const auto fromText = readJsonText(text, [](const auto& body) { return readingsOf(body); });
        ASSERT_TRUE(fromText) << text;
        EXPECT_EQ(*fromText, fromTree) << text;
    }
}

TEST(DocsReaders, ReadAPageLeniently)
{
    // The path asked for wins over the one in the body, and a number in "updated" is kept as its
    // digits.
    const DocPage page = DocPage::fromJson(u"asked/path"_s, parsed(R"({
        "path":"other/path","title":"Banque","html":"<p>x</p>","updated":20260301,
        "toc":[{"id":"a","level":3},{"id":"b","level":"3"},{"id":"c","level":"h3"},{"title":"no id"},{"id":"d"},"x"],
        "prev":{"path":"/a/b","title":"A"},"next":{"path":""}})"),
                                           true);
    EXPECT_EQ(page.path, u"asked/path"_s);
    EXPECT_EQ(page.updated, u"20260301"_s);
    // Six items leave four: the one without an id and the plain text are dropped.
    ASSERT_EQ(page.toc.size(), 4u);
    EXPECT_EQ(page.toc[0].level, 3);
    EXPECT_EQ(page.toc[1].level, 3);
    // The text "3" reads as a number, but "h3" does not and falls back to level 2.
    EXPECT_EQ(page.toc[2].level, 2);
    EXPECT_EQ(page.toc[3].title, u"d"_s);
    EXPECT_EQ(page.prev->path, u"a/b"_s);
    // A reference whose path is empty counts as no reference, so the page has no next one.
    EXPECT_FALSE(page.next);
    EXPECT_TRUE(page.fromCache);

    // A body that is not an object still makes a page, with empty fields, so callers get a record
    // and not a failure.
    const DocPage empty = DocPage::fromJson(u"p/q"_s, parsed("[1,2]"), false);
    EXPECT_TRUE(empty.title.isEmpty());
    EXPECT_TRUE(empty.html.isEmpty());
}

} // namespace
