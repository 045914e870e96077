/*
 * Reads documentation records from JSON and searches them. Each reader is a template over a tree
 * value or a view of the text, with overloads of arrayAt, integerOf, objectOr and listOf hiding
 * the difference, so both forms give the same records. Malformed items are dropped one by one and
 * do not fail the whole answer. Searching folds the entries and the query the same way, then
 * scores each entry against the terms; searchDocs ranks a loaded index, searchTree filters the
 * page tree.
 */
#include "features/help/logic/docs_records.h"

#include <QRegularExpression>

#include <algorithm>

namespace kv {

namespace {

// A value's text form ("3" for 3); empty when absent or null. Every reader below takes a tree's
// value or a view of the answer's text alike.
template <typename V>
QString textAt(const V& obj, std::string_view key)
{
    const auto value = json::at(obj, key);
    return json::absent(value) ? QString() : json::textOf(value);
}

// Present but empty counts as present: a title of "" stays empty, while a null or missing one
// falls back to the path or slug.
template <typename V>
bool has(const V& obj, std::string_view key)
{
    return !json::absent(json::at(obj, key));
}

// "//guide/start" becomes "guide/start", and "/" becomes empty, which the readers of pages and
// search entries refuse.
QString withoutLeadingSlashes(QString path)
{
    qsizetype i = 0;
    while (i < path.size() && path.at(i) == QLatin1Char('/'))
        ++i;
    return path.mid(i);
}

// The array under `key`, else none (a null tree pointer, an absent view).
const Json* arrayAt(const Json& obj, std::string_view key)
{
    const Json* value = json::at(obj, key);
    return value && value->is_array() ? value : nullptr;
}
// The empty view tests false just as the null pointer above does, so callers write `if (const auto
// list = arrayAt(...))` for both.
JsonView arrayAt(const JsonView& obj, std::string_view key)
{
    const JsonView value = json::at(obj, key);
    return value.is_array() ? value : JsonView();
}

// Neither overload checks the type; the caller must have seen is_number_integer first.
std::int64_t integerOf(const Json* v) { return v->get<std::int64_t>(); }
std::int64_t integerOf(const JsonView& v) { return v.int64(); }

// None unless the value is an object with a path left after its leading slashes; the path also
// stands in for a missing title.
template <typename V>
std::optional<DocPageRef> pageRefOf(const V& json)
{
    if (!json.is_object())
        return std::nullopt;
    const QString path = withoutLeadingSlashes(textAt(json, "path"));
    if (path.isEmpty())
        return std::nullopt;
    return DocPageRef{.path = path,
                      .title = has(json, "title") ? textAt(json, "title") : path,
                      .description = textAt(json, "description")};
}

// Needs a slug. Pages that cannot be read are left out, and a section without any is still
// returned.
template <typename V>
std::optional<DocSection> sectionOf(const V& json)
{
    if (!json.is_object())
        return std::nullopt;
    const QString slug = textAt(json, "slug");
    if (slug.isEmpty())
        return std::nullopt;
    DocSection section{.slug = slug,
                       .title = has(json, "title") ? textAt(json, "title") : slug,
                       .icon = has(json, "icon") ? std::optional(textAt(json, "icon")) : std::nullopt,
                       .pages = {}};
    if (const auto pages = arrayAt(json, "pages"))
        for (const auto& item : *pages)
            if (auto page = pageRefOf(item))
                section.pages.push_back(std::move(*page));
    return section;
}

// The object itself, else an empty one of its kind: a page of another shape reads as empty.
const Json& objectOr(const Json& json)
{
    // Static because a reference to it is returned; a local object would be gone by the time the
    // caller reads it.
    static const Json empty = Json::object();
    return json.is_object() ? json : empty;
}
JsonView objectOr(const JsonView& json) { return json::objectOrNothing(json); }

template <typename V>
DocPage pageOf(const QString& path, const V& json, bool fromCache)
{
    // Binds to the tree's reference as it is, and keeps a returned view alive to the end of the
    // function.
    const auto& body = objectOr(json);
    DocPage page;
    page.path = path;
    page.title = textAt(body, "title");
    page.html = textAt(body, "html");
    if (const auto toc = arrayAt(body, "toc"))
        for (const auto& item : *toc) {
            if (!item.is_object())
                continue;
            const QString id = textAt(item, "id");
            if (id.isEmpty())
                continue;
            // Stands when the level is missing or no integer. A number 3 and the text "3" both
            // give 3.
            int level = 2;
            const auto raw = json::at(item, "level");
            // Clamped while still 64 bits wide, so the narrowing to int cannot overflow: 5000
            // becomes 1000.
            if (raw && raw->is_number_integer())
                level = int(std::clamp<std::int64_t>(integerOf(raw), -1000, 1000));
            else if (const auto parsed = json::parseInteger(json::absent(raw) ? QString() : json::textOf(raw)))
                level = int(std::clamp<std::int64_t>(*parsed, -1000, 1000));
            page.toc.push_back({.id = id, .title = has(item, "title") ? textAt(item, "title") : id, .level = level});
        }
    // A null here needs no test of its own, since pageRefOf gives none for whatever is not an
    // object.
    if (const auto prev = json::at(body, "prev"))
        page.prev = pageRefOf(*prev);
    if (const auto next = json::at(body, "next"))
        page.next = pageRefOf(*next);
    if (has(body, "updated"))
        page.updated = textAt(body, "updated");
    page.fromCache = fromCache;
    return page;
}

template <typename V>
std::optional<DocSearchEntry> searchEntryOf(const V& json)
{
    if (!json.is_object())
        return std::nullopt;
    const QString path = withoutLeadingSlashes(textAt(json, "path"));
    if (path.isEmpty())
        return std::nullopt;
    QString keywords;
    // Either a list or a single text: ["pdf", null, 3] becomes "pdf 3", one string to search in.
    if (const auto list = arrayAt(json, "keywords")) {
        QStringList words;
        for (const auto& word : *list)
            if (!word.is_null())
                words << json::textOf(word);
        keywords = words.join(QLatin1Char(' '));
    } else {
        keywords = textAt(json, "keywords");
    }
    return DocSearchEntry(path, has(json, "title") ? textAt(json, "title") : path, textAt(json, "section"),
                          textAt(json, "excerpt"), keywords);
}

// The body itself when it is an array, else the array under `key`.
const Json* listOf(const Json& body, std::string_view key) { return body.is_array() ? &body : arrayAt(body, key); }
JsonView listOf(const JsonView& body, std::string_view key) { return body.is_array() ? body : arrayAt(body, key); }

// Keeps the site's order and drops the items sectionOf refuses; a body with no list gives no
// sections.
template <typename V>
std::vector<DocSection> sectionsOf(const V& body)
{
    std::vector<DocSection> sections;
    if (const auto list = listOf(body, "sections"))
        for (const auto& item : *list)
            if (auto section = sectionOf(item))
                sections.push_back(std::move(*section));
    return sections;
}

template <typename V>
std::vector<DocSearchEntry> searchIndexOf(const V& body)
{
    // A bare array, else the list under the first of the three keys present (none when that
    // one holds no list).
    decltype(arrayAt(body, {})) list{};
    if (body.is_array())
        list = listOf(body, {});
    else
        for (const std::string_view key : {"entries", "pages", "data"})
            if (has(body, key)) {
                // Stops at the first key present even when it holds no list: {"entries": 5,
                // "pages": [...]} gives no entries.
                list = arrayAt(body, key);
                break;
            }
    std::vector<DocSearchEntry> entries;
    if (list)
        for (const auto& item : *list)
            if (auto entry = searchEntryOf(item))
                entries.push_back(std::move(*entry));
    return entries;
}

} // namespace

std::optional<DocPageRef> DocPageRef::fromJson(const Json& json) { return pageRefOf(json); }
std::optional<DocPageRef> DocPageRef::fromJson(const JsonView& json) { return pageRefOf(json); }

std::optional<DocSection> DocSection::fromJson(const Json& json) { return sectionOf(json); }
std::optional<DocSection> DocSection::fromJson(const JsonView& json) { return sectionOf(json); }

DocPage DocPage::fromJson(const QString& path, const Json& json, bool fromCache)
{
    return pageOf(path, json, fromCache);
}
DocPage DocPage::fromJson(const QString& path, const JsonView& json, bool fromCache)
{
    return pageOf(path, json, fromCache);
}

// The folds read the members because the parameters have been moved from. Keywords are kept only
// in folded form. The space between section and excerpt stops a term from matching across the
// join: "Tax" and "Form" do not contain "taxform".
DocSearchEntry::DocSearchEntry(QString path, QString title, QString section, QString excerpt, const QString& keywords)
    : m_path(std::move(path)), m_title(std::move(title)), m_section(std::move(section)), m_excerpt(std::move(excerpt)),
      m_foldedTitle(fold(m_title)), m_foldedKeywords(fold(keywords)),
      m_foldedText(fold(m_section + QLatin1Char(' ') + m_excerpt))
{}

std::optional<DocSearchEntry> DocSearchEntry::fromJson(const Json& json) { return searchEntryOf(json); }
std::optional<DocSearchEntry> DocSearchEntry::fromJson(const JsonView& json) { return searchEntryOf(json); }

// Entries and query must both pass through here, or accented and capital letters would not meet.
// Lower case comes first, as the table has only small letters.
QString DocSearchEntry::fold(const QString& text)
{
    static const QString from = QStringLiteral("àáâãäåçèéêëìíîïñòóôõöùúûüýÿœæß");
    // Read by position, so both strings must keep the same length and order. One letter replaces
    // one letter: "œuvre" becomes "ouvre", and ß a single s.
    static const QString to = QStringLiteral("aaaaaaceeeeiiiinooooouuuuyyoas");
    QString folded = text.toLower();
    for (QChar& c : folded) {
        // The table's first letters start above this point, so plain ASCII skips the search; other
        // letters not in the table stay as they are.
        if (c.unicode() < 0xC0)
            continue;
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
    }
    return folded;
}

// Expects folded terms. Each one counts once, in the best place it is found, and one found nowhere
// makes the whole score 0. For "tax form", a title "Tax return" gives 12 and an excerpt with
// "form" 2, so 14.
int DocSearchEntry::score(const std::vector<QString>& terms) const
{
    int total = 0;
    for (const QString& term : terms) {
        if (m_foldedTitle.startsWith(term))
            total += 12;
        else if (m_foldedTitle.contains(term))
            total += 8;
        else if (m_foldedKeywords.contains(term))
            total += 5;
        else if (m_foldedText.contains(term))
            total += 2;
        else
            return 0;
    }
    return total;
}

std::vector<DocSection> readSections(const Json& body) { return sectionsOf(body); }
std::vector<DocSection> readSections(const JsonView& body) { return sectionsOf(body); }

std::vector<DocSearchEntry> readSearchIndex(const Json& body) { return searchIndexOf(body); }
std::vector<DocSearchEntry> readSearchIndex(const JsonView& body) { return searchIndexOf(body); }

std::vector<QString> searchTerms(const QString& query)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    std::vector<QString> terms;
    // Folds before splitting: " Année  2024 " gives "annee" and "2024". Empty pieces must be
    // skipped, since an empty term would match the start of every title and add 12 points.
    for (const QString& piece : DocSearchEntry::fold(query).split(spaces, Qt::SkipEmptyParts))
        terms.push_back(piece);
    return terms;
}

std::vector<DocSearchEntry> searchDocs(const std::vector<DocSearchEntry>& entries, const QString& query)
{
    const std::vector<QString> terms = searchTerms(query);
    if (terms.empty())
        return {};
    // Points into `entries`, which stays unchanged during the call, so only the results returned
    // are copied.
    std::vector<std::pair<int, const DocSearchEntry*>> scored;
    for (const DocSearchEntry& entry : entries)
        if (const int points = entry.score(terms); points >= 1)
            scored.emplace_back(points, &entry);
    // Stable, so entries with equal points keep the order of the index.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<DocSearchEntry> found;
    for (size_t i = 0; i < scored.size() && i < size_t(kDocSearchLimit); ++i)
        found.push_back(*scored[i].second);
    return found;
}

// Gives matches in tree order, without ranking or limit; a query of only spaces finds nothing.
std::vector<DocSearchEntry> searchTree(const std::vector<DocSection>& sections, const QString& query)
{
    const std::vector<QString> terms = searchTerms(query);
    std::vector<DocSearchEntry> found;
    if (terms.empty())
        return found;
    for (const DocSection& section : sections)
        for (const DocPageRef& page : section.pages) {
            // The section's title is part of the searched text, so one term found in it brings up
            // all the pages of that section.
            DocSearchEntry entry(page.path, page.title, section.title, page.description);
            if (entry.score(terms) >= 1)
                found.push_back(std::move(entry));
        }
    return found;
}

} // namespace kv
