// The help pages' parser: what HTML closes by itself, what it drops, what stays text, how
// references decode, and that nesting from outside stays within the bound without losing text.
#include <gtest/gtest.h>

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
