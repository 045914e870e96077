#include "features/help/logic/docs_records.h"

#include <QRegularExpression>

#include <algorithm>

namespace kv {

namespace {

// A value's text form ("3" for 3); empty when absent or null.
QString textAt(const Json& obj, std::string_view key)
{
    const Json* value = json::at(obj, key);
    return json::absent(value) ? QString() : json::textOf(value);
}

bool has(const Json& obj, std::string_view key) { return !json::absent(json::at(obj, key)); }

QString withoutLeadingSlashes(QString path)
{
    qsizetype i = 0;
    while (i < path.size() && path.at(i) == QLatin1Char('/'))
        ++i;
    return path.mid(i);
}

const Json* arrayAt(const Json& obj, std::string_view key)
{
    const Json* value = json::at(obj, key);
    return value && value->is_array() ? value : nullptr;
}

} // namespace

std::optional<DocPageRef> DocPageRef::fromJson(const Json& json)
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

std::optional<DocSection> DocSection::fromJson(const Json& json)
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
    if (const Json* pages = arrayAt(json, "pages"))
        for (const Json& item : *pages)
            if (auto page = DocPageRef::fromJson(item))
                section.pages.push_back(std::move(*page));
    return section;
}

DocPage DocPage::fromJson(const QString& path, const Json& json, bool fromCache)
{
    static const Json empty = Json::object();
    const Json& body = json.is_object() ? json : empty;
    DocPage page;
    page.path = path;
    page.title = textAt(body, "title");
    page.html = textAt(body, "html");
    if (const Json* toc = arrayAt(body, "toc"))
        for (const Json& item : *toc) {
            if (!item.is_object())
                continue;
            const QString id = textAt(item, "id");
            if (id.isEmpty())
                continue;
            int level = 2;
            const Json* raw = json::at(item, "level");
            if (raw && raw->is_number_integer())
                level = int(std::clamp<std::int64_t>(raw->get<std::int64_t>(), -1000, 1000));
            else if (const auto parsed = json::parseInteger(json::absent(raw) ? QString() : json::textOf(raw)))
                level = int(std::clamp<std::int64_t>(*parsed, -1000, 1000));
            page.toc.push_back({.id = id, .title = has(item, "title") ? textAt(item, "title") : id, .level = level});
        }
    if (const Json* prev = json::at(body, "prev"))
        page.prev = DocPageRef::fromJson(*prev);
    if (const Json* next = json::at(body, "next"))
        page.next = DocPageRef::fromJson(*next);
    if (has(body, "updated"))
        page.updated = textAt(body, "updated");
    page.fromCache = fromCache;
    return page;
}

DocSearchEntry::DocSearchEntry(QString path, QString title, QString section, QString excerpt, const QString& keywords)
    : m_path(std::move(path)), m_title(std::move(title)), m_section(std::move(section)), m_excerpt(std::move(excerpt)),
      m_foldedTitle(fold(m_title)), m_foldedKeywords(fold(keywords)),
      m_foldedText(fold(m_section + QLatin1Char(' ') + m_excerpt))
{}

std::optional<DocSearchEntry> DocSearchEntry::fromJson(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const QString path = withoutLeadingSlashes(textAt(json, "path"));
    if (path.isEmpty())
        return std::nullopt;
    QString keywords;
    if (const Json* list = arrayAt(json, "keywords")) {
        QStringList words;
        for (const Json& word : *list)
            if (!word.is_null())
                words << json::textOf(word);
        keywords = words.join(QLatin1Char(' '));
    } else {
        keywords = textAt(json, "keywords");
    }
    return DocSearchEntry(path, has(json, "title") ? textAt(json, "title") : path, textAt(json, "section"),
                          textAt(json, "excerpt"), keywords);
}

QString DocSearchEntry::fold(const QString& text)
{
    static const QString from = QStringLiteral("àáâãäåçèéêëìíîïñòóôõöùúûüýÿœæß");
    static const QString to = QStringLiteral("aaaaaaceeeeiiiinooooouuuuyyoas");
    QString folded = text.toLower();
    for (QChar& c : folded) {
        if (c.unicode() < 0xC0)
            continue;
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
    }
    return folded;
}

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

std::vector<DocSection> readSections(const Json& body)
{
    const Json* list = body.is_array() ? &body : arrayAt(body, "sections");
    std::vector<DocSection> sections;
    if (list)
        for (const Json& item : *list)
            if (auto section = DocSection::fromJson(item))
                sections.push_back(std::move(*section));
    return sections;
}

std::vector<DocSearchEntry> readSearchIndex(const Json& body)
{
    const Json* list = nullptr;
    if (body.is_array()) {
        list = &body;
    } else {
        for (const std::string_view key : {"entries", "pages", "data"})
            if (has(body, key)) {
                list = arrayAt(body, key);
                break;
            }
    }
    std::vector<DocSearchEntry> entries;
    if (list)
        for (const Json& item : *list)
            if (auto entry = DocSearchEntry::fromJson(item))
                entries.push_back(std::move(*entry));
    return entries;
}

std::vector<QString> searchTerms(const QString& query)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    std::vector<QString> terms;
    for (const QString& piece : DocSearchEntry::fold(query).split(spaces, Qt::SkipEmptyParts))
        terms.push_back(piece);
    return terms;
}

std::vector<DocSearchEntry> searchDocs(const std::vector<DocSearchEntry>& entries, const QString& query)
{
    const std::vector<QString> terms = searchTerms(query);
    if (terms.empty())
        return {};
    std::vector<std::pair<int, const DocSearchEntry*>> scored;
    for (const DocSearchEntry& entry : entries)
        if (const int points = entry.score(terms); points >= 1)
            scored.emplace_back(points, &entry);
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<DocSearchEntry> found;
    for (size_t i = 0; i < scored.size() && i < size_t(kDocSearchLimit); ++i)
        found.push_back(*scored[i].second);
    return found;
}

std::vector<DocSearchEntry> searchTree(const std::vector<DocSection>& sections, const QString& query)
{
    const std::vector<QString> terms = searchTerms(query);
    std::vector<DocSearchEntry> found;
    if (terms.empty())
        return found;
    for (const DocSection& section : sections)
        for (const DocPageRef& page : section.pages) {
            DocSearchEntry entry(page.path, page.title, section.title, page.description);
            if (entry.score(terms) >= 1)
                found.push_back(std::move(entry));
        }
    return found;
}

} // namespace kv
