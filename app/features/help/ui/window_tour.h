#pragma once
// The guided tour in the window of a signed-in user: the engine and the application's tour,
// what they ask of the window (its shell, navigator and session, the hooks its screens offer,
// the scope question), and the overlay the engine shows. Kept for the run by the help; each
// session's help in the window attaches it, and a session's end pauses a tour under way.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "features/help/logic/tour_runner.h"
#include "features/help/ui/tour_overlay.h"

namespace kv {

class AppShell;
class HelpController;
class Session;
class TourHooks;

class WindowTour : public QObject, public TourWorld {
    Q_OBJECT
public:
    WindowTour(HelpController& help, QObject* parent = nullptr);
    ~WindowTour() override;

    TourRunner& runner() { return *m_runner; }
    TourEngine& engine() { return m_engine; }
    TourOverlay* overlay() const { return m_overlay.data(); }

    // The shell of the signed-in user and their session; none: the session ended.
    void attach(AppShell* shell, Session* session);
    void detach(AppShell* shell);

    // TourWorld
    bool isPhone() const override;
    bool demoActive() const override;
    QCoro::Task<std::optional<TourScope>> askScope() override;
    void closeHelp() override;
    void popToFirst() override;
    QCoro::Task<void> startDemo() override;
    QCoro::Task<void> exitDemo() override;
    void notify(const QString& key) override;
    bool dossierOpen() const override;
    QCoro::Task<void> openFirstCompany() override;
    QCoro::Task<void> closeCompany() override;
    QCoro::Task<bool> selectTab(const QString& tab) override;

private:
    TourHooks* hooks() const;
    std::function<void()> showOverlay(TourController* controller);

    HelpController& m_help;
    TourEngine m_engine;
    std::unique_ptr<TourRunner> m_runner;
    QPointer<AppShell> m_shell;
    QPointer<Session> m_session;
    QPointer<TourOverlay> m_overlay;
    QPointer<TourHooks> m_hooks;
    std::vector<QMetaObject::Connection> m_attached;
};

} // namespace kv
