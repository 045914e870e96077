#include "kit/navigation/ui_trace.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

namespace kv {

Q_LOGGING_CATEGORY(lcUi, "kv.ui", QtInfoMsg)

namespace {

// Watches the widget's paints and the moves of its ancestors: a scroll area shifts its content
// without repainting what stays in view, so the widget's own paints alone would leave a stale place.
class PlaceTracer : public QObject {
public:
    PlaceTracer(QWidget* widget, QString what) : QObject(widget), m_widget(widget), m_what(std::move(what))
    {
        for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
            w->installEventFilter(this);
    }

    const QString& what() const { return m_what; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint || type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show
            || type == QEvent::Hide)
            report();
        return false;
    }

private:
    void report()
    {
        // A widget put away (a rebuilt form drops its old one) says nothing: its replacement speaks.
        if (!m_widget->isVisible()) {
            m_last = QPoint(-2, -2);
            return;
        }
        const QPoint inside = m_widget->rect().center();
        const bool seen = m_widget->visibleRegion().contains(inside);
        const QPoint centre = seen ? m_widget->mapToGlobal(inside) : QPoint(-1, -1);
        if (centre == m_last)
            return;
        m_last = centre;
        if (seen)
            qCDebug(lcUi).noquote() << m_what << "at" << centre.x() << centre.y();
        else
            qCDebug(lcUi).noquote() << m_what << "hidden";
    }

    QWidget* m_widget;
    QString m_what;
    QPoint m_last{-2, -2};
};

// Says where each press lands ("pressed <what>" for every traced widget it falls in, then
// "press at <x> <y>"), and when Tab or Shift+Tab arrives ("key Tab", "key Backtab"): a run
// that clicked while the screen was still moving knows whether the press hit what it aimed
// at, rather than guessing from where things went afterwards (a second click on a control
// that did take the first one would undo it), and a run that tabs tells the focus its key
// moved from a focus the program moved by itself. Once the key has been handled it says so
// ("key Tab done"): a Tab that moved the keyboard nowhere (the only control of a dialog, rows
// being rebuilt) gives no focus line, and a run waiting for one would wait for ever. No other
// key is named: what the user types stays out of the log. A turn of the wheel says when it has
// been handled ("wheel done"): a page it scrolled has moved by then, and a part that stays out
// of sight as the page moves says nothing, so a run waiting for that part to speak would wait
// for ever.
class InputTracer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            tracePress(qobject_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        else if (event->type() == QEvent::KeyPress)
            traceKey(static_cast<QKeyEvent*>(event));
        else if (event->type() == QEvent::Wheel)
            traceWheel(static_cast<QWheelEvent*>(event));
        return false;
    }

private:
    void tracePress(const QWidget* widget, const QMouseEvent* press)
    {
        // An unaccepted press travels up to the parents; one line per press is enough.
        if (!widget || (press->timestamp() == m_pressStamp && press->globalPosition() == m_pressAt))
            return;
        m_pressStamp = press->timestamp();
        m_pressAt = press->globalPosition();
        for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
            for (const QObject* child : w->children())
                if (const auto* tracer = dynamic_cast<const PlaceTracer*>(child))
                    qCDebug(lcUi).noquote() << "pressed" << tracer->what();
        // Last: a reader that sees it has the lines above already.
        const QPoint at = press->globalPosition().toPoint();
        qCDebug(lcUi).noquote() << "press at" << at.x() << at.y();
    }

    void traceKey(const QKeyEvent* key)
    {
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            return;
        // Each receiver up the chain sees the same press once.
        if (key->timestamp() == m_keyStamp && key->key() == m_key)
            return;
        m_keyStamp = key->timestamp();
        m_key = key->key();
        const char* name = key->key() == Qt::Key_Tab ? "Tab" : "Backtab";
        qCDebug(lcUi).noquote() << "key" << name;
        // Queued: it runs once the press has been delivered and the focus it gave logged.
        QTimer::singleShot(0, this, [name] { qCDebug(lcUi).noquote() << "key" << name << "done"; });
    }

    void traceWheel(const QWheelEvent* wheel)
    {
        // A turn no widget took travels up to the parents: one line per turn.
        if (wheel->timestamp() == m_wheelStamp && wheel->globalPosition() == m_wheelAt)
            return;
        m_wheelStamp = wheel->timestamp();
        m_wheelAt = wheel->globalPosition();
        QTimer::singleShot(0, this, [] { qCDebug(lcUi).noquote() << "wheel done"; });
    }

    quint64 m_pressStamp = 0;
    QPointF m_pressAt;
    quint64 m_keyStamp = 0;
    int m_key = 0;
    quint64 m_wheelStamp = 0;
    QPointF m_wheelAt;
};

} // namespace

void traceFocusChanges()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || !lcUi().isDebugEnabled())
        return;
    QObject::connect(app, &QApplication::focusChanged, app, [](QWidget*, QWidget* now) {
        if (!now)
            return;
        // The named widget nearest the focus: fields are often unnamed editors inside a named control.
        QString names;
        for (const QWidget* w = now; w && names.count(QLatin1Char('/')) < 3; w = w->parentWidget())
            if (!w->objectName().isEmpty())
                names += w->objectName() + QLatin1Char('/');
        qCDebug(lcUi).noquote() << "focus" << names + QString::fromLatin1(now->metaObject()->className());
    });
    app->installEventFilter(new InputTracer(app));
}

void tracePlace(QWidget* widget, const QString& what)
{
    if (widget && lcUi().isDebugEnabled())
        new PlaceTracer(widget, what);
}

} // namespace kv
