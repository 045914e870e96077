#pragma once
// The host's application object, with the last guard of the event loop: an exception that
// still reaches it (a slot or an event handler let one through) is logged and shown as the
// generic failure, and the program goes on, instead of ending in std::terminate.
#include <QApplication>
#include <QAtomicInt>

#include <functional>

namespace kv::host {

class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    // Shows the generic failure to the user; called after the failure is logged. None: logged only.
    void setFailureNotice(std::function<void()> notice) { m_notice = std::move(notice); }
    // Failures caught so far.
    int caughtFailures() const { return m_caught.loadRelaxed(); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void caught(const char* where, int eventType, const char* what);

    std::function<void()> m_notice;
    QAtomicInt m_caught = 0;
};

} // namespace kv::host
