#pragma once
// The dossier's audit trail: who did what, sent what to whom and when, fifty events a page,
// narrowed by actor, family, text and period on the service, exported as PDF or CSV, each
// event unfolding in place. A table in wide windows, cards in narrow ones. The times follow the
// user's time zone, also when it changes while the trail is open.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "features/compliance/logic/audit_state.h"
#include "models/company.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kv {

class ApiClient;
class DateRangeButton;
class MessageBar;
class SelectField;
class Session;
class ShortcutScope;

class AuditTrailView : public QWidget {
    Q_OBJECT
public:
    AuditTrailView(ApiClient& api, Company company, Session* session, QWidget* parent = nullptr);

    const audit::State& state() const { return m_state; }
    QString zone() const { return m_zone; }

    // What a user does, for the screen's own buttons and its tests.
    void goToPage(int page);
    void setFamily(std::optional<QString> family);
    void setUser(std::optional<std::int64_t> userId);
    void setPeriod(std::optional<DateRange> period);
    void resetFilters();
    void toggle(const QString& eventKey);
    QCoro::Task<void> exportAs(QString format);

Q_SIGNALS:
    // A load ended (applied, failed or overtaken).
    void settled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reload();
    QCoro::Task<void> load(audit::Request request);
    void buildHeader();
    void render();
    void renderRows();
    void syncFilters();
    QWidget* tableHeader() const;
    QWidget* row(const Json& event);
    QWidget* card(const Json& event);
    QWidget* expandedDetail(const Json& event, int inset) const;
    QString dateOf(const Json& event) const;

    ApiClient& m_api;
    Company m_company;
    QPointer<Session> m_session;
    QString m_zone;
    audit::State m_state;
    bool m_exporting = false;
    bool m_compact = false;
    QTimer m_debounce;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_spinner = nullptr;
    QPointer<QWidget> m_notice;
    QPointer<MessageBar> m_failureBar; // the failed load it tells of
    QWidget* m_content = nullptr;
    SelectField* m_who = nullptr;
    SelectField* m_what = nullptr;
    QLineEdit* m_search = nullptr;
    DateRangeButton* m_when = nullptr;
    QPushButton* m_reset = nullptr;
    QWidget* m_chainHolder = nullptr;
    QPushButton* m_pdf = nullptr;
    QPushButton* m_csv = nullptr;
    QLabel* m_zoneText = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_pager = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_pageText = nullptr;
    ShortcutScope* m_shortcuts = nullptr;
};

} // namespace kv
