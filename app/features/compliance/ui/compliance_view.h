#pragma once
// A dossier's official status as the service last checked it: register, VAT in VIES, the
// withholding obligation, Peppol, and the alerts derived from them, with a refresh that asks
// the service to check again. Nothing is kept on the device: every answer comes from the service.
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include "kit/navigation/focus_path.h"
#include "models/company.h"
#include "util/json_text.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace kv {

class ApiClient;
class Session;
class ShortcutScope;

class ComplianceView : public QWidget {
    Q_OBJECT
public:
    ComplianceView(ApiClient& api, Company company, Session* session, bool withTitle = true, QWidget* parent = nullptr);
    ~ComplianceView() override;

    const std::optional<Json>& answer() const { return m_answer; }
    bool refreshing() const { return m_refreshing; }
    bool failed() const { return m_failure.has_value(); }
    // The groups stand in two columns.
    bool twoColumns() const { return m_twoColumns; }
    QPushButton* refreshButton() const { return m_refresh; }

    QCoro::Task<void> load();
    // Does nothing while one runs.
    QCoro::Task<void> refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showState();
    void rebuildBody();
    QString zone() const;

    ApiClient& m_api;
    Company m_company;
    QPointer<Session> m_session;
    QPointer<QWidget> m_activation;
    bool m_activationAsked = false;
    std::optional<Json> m_answer;
    std::optional<QString> m_failure;
    bool m_refreshing = false;
    bool m_twoColumns = false;
    int m_loads = 0;

    QPushButton* m_kbo = nullptr;
    QPushButton* m_refresh = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_errorPage = nullptr;
    QScrollArea* m_scroll = nullptr;
    // The keyboard's place while the refresh keeps its button off.
    FocusHold m_focus;
    ShortcutScope* m_keys = nullptr;
};

} // namespace kv
