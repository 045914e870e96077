// The help pages' parser: what HTML closes by itself, what it drops, what stays text, how
// references decode, and that nesting from outside stays within the bound without losing text.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "features/help/logic/help_html.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The tree in a compact form: elements as tag(children), texts quoted, attributes in [].
QString shape(const HtmlNode& node)
{
    if (node.isText())
        return u'"' + node.text + u'"';
    QString out = node.tag;
    if (!node.attributes.isEmpty()) {
        QStringList pairs;
        for (auto it = node.attributes.cbegin(); it != node.attributes.cend(); ++it)
            pairs << it.key() + u'=' + it.value();
        out += u'[' + pairs.join(u',') + u']';
    }
    if (!node.children.empty()) {
        QStringList inner;
        for (const HtmlNode& child : node.children)
            inner << shape(child);
        out += u'(' + inner.join(u' ') + u')';
    }
    return out;
}

QString parsedShape(const QString& html)
{
    const HtmlNode root = parseHelpHtml(html);
    QStringList top;
    for (const HtmlNode& child : root.children)
        top << shape(child);
    return top.join(u' ');
}

TEST(HelpHtml, ReadsWhatThePagesWrite)
{
    const struct {
        QString html;
        QString shape;
    } cases[] = {
        {u"<p>a<p>b"_s, uR"(p("a") p("b"))"_s},
        {u"<ul><li>a<li>b</ul>"_s, uR"(ul(li("a") li("b")))"_s},
        {u"<p>a<div>b</div>"_s, uR"(p("a") div("b"))"_s},
        {u"<p>a<img src=x>b</p>c"_s, uR"(p("a") img[src=x] "b" "c")"_s},
        {u"<table><tr><td>1<td>2<tr><td>3</table>"_s, uR"(table(tr(td("1") td("2")) tr(td("3"))))"_s},
        {u"a < b"_s, uR"("a " "<" " b")"_s},
        {u"<!-- note -->text"_s, uR"("text")"_s},
        {u"<!DOCTYPE html><?xml version?>x"_s, uR"("x")"_s},
        {u"<script>var s='</p>';</script>after"_s, uR"("after")"_s},
        {u"<p>x</p><style>p{}"_s, uR"(p("x"))"_s},
        {u"<SVG><text>t</text></svg>y"_s, uR"("y")"_s},
        {u"<br><br/><BR />"_s, u"br br br"_s},
        {u"<div/>after"_s, uR"(div "after")"_s},
        {u"<details open DATA-X='1' title=\"a&amp;b\">"_s, u"details[data-x=1,open=,title=a&b]"_s},
        {u"<a title=\"x>y\" href=z>t</a>"_s, uR"(a[href=z,title=x>y]("t"))"_s},
        {u"&#233;&#xE9;&eacute;|&#0;&#x110000;&eacute|&Eacute;&AMP;"_s,
         u"\"ééé|&#0;&#x110000;&eacute|&Eacute;&AMP;\""_s},
        {u"&amp;lt;"_s, u"\"&lt;\""_s},
        {u"<div><span>a</span></span>b</DIV>c"_s, uR"(div(span("a") "b") "c")"_s},
        {u"text <a href='x"_s, uR"("text " "<a href='x")"_s},
        {u"<dl><dt>a<dd>b<dt>c</dl>"_s, uR"(dl(dt("a") dd("b") dt("c")))"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsedShape(c.html), c.shape) << c.html.toStdString();
}

TEST(HelpHtml, KeepsDeepNestingWithinItsBoundAndItsTextWhole)
{
    for (const int depth : {300, 100000}) {
        QString html;
        for (int i = 0; i < depth; ++i)
            html += u"<div>"_s;
        html += u"bottom"_s;
        for (int i = 0; i < depth; ++i)
            html += u"</div>"_s;
        html += u"after"_s;
        const HtmlNode root = parseHelpHtml(html);
        int levels = 0;
        const HtmlNode* at = &root;
        while (!at->children.empty() && !at->children.front().isText()) {
            at = &at->children.front();
            ++levels;
        }
        EXPECT_EQ(levels, kHelpHtmlMaxDepth) << depth;
        EXPECT_EQ(at->innerText(), u"bottom"_s) << depth;
        // The end tags of the elements never made close nothing: the text after all of them
        // still lands outside the outermost division.
        ASSERT_FALSE(root.children.empty());
        EXPECT_EQ(root.children.back().text, u"after"_s) << depth;
    }
}

} // namespace

namespace {

// What a reader asks of an element: its name, one attribute, its text.
struct Asked {
    QString html;
    QString tag;
    QString attribute;
    QString value;
    QString text;
};

} // namespace

TEST(HelpHtml, NamesAndAttributesAsTheReaderAsksForThem)
{
    const Asked cases[] = {
        // The last value written for a name counts, whatever case either was written in.
        {u"<p ID=a class=x id=b>t</p>"_s, u"p"_s, u"id"_s, u"b"_s, u"t"_s},
        {u"<P CLASS='tip'>t"_s, u"p"_s, u"class"_s, u"tip"_s, u"t"_s},
        {u"<a href=x HREF=y>l</a>"_s, u"a"_s, u"href"_s, u"y"_s, u"l"_s},
        // Names no page is known to use are kept all the same.
        {u"<Custom-Box Data-Kind=k>in</custom-box>"_s, u"custom-box"_s, u"data-kind"_s, u"k"_s, u"in"_s},
        {u"<blockquote cite=\"s&amp;t\">q&eacute;</BLOCKQUOTE>"_s, u"blockquote"_s, u"cite"_s, u"s&t"_s, u"qé"_s},
        {u"<span>no attributes</span>"_s, u"span"_s, u"id"_s, QString(), u"no attributes"_s},
    };
    for (const Asked& c : cases) {
        const HtmlNode root = parseHelpHtml(c.html);
        ASSERT_EQ(root.children.size(), 1U) << c.html.toStdString();
        const HtmlNode& element = root.children.front();
        EXPECT_EQ(element.tag.name(), c.tag) << c.html.toStdString();
        EXPECT_EQ(element.attributes.value(c.attribute), c.value) << c.html.toStdString();
        EXPECT_EQ(element.attributes.contains(c.attribute), !c.value.isNull()) << c.html.toStdString();
        EXPECT_EQ(element.innerText(), c.text) << c.html.toStdString();
    }
}

TEST(HelpHtml, TreeKeepsItsTextsWhenThePageAndTheFirstRootAreGone)
{
    // A page in storage of its caller's, changed once it is read, then a page of the usual kind
    // that goes: the texts of the tree, held by a copy of its root, stay those read.
    char16_t borrowed[] = u"<p id=one>alpha</p>beta";
    HtmlNode fromBorrowed = parseHelpHtml(QString::fromRawData(reinterpret_cast<const QChar*>(borrowed),
                                                               qsizetype(std::size(borrowed) - 1)));
    std::fill(std::begin(borrowed), std::end(borrowed) - 1, u'x');

    HtmlNode copy;
    {
        QString page = u"<h2>gamma <em>delta</em></h2>epsilon"_s;
        const HtmlNode first = parseHelpHtml(page);
        page.fill(u'x');
        copy = first;
    }
    const struct {
        const HtmlNode* root;
        QString first;
        QString all;
    } cases[] = {
        {&fromBorrowed, u"alpha"_s, u"alphabeta"_s},
        {&copy, u"gamma delta"_s, u"gamma deltaepsilon"_s},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.root->children.size(), 2U);
        EXPECT_EQ(c.root->children.front().innerText(), c.first);
        EXPECT_EQ(c.root->innerText(), c.all);
        EXPECT_EQ(c.root->children.back().text, c.all.mid(c.first.size()));
    }
    EXPECT_EQ(fromBorrowed.children.front().id(), u"one"_s);
}
