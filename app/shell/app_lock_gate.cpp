#include "shell/app_lock_gate.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "security/signin_link_hub.h"
#include "theme/palette.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

AppLockGate::Lock& AppLockGate::lockProvider()
{
    static Lock lock;
    return lock;
}

Notifier<bool>& AppLockGate::lockScreenShown()
{
    static Notifier<bool> shown{false};
    return shown;
}

AppLockGate::AppLockGate(Navigator* navigator, QWidget* parent) : QWidget(parent), m_navigator(navigator)
{
    setObjectName(u"appLockGate"_s);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    if (parent) {
        parent->installEventFilter(this);
        for (QObject* sibling : parent->children())
            if (sibling != this && sibling->isWidgetType())
                sibling->installEventFilter(this);
        setGeometry(parent->rect());
    }
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    if (lockProvider().isEnabled) {
        // Unknown until the lock answers: an empty window that takes every click and key. The
        // screens below stay enabled meanwhile, so the one that opens first can put the
        // keyboard in its field for when the gate opens.
        grabKeyboard();
        m_asking = true;
        // Shown on the next turn, before anything is drawn: a start with nobody signed in
        // opens at once and never shows the empty window at all.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_asking)
                    return;
                if (parentWidget())
                    setGeometry(parentWidget()->rect());
                show();
                raise();
            },
            Qt::QueuedConnection);
    } else
        setOpen(true);
    // Hiding the main window locks again when the lock is on (or cannot be read), unless the
    // lock keeps a delay of its own.
    connect(&SignInLinkHub::instance().windowHidden, &NotifierBase::changed, this, [this] {
        if (lockProvider().relocksOnHide)
            launch(relockIfDue(), u"relock on hide"_s);
    });
    if (auto watch = lockProvider().watchRelock) {
        QPointer<AppLockGate> self(this);
        watch(this, [self] {
            if (self)
                launch(self->relockIfDue(), u"relock"_s);
        });
    }
}

QCoro::Task<AppLockGate::Answer> AppLockGate::ask()
{
    const EnabledCheck check = lockProvider().isEnabled;
    if (!check)
        co_return Answer::off;
    try {
        const Answer answer = co_await check();
        co_return answer;
    } catch (...) {
        co_return Answer::unknown; // a failing lock is no lock that is off
    }
}

QCoro::Task<void> AppLockGate::relockIfDue()
{
    if (!lockProvider().isEnabled || !isOpen())
        co_return;
    QPointer<AppLockGate> self(this);
    const Answer answer = co_await ask();
    if (!self || !self->isOpen())
        co_return;
    if (answer == Answer::on)
        self->lock();
    else if (answer == Answer::unknown && !(self->m_guarding && !self->m_guarding()))
        self->holdUnavailable();
}

bool AppLockGate::isOpen() const { return SignInLinkHub::instance().gateOpen.value(); }

QCoro::Task<void> AppLockGate::evaluate()
{
    // Nobody signed in: nothing behind the gate to guard, whatever the lock would say (the user
    // who signs in next proves who they are; the next relock asks the lock).
    if (m_guarding && !m_guarding()) {
        unlock();
        co_return;
    }
    QPointer<AppLockGate> self(this);
    const Answer answer = co_await ask();
    if (!self)
        co_return;
    if (answer == Answer::on)
        self->lock();
    else if (answer == Answer::off || (self->m_guarding && !self->m_guarding()))
        self->unlock();
    else
        self->holdUnavailable();
}

void AppLockGate::holdUnavailable()
{
    closeBehind();
    if (auto factory = lockProvider().unavailable) {
        QPointer<AppLockGate> self(this);
        showInFront(factory(
            [self] {
                if (self)
                    launch(self->evaluate(), u"app-lock gate"_s);
            },
            [self] {
                if (self)
                    Q_EMIT self->signOutAsked();
            }));
    }
}

void AppLockGate::endAsking()
{
    if (m_asking)
        releaseKeyboard();
    m_asking = false;
}

void AppLockGate::closeBehind()
{
    endAsking();
    if (m_navigator)
        m_navigator->popToFirst();
    lockScreenShown().set(true);
    setOpen(false);
    cover();
}

void AppLockGate::showInFront(QWidget* screen)
{
    if (!screen)
        return;
    if (m_screen)
        m_screen->deleteLater();
    m_screen = screen;
    layout()->addWidget(screen);
    // Its field asked for the keyboard before it was in the window.
    screen->setFocus(Qt::OtherFocusReason);
}

void AppLockGate::lock()
{
    closeBehind();
    if (auto factory = lockProvider().lockScreen) {
        QPointer<AppLockGate> self(this);
        showInFront(factory([self] {
            if (self)
                self->unlock();
        }));
    }
}

void AppLockGate::unlock()
{
    endAsking();
    lockScreenShown().set(false);
    if (m_screen)
        m_screen->deleteLater();
    hide();
    if (m_navigator)
        m_navigator->setEnabled(true);
    setOpen(true);
    if (m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    m_focusBefore = nullptr;
}

void AppLockGate::cover()
{
    if (QWidget* focused = QApplication::focusWidget(); focused && focused != this && !isAncestorOf(focused))
        m_focusBefore = focused;
    if (m_navigator)
        m_navigator->setEnabled(false);
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void AppLockGate::setOpen(bool open)
{
    if (open) {
        hide();
    }
    if (SignInLinkHub::instance().gateOpen.value() != open)
        qCDebug(lcUi).noquote() << (open ? "gate open" : "gate closed");
    SignInLinkHub::instance().gateOpen.set(open);
}

void AppLockGate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::current().background());
}

bool AppLockGate::eventFilter(QObject* watched, QEvent* event)
{
    // Whatever the shell adds or raises later still lies below the gate.
    auto raiseLater = [this] {
        if (isVisible())
            QMetaObject::invokeMethod(
                this, [this] { raise(); }, Qt::QueuedConnection);
    };
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child != this && child->isWidgetType())
                child->installEventFilter(this);
            raiseLater();
        }
    } else if (event->type() == QEvent::ZOrderChange && watched != this) {
        raiseLater();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv
