#pragma once
// The frame around every screen: the navigator with its routes, the help panel's place
// beside or over it, the task bar of minimised editors, the demo banner, the hint toast,
// and above everything the app-lock gate.
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace kv {

class ApiClient;
class AppLockGate;
class DemoBanner;
class DockTaskbar;
class HintToast;
class Navigator;
class OfflineHub;
class Session;
class SheetDock;

// Where the help panel goes at a given window width.
struct ShellLayout {
    static constexpr int kWideFrom = 900;
    static constexpr int kPanelMin = 340;
    static constexpr int kPanelMax = 760;
    static constexpr int kPanelDefault = 440;

    bool wide = false;  // the panel sits beside the content (else it covers it)
    int largest = 0;    // the widest the panel may be
    int panelWidth = 0; // the stored width clamped to [kPanelMin, largest]

    static ShellLayout at(int width, std::optional<double> storedWidth);
};

class AppShell : public QWidget {
    Q_OBJECT
public:
    explicit AppShell(ApiClient& api, QWidget* parent = nullptr);

    Navigator* navigator() const { return m_navigator; }
    AppLockGate* gate() const { return m_gate; }
    DemoBanner* demoBanner() const { return m_banner; }
    DockTaskbar* taskbar() const { return m_taskbar; }
    HintToast* hintToast() const { return m_toast; }
    // The help panel's place; the help centre fills it once it exists.
    QWidget* helpPanelSlot() const { return m_helpSlot; }
    // The signed-in user's sheet dock, or none while signed out: the task bar shows it, the
    // navigator docks into it before its own pops, and "restore" reopens from it.
    void setDock(SheetDock* dock);
    SheetDock* dock() const;
    // The dock of the shell that shows `widget`: none outside a shell (a screen shown alone) and
    // while signed out. A sheet opened over the window minimises there.
    static SheetDock* dockOf(const QWidget* widget);
    // The signed-in user's session, none while signed out: its dock (above) and its demo, which
    // the banner shows.
    void setSession(Session* session);
    // The session of the shell that shows `widget`, as its dock: a sheet or dialog opened over
    // the window tells times in that session's zone (none outside a shell: the default zone).
    static Session* sessionOf(const QWidget* widget);
    // The offline layer of this run (none: online only), for what lives beside the screens.
    void setOfflineHub(OfflineHub* hub);
    static OfflineHub* offlineHubOf(const QWidget* widget);
    // The session's own layers over every screen (none while signed out): the previous ones go,
    // and the corner's room with them.
    void setSessionLayers(const QList<QWidget*>& layers);
    // The room at the window's bottom-right corner, beside the task bar and as high as it, where
    // a session layer keeps a small card of its own (the export jobs' pill) so that it covers
    // nothing: the content ends above it and the task bar beside it. A width of 0 gives the room
    // back. The corner's geometry, laid out at once, is where the card goes; it moves with the
    // window and the banner.
    void setCornerRoom(int width);
    QWidget* corner() const { return m_corner; }
    const QList<QPointer<QWidget>>& sessionLayers() const { return m_sessionLayers; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeOverlays();
    void placeHelpSlot();

    Navigator* m_navigator = nullptr;
    QWidget* m_helpSlot = nullptr;
    QHBoxLayout* m_mainRow = nullptr;
    bool m_helpBeside = true;
    DockTaskbar* m_taskbar = nullptr;
    QWidget* m_bottom = nullptr;
    QWidget* m_corner = nullptr;
    DemoBanner* m_banner = nullptr;
    HintToast* m_toast = nullptr;
    AppLockGate* m_gate = nullptr;
    QPointer<SheetDock> m_dock;
    QPointer<Session> m_session;
    QPointer<OfflineHub> m_offline;
    QList<QPointer<QWidget>> m_sessionLayers;
};

} // namespace kv
