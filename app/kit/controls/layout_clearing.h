#pragma once
// Views that make their rows again throw the old ones away. The change that asks for it often
// comes from one of those rows (a menu's action, a field's edit, a button's click), and Qt is
// still inside that widget when the handler returns: deleting it there frees memory Qt goes on
// using. These take the widgets out of the view at once (a lookup finds only the new ones) and
// delete them once the event is over.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "util/json_text.h"

class QLayout;
class QWidget;

namespace kv {

// Hides `widget`, takes it out of its parent and deletes it when the event loop is back.
void discardWidget(QWidget* widget);

// Empties `layout`: its widgets are discarded, nested layouts emptied and deleted.
void clearLayout(QLayout* layout);

// Puts the widgets of `layout` in its order among their siblings, moving only those out of it.
// A row made again in the middle of a list is its parent's last child: the keyboard's place
// (`FocusPath`), which counts a row by its rank among its siblings, would name the row after it;
// and it joins the window's Tab chain at its end, after the list's last row: its controls are put
// back between its neighbours'.
void stackAsLaidOut(QLayout* layout);

// Shows at once, laid out, what a view just put in `layout` in place of what it discarded. Qt
// shows a widget added to a shown layout only once the event loop is back: until then the view
// stands empty, and collapsed (a scrolling page above it jumps back to its top).
void showAddedNow(QLayout* layout);

// What a view's rows would show, written out so that two of them compare: a view that is told
// of every step of some work (a download, a poll) makes its rows again only when this changes.
// Rows made again under the user's pointer or keyboard swallow the press in progress: a button
// pressed, then replaced before its release, never clicks.
class ShownLook {
public:
    ShownLook& operator<<(const QString& text)
    {
        m_bytes += text.toUtf8();
        m_bytes += '\x1f';
        return *this;
    }
    ShownLook& operator<<(std::int64_t n) { return *this << QString::number(n); }
    // A value as dumpJson writes it, its bytes as they are.
    ShownLook& operator<<(const Json& value)
    {
        const std::string text = dumpJson(value);
        m_bytes.append(text.data(), qsizetype(text.size()));
        m_bytes += '\x1f';
        return *this;
    }
    template <typename T>
    ShownLook& operator<<(const std::optional<T>& value)
    {
        if (value)
            return *this << QStringLiteral("+") << *value;
        return *this << QStringLiteral("-");
    }
    // True when `shown` already holds this look; otherwise it takes it, for the rows about to
    // be made. The colours and sizes in force are part of every look: rows made under another
    // theme keep its colours in their style sheets, so a theme change makes them again.
    bool isShownIn(QByteArray& shown);

private:
    QByteArray m_bytes;
};

} // namespace kv
