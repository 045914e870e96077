#pragma once
// The demo's small pieces outside the banner: the badge that says a demo session runs, and the
// button on the sign-in screen that opens one.
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QPainter;
class QPushButton;

namespace kv {

class Session;

class ApiClient;
class Spinner;
class StatusBadge;

// "DEMO" in the accent colour with the flask, while demo mode is on; nothing otherwise.
class DemoBadge : public QWidget {
    Q_OBJECT
public:
    // Shown while the session is the demo's (none: never).
    explicit DemoBadge(Session* session, QWidget* parent = nullptr);
    // Shown or not for good: for bars rebuilt whenever the demo starts or ends.
    explicit DemoBadge(bool shown, QWidget* parent = nullptr);
    StatusBadge* badge() const { return m_badge; }

private:
    void rebuild();
    StatusBadge* m_badge = nullptr;
};

// An outlined "Try the demo" button with a line under it: the hint, or why the last try failed.
class TryDemoButton : public QWidget {
    Q_OBJECT
public:
    explicit TryDemoButton(ApiClient& api, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }
    QPushButton* button() const { return m_button; }
    QLabel* note() const { return m_note; }

Q_SIGNALS:
    // After each try, whatever its end.
    void settled();

private:
    QCoro::Task<void> start();
    void apply();

    ApiClient& m_api;
    QPushButton* m_button = nullptr;
    Spinner* m_spinner = nullptr;
    QLabel* m_note = nullptr;
    bool m_busy = false;
    std::optional<QString> m_error;
};

} // namespace kv
