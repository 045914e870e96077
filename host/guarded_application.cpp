#include "guarded_application.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QThread>

#include <exception>

namespace kv::host {

namespace {
Q_LOGGING_CATEGORY(lcGuard, "kv.host")
} // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // Read before delivery: the handler that throws may have deleted the receiver.
    const char* where = receiver ? receiver->metaObject()->className() : "no receiver";
    const int type = event ? int(event->type()) : -1;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        caught(where, type, e.what());
    } catch (...) {
        caught(where, type, "unknown failure");
    }
    // The event counts as not handled: whoever sent it goes on as if nobody had taken it.
    return false;
}

bool GuardedApplication::event(QEvent* event)
{
    if (event->type() != QEvent::Quit)
        return QApplication::event(event);
    setProperty(kQuittingProperty, true);
    const bool handled = QApplication::event(event);
    // A window that refused to close keeps the program running, and its later closes are closes.
    if (!event->isAccepted())
        setProperty(kQuittingProperty, QVariant());
    return handled;
}

void GuardedApplication::caught(const char* where, int eventType, const char* what)
{
    m_caught.ref();
    // The message of a failure names what went wrong, never a secret (no request bodies or
    // tokens go into exceptions); the receiver's class and event type say where.
    qCCritical(lcGuard).noquote() << "uncaught failure in the event loop:" << QString::fromUtf8(what) << "(" << where
                                  << "event" << eventType << ")";
    // Events of other threads' objects pass here too: the notice belongs to the interface thread.
    if (!m_notice || QThread::currentThread() != thread())
        return;
    // The notice is shown by the same loop: a failure while showing it is only logged.
    try {
        m_notice();
    } catch (...) {
        qCCritical(lcGuard) << "the failure notice itself failed";
    }
}

} // namespace kv::host
