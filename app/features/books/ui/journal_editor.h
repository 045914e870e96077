#pragma once
// The dialog in which a journal is created or changed: code and type (for a new journal),
// label, description, control account, IBAN for financial journals and, for an existing
// journal, whether it is its type's default.
//
// The dialog stays open, busy, while the service handles its body: it closes only once the
// service accepted it, and a refusal shows the service's message inside it with every value
// kept, so nothing typed is lost.
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

#include "features/books/logic/journals_model.h"
#include "kit/dialogs/alert_dialog.h"
#include "models/bookkeeping.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

class AccountPicker;
class FormField;
class ProgressRing;
class SelectField;

class JournalEditor : public AlertDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;

    // Sends the body; none when the service accepted it, else the message of its refusal.
    using Save = std::function<QCoro::Task<std::optional<QString>>(Json body)>;

    JournalEditor(std::optional<Journal> journal, std::vector<Account> accounts,
                  journals::JournalEditorModel::Presets presets, Save save, QWidget* parent = nullptr);

    const journals::JournalEditorModel& model() const { return m_model; }
    QLineEdit* codeField() const;
    SelectField* typeField() const { return m_type; }
    QLineEdit* labelField() const;
    QLineEdit* descriptionField() const;
    QLineEdit* ibanField() const;
    FormField* ibanRow() const { return m_iban; }
    AccountPicker* accountPicker() const { return m_account; }
    QCheckBox* defaultBox() const { return m_default; }
    QPushButton* saveButton() const { return m_save; }
    QLabel* errorLabel() const { return m_error; }
    bool saving() const { return m_saving; }

    // Checks the values and, when they make a body, sends it (the dialog stays open meanwhile).
    QCoro::Task<void> submit();

private:
    void setSaving(bool saving);
    void setType(const QString& type);

    journals::JournalEditorModel m_model;
    Save m_saveBody;
    FormField* m_code = nullptr;
    SelectField* m_type = nullptr;
    FormField* m_label = nullptr;
    FormField* m_description = nullptr;
    FormField* m_iban = nullptr;
    AccountPicker* m_account = nullptr;
    QCheckBox* m_default = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    ProgressRing* m_ring = nullptr;
    QLabel* m_error = nullptr;
    bool m_saving = false;
};

} // namespace kv
