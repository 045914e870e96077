#pragma once
// The host's application object, with the last guard of the event loop: an exception that
// still reaches it (a slot or an event handler let one through) is logged and shown as the
// generic failure, and the program goes on, instead of ending in std::terminate.
#include <QApplication>
#include <QAtomicInt>

#include <functional>

namespace kv::host {

// The application's property that is true while an explicit quit closes the windows: a window
// that would only hide on a close (the main window beside the tray) closes then.
inline constexpr char kQuittingProperty[] = "kestravon.quitting";

class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    // Shows the generic failure to the user; called after the failure is logged. None: logged only.
    void setFailureNotice(std::function<void()> notice) { m_notice = std::move(notice); }
    // Failures caught so far.
    int caughtFailures() const { return m_caught.loadRelaxed(); }

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    // The application's quit closes every window first (one that refuses keeps the program
    // running); `kQuittingProperty` tells them meanwhile that this close is a quit.
    bool event(QEvent* event) override;

private:
    void caught(const char* where, int eventType, const char* what);

    std::function<void()> m_notice;
    QAtomicInt m_caught = 0;
};

} // namespace kv::host
