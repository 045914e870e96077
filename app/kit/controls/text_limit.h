#pragma once
// Keeps a plain-text field within a number of characters by cutting what the last change put
// in, never what was already there: a paste in the middle that overflows loses its own end, not
// the text after it.
#include <QObject>

class QPlainTextEdit;

namespace kv {

class PlainTextLimit : public QObject {
public:
    // Follows `edit`'s changes; owned by the edit.
    PlainTextLimit(QPlainTextEdit* edit, int maxLength);

    // Called from the edit's textChanged: true when the text was too long and was cut, in which
    // case the edit announces its change again (with the text cut) and this one is to be
    // ignored.
    bool cut();

private:
    QPlainTextEdit* m_edit;
    int m_max;
    // Where the last change put text in, and how much.
    int m_position = 0;
    int m_added = 0;
};

} // namespace kv
