// A drag source for the end-to-end journeys: a desktop without a file manager has nothing to
// drag a file from. Started on the test display with the files to offer, it shows a small
// window at the given place and, on a press in it, drags those files as `file://` addresses
// (copy) as a file manager would, over XDND to whatever window is under the pointer. It tells
// the journey what happens on its standard output, one line each:
//
//   ready <x> <y>          its window is on screen; <x> <y> is its centre, where to press
//   dragging               the drag has begun: the pointer may move
//   action <name>          the target under the pointer answers that it would take the drop
//                          so (copy, move, link, none)
//   dropped <name>         the drag ended so (none: refused or cancelled)
//
// After the drop it stays until its standard input closes or it is asked to end: the target
// reads the dropped addresses from the source once the drop is over, and a source gone by then
// would leave it with nothing.
//
// Usage: kv-e2e-drag-source --at <x> <y> <file>...
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString actionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return QStringLiteral("copy");
    case Qt::MoveAction:
        return QStringLiteral("move");
    case Qt::LinkAction:
        return QStringLiteral("link");
    default:
        return QStringLiteral("none");
    }
}

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("kv-e2e-drag-source"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::darkCyan);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1 file(s)").arg(m_urls.size()));
        // Painted means mapped and shown: a press sent now reaches this window.
        if (!m_ready) {
            m_ready = true;
            const QPoint centre = mapToGlobal(rect().center());
            say(QStringLiteral("ready %1 %2").arg(centre.x()).arg(centre.y()));
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || m_dragged)
            return;
        m_dragged = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        QObject::connect(drag, &QDrag::actionChanged, this,
                         [](Qt::DropAction action) { say(QStringLiteral("action ") + actionName(action)); });
        // Runs inside the drag's own event loop, so the drag has taken the pointer by then.
        QTimer::singleShot(0, this, [] { say(QStringLiteral("dragging")); });
        const Qt::DropAction result = drag->exec(Qt::CopyAction, Qt::CopyAction);
        say(QStringLiteral("dropped ") + actionName(result));
    }

private:
    QList<QUrl> m_urls;
    bool m_ready = false;
    bool m_dragged = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 4 || arguments.at(0) != QStringLiteral("--at")) {
        std::fputs("usage: kv-e2e-drag-source --at <x> <y> <file>...\n", stderr);
        return 2;
    }
    QList<QUrl> urls;
    for (const QString& file : arguments.mid(3))
        urls.append(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));

    Source source(urls);
    source.setGeometry(arguments.at(1).toInt(), arguments.at(2).toInt(), 120, 90);
    source.show();

    // Ends when the journey closes its standard input.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
