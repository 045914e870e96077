#pragma once
// The sign-up request of an accounting firm that has no account yet, opened from the sign-in
// screen: the firm finds itself in the service's directory (only firms without an account are
// offered), picks its entry so that the known details are filled in, completes the contact
// data and sends the request. Nobody is signed in while it shows.
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "kit/dialogs/wide_alert_dialog.h"
#include "models/json_read.h"
#include "theme/metrics.h"
#include "util/clock.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kv {

class ApiClient;
class FormField;

namespace signup {

// What the user typed, as it stands in the fields.
struct Form {
    QString name;
    QString itaa;
    QString contact;
    QString email;
    QString phone;
    QString city;
    QString message;
};

// A directory entry's value as text: texts as they are, other values as printed, an absent
// or null value empty.
QString entryText(const Json& entry, const char* key);
// The city field after a pick: the postal code, a space and the city, blanks around removed.
QString pickedCity(const Json& entry);
// The request body in the service's key order. The picked entry's "id" and "locale" go with
// it only when an entry was picked; optional fields left blank are left out, not sent empty.
Json requestBody(const Form& form, const std::optional<Json>& picked);

} // namespace signup

// A wide card: it holds the form at its full width and follows the content's height as the
// form gives way to the confirmation.
class SignupRequestDialog : public WideAlertDialog {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDebounce{350};
    static constexpr int kContentWidth = Widths::signupDialog;
    static constexpr int kResultsMaxHeight = 200;

    struct Options {
        // The search's wait after the last keystroke; default: a real single-shot timer.
        DebounceFactory debounce;
    };

    explicit SignupRequestDialog(ApiClient& api, Options options = {}, QWidget* parent = nullptr);
    ~SignupRequestDialog() override;

    // Every change of the search field's text.
    void searchChanged(const QString& text);
    void pick(const Json& entry);
    QCoro::Task<void> submit();

    const std::vector<Json>& results() const { return m_results; }
    const std::optional<Json>& picked() const { return m_picked; }
    bool isBusy() const { return m_busy; }
    bool isSent() const { return m_sent; }
    signup::Form form() const;

private:
    QCoro::Task<void> search(QString text, int generation);
    void showResults();
    void refresh();
    void applyTexts();

    ApiClient& m_api;
    std::unique_ptr<DebounceTimer> m_debounce;
    std::vector<Json> m_results;
    std::optional<Json> m_picked;
    int m_generation = 0;
    bool m_busy = false;
    bool m_sent = false;
    std::optional<QString> m_error;

    QWidget* m_formView = nullptr;
    QLabel* m_hint = nullptr;
    FormField* m_search = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_resultsBox = nullptr;
    QScrollArea* m_resultsList = nullptr;
    QVBoxLayout* m_resultRows = nullptr;
    FormField* m_name = nullptr;
    FormField* m_itaa = nullptr;
    FormField* m_city = nullptr;
    FormField* m_contact = nullptr;
    FormField* m_email = nullptr;
    FormField* m_phone = nullptr;
    QLabel* m_messageLabel = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_sentView = nullptr;
    QLabel* m_sentIcon = nullptr;
    QLabel* m_sentText = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_close = nullptr;
};

// Shows the dialog over the navigator that holds `from`; completes when it closes.
QCoro::Task<void> showSignupRequestDialog(QWidget* from, ApiClient& api, SignupRequestDialog::Options options = {});

} // namespace kv
