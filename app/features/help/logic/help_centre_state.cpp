/*
 * Stateless lookups that scan the section tree in its own order, so the first match wins when a
 * path occurs twice. A missing tree is ordinary input: resolve then gives the path back, and refOf
 * finds nothing.
 */
#include "features/help/logic/help_centre_state.h"

#include "features/help/logic/help_topics.h"

namespace kv::help_centre {

std::optional<DocPageRef> refOf(const QString& path, const std::optional<std::vector<DocSection>>& sections)
{
    if (sections)
        for (const DocSection& section : *sections)
            for (const DocPageRef& page : section.pages)
                if (page.path == path)
                    return page;
    return std::nullopt;
}

QString resolve(const QString& path, const std::optional<std::vector<DocSection>>& sections)
{
    if (!sections || sections->empty() || refOf(path, sections))
        return path;
    const QString slug = help_topics::sectionOf(path);
    // The first section with the slug decides, even when it has no pages; a later one with the
    // same slug is not tried.
    for (const DocSection& section : *sections)
        if (section.slug == slug)
            return section.pages.empty() ? path : section.pages.front().path;
    return path;
}

std::pair<std::optional<DocPageRef>, std::optional<DocPageRef>> neighbours(
    const DocPage* page, const std::optional<QString>& shown, const std::optional<std::vector<DocSection>>& sections)
{
    // One own neighbour is enough: a page naming only its next gets no previous from the tree.
    if (page && (page->prev || page->next))
        return {page->prev, page->next};
    if (!shown || !sections)
        return {};
    // Flattening lets neighbours cross sections: with sections of 2 and 3 pages, the page at index
    // 1 is followed by index 2, the second section's first.
    std::vector<const DocPageRef*> all;
    for (const DocSection& section : *sections)
        for (const DocPageRef& ref : section.pages)
            all.push_back(&ref);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i]->path == *shown)
            return {i > 0 ? std::optional(*all[i - 1]) : std::nullopt,
                    i + 1 < all.size() ? std::optional(*all[i + 1]) : std::nullopt};
    return {};
}

std::vector<DocSearchEntry> results(const std::vector<DocSearchEntry>& index,
                                    const std::optional<std::vector<DocSection>>& sections, const QString& query)
{
    // A filled index that matches nothing gives an empty answer, without trying the tree.
    if (!index.empty())
        return searchDocs(index, query);
    return sections ? searchTree(*sections, query) : std::vector<DocSearchEntry>{};
}

} // namespace kv::help_centre
