#include "features/help/logic/help_html.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>

namespace kv {

using namespace Qt::StringLiterals;

namespace {

const QSet<QString>& blockTags()
{
    static const QSet<QString> tags = {
        u"h1"_s,      u"h2"_s,    u"h3"_s,     u"h4"_s,     u"h5"_s,         u"h6"_s,      u"p"_s,       u"ul"_s,
        u"ol"_s,      u"li"_s,    u"table"_s,  u"pre"_s,    u"blockquote"_s, u"hr"_s,      u"div"_s,     u"section"_s,
        u"article"_s, u"main"_s,  u"aside"_s,  u"figure"_s, u"figcaption"_s, u"details"_s, u"summary"_s, u"dl"_s,
        u"dt"_s,      u"dd"_s,    u"header"_s, u"footer"_s, u"nav"_s,        u"img"_s,     u"picture"_s, u"thead"_s,
        u"tbody"_s,   u"tfoot"_s, u"tr"_s,     u"td"_s,     u"th"_s,         u"body"_s,    u"html"_s};
    return tags;
}

const QSet<QString>& skippedTags()
{
    static const QSet<QString> tags = {u"script"_s, u"style"_s, u"template"_s, u"noscript"_s, u"svg"_s,
                                       u"iframe"_s, u"video"_s, u"audio"_s,    u"object"_s,   u"head"_s};
    return tags;
}

const QSet<QString>& voidTags()
{
    static const QSet<QString> tags = {u"br"_s,  u"hr"_s,  u"img"_s,  u"input"_s, u"meta"_s,  u"link"_s, u"source"_s,
                                       u"wbr"_s, u"col"_s, u"area"_s, u"base"_s,  u"embed"_s, u"track"_s};
    return tags;
}

const QHash<QString, char32_t>& namedReferences()
{
    static const QHash<QString, char32_t> table = {
        {u"amp"_s, 0x26},    {u"lt"_s, 0x3C},       {u"gt"_s, 0x3E},       {u"quot"_s, 0x22},    {u"apos"_s, 0x27},
        {u"nbsp"_s, 0xA0},   {u"hellip"_s, 0x2026}, {u"mdash"_s, 0x2014},  {u"ndash"_s, 0x2013}, {u"laquo"_s, 0xAB},
        {u"raquo"_s, 0xBB},  {u"lsquo"_s, 0x2018},  {u"rsquo"_s, 0x2019},  {u"ldquo"_s, 0x201C}, {u"rdquo"_s, 0x201D},
        {u"euro"_s, 0x20AC}, {u"copy"_s, 0xA9},     {u"reg"_s, 0xAE},      {u"trade"_s, 0x2122}, {u"times"_s, 0xD7},
        {u"rarr"_s, 0x2192}, {u"larr"_s, 0x2190},   {u"middot"_s, 0xB7},   {u"bull"_s, 0x2022},  {u"deg"_s, 0xB0},
        {u"eacute"_s, 0xE9}, {u"egrave"_s, 0xE8},   {u"ecirc"_s, 0xEA},    {u"agrave"_s, 0xE0},  {u"acirc"_s, 0xE2},
        {u"ccedil"_s, 0xE7}, {u"ocirc"_s, 0xF4},    {u"ucirc"_s, 0xFB},    {u"ugrave"_s, 0xF9},  {u"iuml"_s, 0xEF},
        {u"icirc"_s, 0xEE},  {u"euml"_s, 0xEB},     {u"uuml"_s, 0xFC},     {u"ouml"_s, 0xF6},    {u"auml"_s, 0xE4},
        {u"szlig"_s, 0xDF},  {u"check"_s, 0x2713},  {u"thinsp"_s, 0x2009}, {u"ensp"_s, 0x2002},  {u"emsp"_s, 0x2003}};
    return table;
}

// A page's tree holds a node per element and per run of text. Every name the pages use is
// taken from these lists, whose texts are static: a node then shares its tag (and an
// attribute its name) instead of holding a small copy of its own. A large page makes hundreds
// of thousands of them, and each small block the allocator keeps is one more it walks through
// when it gathers freed blocks again (the walk that grew out of the cache on large pages).
const QList<QString>& knownNames()
{
    static const QList<QString> names = [] {
        QList<QString> all = blockTags().values() + skippedTags().values() + voidTags().values();
        all += {u"a"_s,        u"b"_s,     u"strong"_s, u"i"_s,      u"em"_s,   u"u"_s,     u"s"_s,      u"code"_s,
                u"kbd"_s,      u"span"_s,  u"small"_s,  u"sub"_s,    u"sup"_s,  u"mark"_s,  u"abbr"_s,   u"cite"_s,
                u"q"_s,        u"del"_s,   u"ins"_s,    u"var"_s,    u"samp"_s, u"time"_s,  u"label"_s,  u"caption"_s,
                u"colgroup"_s, u"id"_s,    u"class"_s,  u"href"_s,   u"src"_s,  u"alt"_s,   u"title"_s,  u"start"_s,
                u"type"_s,     u"name"_s,  u"lang"_s,   u"target"_s, u"rel"_s,  u"width"_s, u"height"_s, u"colspan"_s,
                u"rowspan"_s,  u"style"_s, u"role"_s,   u"value"_s};
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }();
    return names;
}

// The listed text that is `name` in lower case; none when it is none of them. The names the
// parser reads are ASCII (the pattern of a tag's and of an attribute's name).
const QString* knownName(QStringView name)
{
    static const QHash<QStringView, const QString*> byName = [] {
        QHash<QStringView, const QString*> all;
        for (const QString& known : knownNames())
            all.insert(QStringView(known), &known);
        return all;
    }();
    constexpr qsizetype kLongest = 16;
    if (name.isEmpty() || name.size() > kLongest)
        return nullptr;
    char16_t lower[kLongest];
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        lower[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    }
    const auto found = byName.constFind(QStringView(lower, name.size()));
    return found == byName.constEnd() ? nullptr : found.value();
}

// `name` in lower case: the listed text when it is one of them (no copy made), else a new one.
QString sharedName(QStringView name)
{
    const QString* known = knownName(name);
    return known ? *known : name.toString().toLower();
}

// Runs of white space between blocks are most of a page's text nodes; the usual ones share a
// static text too.
QString sharedBlank(QStringView text)
{
    static const QString lineBreak = u"\n"_s;
    static const QString space = u" "_s;
    static const QString twoBreaks = u"\n\n"_s;
    for (const QString* blank : {&lineBreak, &space, &twoBreaks})
        if (text == *blank)
            return *blank;
    return {};
}

bool isBlank(QStringView text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

// The last code point Unicode has (U+10FFFF).
constexpr qulonglong kLastCodePoint = 1114111;

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whether a new start tag of `name` closes the element `open` on top of the stack.
bool closedBy(const QString& open, const QString& name)
{
    if (open == u"p")
        return blockTags().contains(name);
    if (open == u"li")
        return name == u"li";
    if (open == u"dt" || open == u"dd")
        return name == u"dt" || name == u"dd";
    if (open == u"td" || open == u"th")
        return name == u"td" || name == u"th" || name == u"tr";
    if (open == u"tr")
        return name == u"tr" || name == u"tbody" || name == u"tfoot";
    if (open == u"thead" || open == u"tbody")
        return name == u"tbody" || name == u"tfoot";
    return false;
}

// Objects in chunks of some tens of kilobytes, side by side in order: their addresses stay put
// as more are added, and a page's tree takes a few large blocks instead of one per object.
// Objects that own nothing (`owning` false) are let go with their chunks, unvisited.
template <typename T, bool owning = true>
class ChunkPool {
public:
    ChunkPool() = default;
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;
    ~ChunkPool()
    {
        for (const Chunk& chunk : m_chunks) {
            if constexpr (owning)
                std::destroy_n(chunk.items, chunk.used);
            std::allocator<T>().deallocate(chunk.items, chunk.capacity);
        }
    }

    T* add(T&& value)
    {
        T* at = room(1);
        new (at) T(std::move(value));
        ++m_chunks.back().used;
        return at;
    }

    // `values` moved in, side by side; their first (none when there are none).
    T* addRun(std::vector<T>& values)
    {
        if (values.empty())
            return nullptr;
        T* first = room(values.size());
        Chunk& chunk = m_chunks.back();
        for (T& value : values) {
            new (chunk.items + chunk.used) T(std::move(value));
            ++chunk.used;
        }
        return first;
    }

private:
    // Below the size from which the allocator maps each block apart.
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    struct Chunk {
        T* items = nullptr;
        std::size_t used = 0;
        std::size_t capacity = 0;
    };

    // Where `count` more fit side by side.
    T* room(std::size_t count)
    {
        if (m_chunks.empty() || m_chunks.back().capacity - m_chunks.back().used < count) {
            const std::size_t capacity = std::max(count, std::max<std::size_t>(1, kChunkBytes / sizeof(T)));
            m_chunks.push_back({std::allocator<T>().allocate(capacity), 0, capacity});
        }
        return m_chunks.back().items + m_chunks.back().used;
    }

    std::vector<Chunk> m_chunks;
};

} // namespace

struct HtmlTree {
    // The page's text: the texts it writes without references are views into it.
    QString source;
    // A node in the tree owns nothing: its tag, attributes, children and sibling are references
    // into the tree, its text a view into the source, into a decoded text below, or a static
    // text. A large page's nodes are then not walked once more as they go.
    ChunkPool<HtmlNode, false> nodes;
    ChunkPool<HtmlAttribute> attributes;
    ChunkPool<QString> names; // the tags that are none of the listed names
    ChunkPool<QString> decoded; // the texts written with references, decoded
    std::atomic<int> holders{1}; // the root and its copies
};

const QString& HtmlTag::none()
{
    static const QString empty;
    return empty;
}

class HtmlTreeBuilder {
public:
    explicit HtmlTreeBuilder(const QString& html) : m_tree(std::make_unique<HtmlTree>())
    {
        // A text that is itself a view into its caller's storage would not outlive it: it is copied.
        m_tree->source = html.data_ptr().isMutable() ? html : QString(html.constData(), html.size());
        static const QString root = QStringLiteral("#root");
        m_root.tag = HtmlTag(&root);
        m_stack.push_back({&m_root, nullptr});
    }

    HtmlNode run()
    {
        const QString& html = m_tree->source;
        const qsizetype end = html.size();
        qsizetype pos = 0;
        while (pos < end) {
            const qsizetype lt = html.indexOf(QLatin1Char('<'), pos);
            if (lt < 0)
                break;
            addText(pos, lt);
            if (QStringView(html).mid(lt).startsWith(u"<!--")) {
                const qsizetype close = html.indexOf(u"-->"_s, lt + 4);
                pos = close < 0 ? end : close + 3;
                continue;
            }
            const QChar next = lt + 1 < end ? html.at(lt + 1) : QChar();
            if (lt + 1 >= end || !(isAsciiLetter(next) || next == u'/' || next == u'!' || next == u'?')) {
                static const QString lessThan = u"<"_s;
                append(textNode(lessThan));
                pos = lt + 1;
                continue;
            }
            if (next == u'!' || next == u'?') {
                const qsizetype close = html.indexOf(QLatin1Char('>'), lt + 1);
                pos = close < 0 ? end : close + 1;
                continue;
            }
            const qsizetype close = tagEnd(lt + 1);
            if (close < 0) {
                append(textNode(view(lt, end)));
                return finish(end, end);
            }
            pos = close + 1;
            const QStringView inner = QStringView(html).mid(lt + 1, close - lt - 1);
            if (inner.startsWith(u'/'))
                endTag(inner.mid(1).trimmed());
            else
                pos = startTag(inner, pos);
        }
        return finish(pos, end);
    }

private:
    HtmlNode& top() { return *m_stack.back().node; }

    static HtmlNode textNode(QString text)
    {
        HtmlNode node;
        node.text = std::move(text);
        return node;
    }

    // The page's text from `from` to `to`, without a copy.
    QString view(qsizetype from, qsizetype to) const
    {
        return QString::fromRawData(m_tree->source.constData() + from, to - from);
    }

    // A view of `text`, which the tree keeps.
    QString kept(QString text)
    {
        const QString* stored = m_tree->decoded.add(std::move(text));
        return QString::fromRawData(stored->constData(), stored->size());
    }

    // `node` as the last child of the open element on top; where it now lives.
    HtmlNode* append(HtmlNode&& node)
    {
        // The tree lets its nodes go unvisited: none may own its text.
        Q_ASSERT(!node.text.data_ptr().isMutable());
        HtmlNode* added = m_tree->nodes.add(std::move(node));
        Open& open = m_stack.back();
        if (open.last)
            open.last->m_next = added;
        else
            open.node->children.m_first = added;
        open.last = added;
        ++open.node->children.m_count;
        return added;
    }

    void addText(qsizetype from, qsizetype to)
    {
        if (to <= from)
            return;
        const QStringView text = QStringView(m_tree->source).mid(from, to - from);
        QString shared = sharedBlank(text);
        if (!shared.isNull())
            append(textNode(std::move(shared)));
        else if (text.contains(QLatin1Char('&')))
            append(textNode(kept(decodeHtmlEntities(text.toString()))));
        else
            append(textNode(view(from, to)));
    }

    HtmlNode finish(qsizetype pos, qsizetype end)
    {
        addText(pos, end);
        m_stack.clear();
        HtmlNode root = std::move(m_root);
        root.m_tree = m_tree.release();
        return root;
    }

    // The ">" that ends a tag begun before `from`, quoted parts passed over; -1 when none.
    qsizetype tagEnd(qsizetype from) const
    {
        const QString& html = m_tree->source;
        QChar quote;
        for (qsizetype i = from; i < html.size(); ++i) {
            const QChar c = html.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                return i;
            }
        }
        return -1;
    }

    void endTag(QStringView name)
    {
        // A tag that found no room below the depth bound made no element: its end closes nothing.
        if (!m_swallowed.isEmpty())
            if (auto swallowed = m_swallowed.find(name.toString().toLower());
                swallowed != m_swallowed.end() && swallowed.value() > 0) {
                --swallowed.value();
                return;
            }
        // The open tags are in lower case already.
        for (size_t i = m_stack.size(); i-- > 1;)
            if (m_stack[i].node->tag.size() == name.size()
                && QStringView(m_stack[i].node->tag.name()).compare(name, Qt::CaseInsensitive) == 0) {
                m_stack.resize(i);
                return;
            }
    }

    // The attributes written in `rest`, side by side in the tree, in the order of their names.
    HtmlAttributes readAttributes(QStringView rest)
    {
        if (isBlank(rest))
            return {};
        static const QRegularExpression pattern(
            QStringLiteral(R"re(([A-Za-z_:@][A-Za-z0-9_:.\-]*)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))?)re"));
        m_attributes.clear();
        auto it = pattern.globalMatch(rest);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            QString value;
            for (int group = 2; group <= 4; ++group)
                if (match.capturedStart(group) >= 0) {
                    value = match.captured(group);
                    break;
                }
            if (value.contains(QLatin1Char('&')))
                value = decodeHtmlEntities(value);
            m_attributes.push_back({sharedName(match.capturedView(1)), std::move(value)});
        }
        // One value per name, the last one written.
        std::stable_sort(m_attributes.begin(), m_attributes.end(),
                         [](const HtmlAttribute& a, const HtmlAttribute& b) { return a.name < b.name; });
        size_t kept = 0;
        for (size_t i = 0; i < m_attributes.size(); ++i) {
            if (i + 1 < m_attributes.size() && m_attributes[i + 1].name == m_attributes[i].name)
                continue;
            if (kept != i)
                m_attributes[kept] = std::move(m_attributes[i]);
            ++kept;
        }
        m_attributes.resize(kept);
        HtmlAttributes attributes;
        attributes.m_first = m_tree->attributes.addRun(m_attributes);
        attributes.m_count = m_attributes.size();
        return attributes;
    }

    // Answers where reading goes on.
    qsizetype startTag(QStringView inner, qsizetype after)
    {
        const QString& html = m_tree->source;
        qsizetype n = 0;
        while (n < inner.size()
               && (isAsciiLetter(inner.at(n)) || (n > 0 && (isAsciiDigit(inner.at(n)) || inner.at(n) == u'-'))))
            ++n;
        const QString* known = knownName(inner.left(n));
        const QString& name = known ? *known : *m_tree->names.add(inner.left(n).toString().toLower());
        QStringView rest = inner.mid(n);
        const bool selfClosing = inner.endsWith(u'/');
        if (selfClosing)
            rest.chop(1);
        if (skippedTags().contains(name)) {
            if (selfClosing)
                return after;
            const qsizetype endTag = html.indexOf(QStringLiteral("</") + name, after, Qt::CaseInsensitive);
            if (endTag < 0)
                return html.size();
            const qsizetype gt = html.indexOf(QLatin1Char('>'), endTag);
            return gt < 0 ? html.size() : gt + 1;
        }
        HtmlNode node;
        node.tag = HtmlTag(&name);
        node.attributes = readAttributes(rest);
        while (m_stack.size() > 1 && closedBy(top().tag, name))
            m_stack.pop_back();
        const bool opens = !selfClosing && !voidTags().contains(name);
        if (opens && int(m_stack.size()) > kHelpHtmlMaxDepth) {
            ++m_swallowed[name];
            return after;
        }
        HtmlNode* added = append(std::move(node));
        if (opens)
            m_stack.push_back({added, nullptr});
        return after;
    }

    std::unique_ptr<HtmlTree> m_tree;
    HtmlNode m_root;
    // The open elements, the root first, each with its last child so far.
    struct Open {
        HtmlNode* node;
        HtmlNode* last;
    };
    std::vector<Open> m_stack;
    QHash<QString, int> m_swallowed;
    std::vector<HtmlAttribute> m_attributes; // a tag's, while it is read
};

namespace {

void appendInnerText(const HtmlNode& node, QString& out)
{
    if (node.isText()) {
        out.append(node.text.constData(), node.text.size());
        return;
    }
    for (const HtmlNode& child : node.children)
        appendInnerText(child, out);
}

} // namespace

HtmlNode::HtmlNode(const HtmlNode& other)
    : tag(other.tag), attributes(other.attributes), text(other.text), children(other.children), m_next(other.m_next),
      m_tree(other.m_tree)
{
    if (m_tree)
        ++m_tree->holders;
}

HtmlNode::HtmlNode(HtmlNode&& other) noexcept
    : tag(other.tag), attributes(other.attributes), text(std::move(other.text)), children(other.children),
      m_next(other.m_next), m_tree(std::exchange(other.m_tree, nullptr))
{
}

HtmlNode& HtmlNode::operator=(const HtmlNode& other)
{
    if (this != &other)
        *this = HtmlNode(other);
    return *this;
}

HtmlNode& HtmlNode::operator=(HtmlNode&& other) noexcept
{
    if (this == &other)
        return *this;
    // `other` may live in the tree this node held: it is read before that tree goes.
    HtmlTree* held = std::exchange(m_tree, std::exchange(other.m_tree, nullptr));
    tag = other.tag;
    attributes = other.attributes;
    text = std::move(other.text);
    children = other.children;
    m_next = other.m_next;
    if (held && --held->holders == 0)
        delete held;
    return *this;
}

HtmlNode::~HtmlNode()
{
    if (m_tree && --m_tree->holders == 0)
        delete m_tree;
}

QString HtmlNode::innerText() const
{
    // Copied out of the tree: the answer may outlive it.
    QString all;
    appendInnerText(*this, all);
    return all;
}

const HtmlNode* HtmlNode::firstWhere(const std::function<bool(const HtmlNode&)>& test) const
{
    for (const HtmlNode& child : children) {
        if (test(child))
            return &child;
        if (const HtmlNode* found = child.firstWhere(test))
            return found;
    }
    return nullptr;
}

bool isHelpBlockTag(const QString& tag) { return blockTags().contains(tag); }

HtmlNode parseHelpHtml(const QString& html) { return HtmlTreeBuilder(html).run(); }

QString decodeHtmlEntities(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    static const QRegularExpression reference(QStringLiteral("&(#[xX][0-9a-fA-F]+|#\\d+|[a-zA-Z][a-zA-Z0-9]*);"));
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
        const QStringView body = match.capturedView(1);
        std::optional<char32_t> code;
        if (body.startsWith(u'#')) {
            const bool hex = body.size() > 1 && (body.at(1) == u'x' || body.at(1) == u'X');
            const QStringView digits = body.mid(hex ? 2 : 1);
            // Longer than any code point: out of range without being read.
            if (digits.size() <= 8) {
                bool ok = false;
                const qulonglong value = digits.toULongLong(&ok, hex ? 16 : 10);
                if (ok && value >= 1 && value <= kLastCodePoint)
                    code = char32_t(value);
            }
        } else if (const auto named = namedReferences().constFind(body.toString());
                   named != namedReferences().constEnd()) {
            code = named.value();
        }
        if (code)
            out += QString::fromUcs4(&*code, 1);
        else
            out += match.capturedView();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace kv
