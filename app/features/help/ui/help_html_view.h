#pragma once
// One documentation page drawn natively from its parsed tree: runs of headings, paragraphs,
// lists, tables, callouts, quotations and image notes in read-only text views built through
// the cursor, code blocks in views of their own that scroll sideways. Page text only ever goes
// in as text (never as HTML or Markdown), images are never fetched, and a link opens nothing
// itself: its href, as written, goes to `onLink`.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "features/help/logic/help_html.h"

class QVBoxLayout;

namespace kv {

class HelpHtmlView : public QWidget {
    Q_OBJECT
public:
    explicit HelpHtmlView(QWidget* parent = nullptr);

    // Shows a page; the title is left out of the page when its first heading repeats it.
    void setPage(const QString& html, const QString& title);
    // Draws the page again in the palette now in force.
    void refresh() { rebuild(); }
    void setLinkHandler(std::function<void(const QString& href)> onLink) { m_onLink = std::move(onLink); }

    // The top of the element with that id, in this view's coordinates; none when the page has none.
    std::optional<int> anchorTop(const QString& id) const;
    // The views the page is drawn in, in order (for tests: their text is what the user reads).
    QList<QWidget*> blocks() const;
    // What the page's text views show, one text per view.
    QStringList texts() const;

    // Answers a link's href (the text views call it).
    void followLink(const QString& href) const;

private:
    void rebuild();

    QVBoxLayout* m_column = nullptr;
    QString m_html;
    QString m_title;
    HtmlNode m_root;
    struct Anchor {
        QPointer<QWidget> view;
        int position = 0; // in a text view's document
    };
    QHash<QString, Anchor> m_anchors;
    std::function<void(const QString&)> m_onLink;
    friend class HelpPageBuilder;
};

} // namespace kv
