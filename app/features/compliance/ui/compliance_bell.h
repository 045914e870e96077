#pragma once
// The bell of the title bars: how many compliance notifications wait unread (and, on the
// dossier list, the firm's link requests), refreshed every two minutes; pressing it slides the
// notifications panel in from the window's right edge. A service that answers 404 has no
// notifications for this user: the bell then takes no room until a later refresh succeeds.
#include <QPointer>
#include <QToolButton>

#include <QCoro/QCoroTask>

#include <memory>

#include "shell/compliance_door.h"

namespace kv {

class ApiClient;
class Ticker;

class ComplianceBell : public QToolButton {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRefreshEvery{120};

    ComplianceBell(ApiClient& api, ComplianceBellHost host, QWidget* parent = nullptr);
    ~ComplianceBell() override;

    int unread() const { return m_unread; }
    bool available() const { return m_available; }
    // What the badge shows; empty without one.
    QString badge() const;

    QCoro::Task<void> refresh();
    // Shows the panel; completes when it has closed (and the count has been asked again).
    QCoro::Task<void> open();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int pending() const;

    ApiClient& m_api;
    ComplianceBellHost m_host;
    int m_unread = 0;
    // The tick and the panel's closing may each ask: the count asked last is the one shown.
    int m_refreshes = 0;
    bool m_available = true;
    std::unique_ptr<Ticker> m_ticker;
};

} // namespace kv
