/*
 * Answers what the tour's runner and engine ask of the window, using whichever shell, session and
 * screen hooks are attached at that moment. attach() takes a shell with its session and wires the
 * hooks' and the demonstration's signals to the runner and the engine; detach() pauses the run and
 * lets the session go. The runner is given this object as its world, while the engine calls
 * showOverlay() and gets back the function that takes the overlay down. Shell, session, hooks and
 * overlay are held weakly, so they can vanish between two calls and are checked before use.
 */
#include "features/help/ui/window_tour.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/help/logic/help_controller.h"
#include "features/help/ui/tour_overlay.h"
#include "kit/controls/buttons.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/tour_hooks.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/demo.h"
#include "session/session.h"
#include "shell/app_lock_gate.h"
#include "shell/app_shell.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Compared with the width of the whole window: 719 counts as a phone, 720 does not.
constexpr int kTourNarrowBelow = 720;

// A task that ends at once, so that callers can await openFirstCompany() and closeCompany() even
// when no hook is set.
QCoro::Task<void> nothingToDo() { co_return; }

} // namespace

WindowTour::WindowTour(HelpController& help, QObject* parent)
    : QObject(parent), m_help(help), m_engine([this](TourController* c) { return showOverlay(c); })
{
    // The runner works on the engine and on this object. m_runner is declared after m_engine and
    // is therefore destroyed before it; keep that order.
    m_runner = std::make_unique<TourRunner>(m_engine, *this, AppPreferences::instance());
    // The hooks are looked up at each change rather than captured, because attach() can put
    // another shell's hooks in their place.
    connect(&m_runner->running, &NotifierBase::changed, this, [this] {
        if (TourHooks* h = hooks())
            h->setRunning(m_runner->running.value());
    });
}

// An overlay already destroyed has left the QPointer null, and deleting null does nothing.
WindowTour::~WindowTour()
{
    // The run ends: the overlay goes with the window's tour, and nothing is recorded.
    delete m_overlay.data();
}

void WindowTour::attach(AppShell* shell, Session* session)
{
    m_shell = shell;
    m_session = session;
    // Attached again for each session: the last attachment's connections go first (Qt makes
    // no unique connection of a lambda, it refuses it).
    for (const QMetaObject::Connection& made : m_attached)
        disconnect(made);
    // Emptied so that the list holds the present attachment's connections and does not grow from
    // session to session.
    m_attached.clear();
    if (!shell)
        return;
    m_hooks = TourHooks::of(shell);
    m_attached.push_back(connect(m_hooks, &TourHooks::companyReady, this, [this](QWidget*) {
        launch(m_runner->offerInCompany(), u"tour offer in a dossier"_s);
    }));
    m_attached.push_back(connect(m_hooks, &TourHooks::companyClosed, this, [this] { m_runner->onCompanyClosed(); }));
    if (session)
        // Leaving the demonstration by its banner ends a tour on it.
        m_attached.push_back(connect(&session->demo().active, &NotifierBase::changed, this, [this] {
            // The signal comes on entering the demonstration as well as on leaving it. Only
            // leaving it during a run stops the engine; entering it, as a tour may do itself,
            // changes nothing here.
            if (m_session && !m_session->demo().active.value() && m_runner->running.value())
                m_engine.stop();
        }));
}

void WindowTour::detach(AppShell* shell)
{
    // A late call for an earlier shell is ignored. If shell B was attached before A is detached, A
    // no longer equals m_shell and B's tour goes on.
    if (shell != m_shell)
        return;
    // The session ended (sign-out, expiry, another user): the tour waits where it was, nothing
    // recorded under whoever comes next.
    m_runner->pause();
    // Cut before the session is forgotten, so that a later change of its demonstration cannot stop
    // the tour that was just paused.
    if (m_session)
        disconnect(&m_session->demo().active, nullptr, this, nullptr);
    m_session = nullptr;
}

TourHooks* WindowTour::hooks() const { return m_hooks.data(); }

// Without a shell the answer is the narrow layout.
bool WindowTour::isPhone() const { return !m_shell || m_shell->window()->width() < kTourNarrowBelow; }

bool WindowTour::demoActive() const { return m_session && m_session->demo().active.value(); }

// Shows the question as a dialog route and waits for it to close. The buttons close it with "demo"
// or "own"; no navigator, a cancel or a dismissal gives no scope.
QCoro::Task<std::optional<TourScope>> WindowTour::askScope()
{
    Navigator* navigator = m_shell ? m_shell->navigator() : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"tourScope"_s);
    dialog->setIcon(makeIcon(icon::explore, PaletteRole::accent));
    dialog->setTitle(Strings::of(u"tour2.scope.title"_s));
    auto* content = new QWidget;
    content->setMaximumWidth(420);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* body = new QLabel(Strings::of(u"tour2.scope.body"_s), content);
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText);
    column->addWidget(body);
    auto* demo = new PrimaryButton(Strings::of(u"tour2.scope.demo"_s), {},
                                   makeIcon(icon::science, PaletteRole::onAccent), content);
    demo->setObjectName(u"tour2-scope-demo"_s);
    tracePlace(demo, u"tour scope demo"_s);
    auto* own = makeButton(u"tour2-scope-own"_s, ButtonVariant::Outlined, content);
    own->setText(Strings::of(u"tour2.scope.own"_s));
    tracePlace(own, u"tour scope own"_s);
    own->setIcon(makeIcon(icon::folderOpen, PaletteRole::accent));
    column->addWidget(demo);
    column->addWidget(own);
    auto* hint = new QLabel(Strings::of(u"tour2.scope.own_hint"_s), content);
    hint->setObjectName(u"tourScopeHint"_s);
    hint->setWordWrap(true);
    hint->setTextFormat(Qt::PlainText);
    hint->setFont(TextStyles::font(TextStyle::bodySmall));
    setTextRole(hint, PaletteRole::inkMuted);
    column->addWidget(hint);
    dialog->setContent(content);
    // The cancel answer carries an invalid QVariant, which the check after the wait turns into no
    // scope.
    dialog->addAnswer(Strings::of(u"tour2.scope.cancel"_s), u"tour2-scope-cancel"_s, false, QVariant());
    Route* route = navigator->open(RouteKind::dialog, dialog, DialogOptions{true, u"tour scope"_s, false});
    // The buttons get their actions only now because they need the route. They hold it weakly, so
    // a click that comes after the route is gone does nothing.
    QPointer<Route> held(route);
    demo->setAction([held] {
        if (held)
            held->close(QVariant(u"demo"_s));
    });
    connect(own, &QPushButton::clicked, route, [held] {
        if (held)
            held->close(QVariant(u"own"_s));
    });
    const std::optional<QVariant> answer = co_await RouteAwaiter(route);
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toString() == u"demo" ? TourScope::demo : TourScope::own;
}

void WindowTour::closeHelp() { m_help.close(); }

void WindowTour::popToFirst()
{
    if (Navigator* navigator = m_shell ? m_shell->navigator() : nullptr)
        navigator->popToFirst();
}

// Throws when there is no session, so that whoever awaits the task learns that the demonstration
// did not start.
QCoro::Task<void> WindowTour::startDemo()
{
    QPointer<Session> session = m_session;
    if (!session)
        throw std::runtime_error("no session");
    ApiClientDemo& demo = session->api().demo();
    (void)co_await demo.startDemo();
}

QCoro::Task<void> WindowTour::exitDemo()
{
    // Unlike startDemo(), a missing session ends quietly: there is nothing to leave.
    QPointer<Session> session = m_session;
    if (!session)
        co_return;
    ApiClientDemo& demo = session->api().demo();
    co_await demo.exitDemo();
}

// The key names a localized string. It is logged even when there is no shell to show the message
// on.
void WindowTour::notify(const QString& key)
{
    qCDebug(lcUi).noquote() << "tour message" << key;
    if (m_shell)
        MessageBar::show(m_shell, Strings::of(key), kNeutralBarColour, std::chrono::seconds(4));
}

bool WindowTour::dossierOpen() const { return m_hooks && m_hooks->dossierOpen(); }

QCoro::Task<void> WindowTour::openFirstCompany()
{
    if (!m_hooks || !m_hooks->openFirstCompany.isSet())
        return nothingToDo();
    return m_hooks->openFirstCompany.run();
}

QCoro::Task<void> WindowTour::closeCompany()
{
    if (!m_hooks || !m_hooks->closeCompany.isSet())
        return nothingToDo();
    return m_hooks->closeCompany.run();
}

QCoro::Task<bool> WindowTour::selectTab(const QString& tab)
{
    if (!dossierOpen())
        co_return false;
    // Copied into this coroutine's frame: the hooks may go or be changed during the wait, and a
    // callable must outlive the coroutine it started.
    const auto select = m_hooks->selectTab;
    const bool selected = co_await select(tab);
    co_return selected;
}

std::function<void()> WindowTour::showOverlay(TourController* controller)
{
    if (!m_shell)
        return {};
    auto* overlay = new TourOverlay(controller, m_shell);
    // Above the navigator and the session's layers, under the lock.
    if (AppLockGate* gate = m_shell->gate())
        gate->raise();
    m_overlay = overlay;
    qCDebug(lcUi) << "tour shown";
    QPointer<TourOverlay> held(overlay);
    // Captures only the weak pointer and not this object, so it can still be called after the tour
    // or the overlay is gone. The overlay is hidden at once but deleted later, since the call may
    // come from one of its own events.
    return [held] {
        if (held) {
            held->hide();
            held->deleteLater();
        }
        qCDebug(lcUi) << "tour removed";
    };
}

} // namespace kv
