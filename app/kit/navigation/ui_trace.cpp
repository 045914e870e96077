#include "kit/navigation/ui_trace.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace kv {

Q_LOGGING_CATEGORY(lcUi, "kv.ui", QtInfoMsg)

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
}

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

} // namespace

void tracePlace(QWidget* widget, const QString& what)
{
    if (widget && lcUi().isDebugEnabled())
        new PlaceTracer(widget, what);
}

} // namespace kv
