#pragma once
// The settings of one integration (its first activation or a change), and the path of the
// file a file import sends. The settings dialog holds its backdrop while the service works:
// closed mid-request, the catalogue would show the old state of a changed integration.
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/integrations/logic/integration_forms.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "models/integration.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

class FormField;
class SelectField;
class SwitchTile;

// Sends the settings and answers the integration as the service keeps it now.
using ConfigSubmit = std::function<QCoro::Task<Integration>(Json values)>;

class ConfigDialog : public WideAlertDialog {
    Q_OBJECT
public:
    ConfigDialog(Integration integration, bool activating, ConfigSubmit submit, QWidget* parent = nullptr);

    QCoro::Task<void> submit();
    bool isBusy() const { return m_busy; }
    const std::optional<Integration>& result() const { return m_result; }
    // Where the answer goes as the dialog closes with it.
    void setAnswerSlot(std::shared_ptr<std::optional<Integration>> slot) { m_answerSlot = std::move(slot); }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLineEdit* textEdit(const QString& key) const;
    SelectField* select(const QString& key) const;
    SwitchTile* switchTile(const QString& key) const;
    QString fieldError(const QString& key) const;
    QString generalError() const;

private:
    void setBusy(bool busy);
    void showErrors(const QMap<QString, QString>& errors, const std::optional<QString>& general);
    void readControls();

    Integration m_integration;
    bool m_activating;
    ConfigSubmit m_submit;
    std::vector<integrations::ConfigFieldValue> m_values;
    std::map<QString, FormField*> m_texts;
    std::map<QString, SelectField*> m_selects;
    std::map<QString, SwitchTile*> m_switches;
    std::map<QString, QLabel*> m_switchErrors;
    QLabel* m_general = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_busy = false;
    std::optional<Integration> m_result;
    std::shared_ptr<std::optional<Integration>> m_answerSlot;
};

// The integration the service answered, or none when cancelled or dismissed.
QCoro::Task<std::optional<Integration>> showConfigDialog(QWidget* context, Integration integration, bool activating,
                                                         ConfigSubmit submit);

class FilePathDialog : public WideAlertDialog {
    Q_OBJECT
public:
    explicit FilePathDialog(const Integration& integration, QWidget* parent = nullptr);
    QLineEdit* pathEdit() const { return m_path; }
    QPushButton* importButton() const { return m_import; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void accept();
    QLineEdit* m_path = nullptr;
    QPushButton* m_import = nullptr;
};

// The trimmed path, never empty, or none.
QCoro::Task<std::optional<QString>> showFilePathDialog(QWidget* context, const Integration& integration);

} // namespace kv
