#include "shell/back_keys.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "shell/shortcut_dispatcher.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Alt+Left and the back button, pressed anywhere in the page. They are caught as they reach the
// control under the keyboard or the pointer, before it: a control that takes arrow keys (a
// segmented choice, a button group) would otherwise take Alt+Left as Left and keep it.
class BackKeysFilter : public QObject {
public:
    BackKeysFilter(QWidget* page, std::function<void()> leave) : QObject(page), m_page(page), m_leave(std::move(leave))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress)
            return false;
        const bool back = (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Left
                           && static_cast<QKeyEvent*>(event)->modifiers() == Qt::AltModifier)
                          || (type == QEvent::MouseButtonPress
                              && static_cast<QMouseEvent*>(event)->button() == Qt::BackButton);
        if (!back || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != m_page && !m_page->isAncestorOf(widget))
            return false; // another page, a dialog over this one
        m_leave();
        return true;
    }

private:
    QWidget* m_page; // our parent: the filter goes with it
    std::function<void()> m_leave;
};

} // namespace

void leaveOnBackKeys(QWidget* page, std::function<void()> leave)
{
    new BackKeysFilter(page, leave);
    new ShortcutScope(page, {{u"close"_s, std::move(leave)}});
}

} // namespace kv
