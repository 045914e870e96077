/*
 * Remembers where the document's last change inserted text and, when asked, cuts the excess from
 * the end of that insertion, falling back to cutting the end of the whole text.
 */
#include "kit/controls/text_limit.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace kv {

PlainTextLimit::PlainTextLimit(QPlainTextEdit* edit, int maxLength) : QObject(edit), m_edit(edit), m_max(maxLength)
{
    connect(edit->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        m_position = position;
        m_added = added;
    });
}

bool PlainTextLimit::cut()
{
    const QString text = m_edit->toPlainText();
    if (text.size() <= m_max)
        return false;
    const int over = int(text.size()) - m_max;
    const int end = std::min(m_position + m_added, int(text.size()));
    // With a limit of 10, pasting 5 characters at position 3 of an 8-character text gives 13: over
    // is 3 and end is 8, so positions 5 to 8 go and 2 pasted characters stay.
    const int cut = std::min({over, m_added, end});
    if (cut > 0) {
        QTextCursor cursor(m_edit->document());
        cursor.setPosition(end - cut);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        m_edit->setTextCursor(cursor);
    }
    // Whatever the last change cannot account for (a text set whole) loses its end.
    if (m_edit->toPlainText().size() > m_max) {
        QString kept = m_edit->toPlainText();
        kept.truncate(m_max);
        m_edit->setPlainText(kept);
    }
    return true;
}

} // namespace kv
