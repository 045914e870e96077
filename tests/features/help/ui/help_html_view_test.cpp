// The page renderer: what a reader sees of a page's text, lists, tables and images, and that a
// link only ever reaches its owner, as written.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "features/help/ui/help_html_view.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "support/recording_desktop.h"
#include "support/wait.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class HelpHtmlViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        FileSaver::instance().setSystem(&desktop);
        view.resize(480, 600);
        view.setLinkHandler([this](const QString& href) { links << href; });
    }
    void TearDown() override { FileSaver::instance().setSystem(nullptr); }

    QString shown(const QString& html, const QString& title = {})
    {
        view.setPage(html, title);
        return view.texts().join(u"\n--\n"_s);
    }

    kvtest::RecordingDesktop desktop;
    HelpHtmlView view;
    QStringList links;
};

TEST_F(HelpHtmlViewTest, ShowsWhatThePageSays)
{
    const struct {
        QString html;
        QString title;
        QString text;
    } cases[] = {
        // Entities are text: markup written with them is shown, never interpreted.
        {u"<p>&lt;b&gt;brut&lt;/b&gt; &amp;amp;</p>"_s, {}, u"<b>brut</b> &amp;"_s},
        // The title the panel shows is not repeated (spacing aside); another h1 is shown.
        {u"<h1> Déclaration\n TVA </h1><p>x</p>"_s, u"Déclaration TVA"_s, u"x"_s},
        {u"<h1>Autre</h1><p>x</p>"_s, u"Déclaration TVA"_s, u"Autre\nx"_s},
        // Numbers start where the list says; an empty item takes none.
        {u"<ol start=3><li>un<li> <li>deux</ol>"_s, {}, u"3. un\n4. deux"_s},
        {u"<p>  <br>a<br>b <br> </p>"_s, {}, u"a\nb"_s},
        {u"<div>avant<p>dedans</p>après</div>"_s, {}, u"avant\ndedans\naprès"_s},
        {u"<table><tr><th>A<th>B<tr><td>1</table>"_s, {}, u"A\nB\n1"_s},
        {u"<img alt=\"\" title=\"t\"><img title=\"Relevé\">"_s,
         {},
         Strings::of(u"help.image_omitted"_s) + u'\n'
             + Strings::of(u"help.image_caption"_s, {{u"caption"_s, u"Relevé"_s}})},
        {u"<figure><img src=x alt=a><figcaption> Deux  colonnes </figcaption></figure>"_s,
         {},
         Strings::of(u"help.image_caption"_s, {{u"caption"_s, u"Deux colonnes"_s}})},
        {u"<p>a</p><nav>menu</nav><script>x</script>"_s, {}, u"a"_s},
    };
    for (const auto& c : cases) {
        QString text = shown(c.html, c.title);
        text.remove(QChar(0xFFFC)); // the icons drawn in front of notes and callouts
        QStringList lines;
        for (const QString& line : text.split(u'\n'))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        EXPECT_EQ(lines.join(u'\n'), c.text) << c.html.toStdString();
    }
}

TEST_F(HelpHtmlViewTest, GivesAnItemItsLineThenWhatItHoldsBelow)
{
    // An item's text up to its first block is its marked line; its blocks, and the text after
    // them, follow in order.
    const struct {
        QString html;
        QString text;
    } cases[] = {
        {u"<ul><li>haut <b>gras</b><ul><li>bas</ul>fin</li><li>suite</ul>"_s, u"haut gras|bas|fin|suite"_s},
        {u"<ol><li>un<ol><li>a<li>b</ol><li>deux</ol>"_s, u"1. un|1. a|2. b|2. deux"_s},
        {u"<ul><li>seul</ul>"_s, u"seul"_s},
    };
    for (const auto& c : cases) {
        QStringList lines;
        for (const QString& line : shown(c.html).split(u'\n'))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        EXPECT_EQ(lines.join(u'|'), c.text) << c.html.toStdString();
    }
}

TEST_F(HelpHtmlViewTest, PutsCodeInAViewOfItsOwnThatDoesNotWrap)
{
    view.setPage(u"<p>avant</p><pre>\r\nligne 1\r\n  ligne 2   \n</pre><p>après</p>"_s, {});
    const QList<QWidget*> blocks = view.blocks();
    ASSERT_EQ(blocks.size(), 3);
    auto* code = qobject_cast<QPlainTextEdit*>(blocks.at(1));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->toPlainText(), u"ligne 1\n  ligne 2"_s);
    EXPECT_EQ(code->lineWrapMode(), QPlainTextEdit::NoWrap);
}

// A click on a link hands its href to the owner as written; the view opens nothing itself.
TEST_F(HelpHtmlViewTest, HandsLinksToItsOwnerAsWritten)
{
    view.setPage(u"<p><a href=\"javascript:alert(1)\">script</a></p><p><a href=\"#codes\">ici</a></p>"_s, {});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QList<QWidget*> blocks = view.blocks();
    ASSERT_EQ(blocks.size(), 1);
    auto* text = qobject_cast<QTextEdit*>(blocks.front());
    ASSERT_NE(text, nullptr);
    for (const QString& word : {u"script"_s, u"ici"_s}) {
        QTextCursor at = text->document()->find(word);
        ASSERT_FALSE(at.isNull());
        at.setPosition(at.selectionStart() + 1);
        const QPoint point = text->cursorRect(at).center();
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, point);
    }
    EXPECT_EQ(links, QStringList({u"javascript:alert(1)"_s, u"#codes"_s}));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(HelpHtmlViewTest, LeadsAnIdToItsFirstElement)
{
    QString html = u"<h2 id=\"a\">Premier</h2>"_s;
    for (int i = 0; i < 40; ++i)
        html += u"<p>Une ligne de texte.</p>"_s;
    html += u"<h2 id=\"a\">Second</h2><h2 id=\"b\">Autre</h2>"_s;
    view.setPage(html, {});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto first = view.anchorTop(u"a"_s);
    const auto other = view.anchorTop(u"b"_s);
    ASSERT_TRUE(first && other);
    EXPECT_LT(*first, 50);
    EXPECT_GT(*other, *first + 200);
    EXPECT_FALSE(view.anchorTop(u"missing"_s));
}

// A page nested far deeper than any document shows its text: nothing overflows the stack.
TEST_F(HelpHtmlViewTest, DrawsAnEndlesslyNestedPage)
{
    QString html;
    for (int i = 0; i < 100000; ++i)
        html += i % 2 ? u"<div>"_s : u"<blockquote>"_s;
    html += u"fond"_s;
    EXPECT_TRUE(shown(html).contains(u"fond"_s));
}

} // namespace
