#pragma once
// What the screens of a window offer the guided tour while they are shown: opening the first
// dossier of the list, closing an open dossier and choosing a dossier's tab. The dossier list
// and the workspace set them and take them back when they go (each only its own); the tour reads
// them at the moment it moves. One set per window, found from any widget in it.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace kv {

class TourHooks : public QObject {
    Q_OBJECT
public:
    // The set of `widget`'s window, made on first use; null without a widget.
    static TourHooks* of(QWidget* widget);

    struct Hook {
        QPointer<QObject> owner;
        std::function<QCoro::Task<void>()> run;
        // An owner gone takes its hook with it.
        bool isSet() const { return owner && run; }
    };
    Hook openFirstCompany;
    Hook closeCompany;
    QPointer<QObject> tabOwner;
    std::function<QCoro::Task<bool>(QString)> selectTab; // by the tab's id
    // A dossier is open while its workspace offers its tabs.
    bool dossierOpen() const { return tabOwner && selectTab; }

    // Sets or clears (an empty `run`) a hook; clearing leaves another owner's hook alone.
    static void set(Hook& hook, QObject* owner, std::function<QCoro::Task<void>()> run);
    void setSelectTab(QObject* owner, std::function<QCoro::Task<bool>(QString)> select);

    // Whether a tour holds the window now (screens hide their offers while it does).
    bool running() const { return m_running; }
    void setRunning(bool running);

Q_SIGNALS:
    void runningChanged();
    // The workspace: its dossier loaded while it is the current page, and it going away.
    void companyReady(QWidget* workspace);
    void companyClosed();

private:
    explicit TourHooks(QObject* parent) : QObject(parent) {}
    bool m_running = false;
};

// The tour's own views other screens place, found by type in the registry: the invitation at
// the top of the dossier list, the way back into a tour at the foot of a dossier's sidebar.
struct TourViews {
    std::function<QWidget*(QWidget* parent)> offerCard;
    // The way back into an unfinished tour, for the foot of a dossier's sidebar.
    std::function<QWidget*(QWidget* sidebar)> resumeButton;
};

} // namespace kv
