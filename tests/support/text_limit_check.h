#pragma once
// A plain-text field held to 5,000 characters, as the screens' long texts are: a paste in the
// middle that overflows keeps both ends of what was typed and as much of the paste as fits,
// with the cursor where the paste ended.
#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace kvtest {

inline ::testing::AssertionResult pasteInTheMiddleIsCut(QPlainTextEdit* edit)
{
    if (!edit)
        return ::testing::AssertionFailure() << "no field";
    const QString before(2000, u'a');
    const QString after(2000, u'z');
    edit->setPlainText(before + after);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(int(before.size()));
    edit->setTextCursor(cursor);
    edit->insertPlainText(QString(1500, u'p'));
    const QString wanted = before + QString(1000, u'p') + after;
    if (edit->toPlainText() != wanted)
        return ::testing::AssertionFailure() << "kept " << edit->toPlainText().size() << " characters, "
                                             << edit->toPlainText().count(u'z') << " of the 2000 after the paste";
    if (edit->textCursor().position() != int(before.size()) + 1000)
        return ::testing::AssertionFailure() << "the cursor is at " << edit->textCursor().position();
    return ::testing::AssertionSuccess();
}

} // namespace kvtest
