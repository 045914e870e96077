#pragma once
// The settings card of the dossier's e-mail invoice inbox: whether it is on, the journals'
// inbox addresses to copy, the forwarding address and the allowed senders. It reads the
// settings when it is made; nothing is sent before the user presses save.
//
// Object names: "invoiceInboxCard"; "inboxSpinner" while reading; "inboxError" and
// "inboxRetry" after a failed read; "inboxEnabled" (the switch), "inboxJournal-<code>" with its
// "inboxCopy-<code>" button, "inboxNoJournals", "inboxForward", "inboxAllowed", "inboxSave".
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "models/company.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace kv {

class ApiClient;
class KvSwitch;
class Spinner;

class InvoiceInboxCard : public QWidget {
    Q_OBJECT
public:
    InvoiceInboxCard(ApiClient& api, Company company, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    KvSwitch* enabledSwitch() const { return m_enabled; }
    QLineEdit* forwardField() const { return m_forward; }
    QPlainTextEdit* allowedField() const { return m_allowed; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* retryButton() const { return m_retry; }
    QLabel* errorLabel() const { return m_error; }

    QCoro::Task<void> load();
    QCoro::Task<void> save();

private:
    void buildSettings();
    void showState();
    void showJournals();
    void retranslate();

    ApiClient& m_api;
    Company m_company;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<QString> m_failure;
    std::vector<std::pair<QString, QString>> m_journals;

    QStackedWidget* m_stack = nullptr;
    Spinner* m_spinner = nullptr;
    QWidget* m_errorPage = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_retry = nullptr;
    QWidget* m_settingsPage = nullptr;
    QLabel* m_title = nullptr;
    KvSwitch* m_enabled = nullptr;
    QLabel* m_help = nullptr;
    QLabel* m_addressesTitle = nullptr;
    QVBoxLayout* m_journalRows = nullptr;
    QLabel* m_forwardLabel = nullptr;
    QLineEdit* m_forward = nullptr;
    QLabel* m_forwardHelp = nullptr;
    QLabel* m_allowedLabel = nullptr;
    QPlainTextEdit* m_allowed = nullptr;
    QLabel* m_allowedHelp = nullptr;
    QPushButton* m_save = nullptr;
    Spinner* m_saveSpinner = nullptr;
};

} // namespace kv
