#pragma once
// The dialog that mails a report of a dossier: the service's templates as cards, the chosen
// template's settings, the recipients (ticked from the dossier's people or typed), a personal
// message and a language; beside them the e-mail as the service would send it, asked again
// shortly after each change; a footer that counts the recipients and sends after a
// confirmation; and a second tab with the reports already mailed. The service writes, renders
// and sends everything: the dialog only asks.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/exports/logic/mail_report_rules.h"
#include "kit/controls/segmented_control.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "models/company.h"
#include "util/clock.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class FormField;
class PrimaryButton;
class SegmentedControl;
class SelectField;
class Spinner;
class SwitchTile;

// What the dialog waits with and reads the day from; tests hand their own.
struct MailReportTiming {
    DebounceFactory debounces = qtDebounces();
    Now now;
};

class MailReportDialog : public QWidget, public DialogPlacement {
    Q_OBJECT
public:
    MailReportDialog(ApiClient& api, Company company, mailreport::Opening opening, MailReportTiming timing = {},
                     QWidget* parent = nullptr);
    ~MailReportDialog() override;

    // The route the dialog closes (with true after a send, false otherwise).
    void setRoute(Route* route) { m_route = route; }
    QRect placeIn(const QRect& area) override;

    const mailreport::MailReportForm& form() const { return m_form; }
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    bool wide() const { return m_wide; }
    int previewSeq() const { return m_previewSeq; }
    bool previewLoading() const { return m_previewLoading; }
    // Preview answers that came after a later request had started, and were dropped.
    int overtakenPreviews() const { return m_overtaken; }
    const std::optional<Json>& previewData() const { return m_previewData; }
    const std::optional<QString>& previewError() const { return m_previewError; }
    bool historyLoaded() const { return m_history.has_value(); }
    // The text of the send that closed the dialog, and whether some sends failed.
    const mailreport::SendOutcome& outcome() const { return m_outcome; }

    // Opens the history tab (1) or the new-send tab (0), as its tab button does.
    void showTab(int index);
    // Selects a template as its card does.
    void chooseTemplate(const QString& key);
    // Ticks or unticks a listed recipient as its box does.
    void tickRecipient(const QString& id, bool on);
    // Runs the checks and, once confirmed, the send (what the Send button does).
    void confirmAndSend();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Runs one of the dialog's steps unless the dialog has gone by the time it starts.
    void runStep(QCoro::Task<void> (MailReportDialog::*step)(), const QString& name);
    QWidget* buildHeader();
    QWidget* buildFooter();
    QWidget* buildFormColumn();
    QWidget* buildPreviewPane();
    QWidget* section(const QString& titleKey, QWidget* body);
    QWidget* errorBox(const QString& message, std::function<void()> retry);
    void arrange();
    void showNewSendState();

    QCoro::Task<void> load();
    // A retry pressed from the keyboard: lets the keyboard go while the load runs (true when it
    // was on `part`'s retry), then hands it on once the load is over.
    bool letRetryGo(QWidget* part);
    void handRetryOn(QWidget* part);
    void fillAfterLoad();
    void fillTemplateCards();
    void fillParams();
    // A line whose typing is kept in the form and asks for the preview after the pause.
    QLineEdit* keepTyping(FormField* field, QString mailreport::MailReportForm::*kept, int max);
    // The same for a text of several lines, cut at the most the service takes.
    QPlainTextEdit* longText(const QString& name, int minLines, int maxLines,
                             QString mailreport::MailReportForm::*kept);
    // One of a few values of a parameter, shown as `fallback` while none is stored.
    SegmentedControl* paramChoice(const QString& name, const std::string& param, const QString& fallback,
                                  QList<Segment> segments);
    void fillRecipientList();
    void fillChips();
    void applySearch();
    void addTyped();
    void selectTemplate(const QString& key, bool initial);

    void schedulePreview(bool immediate);
    QCoro::Task<void> refreshPreview();
    void showPreview();

    void showFooter();
    QCoro::Task<void> runConfirmAndSend();
    QCoro::Task<void> send();
    void setSending(bool on);
    void closeWith(bool sent);

    QCoro::Task<void> loadHistory();
    void showHistory();

    ApiClient& m_api;
    Company m_company;
    MailReportTiming m_timing;
    mailreport::MailReportForm m_form;
    QPointer<Route> m_route;
    std::unique_ptr<DebounceTimer> m_previewTimer;

    bool m_loading = true;
    std::optional<QString> m_loadError;
    bool m_wide = true;
    bool m_filling = false;
    QString m_typedError;

    int m_previewSeq = 0;
    int m_overtaken = 0;
    bool m_previewLoading = false;
    std::optional<QString> m_previewError;
    std::optional<Json> m_previewData;

    bool m_sending = false;
    bool m_confirming = false;
    std::optional<QString> m_sendError;
    mailreport::SendOutcome m_outcome;

    std::optional<std::vector<Json>> m_history;
    std::optional<QString> m_historyError;
    bool m_historyLoading = false;

    QToolButton* m_close = nullptr;
    SegmentedControl* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QStackedWidget* m_newSend = nullptr; // spinner, error box, content
    QWidget* m_loadErrorHolder = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_formColumn = nullptr;
    QWidget* m_previewPane = nullptr;
    QLabel* m_forbidden = nullptr;
    QWidget* m_cards = nullptr;
    QWidget* m_params = nullptr;
    QWidget* m_chips = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_recipientRows = nullptr;
    QLabel* m_noRecipients = nullptr;
    FormField* m_typedField = nullptr;
    QPlainTextEdit* m_message = nullptr;
    SelectField* m_language = nullptr;
    SwitchTile* m_ccMe = nullptr;
    QLineEdit* m_paymentRef = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_body = nullptr;

    Spinner* m_previewSpinner = nullptr;
    QToolButton* m_refresh = nullptr;
    QLabel* m_previewSubject = nullptr;
    QWidget* m_previewExtras = nullptr;
    QLabel* m_previewState = nullptr;
    QLabel* m_previewNote = nullptr;
    QPlainTextEdit* m_previewText = nullptr;

    QWidget* m_historyPage = nullptr;

    QLabel* m_footerText = nullptr;
    QPushButton* m_cancel = nullptr;
    PrimaryButton* m_send = nullptr;
    Spinner* m_sendSpinner = nullptr;
    // The keyboard's place while the parameters are made again.
    FocusHold m_focus;
};

// Shows the dialog over `context`'s window; true only when it closed after a send, whose
// sentence then shows in the window's message bar.
QCoro::Task<bool> showMailReport(QWidget* context, ApiClient& api, Company company, mailreport::Opening opening,
                                 MailReportTiming timing = {});

} // namespace kv
