#pragma once
// One-line labels in rows that share their width with badges and buttons: cut with an
// ellipsis to the width they get rather than clipped mid-letter, the whole text as tooltip.
#include <QLabel>
#include <QString>

class QLineEdit;

namespace kv {

// A one-line plain-text label that ends with an ellipsis when its room is too short, and then
// names its whole text in its tooltip (unless the owner gives it a tip of its own). It asks
// for its whole text's width, takes what its row leaves over, and less when the row has less.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QString text, QWidget* parent = nullptr);
    QString fullText() const { return m_full; }
    void setFullText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void cut();
    QString m_full;
};

// Keeps `label`'s current text cut to its width from now on; the label owns what does it.
void elideToWidth(QLabel* label);
// The same over at most `lines` lines: broken to the label's width (inside a word longer than a
// line too), the last line ending with an ellipsis when the text goes on.
void elideToLines(QLabel* label, int lines);
// `text` as it shows in at most `lines` lines of `width` pixels in `font`: broken at its words
// (inside a word longer than a line too), cut with an ellipsis in its last line when it needs
// more. Whole while the width is not known yet.
QString clampedToLines(const QString& text, const QFont& font, int width, int lines);
// Gives a label kept cut to its width a new whole text (a plain setText would be taken as the
// cut text).
void setElidedText(QLabel* label, const QString& text);

// The width a one-line field needs to show its hint whole, and never less than `wanted`: a
// filter field whose hint ("Compte (préfixe)") is cut no longer says what it takes.
int widthShowingHint(QLineEdit* field, int wanted);
// Keeps `field` at least as wide as its hint needs from now on, whatever font or style it takes
// (a fixed width grows too); the field owns what does it.
void keepHintWhole(QLineEdit* field);

} // namespace kv
