#pragma once
// What the feature's dialogs are made of: a content column that asks for its width on a desktop
// card and takes the whole card on a narrow window (the bottom card), the plain texts that keep
// their colour across theme changes, and the line that says how the last request went.
#include <QFont>
#include <QString>
#include <QWidget>

class QPushButton;

namespace kv {

class AlertDialog;
class ToneLabel;

class DialogColumn : public QWidget {
public:
    explicit DialogColumn(int width, QWidget* parent = nullptr);
    QSize sizeHint() const override;

private:
    int m_width;
};

// A word-wrapped plain text in ink, or in muted ink.
ToneLabel* dialogText(QWidget* parent, const QString& name, const QString& text, bool muted, const QFont& font);
// The failure (error colour) or success (green, semibold) line of a dialog; hidden while empty.
ToneLabel* outcomeLabel(QWidget* parent, const QString& name, bool success);
// The dialog's Close action (a text button named "close"), which ends it without an answer.
QPushButton* addCloseAction(AlertDialog* dialog);

} // namespace kv
