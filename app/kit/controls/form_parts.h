#pragma once
// Small pieces of the kit's forms: the card that holds a form, a labelled field with its note
// and validation text, the eye button of password fields and plain-text message labels in a
// tone of the theme.
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <functional>

#include "kit/controls/kit_style.h"

class QAction;

namespace kv {

// A rounded surface card with the theme's border.
class FormCard : public QWidget {
    Q_OBJECT
public:
    explicit FormCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label above a line edit, a note and a validation text under it.
class FormField : public QWidget {
    Q_OBJECT
public:
    explicit FormField(const QString& objectName, QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setLabel(const QString& text) { m_label->setText(text); }
    void setNote(const QString& text);
    // Shows (or with an empty text hides) the validation text and marks the edit.
    void setError(const QString& text);
    QString error() const { return m_error->isVisible() ? m_error->text() : QString(); }

private:
    QLabel* m_label;
    QLineEdit* m_edit;
    QLabel* m_note;
    QLabel* m_error;
};

// Adds the eye button to password fields; `shown` tells the current state, `toggle` flips it.
// Returns the action so the caller can re-apply its look.
QAction* addEyeButton(QLineEdit* edit, std::function<void()> toggle);
void applyEye(QAction* eye, QLineEdit* edit, bool shown);

// A word-wrapped plain-text label in the given tone, hidden until it has a text.
QLabel* messageLabel(const QString& objectName, TextTone tone, QWidget* parent = nullptr);
// A plain-text label of `pixelSize` and `weight` in the given tone.
QLabel* plainLabel(const QString& text, int pixelSize, int weight, TextTone tone, QWidget* parent = nullptr);
// Shows the text, or hides the label when it is empty.
void showMessage(QLabel* label, const QString& text);

} // namespace kv
