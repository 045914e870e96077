#pragma once
// The documentation pages' HTML as a small tree, read by a forgiving parser of our own: it
// knows what the pages use (blocks, inline elements, tables, lists, attributes, character
// references), closes what HTML closes implicitly, drops scripts, styles, media and comments,
// and turns what it cannot read into text. Pages come from outside: nesting stops at
// kHelpHtmlMaxDepth (deeper tags add no element, their text joins the deepest one), so the
// renderer's walk over the tree stays within the stack.
#include <QMap>
#include <QString>

#include <functional>
#include <vector>

namespace kv {

inline constexpr int kHelpHtmlMaxDepth = 256;

struct HtmlNode {
    QString tag; // lower case; empty for a text node; "#root" for the root
    QMap<QString, QString> attributes;
    QString text; // a text node's decoded text, white space as written
    std::vector<HtmlNode> children;

    static HtmlNode element(QString tag, QMap<QString, QString> attributes = {});
    static HtmlNode textNode(QString text);

    bool isText() const { return tag.isEmpty(); }
    QString id() const { return attributes.value(QStringLiteral("id")); }
    QString classes() const { return attributes.value(QStringLiteral("class")); }
    QString innerText() const;
    // The first descendant in depth-first pre-order that passes (the node itself is not tested).
    const HtmlNode* firstWhere(const std::function<bool(const HtmlNode&)>& test) const;
};

bool isHelpBlockTag(const QString& tag);

HtmlNode parseHelpHtml(const QString& html);
QString decodeHtmlEntities(const QString& text);

} // namespace kv
