#pragma once
// The account panel, opened from the account button of every tab: the open account, the others
// to switch to or remove, adding another, the choice of firm, the settings and devices pages,
// the profile line with signing out, and the version. Every change of account is the store's;
// the panel starts one at a time and keeps its rows still meanwhile.
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kv {

class ApiClient;
class MobileData;
class MobileFirm;
class MobileFrame;
class SessionKeeper;

// What the panel reads of the home it is opened over; none of it outside a home.
struct MobilePanelHome {
    // The firm the home's lists show (none: no choice of firm is offered).
    MobileFirm* firm = nullptr;
    // The home's data, for its unread total (none: the panel's own subtitle).
    QPointer<MobileData> data;
    // The sessions of the window: a panel that goes with an ended session was not closed by
    // the user (none: only a panel still there counts as shown).
    QPointer<SessionKeeper> sessions;
};

class MobileUserPanel : public QWidget {
    Q_OBJECT
public:
    MobileUserPanel(MobileFrame& frame, ApiClient& api, MobilePanelHome home = {}, QWidget* parent = nullptr);

private:
    void rebuild();
    // What the rows show, as one text: the rows are made again only when it changes.
    QString shownNow() const;
    void showUnread();
    void switchTo(QString id, QString email);
    void remove(QString id, QString name);
    void signOut();
    void addAnother();
    void openSettings();
    void openDevices();
    void chooseFirm(const QString& token);
    void closeSheet();
    QWidget* profileLine();

    MobileFrame& m_frame;
    ApiClient& m_api;
    MobilePanelHome m_home;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_subtitle = nullptr;
    QString m_shown;
    QString m_switchingId;
};

// Opens the panel as a sheet over the window of `from`.
void showMobileUserPanel(QWidget* from, MobileFrame& frame, ApiClient& api);

// The phone's settings page: the lock (on or off, its delay, a new PIN) and hiding in the switcher.
class MobileSettingsScreen : public QWidget {
    Q_OBJECT
public:
    MobileSettingsScreen(MobileFrame& frame, QWidget* parent = nullptr);
    bool loaded() const { return m_loaded; }

private:
    void load();
    void rebuild();
    void toggleLock(bool on);
    void chooseDelay();
    void changePin();
    void setHide(bool on);

    // The signed-in user's messenger picture at the top; none while nobody is signed in.
    void addProfileSection();

    MobileFrame& m_frame;
    QVBoxLayout* m_column = nullptr;
    // Kept across the page's rebuilds (its state came from the service), made again for a new
    // language or another user.
    QPointer<QWidget> m_profileCard;
    QString m_profileKey;
    bool m_loaded = false;
    bool m_lockOn = false;
    bool m_hide = true;
    int m_delay = 60;
    bool m_busy = false;
};

} // namespace kv
