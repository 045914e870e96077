#pragma once
// The documentation pages' HTML as a small tree, read by a forgiving parser of our own: it
// knows what the pages use (blocks, inline elements, tables, lists, attributes, character
// references), closes what HTML closes implicitly, drops scripts, styles, media and comments,
// and turns what it cannot read into text. Pages come from outside: nesting stops at
// kHelpHtmlMaxDepth (deeper tags add no element, their text joins the deepest one), so the
// renderer's walk over the tree stays within the stack.
//
// A large page makes hundreds of thousands of nodes. They live in a few large blocks the root
// owns (nodes and attributes in chunks, a node's children linked in order, a text a view into
// the page's own text, which the root keeps, or into the decoded texts kept beside the nodes),
// not one small block per node, child list, attribute table and text: the allocator then
// neither walks nor hands back and maps again a multitude of blocks for each page.
//
// So the root owns the tree and every other node is a view into it: a node and its `text` are
// read while the root (or a copy of it) lives; a text kept longer is copied out (`innerText()`
// answers a text of its own, attribute values are their own already).
#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <iterator>

namespace kv {

inline constexpr int kHelpHtmlMaxDepth = 256;

struct HtmlNode;
class HtmlTreeBuilder;
struct HtmlTree;

struct HtmlAttribute {
    QString name; // lower case
    QString value;
};

// An element's attributes in the order of their names, one value per name (the last written).
class HtmlAttributes {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = HtmlAttribute;
        using difference_type = std::ptrdiff_t;
        using pointer = const HtmlAttribute*;
        using reference = const HtmlAttribute&;

        const_iterator() = default;
        explicit const_iterator(const HtmlAttribute* at) : m_at(at) {}
        const QString& key() const { return m_at->name; }
        const QString& value() const { return m_at->value; }
        reference operator*() const { return *m_at; }
        pointer operator->() const { return m_at; }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const HtmlAttribute* m_at = nullptr;
    };

    bool isEmpty() const { return m_count == 0; }
    qsizetype size() const { return qsizetype(m_count); }
    bool contains(QStringView name) const { return find(name) != nullptr; }
    QString value(QStringView name) const
    {
        const HtmlAttribute* found = find(name);
        return found ? found->value : QString();
    }
    const_iterator begin() const { return const_iterator(m_first); }
    const_iterator end() const { return const_iterator(m_first + m_count); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    friend class HtmlTreeBuilder;
    const HtmlAttribute* find(QStringView name) const
    {
        for (std::size_t i = 0; i < m_count; ++i)
            if (m_first[i].name == name)
                return &m_first[i];
        return nullptr;
    }

    const HtmlAttribute* m_first = nullptr;
    std::size_t m_count = 0;
};

// A node's children in document order.
class HtmlChildren {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = HtmlNode;
        using difference_type = std::ptrdiff_t;
        using pointer = const HtmlNode*;
        using reference = const HtmlNode&;

        const_iterator() = default;
        explicit const_iterator(const HtmlNode* at) : m_at(at) {}
        reference operator*() const { return *m_at; }
        pointer operator->() const { return m_at; }
        inline const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const HtmlNode* m_at = nullptr;
    };
    using iterator = const_iterator;

    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }
    const HtmlNode& front() const { return *m_first; }
    inline const HtmlNode& back() const;
    const_iterator begin() const { return const_iterator(m_first); }
    const_iterator end() const { return const_iterator(); }

private:
    friend class HtmlTreeBuilder;
    const HtmlNode* m_first = nullptr;
    std::size_t m_count = 0;
};

// An element's name in lower case, empty for a text node: one of the names the pages use, shared
// by every element that has it, or one its tree keeps.
class HtmlTag {
public:
    HtmlTag() = default;
    const QString& name() const { return m_name ? *m_name : none(); }
    operator const QString&() const { return name(); }
    bool isEmpty() const { return !m_name || m_name->isEmpty(); }
    qsizetype size() const { return name().size(); }
    QChar at(qsizetype i) const { return name().at(i); }
    bool operator==(QStringView other) const { return QStringView(name()) == other; }
    template <std::size_t N>
    bool operator==(const char16_t (&literal)[N]) const
    {
        return *this == QStringView(literal, qsizetype(N - 1));
    }

private:
    friend class HtmlTreeBuilder;
    explicit HtmlTag(const QString* name) : m_name(name) {}
    static const QString& none();
    const QString* m_name = nullptr;
};

struct HtmlNode {
    HtmlTag tag; // "#root" for the root
    HtmlAttributes attributes;
    QString text; // a text node's decoded text, white space as written
    HtmlChildren children;

    HtmlNode() = default;
    HtmlNode(const HtmlNode& other);
    HtmlNode(HtmlNode&& other) noexcept;
    HtmlNode& operator=(const HtmlNode& other);
    HtmlNode& operator=(HtmlNode&& other) noexcept;
    ~HtmlNode();

    bool isText() const { return tag.isEmpty(); }
    QString id() const { return attributes.value(u"id"); }
    QString classes() const { return attributes.value(u"class"); }
    QString innerText() const;
    // The first descendant in depth-first pre-order that passes (the node itself is not tested).
    const HtmlNode* firstWhere(const std::function<bool(const HtmlNode&)>& test) const;

private:
    friend class HtmlTreeBuilder;
    friend class HtmlChildren;
    friend class HtmlChildren::const_iterator;
    const HtmlNode* m_next = nullptr; // the next sibling
    HtmlTree* m_tree = nullptr; // a root's: the storage its nodes live in, shared by its copies
};

inline HtmlChildren::const_iterator& HtmlChildren::const_iterator::operator++()
{
    m_at = m_at->m_next;
    return *this;
}

inline const HtmlNode& HtmlChildren::back() const
{
    const HtmlNode* last = m_first;
    while (last->m_next)
        last = last->m_next;
    return *last;
}

bool isHelpBlockTag(const QString& tag);

HtmlNode parseHelpHtml(const QString& html);
QString decodeHtmlEntities(const QString& text);

} // namespace kv
