#pragma once
// The app-lock gate: the topmost layer of the window. While it is closed nothing below it
// takes input, no route shows above it, and the links wait (the link handlers check
// `SignInLinkHub::gateOpen`, which only the gate writes). The lock itself (PIN, lock
// screen) plugs in through `isEnabled` and `lockScreen`; without them the gate is open.
#include <QPointer>
#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

#include "util/notifier.h"

namespace kv {

class Navigator;

class AppLockGate : public QWidget {
    Q_OBJECT
public:
    // The lock's answer to "is the app lock on?": only a definite off opens the gate; a lock
    // whose store failed or did not answer (unknown) keeps it closed.
    enum class Answer { off, on, unknown };
    using EnabledCheck = std::function<QCoro::Task<Answer>()>;
    // Builds the lock screen; it calls `unlock` once the user is authenticated.
    using LockScreenFactory = std::function<QWidget*(std::function<void()> unlock)>;
    // Builds what stands in front while the lock cannot be read: it offers to ask again
    // (`retry`) or to sign out (`signOut`).
    using UnavailableFactory = std::function<QWidget*(std::function<void()> retry, std::function<void()> signOut)>;
    // Hands the lock the gate's relock (called when the screen locks or the computer sleeps);
    // whatever the lock makes to watch for those lives as a child of `owner`.
    using RelockWatch = std::function<void(QObject* owner, std::function<void()> relock)>;

    struct Lock {
        EnabledCheck isEnabled;
        LockScreenFactory lockScreen;
        UnavailableFactory unavailable;
        RelockWatch watchRelock;
        // Whether hiding the main window locks at once; a lock that keeps its own delay after
        // the window leaves the foreground (the phone layout's) says no and relocks itself.
        bool relocksOnHide = true;
    };
    // The app lock registers itself here before the root view exists. With no lock the gate
    // is open from the start; with one it stays closed until the lock has answered.
    static Lock& lockProvider();

    // Covers `parent` (the shell) whole; `navigator` is what it blocks while closed.
    AppLockGate(Navigator* navigator, QWidget* parent);

    // Asks the lock whether it is on, then opens or locks. Never throws.
    QCoro::Task<void> evaluate();
    // Locks now: closes every route above the first one, then covers the window.
    void lock();
    // Opens the gate (the lock screen's unlock callback).
    void unlock();
    // Asks the lock again and locks when it is on or cannot be read (hiding the window, the
    // screen locking, the computer going to sleep). Never throws.
    QCoro::Task<void> relockIfDue();

    bool isOpen() const;
    // Whether anything stands behind the gate (a session is open). A lock that cannot be read
    // keeps the window closed only then: with nobody signed in there is nothing to guard.
    void setGuarding(std::function<bool()> guarding) { m_guarding = std::move(guarding); }
    // True while the lock screen shows (the device session does not open its approval then).
    static Notifier<bool>& lockScreenShown();

Q_SIGNALS:
    // The user chose to sign out while the lock could not be read; whoever holds the session
    // ends it and then opens the gate.
    void signOutAsked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cover();
    void setOpen(bool open);
    // Closed, showing what the lock's unreadable store offers.
    void holdUnavailable();
    // Ends the first wait for the lock's answer (the keyboard was held by the gate).
    void endAsking();
    // Closes every route above the first one and covers the window.
    void closeBehind();
    // Shows `screen` (none: nothing) in front, with the keyboard.
    void showInFront(QWidget* screen);
    static QCoro::Task<Answer> ask();

    QPointer<Navigator> m_navigator;
    QPointer<QWidget> m_screen;
    // Where the keyboard was before the gate covered the window; it goes back there on opening.
    QPointer<QWidget> m_focusBefore;
    std::function<bool()> m_guarding;
    bool m_asking = false;
};

} // namespace kv
