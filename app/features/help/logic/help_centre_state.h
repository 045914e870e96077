#pragma once
// What the help centre decides from the tree alone: which page a context page really opens,
// the pages before and after the one read, a page's title in the tree.
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "features/help/logic/docs_records.h"

namespace kv::help_centre {

// `path` unchanged when the tree is missing, empty or holds it; else the first page of its
// section when that section has pages; else `path`.
QString resolve(const QString& path, const std::optional<std::vector<DocSection>>& sections);
// The first page of the tree with that path.
std::optional<DocPageRef> refOf(const QString& path, const std::optional<std::vector<DocSection>>& sections);
// The page's own neighbours when it names any; else those of `shown` in the tree's order,
// across sections; none when it is not in the tree.
std::pair<std::optional<DocPageRef>, std::optional<DocPageRef>> neighbours(
    const DocPage* page, const std::optional<QString>& shown, const std::optional<std::vector<DocSection>>& sections);
// The search results: the index's, or the tree's while the index is empty.
std::vector<DocSearchEntry> results(const std::vector<DocSearchEntry>& index,
                                    const std::optional<std::vector<DocSection>>& sections, const QString& query);

} // namespace kv::help_centre
