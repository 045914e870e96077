/*
 * Turns the HTML of a help page into a column of widgets: text views for prose, tables and frames,
 * and separate views for code blocks. setPage() parses the HTML into a tree the view keeps, and
 * rebuild() empties the column and hands the top-level nodes to HelpPageBuilder. The builder walks
 * the tree in page order through one shared cursor, filling documents that are given to their
 * views only at the end. It points into the tree and does not copy it, so the tree must stay
 * unchanged during a build. While building it records where ids landed, which anchorTop() later
 * turns into a pixel offset; clicks on links come back through followLink().
 */
#include "features/help/ui/help_html_view.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QVBoxLayout>

#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// Folds a run of ASCII white space into one space, as HTML does: "a \n  b" becomes "a b". The ends
// are not trimmed, and a no-break space is not in the set, so it stays as written.
QString collapsed(const QString& text)
{
    static const QRegularExpression runs(u"[ \\t\\r\\n\\f]+"_s);
    QString out = text;
    out.replace(runs, u" "_s);
    return out;
}

enum class CalloutKind { info, tip, warning, danger };

// Judges by whole words of the class attribute, so "admonition-warning" is read as "admonition"
// and "warning" and gives a warning, while "notebook" does not count as "note".
std::optional<CalloutKind> calloutKindOf(const HtmlNode& node)
{
    const QString classes = node.classes().toLower();
    if (classes.isEmpty())
        return std::nullopt;
    static const QRegularExpression separators(u"[\\s_\\-]+"_s);
    const QStringList words = classes.split(separators, Qt::SkipEmptyParts);
    const auto any = [&](std::initializer_list<const char16_t*> wanted) {
        for (const char16_t* w : wanted)
            if (words.contains(QString::fromUtf16(w)))
                return true;
        return false;
    };
    // Words tested further down must be in this list too, or they would never get past it.
    if (!any({u"callout", u"admonition", u"alert", u"note", u"tip", u"hint", u"info", u"warning", u"caution", u"danger",
              u"error", u"important", u"success"}))
        return std::nullopt;
    // The most serious word wins, whatever the order in the attribute: "tip danger" is a danger.
    // Words that name no kind, such as "note" or "callout", fall through to info.
    if (any({u"danger", u"error"}))
        return CalloutKind::danger;
    if (any({u"warning", u"caution", u"important"}))
        return CalloutKind::warning;
    if (any({u"tip", u"hint", u"success"}))
        return CalloutKind::tip;
    return CalloutKind::info;
}

// A text view as tall as its text, scrolling nothing itself: the panel's reader scrolls.
class PageText : public QTextEdit {
public:
    explicit PageText(HelpHtmlView* owner) : QTextEdit(owner), m_owner(owner)
    {
        setObjectName(u"helpPageText"_s);
        setReadOnly(true);
        // Setting these flags drops keyboard selection and keyboard link access; only the mouse
        // selects text and reaches links.
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Neither the view nor its viewport paints a background, so the page shows through between
        // the frames.
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        // Wrapped at a width it is given rather than at the viewport's: a text view lays its
        // document out again whenever it sets the width, even to the one it had, and before the
        // page's column places it the viewport has the width Qt gives every new widget.
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setContextMenuPolicy(Qt::NoContextMenu);
        applyStyle(this, {StyleRule(u"QTextEdit"_s).transparentBackground().noBorder()});
    }

    // Wraps the text at `width` (laid out again only when it changes) and takes its height.
    void fit(int width)
    {
        // A width of zero or less means the column has no size yet; the wrap width then stays as
        // it was until a resize brings a real one.
        if (width > 0 && width != lineWrapColumnOrWidth())
            setLineWrapColumnOrWidth(width);
        // The document's height is fractional. Rounded up with a little to spare, it keeps the
        // last line whole, which matters because there is no scroll bar to reach it.
        const int height = int(std::ceil(document()->size().height())) + 2;
        // setFixedHeight() causes another resize, and so another fit(). Leaving an equal height
        // alone is what ends that round.
        if (height != this->height())
            setFixedHeight(height);
    }

    // Nothing a page names is loaded from disk or network. The icons still show, because
    // insertIcon() adds them to the document itself, which looks there before it asks here.
    QVariant loadResource(int, const QUrl&) override { return {}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class goes first, so that the viewport already has its new width when fit()
        // reads it.
        QTextEdit::resizeEvent(event);
        fit(viewport()->width());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Empty when the press was not on a link; the release compares its own link with this one.
        m_pressedOn = anchorAt(event->position().toPoint());
        QTextEdit::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Looked up again at each move, since the base class is not left to choose the pointer's
        // shape.
        viewport()->setCursor(anchorAt(event->position().toPoint()).isEmpty() ? Qt::IBeamCursor
                                                                              : Qt::PointingHandCursor);
        QTextEdit::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A drag that selected text is no click; judged before the control answers the release
        // (it selects the link it was clicked on).
        const QString href = anchorAt(event->position().toPoint());
        // Press and release must hit the same href: pressing on one link and letting go over
        // another follows neither.
        const bool click =
            event->button() == Qt::LeftButton && !href.isEmpty() && href == m_pressedOn && !textCursor().hasSelection();
        m_pressedOn.clear();
        QTextEdit::mouseReleaseEvent(event);
        if (click)
            m_owner->followLink(href);
    }

private:
    // Also the parent widget, which deletes this view; it is not owned here.
    HelpHtmlView* m_owner;
    QString m_pressedOn;
};

// A code block: no wrapping, its own sideways scrolling.
class PageCode : public QPlainTextEdit {
public:
    PageCode(const QString& code, const QFont& font, QWidget* parent) : QPlainTextEdit(parent)
    {
        setObjectName(u"helpPageCode"_s);
        setReadOnly(true);
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setFont(font);
        setPlainText(code);
        const Palette& palette = Palette::current();
        QPalette colours = this->palette();
        // A thin wash of the ink colour rather than a fixed grey, stronger on a dark theme, where
        // a faint tint would hardly show.
        colours.setColor(QPalette::Base, withAlpha(palette.ink(), palette.roles.dark ? 0.16 : 0.05));
        colours.setColor(QPalette::Text, palette.ink());
        setPalette(colours);
        setFrameShape(QFrame::StyledPanel);
        // With wrapping off, line feeds alone decide the number of lines: "a\nb" has one and makes
        // two lines, and empty code still gets one.
        const int lines = std::max(1, int(code.count(u'\n')) + 1);
        // The height of the sideways scroll bar is always included, whether or not it shows, so
        // that it does not cover the last line when it appears.
        const int height = lines * QFontMetrics(font).lineSpacing() + 2 * int(document()->documentMargin()) + 4
                           + horizontalScrollBar()->sizeHint().height();
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
};

} // namespace

// Walks the tree once, filling text views through their cursors.
class HelpPageBuilder {
public:
    explicit HelpPageBuilder(HelpHtmlView& view) : m_view(view), m_palette(Palette::current())
    {
        // The style that top-level text starts from. Nested elements copy the style handed to them
        // and change the copy, so nothing has to be undone on the way out.
        m_base.setFont(TextStyles::bodyMedium());
        m_base.setForeground(m_palette.ink());
        m_mono = TextStyles::monoFamilies();
    }

    void build(const std::vector<const HtmlNode*>& nodes)
    {
        // The top level as blocks() takes it, with a new text view once the current one holds
        // a good many frames (tables, callouts, notes): a document finds its place among its
        // frames in time that grows with their number, so one view per page would make a long
        // page cost the square of its length. Views too small cost the square of their number
        // instead: each is half a dozen widgets (the view, its viewport, its scroll bars and
        // their holders), each with an event posted as it is made, and every widget that goes
        // walks the thread's whole list of posted events to take its own out. Some seventy
        // frames a view keeps both costs small (a 3 MB page in a few hundred views, not 1,300).
        std::vector<const HtmlNode*> run;
        for (const HtmlNode* node : nodes) {
            if (node->isText() || !isHelpBlockTag(node->tag)) {
                run.push_back(node);
                continue;
            }
            // Inline content gathered so far goes out before the block, which keeps page order. An
            // empty run, as between two adjacent blocks, adds nothing.
            paragraph(run, m_base, {});
            run.clear();
            block(*node, m_base);
            // Tested between top-level nodes only, so one node with many frames inside can take a
            // view past the limit.
            if (m_framesInView >= kFramesPerView)
                flushRun();
        }
        // Inline content after the last block has no block behind it to push it out.
        paragraph(run, m_base, {});
        flushRun();
        // Each text takes the column's whole width, without frame or scroll bar: laid out once,
        // at that width, as it gets its document.
        const int width = m_view.contentsRect().width();
        for (const auto& [text, document] : m_texts) {
            // The width is zero while the page has not been laid out. The view then gets its wrap
            // width at its first resize.
            if (width > 0)
                text->setLineWrapColumnOrWidth(width);
            text->setDocument(document);
            text->fit(width);
        }
    }

private:
    // ---- where text goes --------------------------------------------------------------
    QTextCursor& cursor()
    {
        // Made on demand, so a page that begins with a code block gets no empty text view above
        // it.
        if (!m_text) {
            m_text = new PageText(&m_view);
            m_view.m_column->addWidget(m_text);
            // Filled apart from its view, without undo: a view lays its text out again at every
            // insertion, which made a long page cost the square of its length.
            auto* document = new QTextDocument(m_text);
            document->setUndoRedoEnabled(false);
            document->setDocumentMargin(0);
            document->setDefaultFont(m_base.font());
            // The pair is kept for build(), which joins view and document once the whole page is
            // filled.
            m_texts.push_back({m_text, document});
            m_cursor = QTextCursor(document);
            // A new document already holds one empty block, and the first paragraph should take
            // that one.
            m_fresh = true;
        }
        return m_cursor;
    }

    // A new block in the current frame, unless the cursor stands at the start of an empty one.
    void newBlock(const QTextBlockFormat& format = {})
    {
        // Has to come before the test: when it makes a new view, it sets m_fresh.
        QTextCursor& c = cursor();
        if (m_fresh) {
            // Inserting here instead would leave an empty line at the top of each view, table cell
            // and frame.
            c.setBlockFormat(format);
            m_fresh = false;
            return;
        }
        c.insertBlock(format);
    }

    void anchor(const HtmlNode& node)
    {
        // With a duplicate id the first one in the page wins.
        const QString id = node.id();
        if (id.isEmpty() || m_view.m_anchors.contains(id))
            return;
        // m_text is read before cursor() could make a view, so callers must have a view in place,
        // usually by opening a block first. The position stays right afterwards, since later text
        // goes in at or behind it.
        m_view.m_anchors.insert(id, {m_text, cursor().position()});
    }

    // ---- blocks -----------------------------------------------------------------------
    void blocks(const std::vector<const HtmlNode*>& nodes, const QTextCharFormat& style)
    {
        // Inline nodes that stand between blocks become paragraphs of their own: text, a list,
        // then more text gives a paragraph, the list and a second paragraph.
        std::vector<const HtmlNode*> run;
        for (const HtmlNode* node : nodes) {
            if (node->isText() || !isHelpBlockTag(node->tag)) {
                run.push_back(node);
                continue;
            }
            paragraph(run, style, {});
            run.clear();
            block(*node, style);
        }
        paragraph(run, style, {});
    }

    // The pointers lead into the view's parsed tree and hold only as long as that tree is not
    // changed.
    static std::vector<const HtmlNode*> childrenOf(const HtmlNode& node)
    {
        std::vector<const HtmlNode*> out;
        out.reserve(node.children.size());
        for (const HtmlNode& child : node.children)
            out.push_back(&child);
        return out;
    }

    // Looks at direct children only. A block wrapped in an inline element is not seen here, and
    // spans() takes its text as part of the line.
    static bool hasBlockChild(const HtmlNode& node)
    {
        return std::any_of(node.children.begin(), node.children.end(),
                           [](const HtmlNode& c) { return !c.isText() && isHelpBlockTag(c.tag); });
    }

    void block(const HtmlNode& node, const QTextCharFormat& style)
    {
        const QString& tag = node.tag;
        // The class is judged before the tag, so a paragraph marked "warning" becomes a callout
        // too. callout() goes on with the node's children, not the node, so this test does not
        // meet the same node again. An img has no children to put in a frame and is left to
        // image().
        if (tag != u"img")
            if (const auto kind = calloutKindOf(node)) {
                callout(node, style, *kind);
                return;
            }
        // Accepts h1 to h6. The digit test keeps "hr", which also has two letters, out of this
        // branch.
        if (tag.size() == 2 && tag.at(0) == u'h' && tag.at(1) >= u'1' && tag.at(1) <= u'6') {
            QTextCharFormat heading = style;
            const int level = tag.at(1).digitValue();
            // Levels 4 to 6 share the body font and stand out by weight alone.
            QFont font = level == 1   ? TextStyles::titleLarge()
                         : level == 2 ? TextStyles::titleMedium()
                         : level == 3 ? TextStyles::titleSmall()
                                      : TextStyles::bodyMedium();
            font.setWeight(QFont::Bold);
            heading.setFont(font);
            heading.setForeground(m_palette.ink());
            QTextBlockFormat format;
            format.setHeadingLevel(level);
            format.setTopMargin(level <= 2 ? 14 : 10);
            format.setBottomMargin(4);
            // The node goes along as owner, so its id points at the heading's own block.
            paragraph(childrenOf(node), heading, format, &node);
            return;
        }
        if (tag == u"p" || tag == u"summary" || tag == u"dt" || tag == u"figcaption") {
            QTextCharFormat inner = style;
            if (tag == u"summary" || tag == u"dt")
                inner.setFontWeight(QFont::Bold);
            if (tag == u"figcaption") {
                inner.setFontItalic(true);
                inner.setForeground(m_palette.inkMuted());
            }
            // With blocks inside there is no single paragraph to own the id or the margins: the id
            // waits for the first block, and the blocks bring their own formats.
            if (hasBlockChild(node)) {
                anchorNext(node);
                blocks(childrenOf(node), inner);
            } else {
                paragraph(childrenOf(node), inner, paragraphFormat(), &node);
            }
            return;
        }
        if (tag == u"ul" || tag == u"ol")
            return list(node, style);
        if (tag == u"table")
            return table(node, style);
        if (tag == u"pre")
            return code(node);
        if (tag == u"blockquote") {
            QTextCharFormat muted = style;
            muted.setForeground(m_palette.inkMuted());
            // The transparent fill tells framed() to set no background, which leaves just the
            // border.
            framed(node, muted, m_palette.borderStrong(), QColor(Qt::transparent), 3,
                   [&] { blocks(childrenOf(node), muted); });
            return;
        }
        if (tag == u"hr") {
            // The ruler is a property of an otherwise empty block. newBlock() leaves m_fresh
            // false, so the text that follows gets a block of its own and does not land on the
            // rule.
            QTextBlockFormat rule;
            rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                             QTextLength(QTextLength::PercentageLength, 100));
            newBlock(rule);
            return;
        }
        if (tag == u"img" || tag == u"picture")
            return image(node, std::nullopt);
        if (tag == u"figure") {
            const auto isImg = [](const HtmlNode& n) { return n.tag == u"img"; };
            // With a picture, a figure is reduced to one note made from the first img and the
            // first figcaption. Without one it goes on as a plain container, so a figure around
            // code or a table still shows its content.
            if (const HtmlNode* img = node.firstWhere(isImg)) {
                const HtmlNode* caption = node.firstWhere([](const HtmlNode& n) { return n.tag == u"figcaption"; });
                image(*img, caption ? std::optional(collapsed(caption->innerText()).trimmed()) : std::nullopt);
                return;
            }
        }
        if (tag == u"nav")
            return;
        if (tag == u"dd") {
            // paragraph() reads the indent when it opens a block, so it must be raised before the
            // children are walked and lowered after. Nested descriptions add up.
            m_indent += 1;
            anchorNext(node);
            blocks(childrenOf(node), style);
            m_indent -= 1;
            return;
        }
        // What remains, such as a div or section, has no look of its own: its children are laid
        // out as if they stood in its place.
        anchorNext(node);
        blocks(childrenOf(node), style);
    }

    // A container's id leads to where its first block starts.
    void anchorNext(const HtmlNode& node)
    {
        if (!node.id().isEmpty())
            m_pendingAnchors.push_back(&node);
    }

    // The usual look of running text, at one and a half times the line height. paragraph() also
    // falls back on it when it is given a format with nothing set.
    QTextBlockFormat paragraphFormat() const
    {
        QTextBlockFormat format;
        format.setBottomMargin(8);
        format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        return format;
    }

    // ---- inline content ---------------------------------------------------------------
    struct Span {
        QString text;
        QTextCharFormat format;
    };

    // Flattens an inline subtree into stretches of text, each with its finished format. The style
    // is copied at each level, so bold inside italic comes out as both, and the text after the
    // inner element is only italic again.
    void spans(const HtmlNode& node, const QTextCharFormat& style, std::vector<Span>& out)
    {
        if (node.isText()) {
            const QString text = collapsed(node.text);
            if (!text.isEmpty())
                out.push_back({text, style});
            return;
        }
        const QString& tag = node.tag;
        if (tag == u"br") {
            // A line separator breaks the line without ending the block, so the paragraph keeps
            // one set of margins.
            out.push_back({QString(QChar::LineSeparator), style});
            return;
        }
        // Sizes are worked out from the style handed down, so they compound: 12 pt text is 10.2 pt
        // in small, and code inside that about 9.4 pt. The floor of 1 keeps deep nesting from
        // reaching a size Qt rejects.
        QTextCharFormat inner = style;
        if (tag == u"strong" || tag == u"b")
            inner.setFontWeight(QFont::Bold);
        else if (tag == u"em" || tag == u"i" || tag == u"cite" || tag == u"dfn")
            inner.setFontItalic(true);
        else if (tag == u"u" || tag == u"ins")
            inner.setFontUnderline(true);
        else if (tag == u"del" || tag == u"s" || tag == u"strike")
            inner.setFontStrikeOut(true);
        else if (tag == u"mark")
            inner.setBackground(withAlpha(m_palette.warning(), 0.22));
        else if (tag == u"small" || tag == u"sub" || tag == u"sup")
            inner.setFontPointSize(std::max(1.0, pointSize(style) * 0.85));
        else if (tag == u"code" || tag == u"kbd" || tag == u"samp" || tag == u"var" || tag == u"tt") {
            inner.setFontFamilies(m_mono);
            inner.setFontPointSize(std::max(1.0, pointSize(style) * 0.92));
            inner.setBackground(withAlpha(m_palette.ink(), m_palette.roles.dark ? 0.14 : 0.07));
        } else if (tag == u"a") {
            const QString href = node.attributes.value(u"href"_s);
            // An a element without href is not clickable and keeps the look of the text around it.
            // The href is kept exactly as written, and followLink() passes it on in that form.
            if (!href.isEmpty()) {
                inner.setAnchor(true);
                inner.setAnchorHref(href);
                inner.setForeground(m_palette.accent());
                inner.setFontUnderline(true);
                inner.setUnderlineColor(withAlpha(m_palette.accent(), 0.5));
            }
        }
        for (const HtmlNode& child : node.children)
            spans(child, inner, out);
    }

    // The size set on the format comes first, then that of its font. A font sized in pixels
    // reports a point size of -1, and the fixed value stands in for it, so callers can scale the
    // result without checking it.
    double pointSize(const QTextCharFormat& format) const
    {
        const double size = format.fontPointSize();
        if (size > 0)
            return size;
        const QFont font = format.font();
        return font.pointSizeF() > 0 ? font.pointSizeF() : 10.5;
    }

    // Line separators count as blank, so a br at the start or end of a paragraph adds no empty
    // line. Tabs and line feeds need no mention, as collapsed() has already made spaces of them.
    static bool blank(QChar c) { return c == u' ' || c == QChar::LineSeparator; }

    // The inline run as one paragraph, trimmed at both ends; nothing when nothing is left.
    void paragraph(const std::vector<const HtmlNode*>& nodes, const QTextCharFormat& style,
                   const QTextBlockFormat& format, const HtmlNode* owner = nullptr)
    {
        if (nodes.empty())
            return;
        std::vector<Span> all;
        for (const HtmlNode* node : nodes)
            spans(*node, style, all);
        // Blank space at the start may be spread over several spans: from " " and " Hi" the first
        // is dropped whole and the second becomes "Hi". The loop stops at the first span with
        // something left.
        while (!all.empty()) {
            QString& first = all.front().text;
            qsizetype i = 0;
            while (i < first.size() && blank(first.at(i)))
                ++i;
            first.remove(0, i);
            if (!first.isEmpty())
                break;
            all.erase(all.begin());
        }
        // The same from the other end; spaces between spans in the middle are kept.
        while (!all.empty()) {
            QString& last = all.back().text;
            qsizetype n = last.size();
            while (n > 0 && blank(last.at(n - 1)))
                --n;
            last.truncate(n);
            if (!last.isEmpty())
                break;
            all.pop_back();
        }
        // White space between two block tags in the source ends up here. Returning before
        // newBlock() avoids an empty paragraph, and leaves waiting ids and the callout icon for
        // the next real one.
        if (all.empty())
            return;
        // A caller's `{}` has no properties and gets the default format. The format table() passes
        // for cells has only a zero bottom margin, yet that counts as a property, so it is kept.
        QTextBlockFormat blockFormat = format.isValid() && format.propertyCount() ? format : paragraphFormat();
        // Capped so that deeply nested descriptions do not push the text out of a narrow panel.
        blockFormat.setIndent(blockFormat.indent() + std::min(m_indent, 6));
        // The block comes first: the ids placed next take the cursor's position, which must
        // already be in it.
        newBlock(blockFormat);
        placePendingAnchors();
        if (owner)
            anchor(*owner);
        QTextCursor& c = cursor();
        // Cleared once used, so only the first paragraph of a callout carries the icon.
        if (!m_calloutMark.isEmpty()) {
            insertIcon(m_calloutMark, m_calloutColour);
            m_calloutMark.clear();
        }
        for (const Span& span : all)
            c.insertText(span.text, span.format);
    }

    void placePendingAnchors()
    {
        // Containers that open together share one position: a section and the div at its start
        // both lead to the same block.
        for (const HtmlNode* node : m_pendingAnchors)
            anchor(*node);
        m_pendingAnchors.clear();
    }

    // ---- lists, tables, frames --------------------------------------------------------
    void list(const HtmlNode& node, const QTextCharFormat& style)
    {
        anchorNext(node);
        const bool ordered = node.tag == u"ol";
        int number = 1;
        if (ordered)
            if (const auto start = node.attributes.value(u"start"_s).trimmed(); !start.isEmpty()) {
                // A start of "5" begins at 5, and zero or negative numbers work as well. Text that
                // is no whole number is ignored and counting begins at 1.
                bool ok = false;
                const int value = start.toInt(&ok);
                if (ok)
                    number = value;
            }
        QTextListFormat format;
        format.setStyle(QTextListFormat::ListDisc);
        // The level grows with both descriptions and outer lists, up to a cap, and starts at 1 so
        // that the mark has room at its left.
        format.setIndent(1 + std::min(m_indent + m_listDepth, 6));
        // One per call: a nested list makes its own, and the items after it still join the outer
        // one.
        QTextList* made = nullptr;
        QTextCharFormat marker = style;
        marker.setForeground(m_palette.inkMuted());
        marker.setFontWeight(QFont::DemiBold);
        for (const HtmlNode& item : node.children) {
            if (item.tag != u"li")
                continue;
            // An item that shows nothing uses no number.
            if (collapsed(item.innerText()).trimmed().isEmpty()
                && !item.firstWhere([](const HtmlNode& n) { return n.tag == u"img" || n.tag == u"hr"; }))
                continue;
            QTextBlockFormat itemBlock;
            itemBlock.setBottomMargin(4);
            // Numbered items belong to no document list that would indent them, so the block has
            // to carry the indent itself.
            if (ordered)
                itemBlock.setIndent(1 + std::min(m_indent + m_listDepth, 6));
            newBlock(itemBlock);
            placePendingAnchors();
            anchor(item);
            QTextCursor& c = cursor();
            if (ordered) {
                // Numbers are written out: a list may start anywhere ("start"), which the
                // document's own numbering cannot say.
                c.insertText(QString::number(number++) + u". "_s, marker);
            } else if (!made) {
                // The first bulleted item turns its block into the list, and later ones add theirs
                // to it.
                made = c.createList(format);
            } else {
                made->add(c.block());
            }
            // The item's first line carries its marker; its inline start goes there, its
            // blocks (nested lists among them) follow.
            std::vector<const HtmlNode*> inlineStart;
            auto child = item.children.begin();
            for (; child != item.children.end(); ++child) {
                if (!child->isText() && isHelpBlockTag(child->tag))
                    break;
                inlineStart.push_back(&*child);
            }
            inlineInto(inlineStart, style);
            std::vector<const HtmlNode*> rest;
            for (; child != item.children.end(); ++child)
                rest.push_back(&*child);
            if (!rest.empty()) {
                // Raised only for what follows the item's first line, so a list nested there is
                // indented one level deeper than this one.
                ++m_listDepth;
                blocks(rest, style);
                --m_listDepth;
            }
        }
    }

    // Inline content into the block the cursor stands in.
    void inlineInto(const std::vector<const HtmlNode*>& nodes, const QTextCharFormat& style)
    {
        // Unlike paragraph() this opens no block, since the item's block already exists and may
        // hold its number.
        std::vector<Span> all;
        for (const HtmlNode* node : nodes)
            spans(*node, style, all);
        // Only blank space before the first visible text is dropped, even when it covers several
        // spans; a line break after the li tag thus does not shift the text from its marker.
        bool started = false;
        QTextCursor& c = cursor();
        for (qsizetype s = 0; s < qsizetype(all.size()); ++s) {
            QString piece = all[size_t(s)].text;
            if (!started) {
                qsizetype i = 0;
                while (i < piece.size() && blank(piece.at(i)))
                    ++i;
                piece.remove(0, i);
                if (piece.isEmpty())
                    continue;
                started = true;
            }
            c.insertText(piece, all[size_t(s)].format);
        }
    }

    void table(const HtmlNode& node, const QTextCharFormat& style)
    {
        struct Row {
            std::vector<const HtmlNode*> cells;
            bool header = false;
        };
        std::vector<Row> rows;
        // A std::function because it calls itself for the sections of the table. It goes into rows
        // and sections but never into cells, so the rows of a table inside a cell are not mixed
        // with these.
        const std::function<void(const HtmlNode&, bool)> collect = [&](const HtmlNode& parent, bool inHead) {
            for (const HtmlNode& child : parent.children) {
                if (child.tag == u"tr") {
                    Row row;
                    bool allTh = true;
                    for (const HtmlNode& cell : child.children)
                        if (cell.tag == u"td" || cell.tag == u"th") {
                            row.cells.push_back(&cell);
                            allTh = allTh && cell.tag == u"th";
                        }
                    // A row without cells would otherwise show as an empty line of the grid.
                    if (row.cells.empty())
                        continue;
                    // Rows in thead are headers, and so is a row made of th cells alone. A single
                    // th beside td cells, as a row label, leaves the row normal.
                    row.header = inHead || allTh;
                    rows.push_back(std::move(row));
                } else if (child.tag == u"thead" || child.tag == u"tbody" || child.tag == u"tfoot") {
                    collect(child, inHead || child.tag == u"thead");
                }
            }
        };
        collect(node, false);
        if (rows.empty())
            return;
        // The widest row sets the grid; shorter rows leave their last cells empty.
        size_t columns = 0;
        for (const Row& row : rows)
            columns = std::max(columns, row.cells.size());
        // Beyond this the cells would be too narrow to read at the panel's width.
        columns = std::min<size_t>(columns, 12);

        // The table's id goes to this block, just above the table, as the table itself does not
        // exist yet.
        newBlock();
        placePendingAnchors();
        anchor(node);
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderBrush(m_palette.border());
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setCellSpacing(0);
        format.setCellPadding(6);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setBorderCollapse(true);
        QList<QTextLength> widths;
        // Equal shares whatever the content: four columns get 25 percent each.
        for (size_t i = 0; i < columns; ++i)
            widths << QTextLength(QTextLength::PercentageLength, 100.0 / double(columns));
        format.setColumnWidthConstraints(widths);
        QTextTable* made = cursor().insertTable(int(rows.size()), int(columns), format);
        ++m_framesInView;
        QTextCharFormat cellStyle = style;
        // Set on the style handed down, so a table inside a cell comes out smaller again.
        cellStyle.setFontPointSize(pointSize(style) * 0.94);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t col = 0; col < columns; ++col) {
                QTextTableCell cell = made->cellAt(int(r), int(col));
                // Done before the check for a missing cell, so that the tint of a header row runs
                // its full width even when the row is short.
                if (rows[r].header) {
                    QTextCharFormat tint = cell.format();
                    tint.setBackground(withAlpha(m_palette.ink(), m_palette.roles.dark ? 0.10 : 0.045));
                    cell.setFormat(tint);
                }
                if (col >= rows[r].cells.size())
                    continue;
                const HtmlNode& source = *rows[r].cells[col];
                QTextCharFormat inner = cellStyle;
                if (rows[r].header || source.tag == u"th")
                    inner.setFontWeight(QFont::Bold);
                // The cell comes with one empty block, which m_fresh lets its first paragraph
                // take.
                m_cursor = cell.firstCursorPosition();
                m_fresh = true;
                const int depth = m_listDepth;
                // A list inside a cell is indented from the cell's edge, not by the depth of the
                // list around the table.
                m_listDepth = 0;
                QTextBlockFormat cellBlock;
                cellBlock.setBottomMargin(0);
                if (hasBlockChild(source))
                    blocks(childrenOf(source), inner);
                else
                    paragraph(childrenOf(source), inner, cellBlock);
                m_listDepth = depth;
            }
        // Leaves the table for the block Qt keeps behind it; with m_fresh set, the next content
        // takes that block instead of adding an empty line.
        m_cursor = made->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_fresh = true;
    }

    // A frame around what `fill` adds: a border of `line` (only at the left when `leftOnly`),
    // a background of `fillColour`.
    void framed(const HtmlNode& node, const QTextCharFormat&, const QColor& line, const QColor& fillColour, int border,
                const std::function<void()>& fill)
    {
        // Frames in frames narrow the text each time: past a few, the content goes on unframed.
        if (m_frameDepth >= kMaxFrameDepth) {
            // Past the limit the content is still shown, without border or background.
            fill();
            return;
        }
        ++m_frameDepth;
        ++m_framesInView;
        QTextFrameFormat format;
        format.setBorder(border);
        format.setBorderBrush(line);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setPadding(10);
        format.setTopMargin(4);
        format.setBottomMargin(4);
        // A fully transparent colour means no background at all.
        if (fillColour.alpha() > 0)
            format.setBackground(fillColour);
        // Called for its effect: m_cursor is used directly below and must stand in a live view.
        cursor();
        // Ids waiting from outer containers are placed in front of the frame, while the node's own
        // id goes inside it, at its first line.
        placePendingAnchors();
        QTextFrame* frame = m_cursor.insertFrame(format);
        m_cursor = frame->firstCursorPosition();
        m_fresh = true;
        anchor(node);
        fill();
        if (m_fresh) {
            // Nothing was added: the frame holds one empty line.
            m_fresh = false;
        }
        // The block after the frame is there already: the next block takes it.
        m_cursor = frame->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_fresh = true;
        --m_frameDepth;
    }

    // Each kind has its own colour and icon. The border and the fill are the same colour at two
    // strengths, 30 and 8 percent, so the text on top stays readable.
    void callout(const HtmlNode& node, const QTextCharFormat& style, CalloutKind kind)
    {
        const QColor colour = kind == CalloutKind::danger    ? m_palette.error()
                              : kind == CalloutKind::warning ? m_palette.warning()
                              : kind == CalloutKind::tip     ? m_palette.success()
                                                             : m_palette.accent();
        const QString glyph = kind == CalloutKind::danger    ? u"error_outline"_s
                              : kind == CalloutKind::warning ? u"warning_amber"_s
                              : kind == CalloutKind::tip     ? u"lightbulb_outline"_s
                                                             : u"info_outline"_s;
        framed(node, style, withAlpha(colour, 0.30), withAlpha(colour, 0.08), 1, [&] {
            // Set inside the fill, once the frame is open, so the next paragraph() to write
            // something puts the icon at its start.
            m_calloutMark = glyph;
            m_calloutColour = colour;
            if (hasBlockChild(node))
                blocks(childrenOf(node), style);
            else
                paragraph(childrenOf(node), style, paragraphFormat());
            // Still set when no paragraph took it, as in a callout that holds only a list. Left
            // there, it would turn up in a later paragraph outside the callout.
            m_calloutMark.clear();
        });
    }

    // Pictures are not shown: a framed line with an icon and a caption takes their place. The text
    // comes from the figure's caption, then alt, then title.
    void image(const HtmlNode& node, const std::optional<QString>& caption)
    {
        const HtmlNode* img = &node;
        if (node.tag == u"picture") {
            img = node.firstWhere([](const HtmlNode& n) { return n.tag == u"img"; });
            // A picture without an img inside is asked for its own attributes instead.
            if (!img)
                img = &node;
        }
        QString text;
        // An alt that is present but empty still wins over title, and gives the general note for
        // an omitted picture.
        if (caption && !caption->isEmpty())
            text = *caption;
        else if (img->attributes.contains(u"alt"_s))
            text = img->attributes.value(u"alt"_s);
        else
            text = img->attributes.value(u"title"_s);
        text = collapsed(text).trimmed();
        const QString note = text.isEmpty() ? Strings::of(u"help.image_omitted"_s)
                                            : Strings::of(u"help.image_caption"_s, {{u"caption"_s, text}});
        QTextCharFormat muted = m_base;
        muted.setForeground(m_palette.inkMuted());
        muted.setFontItalic(true);
        framed(node, muted, m_palette.border(), QColor(Qt::transparent), 1, [&] {
            newBlock();
            insertIcon(u"image"_s, m_palette.inkMuted());
            cursor().insertText(note, muted);
        });
    }

    void code(const HtmlNode& node)
    {
        QString text = node.innerText();
        // Comes before the next test, so that a first line break written as "\r\n" is recognised
        // too.
        text.replace(u"\r\n"_s, u"\n"_s);
        // HTML ignores one line break right after the opening pre tag; a second one is a real
        // empty line and stays.
        if (text.startsWith(u'\n'))
            text.remove(0, 1);
        // PageCode takes its height from the line count, so trailing empty lines would show as a
        // gap.
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        QFont font;
        font.setFamilies(m_mono);
        font.setStyleHint(QFont::Monospace);
        font.setPointSizeF(pointSize(m_base) * 0.92);
        // A view of its own per block, up to a few dozen; a page holding more (nobody writes
        // one) gets the rest in its text, wrapped, so that its views stay few.
        if (++m_codeViews > kMaxCodeViews) {
            QTextCharFormat mono = m_base;
            mono.setFont(font);
            framed(node, mono, m_palette.border(), withAlpha(m_palette.ink(), m_palette.roles.dark ? 0.16 : 0.05), 1,
                   [&] {
                       newBlock();
                       // Line separators keep the code in one block, without paragraph spacing
                       // between its lines.
                       cursor().insertText(QString(text).replace(u'\n', QChar::LineSeparator), mono);
                   });
            return;
        }
        // Text after the code needs a new view, added below this one; otherwise it would go on in
        // the view above the code.
        flushRun();
        auto* view = new PageCode(text, font, &m_view);
        m_view.m_column->addWidget(view);
        // The code view is the target as a whole, so position 0 stands for its top edge.
        if (!node.id().isEmpty() && !m_view.m_anchors.contains(node.id()))
            m_view.m_anchors.insert(node.id(), {view, 0});
        // Not placePendingAnchors(): that would open a text view through cursor() just to hold the
        // ids.
        for (const HtmlNode* pending : m_pendingAnchors)
            if (!m_view.m_anchors.contains(pending->id()))
                m_view.m_anchors.insert(pending->id(), {view, 0});
        m_pendingAnchors.clear();
    }

    // Only lets go of the view. Its document stays listed in m_texts until build() attaches it,
    // and the next call of cursor() starts a new one.
    void flushRun()
    {
        m_text = nullptr;
        m_framesInView = 0;
    }

    // One of the interface's icons at the cursor, drawn once per page and kept by its document.
    void insertIcon(const QString& name, const QColor& colour)
    {
        QTextCursor& c = cursor();
        // The colour is part of the name, so one icon in two colours makes two entries. Its
        // leading "#" is cut off because it would begin a URL fragment.
        const QUrl source(u"kv-icon:"_s + name + u'-' + colour.name(QColor::HexArgb).mid(1));
        QTextDocument* document = c.document();
        const int size = QFontMetrics(m_base.font()).height();
        // The check is made per document, so each text view that shows an icon holds its own image
        // of it.
        if (document->resource(QTextDocument::ImageResource, source).isNull())
            document->addResource(QTextDocument::ImageResource, source,
                                  makeIcon(name, colour).pixmap(QSize(size, size), 2.0).toImage());
        // The image is drawn at twice the pixel density; the explicit width and height keep it as
        // tall as a line of body text.
        QTextImageFormat format;
        format.setName(source.toString());
        format.setWidth(size);
        format.setHeight(size);
        format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        c.insertImage(format);
        c.insertText(u" "_s, m_base);
    }

    HelpHtmlView& m_view;
    const Palette& m_palette;
    QTextCharFormat m_base;
    QStringList m_mono;
    // Null when the next text is to start a new view; m_cursor then still belongs to an earlier
    // document.
    PageText* m_text = nullptr;
    std::vector<std::pair<PageText*, QTextDocument*>> m_texts;
    QTextCursor m_cursor;
    // True while the cursor stands in an empty block that nothing has claimed yet.
    bool m_fresh = false;
    int m_indent = 0;
    // Counts the lists around the current content; table() sets it to zero for its cells.
    int m_listDepth = 0;
    int m_frameDepth = 0;
    int m_codeViews = 0;
    int m_framesInView = 0;
    static constexpr int kFramesPerView = 72;
    static constexpr int kMaxCodeViews = 40;
    static constexpr int kMaxFrameDepth = 4;
    // Nodes whose ids wait for the next block, frame or code view.
    std::vector<const HtmlNode*> m_pendingAnchors;
    // Icon the next paragraph has to start with; empty when there is none.
    QString m_calloutMark;
    QColor m_calloutColour;
};

HelpHtmlView::HelpHtmlView(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"helpHtmlView"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::gap() / 2);
}

void HelpHtmlView::setPage(const QString& html, const QString& title)
{
    // Showing the same page again costs nothing. A build always leaves at least the stretch in the
    // column, so an empty column means nothing was built yet, and even an empty page is then built
    // once.
    if (html == m_html && title == m_title && !m_column->isEmpty())
        return;
    m_html = html;
    m_title = title;
    // Kept after the build, so that rebuild() can lay the page out again without parsing it.
    m_root = parseHelpHtml(html);
    rebuild();
}

void HelpHtmlView::rebuild()
{
    // A layout item does not own its widget, so both are deleted. The stretch at the end has no
    // widget, and deleting null does nothing.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The entries refer to the views just deleted.
    m_anchors.clear();
    std::vector<const HtmlNode*> nodes;
    for (const HtmlNode& child : m_root.children)
        nodes.push_back(&child);
    const QString title = m_title.trimmed();
    if (!title.isEmpty()) {
        // A page titled "Backups" that opens with an h1 "Backups" loses that heading, so the title
        // is not repeated. Only the first node that is not blank is looked at; an h1 further down
        // stays.
        for (auto it = nodes.begin(); it != nodes.end(); ++it) {
            const HtmlNode& node = **it;
            if (node.isText() && node.text.trimmed().isEmpty())
                continue;
            if (node.tag == u"h1" && collapsed(node.innerText()).trimmed() == title)
                nodes.erase(it);
            // Also needed after the erase, which leaves the iterator invalid.
            break;
        }
    }
    HelpPageBuilder(*this).build(nodes);
    // Takes up spare height below the last view, so that a short page stays at the top.
    m_column->addStretch(1);
}

// Gives the id's offset from the top of this widget, or nothing when the id is unknown or its view
// is gone.
std::optional<int> HelpHtmlView::anchorTop(const QString& id) const
{
    const auto found = m_anchors.constFind(id);
    if (found == m_anchors.constEnd() || !found->view)
        return std::nullopt;
    QWidget* view = found->view;
    int top = 0;
    // A code view is no QTextEdit, so its own top edge is the answer.
    if (auto* text = qobject_cast<QTextEdit*>(view)) {
        QTextCursor at(text->document());
        // The last valid position is one less than the character count, which includes the closing
        // paragraph mark: "abc" counts 4 and ends at 3.
        at.setPosition(std::min(found->position, text->document()->characterCount() - 1));
        // Relative to the viewport. The text views have no frame and do not scroll, so it can be
        // used as an offset in the view.
        top = text->cursorRect(at).top();
    }
    return view->mapTo(this, QPoint(0, top)).y();
}

QList<QWidget*> HelpHtmlView::blocks() const
{
    QList<QWidget*> out;
    // The stretch at the end is an item without a widget and is passed over.
    for (int i = 0; i < m_column->count(); ++i)
        if (QWidget* w = m_column->itemAt(i)->widget())
            out << w;
    return out;
}

// One entry for each view, in page order. Line separators come back from a text view as ordinary
// line feeds.
QStringList HelpHtmlView::texts() const
{
    QStringList out;
    for (QWidget* block : blocks()) {
        if (auto* text = qobject_cast<QTextEdit*>(block))
            out << text->toPlainText();
        else if (auto* code = qobject_cast<QPlainTextEdit*>(block))
            out << code->toPlainText();
    }
    return out;
}

void HelpHtmlView::followLink(const QString& href) const
{
    // Without a handler a click on a link does nothing.
    if (m_onLink)
        m_onLink(href);
}

} // namespace kv
