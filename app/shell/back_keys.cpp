#include "shell/back_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "shell/shortcut_dispatcher.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Alt+Left and the back button reach the page as they rise from the control under the
// keyboard or the pointer, which leaves them unanswered.
class BackKeysFilter : public QObject {
public:
    BackKeysFilter(QWidget* page, std::function<void()> leave) : QObject(page), m_leave(std::move(leave))
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool back = (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Left
                           && static_cast<QKeyEvent*>(event)->modifiers() == Qt::AltModifier)
                          || (event->type() == QEvent::MouseButtonPress
                              && static_cast<QMouseEvent*>(event)->button() == Qt::BackButton);
        if (!back)
            return QObject::eventFilter(watched, event);
        m_leave();
        return true;
    }

private:
    std::function<void()> m_leave;
};

} // namespace

void leaveOnBackKeys(QWidget* page, std::function<void()> leave)
{
    new BackKeysFilter(page, leave);
    new ShortcutScope(page, {{u"close"_s, std::move(leave)}});
}

} // namespace kv
