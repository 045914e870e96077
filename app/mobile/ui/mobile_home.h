#pragma once
// The phone's home screen: three tabs (dossiers, messages, search) behind a floating tab bar,
// all fed by one data hub that the home makes when it is made and disposes of when it goes.
// The root makes a new home for every active account, so a hub never outlives its account.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "mobile/logic/mobile_data.h"
#include "mobile/logic/mobile_lists.h"
#include "mobile/ui/home_entry.h"
#include "session/screen_scope.h"
#include "util/clock.h"
#include "util/notifier.h"

class QLineEdit;
class QStackedWidget;

namespace kv {

class ApiClient;
class MobileDossiersTab;
class MobileHaptics;
class MobileMessagesTab;
class MobileSearchTab;
class MobileTabBar;
class Preferences;

// What the home needs from the window that shows it.
struct MobileHomeDeps {
    ApiClient* api = nullptr;
    // Recent searches and the chosen firm; none keeps them in memory.
    Preferences* prefs = nullptr;
    // The signed-in user's zone for the times shown.
    std::function<QString()> zone;
    // The application icon's badge.
    std::function<void(std::int64_t)> badge;
    // The session keeper and offline layer a dossier's workspace is opened within.
    ScreenScope scope;
    // The inbox poll's timer (none: Qt's).
    TickerFactory ticker;
    // Where the hub reads (none: the service client).
    std::unique_ptr<MobileDataSource> source;
    // The clock of the time stamps (none: the system's).
    Now now;
    // The address of the service's web application, copied from a dossier's page.
    QString webAddress;
    // Touch feedback (none: silent).
    MobileHaptics* haptics = nullptr;
    // The phone frame's side (accounts, lock, lifecycle) when the home runs inside it; none in
    // a test of the home alone, which then shows plain tab headers.
    std::optional<MobileHomeEnv> env;
};

class MobileHome : public QWidget {
    Q_OBJECT
public:
    enum Tab { dossiers = 0, messages = 1, search = 2 };

    explicit MobileHome(MobileHomeDeps deps, QWidget* parent = nullptr);
    ~MobileHome() override;

    // Any view below the home may ask for a tab; the home takes the request and resets it.
    Notifier<std::optional<int>> requestedTab;

    // The one way the home changes tab.
    void select(int index);
    int currentTab() const { return m_tab; }

    MobileData& data() { return *m_data; }
    MobileFirm& firm() { return m_firm; }
    const MobileHomeDeps& deps() const { return m_deps; }
    QString zone() const;
    QDateTime now() const;
    QLineEdit* searchField() const;
    MobileTabBar* tabBar() const { return m_bar; }

    // The home above `w`, none when it is shown elsewhere.
    static MobileHome* of(const QWidget* w);

    // A tab's header: the frame's, with the account button, inside the frame; else a plain one.
    QWidget* makeHeader(const QString& title, const QString& subtitle, std::vector<QWidget*> actions);
    // A selection click, when the frame gives touch feedback.
    void selectionClick() const;
    static void setHeaderSubtitle(QWidget* header, const QString& subtitle);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTabBar();
    QCoro::Task<void> rememberAccount();

    MobileHomeDeps m_deps;
    std::unique_ptr<MobileData> m_data;
    MobileFirm m_firm;
    int m_tab = dossiers;
    QStackedWidget* m_stack = nullptr;
    MobileDossiersTab* m_dossiersTab = nullptr;
    MobileMessagesTab* m_messagesTab = nullptr;
    MobileSearchTab* m_searchTab = nullptr;
    MobileTabBar* m_bar = nullptr;
};

// Opens the dossier's conversation as a page (none without a client); a hub given marks it
// read at once and reloads its inbox when the page closes.
QCoro::Task<void> openMobileThread(QWidget* from, ApiClient* api, QPointer<MobileData> data, QString token,
                                   QString name);

} // namespace kv
