#pragma once
// One address field of the e-mail dialog: a framed box with a chip per recipient and the
// input after them, its message under the box, and the contacts that match the typed text in
// a list below. What the keys do to the recipients is decided by sendmail::RecipientsInput;
// this widget shows it and hands it the user's typing, Enter, Backspace and picks.
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "features/documents/logic/send_documents_recipients.h"
#include "models/third_party.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kv {

class FlowLayout;

class SendDocumentsRecipientsField : public QWidget {
    Q_OBJECT
public:
    // `values` is the dialog's list (changed in place), `exclude` the other field's.
    SendDocumentsRecipientsField(const QString& objectName, const QString& label, const QString& hint,
                                 QStringList& values, const QStringList* exclude, QWidget* parent = nullptr);

    sendmail::RecipientsInput& model() { return m_model; }
    QLineEdit* input() const { return m_input; }
    QWidget* box() const { return m_box; }
    QWidget* suggestionsList() const { return m_suggestions; }
    // The suggestion rows shown now, in order.
    QList<QPushButton*> suggestionRows() const;
    // The chips' delete buttons, in the recipients' order.
    QList<QPushButton*> removeButtons() const;
    // The message shown under the box: the field's own, else the dialog's.
    QString shownError() const;

    void setContacts(std::vector<ThirdParty> contacts);
    // The dialog's message for this field (the service's or its own checks').
    void setErrorText(const QString& text);
    // Turns the typed text into recipients; false when an invalid piece is left.
    bool commitPending();
    // Shows the recipients again after the lists changed elsewhere.
    void refresh();

Q_SIGNALS:
    // After every change of the recipients.
    void changed();
    // The field's height may have changed (chips, message, suggestions).
    void resized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void sync();
    void rebuildChips();
    void rebuildSuggestions();
    void applyBoxLook();

    sendmail::RecipientsInput m_model;
    std::vector<ThirdParty> m_contacts;
    QString m_hint;
    QString m_dialogError;
    QWidget* m_box = nullptr;
    FlowLayout* m_flow = nullptr;
    QLineEdit* m_input = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_suggestions = nullptr;
    QVBoxLayout* m_suggestionColumn = nullptr;
    QList<QPointer<QWidget>> m_chips;
    QList<QPointer<QPushButton>> m_rows;
    QStringList m_shownValues;
};

} // namespace kv
