// A program of the host's application object whose slots throw (the host's guard test runs it):
// one slot called from the event loop, one behind a key press in a line edit, as an amount
// field's editingFinished slot would. It prints how many failures were caught and noticed,
// and exits 0 when both were, and the loop went on to the end.
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

#include "guarded_application.h"

int main(int argc, char** argv)
{
    kv::host::GuardedApplication app(argc, argv);
    int notices = 0;
    app.setFailureNotice([&notices] { ++notices; });

    QLineEdit field;
    QObject::connect(&field, &QLineEdit::editingFinished, &field,
                     [] { throw std::overflow_error("decimal out of range"); });

    QTimer::singleShot(0, &app, [] { throw std::runtime_error("a slot failed"); });
    QTimer::singleShot(0, &app, [&field] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&field, &press);
    });
    QTimer::singleShot(0, &app, [&app, &notices] {
        std::printf("caught %d noticed %d\n", app.caughtFailures(), notices);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    app.exec();
    return app.caughtFailures() == 2 && notices == 2 ? 0 : 1;
}
