#pragma once
// The documentation site's records: the tree of sections and pages, a page with its contents,
// the search index, and the local search over that index (accents folded, scored, ranked).
// Every reader is lenient: an unusable item is skipped, a wrong shape gives an empty answer; each
// takes a tree's value or a view of the answer's text alike, with the same records.
#include <QString>

#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv {

struct DocPageRef {
    QString path; // never empty, without a leading "/"
    QString title;
    QString description;

    static std::optional<DocPageRef> fromJson(const Json& json);
    static std::optional<DocPageRef> fromJson(const JsonView& json);
    bool operator==(const DocPageRef&) const = default;
};

struct DocSection {
    QString slug; // the first segment of its pages' paths
    QString title;
    std::optional<QString> icon;
    std::vector<DocPageRef> pages;

    static std::optional<DocSection> fromJson(const Json& json);
    static std::optional<DocSection> fromJson(const JsonView& json);
};

struct DocTocEntry {
    QString id;
    QString title;
    int level = 2;
};

struct DocPage {
    QString path; // the path asked for
    QString title;
    QString html;
    std::vector<DocTocEntry> toc;
    std::optional<DocPageRef> prev;
    std::optional<DocPageRef> next;
    std::optional<QString> updated;
    bool fromCache = false; // the stored copy, served after a failed request

    static DocPage fromJson(const QString& path, const Json& json, bool fromCache);
    static DocPage fromJson(const QString& path, const JsonView& json, bool fromCache);
};

class DocSearchEntry {
public:
    DocSearchEntry(QString path, QString title, QString section, QString excerpt, const QString& keywords = {});

    static std::optional<DocSearchEntry> fromJson(const Json& json);
    static std::optional<DocSearchEntry> fromJson(const JsonView& json);
    static QString fold(const QString& text);
    // The sum over the terms (already folded); 0 as soon as one term matches nowhere.
    int score(const std::vector<QString>& terms) const;

    const QString& path() const { return m_path; }
    const QString& title() const { return m_title; }
    const QString& section() const { return m_section; }
    const QString& excerpt() const { return m_excerpt; }

private:
    QString m_path;
    QString m_title;
    QString m_section;
    QString m_excerpt;
    QString m_foldedTitle;
    QString m_foldedKeywords;
    QString m_foldedText;
};

// The tree from "/api/pages.json": an object's "sections", or a bare array.
std::vector<DocSection> readSections(const Json& body);
std::vector<DocSection> readSections(const JsonView& body);
// The index from "/search.json": "entries", else "pages", else "data", or a bare array.
std::vector<DocSearchEntry> readSearchIndex(const Json& body);
std::vector<DocSearchEntry> readSearchIndex(const JsonView& body);

// The query folded and split on white space, empty pieces dropped.
std::vector<QString> searchTerms(const QString& query);
inline constexpr int kDocSearchLimit = 30;
// At most 30 entries scoring 1 or more, best first (equal scores keep the index's order).
std::vector<DocSearchEntry> searchDocs(const std::vector<DocSearchEntry>& entries, const QString& query);
// While the index is missing: every page of the tree that scores, in tree order, uncut.
std::vector<DocSearchEntry> searchTree(const std::vector<DocSection>& sections, const QString& query);

} // namespace kv
