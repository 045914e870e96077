#pragma once
// One navigator per main window: a stack of page routes plus an in-window overlay layer for
// dialogs, sheets and popups. Every route hands back its result asynchronously when it pops;
// nothing here runs a nested event loop.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <coroutine>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class QVariantAnimation;

namespace kv {

class Navigator;
class RouteLayer;

enum class RouteKind { page, dialog, generalDialog, sheet, popup };

// One entry of the navigator's stack.
class Route : public QObject {
    Q_OBJECT
public:
    RouteKind kind() const { return m_kind; }
    QString name() const { return m_name; }
    QWidget* content() const { return m_content; }
    bool barrierDismissible() const { return m_barrierDismissible; }
    // A dialog may hold its backdrop (and Escape) while work it must finish is under way.
    void setBarrierDismissible(bool on) { m_barrierDismissible = on; }
    bool isModal() const { return m_kind != RouteKind::page; }
    // Pops this route (and whatever lies above it) with a result.
    void close(std::optional<QVariant> result = std::nullopt);
    // Whether this route has already popped; its finished() has then been emitted.
    bool isDone() const { return m_done; }
    // Modal routes: how the backdrop is drawn (decided when the route opened).
    bool blursBackdrop() const;
    bool isNested() const;
    QColor veil() const;

Q_SIGNALS:
    void finished(std::optional<QVariant> result); // nullopt = dismissed (barrier, Escape, close button)

private:
    friend class Navigator;
    friend class RouteLayer;
    Route(Navigator* navigator, RouteKind kind, QWidget* content, QString name, bool dismissible);

    QPointer<Navigator> m_navigator;
    RouteKind m_kind;
    QPointer<QWidget> m_content;
    QString m_name;
    bool m_barrierDismissible = true;
    bool m_done = false;
    QRect m_anchor;                  // popups only: the rect, in window coordinates, they hang below
    QPointer<RouteLayer> m_layer;    // modal routes: the overlay that holds the content
    QPointer<QWidget> m_focusBefore; // where focus returns once the route pops
};

struct DialogOptions {
    bool barrierDismissible = true;
    QString name;
    bool scrollControlled = false; // sheets: may take the full height (else at most 9/16 of it)
};

// Content of a dialog route that places itself (e.g. the alert dialog's bottom card on narrow
// windows); other content is centred at its preferred size.
class DialogPlacement {
public:
    virtual ~DialogPlacement() = default;
    // The content's rect inside `area` (the overlay's rect).
    virtual QRect placeIn(const QRect& area) = 0;
};

// Content of a general dialog that stands at the window's right edge (a side panel): it enters
// and leaves by fading while sliding over `slideDistance()` from the right, instead of growing.
class SideSlide {
public:
    virtual ~SideSlide() = default;
    virtual double slideDistance() const = 0;
};

struct PopupOptions {
    QRect anchorInWindow;
    bool barrierDismissible = true;
    QString name;
};

// Awaits a route's end; answers nullopt when the route disappears without a result.
class RouteAwaiter {
public:
    explicit RouteAwaiter(Route* route) : m_route(route) {}
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    std::optional<QVariant> await_resume() { return m_result; }

private:
    QPointer<Route> m_route;
    std::optional<QVariant> m_result;
};

class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;
    // True while the navigator is being destroyed: its routes then end without a result,
    // and a caller that awaited one must not build anything more on it.
    bool destroying() const { return m_destroying; }

    // The navigator that holds w (walks parents), or nullptr.
    static Navigator* of(const QWidget* w);

    QCoro::Task<std::optional<QVariant>> pushPage(QWidget* page, QString name);
    QCoro::Task<std::optional<QVariant>> showDialog(QWidget* content, DialogOptions options = {});
    QCoro::Task<std::optional<QVariant>> showGeneralDialog(QWidget* page, DialogOptions options = {});
    QCoro::Task<std::optional<QVariant>> showSheet(QWidget* content, DialogOptions options = {});
    // Anchored below the rect (window coordinates).
    QCoro::Task<std::optional<QVariant>> showPopup(QWidget* content, PopupOptions options);

    // Non-awaiting variants return the Route* at once (for callers that keep the route).
    Route* open(RouteKind kind, QWidget* content, DialogOptions options = {});
    Route* openPopup(QWidget* content, PopupOptions options);

    void pop(std::optional<QVariant> result = std::nullopt); // the topmost route
    void popToFirst();                                       // programmatic: runs the pop guard first
    // Ends every route above the first at once (the pop guard runs first): no transition
    // leaves a frame of them painted, for when what they show may no longer be seen at all.
    void closeAllAtOnce();
    // Programmatic pop of the routes above `route` (the guard runs first).
    void popUntil(const Route* route);
    Route* topmost() const;
    // True when w lies in a route below the topmost modal/page.
    bool isCovered(const QWidget* w) const;
    int depth() const;
    const std::vector<Route*>& routes() const { return m_routes; }
    Route* routeOf(const QWidget* w) const;
    // Whether `w` stood in a route of a navigator that has since closed it: the page or dialog
    // is on its way out (its closing animation, its deferred deletion) and offers nothing more.
    static bool hasLeft(const QWidget* w);

    // Runs before every programmatic pop (popToFirst, closing routes above the workspace, links):
    // the sheet dock installs it to minimise dirty live editors first.
    void setProgrammaticPopGuard(std::function<void()> guard);

    // Transitions run on their own unless a test wants them over at once.
    bool isAnimating() const;
    void finishAnimations();

Q_SIGNALS:
    void topmostChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Route;
    friend class RouteLayer;
    Route* push(RouteKind kind, QWidget* content, const QString& name, bool dismissible, bool scrollControlled,
                QRect anchor);
    void finishRoute(Route* route, std::optional<QVariant> result);
    void removeAbove(int keepCount, Route* resultRoute, std::optional<QVariant> result, bool animated = true);
    void pushPageWidget(Route* route, QWidget* previousPage);
    void animatePageOut(QWidget* leaving);
    void moveFocusInto(Route* route);
    void restoreFocus(QPointer<QWidget> target);
    QImage backdropFor(const RouteLayer* layer) const;
    void handleEscape();
    // Runs `step` with 0..1 over `ms` and then `done`; at once when `ms` is zero.
    void animate(int ms, std::function<void(double)> step, std::function<void()> done);

    std::vector<Route*> m_routes;
    // The window whose Tab presses with the keyboard nowhere go into the topmost modal route.
    QPointer<QWidget> m_keyWindow;
    std::function<void()> m_popGuard;
    std::vector<QPointer<QVariantAnimation>> m_animations;
    bool m_destroying = false;
};

// The first widget inside `root` that Tab would reach, in the window's tab order; null when
// none takes the keyboard.
QWidget* firstTabStop(QWidget* root);

// Tone of the kit's alert dialog and of its icon.
enum class DialogTone { neutral, danger, warning };

} // namespace kv
