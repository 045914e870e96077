/*
 * Stacks pages, dialogs, sheets and popups in one widget and gives the caller of each a result to
 * await. push() creates a Route, puts it on m_routes and shows the page, or wraps other content in
 * a RouteLayer that paints veil, blur and movement. Closing goes through removeAbove(), except in
 * the destructor: it shortens the stack, settles the keyboard and then emits finished, which
 * resumes the coroutine held by RouteAwaiter. During a transition a still picture stands in for
 * the hidden widgets, and finishAnimations() ends it early when input needs them.
 */
#include "kit/navigation/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScopedValueRollback>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "kit/controls/backdrop_blur.h"
#include "kit/controls/motion.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/ui_trace.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "util/blur_policy.h"

namespace kv {

namespace {

// A route in the debug lines: its name, else what it holds.
QString routeLabel(const Route* route)
{
    if (!route->name().isEmpty())
        return route->name();
    if (const QWidget* content = route->content())
        return content->objectName().isEmpty() ? QString::fromLatin1(content->metaObject()->className())
                                               : content->objectName();
    return QStringLiteral("(empty)");
}

// In logical pixels; refreshBackdrop() scales it to the pixels of the screen.
constexpr double kMaxSigma = 14.0;
constexpr int kSheetMaxWidth = 640;
constexpr int kSheetRadius = 20;
constexpr int kSheetHandleArea = 24;
constexpr int kPopupSideMargin = 8;
constexpr int kPopupMs = 120;

// The kinds with a veil that count in BlurPolicy. push() installs and the layer's destructor
// disposes under this same test, so a change here keeps the two in balance; pages and popups do
// neither.
bool isBackdropKind(RouteKind kind)
{
    return kind == RouteKind::dialog || kind == RouteKind::generalDialog || kind == RouteKind::sheet;
}

// Veil behind a modal: lighter when the blur already separates the modal from its background.
QColor veilColour(bool dark, bool blurAllowed)
{
    if (dark)
        return QColor::fromRgbF(0, 0, 0, blurAllowed ? 0.42f : 0.62f);
    QColor c = QColor::fromRgba(0xFF121826);
    c.setAlphaF(blurAllowed ? 0.20f : 0.46f);
    return c;
}

bool acceptsTabFocus(const QWidget* w)
{
    // Visibility is asked relative to the window, not as isVisible(), so a control in a window not
    // yet shown still qualifies, while one inside a hidden parent does not.
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(w->window());
}

// Tries the root itself, then its descendants in the order of the object tree. This is not the tab
// order, which firstTabStop() follows.
QWidget* firstFocusable(QWidget* root)
{
    if (acceptsTabFocus(root))
        return root;
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (acceptsTabFocus(child) && child->isVisibleTo(root))
            return child;
    }
    return nullptr;
}

// Bottom-sheet frame: surface with the two top corners rounded and a drag handle.
class SheetFrame : public QWidget {
public:
    explicit SheetFrame(QWidget* content, QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, kSheetHandleArea, 0, 0);
        layout->setSpacing(0);
        // The layout makes the content a child of the frame, so the content is deleted together
        // with the layer that holds the frame.
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        path.moveTo(r.left(), r.bottom() + 1);
        path.lineTo(r.left(), r.top() + kSheetRadius);
        path.quadTo(r.left(), r.top(), r.left() + kSheetRadius, r.top());
        path.lineTo(r.right() + 1 - kSheetRadius, r.top());
        path.quadTo(r.right() + 1, r.top(), r.right() + 1, r.top() + kSheetRadius);
        path.lineTo(r.right() + 1, r.bottom() + 1);
        path.closeSubpath();
        p.fillPath(path, pal.surface());
        QColor handle = pal.inkMuted();
        handle.setAlphaF(0.4f);
        p.setPen(Qt::NoPen);
        p.setBrush(handle);
        // The handle runs from 10 to 14 px below the top, inside the 24 px the layout keeps free
        // above the content.
        p.drawRoundedRect(QRectF(r.center().x() - 16, 10, 32, 4), 2, 2);
    }
};

} // namespace

// The overlay of one modal route: veil, blurred backdrop and the content, with its transition.
class RouteLayer : public QWidget {
public:
    RouteLayer(Navigator* navigator, Route* route, bool nested, bool blur, bool scrollControlled)
        : QWidget(navigator), m_navigator(navigator), m_route(route), m_kind(route->kind()), m_nested(nested),
          m_blur(blur), m_scrollControlled(scrollControlled)
    {
        // The layer itself must be able to hold the keyboard: push() gives it the focus while the
        // content is hidden behind its picture, and it keeps it when the content has no tab stop.
        setFocusPolicy(Qt::StrongFocus);
        const bool dark = Palette::current().roles.dark;
        if (isBackdropKind(m_kind))
            m_veil = veilColour(dark, blur);
        else
            m_veil = Qt::transparent;
        // Read once per route, so its opening and its closing follow the same choice even if the
        // setting changes in between.
        m_reduced = Motion::modalReduced();
        QWidget* content = route->content();
        if (m_kind == RouteKind::sheet) {
            m_frame = new SheetFrame(content, this);
        } else {
            // The content becomes a child of the layer, which from now on owns it: deleting the
            // layer deletes the content.
            content->setParent(this);
            m_frame = content;
        }
        // Only the first of a stack of modals measures its opening.
        m_sampling = isBackdropKind(m_kind) && !nested;
        // The layer is still hidden, and Qt holds back the resize event of a hidden widget. That
        // is why push() calls refreshBackdrop() and relayout() itself.
        setGeometry(navigator->rect());
        // A theme changed while the route is open: the veil and the blurred picture of what lies
        // behind were made in the old one. The pages behind restyle on the same change, so the
        // picture is taken again once they have.
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
            if (isBackdropKind(m_kind))
                m_veil = veilColour(Palette::current().roles.dark, m_blur);
            QTimer::singleShot(0, this, [this] {
                // Forgetting the size makes refreshBackdrop() take a new picture, as it returns
                // early when the size has not changed.
                m_backdropSize = QSize();
                refreshBackdrop();
                update();
            });
        });
    }

    // Balances the install() in push(). A closing layer lives until its animation ends, so a modal
    // opened in that time still counts as nested.
    ~RouteLayer() override
    {
        if (isBackdropKind(m_kind))
            BlurPolicy::instance().dispose();
    }

    Route* route() const { return m_route; }
    bool blur() const { return m_blur; }
    bool nested() const { return m_nested; }
    QColor veil() const { return m_veil; }
    // Empty once the content has been deleted, and then a press anywhere counts as outside.
    QRect contentRect() const { return m_frame ? m_frame->geometry() : QRect(); }
    bool isSampling() const { return m_sampling; }
    const QList<double>& samples() const { return m_samples; }

    // Zero makes animate() run its callbacks at once, so with reduced motion the route is fully
    // shown before push() returns. Pages have no layer and are timed by pushPageWidget().
    int forwardMs() const
    {
        switch (m_kind) {
        case RouteKind::dialog:
            return m_reduced ? 0 : Motion::dialogForwardMs;
        case RouteKind::generalDialog:
            return m_reduced ? 0 : Motion::generalDialogMs;
        case RouteKind::sheet:
            return m_reduced ? 0 : Motion::sheetForwardMs;
        case RouteKind::popup:
            return m_reduced ? 0 : kPopupMs;
        case RouteKind::page:
            break;
        }
        return 0;
    }
    int reverseMs() const
    {
        switch (m_kind) {
        case RouteKind::dialog:
            return m_reduced ? 0 : Motion::dialogReverseMs;
        case RouteKind::generalDialog:
            return m_reduced ? 0 : Motion::generalDialogMs;
        case RouteKind::sheet:
            return m_reduced ? 0 : Motion::sheetReverseMs;
        case RouteKind::popup:
            return m_reduced ? 0 : kPopupMs;
        case RouteKind::page:
            break;
        }
        return 0;
    }

    // Rendering and blurring everything behind is costly, so it is done once per size and not at
    // each frame.
    void refreshBackdrop()
    {
        if (!m_blur || size() == m_backdropSize)
            return;
        m_backdropSize = size();
        const QImage sharp = m_navigator->backdropFor(this);
        // The picture is made of device pixels, so the blur grows with the screen's ratio: 14 at
        // ratio 1, 28 at ratio 2, which looks equally soft on both.
        m_blurred = blurImage(sharp, kMaxSigma * sharp.devicePixelRatio());
    }

    // Places the content by its kind. It must run before beginTransition(), because the picture
    // taken there has the size given here.
    void relayout()
    {
        if (!m_frame)
            return;
        const QRect area = rect();
        QRect r;
        switch (m_kind) {
        case RouteKind::dialog: {
            // Content that implements DialogPlacement chooses its own rectangle, and the margins
            // and limits below do not apply to it.
            if (auto* placement = dynamic_cast<DialogPlacement*>(m_frame.data())) {
                r = placement->placeIn(area);
                break;
            }
            const QRect avail = area.adjusted(Insets::dialogH, Insets::dialogV, -Insets::dialogH, -Insets::dialogV);
            const QSize hint = m_frame->sizeHint().expandedTo(m_frame->minimumSizeHint());
            // std::clamp needs a lower bound that does not exceed the upper one. In a window
            // narrower than dialogMin plus its margins both bounds meet at the width available;
            // the 1 covers a window with no room at all.
            const int w =
                std::clamp(hint.width(), std::min(Widths::dialogMin, avail.width()), std::max(1, avail.width()));
            // The width is settled first, since the height of wrapped text depends on it.
            int h = m_frame->hasHeightForWidth() ? m_frame->heightForWidth(w) : hint.height();
            h = std::clamp(h, 1, std::max(1, avail.height()));
            r = QRect(0, 0, w, h);
            r.moveCenter(area.center());
            break;
        }
        case RouteKind::generalDialog:
            r = area;
            break;
        case RouteKind::sheet: {
            const int w = std::min(area.width(), kSheetMaxWidth);
            // Unless the content manages its own scrolling, a sheet stops at 9/16 of the height:
            // 450 px in an area of 800.
            const int maxH = m_scrollControlled ? area.height() : area.height() * 9 / 16;
            int h = m_frame->hasHeightForWidth() ? m_frame->heightForWidth(w) : m_frame->sizeHint().height();
            h = std::clamp(h, 1, std::max(1, maxH));
            r = QRect((area.width() - w) / 2, area.height() - h, w, h);
            break;
        }
        case RouteKind::popup: {
            const QRect anchor = m_route ? m_route->m_anchor : QRect();
            // The anchor comes in window coordinates, while the layer fills the navigator, which
            // may be only a part of the window.
            const QPoint topLeftInNav = m_navigator->mapFrom(m_navigator->window(), anchor.bottomLeft());
            QSize size = m_frame->sizeHint().boundedTo(area.size());
            // A popup is at least as wide as the control it hangs from, but no wider than the
            // area.
            size.setWidth(std::max(size.width(), std::min(anchor.width(), area.width())));
            // Like the select popups, a popup keeps clear of the window's sides when it can.
            const int margin = area.width() >= size.width() + 2 * kPopupSideMargin ? kPopupSideMargin : 0;
            // In an area 1000 px wide, a popup of 220 anchored at x 900 gets the upper bound 1000
            // - 220 - 8 and so sits at 772. The inner max keeps the bounds in order when the popup
            // fills the width.
            int x = std::clamp(topLeftInNav.x(), margin, std::max(margin, area.width() - size.width() - margin));
            int y = topLeftInNav.y() + Insets::popupGap;
            if (y + size.height() > area.height()) {
                // Not enough room below: open above the anchor when there is more room there.
                const int anchorTop = topLeftInNav.y() - anchor.height();
                // Take an area 800 px high, a popup of 200 and an anchor from y 700 with height
                // 30. Its bottom is 729, so the popup does not fit below; anchorTop is 699, and
                // the popup goes to 499 less the gap. When it fits on neither side it rests on the
                // bottom edge and may cover the anchor.
                if (anchorTop - Insets::popupGap - size.height() >= 0)
                    y = anchorTop - Insets::popupGap - size.height();
                else
                    y = std::max(0, area.height() - size.height());
            }
            r = QRect(QPoint(x, y), size);
            break;
        }
        case RouteKind::page:
            break;
        }
        m_frame->setGeometry(r);
    }

    // The route's animation value moved: 0 = closed, 1 = open.
    void setValue(double t, bool reverse)
    {
        // The clamp keeps the painting formulas between their end states.
        m_t = std::clamp(t, 0.0, 1.0);
        // Besides choosing the curve, this marks the layer as leaving, so that a press or a key
        // does not treat the closing picture as an entrance to be finished.
        m_reverse = reverse;
        update();
    }

    // Paints the content from a still image while it moves, the live widgets otherwise.
    void beginTransition()
    {
        if (!m_frame)
            return;
        // The frame is shown and its layout activated before the grab, so the picture has the
        // final arrangement. It is then hidden, and until endTransition() the real controls can
        // take neither clicks nor the keyboard.
        m_frame->show();
        if (m_frame->layout())
            m_frame->layout()->activate();
        m_shot = m_frame->grab();
        m_frame->hide();
        m_showShot = true;
    }
    // Called at the end of an entrance. A closing layer keeps its picture until it is deleted.
    void endTransition()
    {
        m_showShot = false;
        m_shot = QPixmap();
        if (m_frame)
            m_frame->show();
        update();
    }

    void stopSampling() { m_sampling = false; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QElapsedTimer timer;
        timer.start();
        QPainter p(this);
        // Opacity of the content; for the dialog it also drives the veil and the blur.
        double fade = m_t;
        double v = m_t;
        double offsetX = 0;
        double offsetY = 0;
        double scale = 1.0;
        switch (m_kind) {
        case RouteKind::dialog: {
            // The fade of a dialog is done after 55 % of the time. At t = 0.275 the interval is
            // 0.5 and the opening curve gives 1 - 0.5³ = 0.875; when closing, the same point gives
            // 0.125, and the dialog stays opaque until t falls below 0.55.
            const double interval = std::clamp(m_t / 0.55, 0.0, 1.0);
            fade = m_reverse ? QEasingCurve(QEasingCurve::InCubic).valueForProgress(interval)
                             : QEasingCurve(QEasingCurve::OutCubic).valueForProgress(interval);
            v = m_reverse ? Motion::standardCurve().valueForProgress(m_t) : Motion::springAt(m_t);
            // At v = 0 the dialog is drawn at 96 % and 10 px low; at v = 1 it is exactly where the
            // live widget will appear, so the change from picture to widget does not show.
            scale = 0.96 + 0.04 * v;
            offsetY = 10.0 * (1.0 - v);
            break;
        }
        case RouteKind::sheet:
            v = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m_t);
            // Starts one sheet height below its place. Halfway through the time the curve stands
            // at 0.875, which leaves an eighth of the height to go.
            offsetY = (1.0 - v) * contentRect().height();
            fade = 1.0;
            break;
        case RouteKind::generalDialog:
            // Fades in while growing from 96 % along the kit's curve; a side panel slides in
            // from the right instead.
            v = Motion::standardCurve().valueForProgress(m_t);
            fade = v;
            if (const auto* side = dynamic_cast<const SideSlide*>(m_frame.data()))
                offsetX = (1.0 - v) * side->slideDistance();
            else
                scale = 0.96 + 0.04 * v;
            break;
        case RouteKind::popup:
        // A popup does not move; its opacity simply follows the time.
        case RouteKind::page:
            break;
        }
        // A dialog's veil keeps pace with its content, which is opaque before the movement ends;
        // for other kinds the veil follows the plain time.
        const double barrier = m_kind == RouteKind::dialog ? fade : m_t;
        // The blur has one fixed strength, and only its opacity grows. Below a barrier of about
        // 0.007 (0.1 / 14) it would not be seen and is not drawn.
        if (m_blur && !m_blurred.isNull() && kMaxSigma * barrier >= 0.1) {
            p.setOpacity(barrier);
            p.drawImage(rect(), m_blurred);
        }
        if (m_veil.alpha() > 0) {
            QColor veil = m_veil;
            veil.setAlphaF(static_cast<float>(m_veil.alphaF() * barrier));
            p.setOpacity(1.0);
            p.fillRect(rect(), veil);
        }
        if (m_showShot && !m_shot.isNull()) {
            const QRectF target = contentRect();
            p.setOpacity(fade);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Painter transforms apply to the drawing in reverse order: move the centre to the
            // origin, scale, then move it to its shifted place. Without the pair of moves the
            // content would scale about the layer's corner.
            p.translate(target.center() + QPointF(offsetX, offsetY));
            p.scale(scale, scale);
            p.translate(-target.center());
            p.drawPixmap(target.topLeft(), m_shot);
        }
        p.end();
        // The painter has ended, so the time covers the whole frame, in milliseconds. Once enough
        // frames are in, they are reported one time and the measuring stops.
        if (m_sampling) {
            m_samples.append(static_cast<double>(timer.nsecsElapsed()) / 1.0e6);
            if (m_samples.size() >= BlurPolicy::framesPerOpening) {
                m_sampling = false;
                BlurPolicy::instance().recordOpening(m_samples);
            }
        }
    }

    void resizeEvent(QResizeEvent*) override
    {
        relayout();
        refreshBackdrop();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepted before anything else, so a press on the veil or beside a control does not
        // travel up to the widgets around the layer.
        event->accept();
        if (contentRect().contains(event->position().toPoint())) {
            // The content is still a picture coming in: the user aimed at a control they
            // already see, so it comes in at once and the press (and what follows it, which
            // Qt sends here) goes on to that control.
            if (m_showShot && !m_reverse && m_frame) {
                // Ends every running transition of the navigator, this entrance included, before
                // it returns; the test below confirms that the live content now stands there.
                m_navigator->finishAnimations();
                if (!m_showShot) {
                    QWidget* target = m_frame->childAt(m_frame->mapFrom(this, event->position().toPoint()));
                    // childAt() answers null where the frame has no child, and then the frame
                    // itself takes the press.
                    m_pressTarget = target ? target : m_frame.data();
                    passOn(event);
                }
            }
            return;
        }
        // A press on the veil closes the route only if it is the topmost one and still open, so a
        // layer that is leaving or lies under another ignores it.
        if (m_route && !m_route->isDone() && m_route->barrierDismissible() && m_navigator->topmost() == m_route)
            m_route->close(std::nullopt);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Set only by a press that cut an entrance short. In the usual case the controls get their
        // own mouse events, and nothing has to be passed on.
        if (!m_pressTarget) {
            QWidget::mouseMoveEvent(event);
            return;
        }
        event->accept();
        passOn(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_pressTarget) {
            QWidget::mouseReleaseEvent(event);
            return;
        }
        event->accept();
        passOn(event);
        // On a release, buttons() lists those still held. The target is kept until the last one is
        // up, so a gesture with two buttons ends on the control where it began.
        if (event->buttons() == Qt::NoButton)
            m_pressTarget = nullptr;
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Escape is consumed even when the route may not be dismissed, so that it does not reach
        // the navigator.
        if (event->key() == Qt::Key_Escape && m_route && m_navigator->topmost() == m_route) {
            event->accept();
            if (m_route->barrierDismissible())
                m_route->close(std::nullopt);
            return;
        }
        // Our dialogs are plain widgets, not QDialogs, so a push button with the keyboard
        // ignores Return and Enter: they press it here, as in any dialog of the desktop.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Enter on the number pad carries the keypad modifier, which the test above removes,
            // while Ctrl+Enter and the like are left alone. Checkable buttons are excluded, so
            // Return does not switch them over.
            QWidget* focus = QApplication::focusWidget();
            auto* button = qobject_cast<QAbstractButton*>(focus);
            if (button && isAncestorOf(button) && button->isEnabled() && !button->isCheckable()
                && (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))) {
                event->accept();
                button->click();
                return;
            }
        }
        // A key typed while the content is still a picture coming in was meant for the
        // content: it comes in at once and the key goes to where it put the keyboard.
        if (finishEntrance()) {
            QWidget* focus = QApplication::focusWidget();
            // The layer still holds the keyboard when the content has no tab stop; sending the key
            // to itself would be pointless, so it goes on to the base class.
            if (focus && focus != this && isAncestorOf(focus)) {
                QKeyEvent again(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                                ushort(event->count()));
                // If the control ignores the key, it climbs back to this layer. The entrance is
                // over by then and finishEntrance() answers false, so the key is not sent round
                // again.
                QApplication::sendEvent(focus, &again);
                event->accept();
                return;
            }
        }
        QWidget::keyPressEvent(event);
    }

    // Keeps Tab and Backtab inside the modal.
    bool focusNextPrevChild(bool next) override
    {
        // A Tab during the entrance brings the content in; when that puts the keyboard in it,
        // the Tab has done its work (it is not lost, nor does it skip the first field).
        const QWidget* focusBefore = QApplication::focusWidget();
        if (finishEntrance() && QApplication::focusWidget() != focusBefore)
            return true;
        // True tells Qt that the Tab is dealt with. False would let the search for a next control
        // go on outside, on the page under the veil; the same holds for an empty chain.
        if (!m_frame || m_showShot)
            return true;
        QList<QWidget*> chain;
        for (QWidget* w : m_frame->findChildren<QWidget*>()) {
            if (acceptsTabFocus(w) && w->isVisibleTo(this))
                chain.append(w);
        }
        if (acceptsTabFocus(m_frame))
            chain.prepend(m_frame);
        if (chain.isEmpty())
            return true;
        // Follow the window's focus chain order, restricted to our widgets.
        QList<QWidget*> ordered;
        QWidget* start = chain.first();
        QWidget* w = start;
        // The focus chain is a ring through the whole window. The walk picks out our own controls
        // in their tab order and ends when all are found or when it is back at the start.
        do {
            if (chain.contains(w) && !ordered.contains(w))
                ordered.append(w);
            w = w->nextInFocusChain();
        } while (w && w != start && ordered.size() < chain.size());
        // Controls the walk did not meet go to the end, so none becomes unreachable.
        for (QWidget* c : chain) {
            if (!ordered.contains(c))
                ordered.append(c);
        }
        // -1 when the keyboard is on the layer itself or outside it: Tab then goes to the first
        // control and Backtab to the last.
        const int current = ordered.indexOf(QApplication::focusWidget());
        int target = 0;
        // Adding the size keeps the remainder positive. With three controls, Backtab on the first
        // gives (0 - 1 + 3) % 3 = 2, the last; Tab on the last gives (2 + 1 + 3) % 3 = 0.
        if (current >= 0)
            target = (current + (next ? 1 : -1) + ordered.size()) % ordered.size();
        else if (!next)
            target = ordered.size() - 1;
        ordered.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    // Ends a running entrance at once; whether one was running.
    bool finishEntrance()
    {
        // A closing layer shows a picture too, and m_reverse tells it apart: its content must not
        // come back.
        if (!m_showShot || m_reverse || !m_frame)
            return false;
        m_navigator->finishAnimations();
        return !m_showShot;
    }

    // Sends a mouse event that reached the layer on to the control a press chose.
    void passOn(QMouseEvent* event)
    {
        // A control that ignores the event hands it back up to this layer, its ancestor: it
        // is not passed on again (that would go round until the stack runs out).
        if (!m_pressTarget || m_passingOn)
            return;
        // Put back when the function returns, by whichever way, so the next event of the gesture
        // is passed on again.
        const QScopedValueRollback passing(m_passingOn, true);
        // Only the local position changes; the scene and global positions mean the same for the
        // control as for the layer.
        const QPointF local = m_pressTarget->mapFrom(this, event->position());
        QMouseEvent moved(event->type(), local, event->scenePosition(), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers(), event->pointingDevice());
        QApplication::sendEvent(m_pressTarget, &moved);
    }

    Navigator* m_navigator;
    // Turns null while the closing animation still runs, since the route is deleted soon after its
    // result is given; hence the tests before each use.
    QPointer<Route> m_route;
    RouteKind m_kind;
    bool m_nested;
    bool m_blur;
    bool m_scrollControlled;
    bool m_reduced = false;
    QColor m_veil;
    // The content itself, or the SheetFrame around it for a sheet.
    QPointer<QWidget> m_frame;
    QImage m_blurred;
    // The size m_blurred was taken at; an empty one asks for a new picture.
    QSize m_backdropSize;
    QPixmap m_shot;
    bool m_showShot = false;
    // Raw progress, 0 closed and 1 open, before any easing curve; when closing it runs from 1 down
    // to 0.
    double m_t = 0.0;
    bool m_reverse = false;
    bool m_sampling = false;
    QList<double> m_samples;
    QPointer<QWidget> m_pressTarget;
    bool m_passingOn = false;
};

namespace {

// Still image of a page while it fades and scales in or out.
class PageShot : public QWidget {
public:
    PageShot(const QPixmap& shot, QWidget* parent) : QWidget(parent), m_shot(shot)
    {
        // The picture only covers the page; clicks pass through it to the widgets below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }
    void setValue(double v)
    {
        m_v = v;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(m_v);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Grows from 98.5 % to full size together with the opacity: at 0.5 it is drawn at 99.25 %,
        // about its centre.
        const double s = 0.985 + 0.015 * m_v;
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(s, s);
        p.translate(-c);
        p.drawPixmap(0, 0, m_shot);
    }

private:
    QPixmap m_shot;
    double m_v = 0;
};

} // namespace

// ---- Route ---------------------------------------------------------------------------------

Route::Route(Navigator* navigator, RouteKind kind, QWidget* content, QString name, bool dismissible)
    : QObject(navigator), m_navigator(navigator), m_kind(kind), m_content(content), m_name(std::move(name)),
      m_barrierDismissible(dismissible)
{}

// The first call decides. Once the route is done a later close is ignored and its result dropped,
// so a double click or a late answer does no harm.
void Route::close(std::optional<QVariant> result)
{
    if (m_done)
        return;
    if (m_navigator)
        m_navigator->finishRoute(this, std::move(result));
}

// A page has no layer, so it reports no blur, no nesting and a transparent veil.
bool Route::blursBackdrop() const { return m_layer && m_layer->blur(); }

bool Route::isNested() const { return m_layer && m_layer->nested(); }

QColor Route::veil() const { return m_layer ? m_layer->veil() : QColor(Qt::transparent); }

// A route that has ended or been deleted does not suspend the caller. This covers push() refusing
// a route: nobody would emit finished for it.
bool RouteAwaiter::await_ready() const noexcept { return !m_route || m_route->isDone(); }

void RouteAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    // Whichever comes first, the result or the route's end, resumes the caller once.
    auto resumed = std::make_shared<bool>(false);
    // The awaiter lives in the suspended coroutine's frame, so the pointer holds until the resume.
    // The result has to be stored first, and nothing may touch the awaiter after resume(), which
    // may end the coroutine and free the frame.
    auto* self = this;
    QObject::connect(m_route.data(), &Route::finished, m_route.data(),
                     [resumed, self, handle](std::optional<QVariant> result) {
                         if (*resumed)
                             return;
                         *resumed = true;
                         self->m_result = std::move(result);
                         handle.resume();
                     });
    // Covers a route deleted without having finished; the caller would otherwise wait forever. It
    // then resumes with no result stored.
    QObject::connect(m_route.data(), &QObject::destroyed, [resumed, handle]() {
        if (*resumed)
            return;
        *resumed = true;
        handle.resume();
    });
}

// ---- Navigator ------------------------------------------------------------------------------

Navigator::Navigator(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

Navigator::~Navigator()
{
    // Set first, because the callers resumed below may try to open something: push() now refuses,
    // and hasLeft() answers false.
    m_destroying = true;
    for (auto& a : m_animations) {
        // Cuts the end callbacks, which would otherwise work on a navigator that is being taken
        // apart.
        if (a)
            a->disconnect();
    }
    // Awaiting callers learn that their routes ended without a result.
    std::vector<QPointer<Route>> routes(m_routes.rbegin(), m_routes.rend());
    // Emptied before the signals, so resumed code sees no route left. The copy holds guarded
    // pointers, topmost first, because that code may delete routes still to come.
    m_routes.clear();
    for (auto& r : routes) {
        if (!r)
            continue;
        r->m_done = true;
        Q_EMIT r->finished(std::nullopt);
    }
}

Navigator* Navigator::of(const QWidget* w)
{
    // The search starts at the widget itself, so a navigator finds itself, and with one navigator
    // inside another the nearest wins.
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(p)))
            return nav;
    }
    return nullptr;
}

// Like the other functions returning a Task, it completes when the route ends, with the value
// given to close(), or with nothing if it was dismissed or removed along with routes below it.
QCoro::Task<std::optional<QVariant>> Navigator::pushPage(QWidget* page, QString name)
{
    DialogOptions options;
    options.barrierDismissible = false;
    options.name = std::move(name);
    Route* route = open(RouteKind::page, page, options);
    co_return co_await RouteAwaiter(route);
}

QCoro::Task<std::optional<QVariant>> Navigator::showDialog(QWidget* content, DialogOptions options)
{
    Route* route = open(RouteKind::dialog, content, std::move(options));
    co_return co_await RouteAwaiter(route);
}

QCoro::Task<std::optional<QVariant>> Navigator::showGeneralDialog(QWidget* page, DialogOptions options)
{
    Route* route = open(RouteKind::generalDialog, page, std::move(options));
    co_return co_await RouteAwaiter(route);
}

QCoro::Task<std::optional<QVariant>> Navigator::showSheet(QWidget* content, DialogOptions options)
{
    Route* route = open(RouteKind::sheet, content, std::move(options));
    co_return co_await RouteAwaiter(route);
}

QCoro::Task<std::optional<QVariant>> Navigator::showPopup(QWidget* content, PopupOptions options)
{
    Route* route = openPopup(content, std::move(options));
    co_return co_await RouteAwaiter(route);
}

Route* Navigator::open(RouteKind kind, QWidget* content, DialogOptions options)
{
    // Pages cannot be dismissed by a barrier: they have none.
    const bool dismissible = kind == RouteKind::page ? false : options.barrierDismissible;
    return push(kind, content, options.name, dismissible, options.scrollControlled, {});
}

// Returns the route instead of waiting, for a caller that needs it while the popup is open: the
// list menu hands it to its panel, which closes it with the choice.
Route* Navigator::openPopup(QWidget* content, PopupOptions options)
{
    return push(RouteKind::popup, content, options.name, options.barrierDismissible, false, options.anchorInWindow);
}

Route* Navigator::push(RouteKind kind, QWidget* content, const QString& name, bool dismissible, bool scrollControlled,
                       QRect anchor)
{
    auto* route = new Route(this, kind, content, name, dismissible);
    route->m_anchor = anchor;
    // A refused route comes back already done, so callers need no null test. It lives until
    // control returns to the event loop, long enough to be awaited at once.
    if (m_destroying || !content) {
        route->m_done = true;
        if (content)
            content->deleteLater();
        route->deleteLater();
        return route;
    }
    // Noted before the layer takes the keyboard, as the place to return to on closing. A focus in
    // another window is not noted.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        route->m_focusBefore = focus;
    else if (focus && focus->window() == window())
        route->m_focusBefore = focus;
    else if (!focus)
        // The keyboard waits for a control busy with its work: it goes back there.
        route->m_focusBefore = focusAwaitedIn(window());

    // Looked up before the new route joins the stack, or a new page would find itself.
    QWidget* previousPage = nullptr;
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if ((*it)->kind() == RouteKind::page) {
            previousPage = (*it)->content();
            break;
        }
    }
    m_routes.push_back(route);

    if (kind == RouteKind::page) {
        pushPageWidget(route, previousPage);
    } else {
        bool nested = false;
        bool blur = false;
        if (isBackdropKind(kind)) {
            // The veil is chosen before the route counts itself among the open ones.
            nested = BlurPolicy::instance().openCount() > 0;
            blur = modalBlurAllowed(nested);
            // From here on the route counts as open, until the layer's destructor takes it off
            // again.
            BlurPolicy::instance().install();
        }
        // The keyboard may be nowhere while the route is up (the control it was on deleted by a
        // content made again): a Tab then reaches the window, whose own tab order would walk the
        // page under the veil. The window's presses are watched from the first modal route on.
        if (QWidget* host = window(); host && host != m_keyWindow) {
            // The filter follows the navigator if it has been moved to another window, so that one
            // window at a time is watched.
            if (m_keyWindow)
                m_keyWindow->removeEventFilter(this);
            m_keyWindow = host;
            host->installEventFilter(this);
        }
        auto* layer = new RouteLayer(this, route, nested, blur, scrollControlled);
        // Has to precede refreshBackdrop(): backdropFor() paints the routes from the bottom up and
        // recognises where to stop by this pointer.
        route->m_layer = layer;
        layer->refreshBackdrop();
        // The order matters up to show(): placing comes before the picture, so it has the right
        // size, and the value 0 comes before the layer appears, so it does not flash fully open.
        layer->relayout();
        layer->beginTransition();
        layer->setValue(0.0, false);
        layer->show();
        layer->raise();
        // Takes the keyboard off the page at once; keys typed during the entrance arrive at the
        // layer, which brings the content in for them.
        layer->setFocus(Qt::OtherFocusReason);
        QPointer<RouteLayer> guard(layer);
        QPointer<Route> routeGuard(route);
        animate(
            layer->forwardMs(),
            [guard](double t) {
                if (guard)
                    guard->setValue(t, false);
            },
            [this, guard, routeGuard]() {
                // The route may have been closed during its entrance. Its live content must not
                // appear again then, nor take the keyboard.
                if (!guard || !routeGuard || routeGuard->isDone())
                    return;
                guard->setValue(1.0, false);
                // Comes before moveFocusInto(), which passes over hidden controls and would find
                // no tab stop in content that is still put away.
                guard->endTransition();
                moveFocusInto(routeGuard);
                qCDebug(lcUi).noquote() << "route shown" << routeLabel(routeGuard);
            });
    }
    // With a duration of zero the entrance has already ended here, and "route shown" is traced
    // before "route opened".
    qCDebug(lcUi).noquote() << "route opened" << routeLabel(route);
    Q_EMIT topmostChanged();
    return route;
}

void Navigator::pushPageWidget(Route* route, QWidget* previousPage)
{
    QWidget* page = route->content();
    page->setParent(this);
    page->setGeometry(rect());
    // The first page has nothing to fade over, so it appears directly.
    const bool instant = Motion::reduced() || !previousPage;
    if (instant) {
        page->show();
        page->raise();
        if (previousPage)
            previousPage->hide(); // kept alive (and its state) under the new page
        moveFocusInto(route);
        return;
    }
    // Shown just long enough to be laid out and photographed. The previous page stays visible
    // under the picture until the fade is over.
    page->show();
    if (page->layout())
        page->layout()->activate();
    const QPixmap shot = page->grab();
    page->hide();
    auto* shotWidget = new PageShot(shot, this);
    shotWidget->setValue(0.0);
    shotWidget->show();
    shotWidget->raise();
    QPointer<PageShot> shotGuard(shotWidget);
    QPointer<QWidget> pageGuard(page);
    QPointer<QWidget> previousGuard(previousPage);
    QPointer<Route> routeGuard(route);
    const QEasingCurve curve = Motion::standardCurve();
    animate(
        Motion::pageForwardMs,
        [shotGuard, curve](double t) {
            if (shotGuard)
                shotGuard->setValue(curve.valueForProgress(t));
        },
        [this, shotGuard, pageGuard, previousGuard, routeGuard]() {
            // Hidden at once: a picture of a route must not outlive its transition on screen.
            if (shotGuard) {
                shotGuard->hide();
                shotGuard->deleteLater();
            }
            // A page closed during its fade stays hidden; removeAbove() has already seen to its
            // removal.
            if (!routeGuard || routeGuard->isDone())
                return;
            if (pageGuard) {
                pageGuard->show();
                pageGuard->raise();
            }
            // Routes pushed meanwhile stay above the page.
            for (Route* r : m_routes) {
                if (r == routeGuard)
                    continue;
                const auto index = std::find(m_routes.begin(), m_routes.end(), r)
                                   - std::find(m_routes.begin(), m_routes.end(), routeGuard.data());
                // The page was just raised over everything. Going up the stack and raising each
                // later route in turn restores their order above it.
                if (index > 0) {
                    if (r->m_layer)
                        r->m_layer->raise();
                    else if (r->content())
                        r->content()->raise();
                }
            }
            // Only hidden, not deleted: the page keeps its state and is shown again when the one
            // above it closes.
            if (previousGuard && previousGuard != pageGuard)
                previousGuard->hide();
            moveFocusInto(routeGuard);
        });
}

void Navigator::animatePageOut(QWidget* leaving)
{
    if (!leaving)
        return;
    // A page closed while it was still fading in is hidden behind its picture, so it also takes
    // this short way out.
    if (Motion::reduced() || !leaving->isVisible()) {
        leaving->hide();
        leaving->deleteLater();
        return;
    }
    const QPixmap shot = leaving->grab();
    // The page hides at once and its picture fades in its place; removeAbove() has already shown
    // the page beneath.
    leaving->hide();
    auto* shotWidget = new PageShot(shot, this);
    shotWidget->setValue(1.0);
    shotWidget->show();
    shotWidget->raise();
    QPointer<PageShot> shotGuard(shotWidget);
    QPointer<QWidget> leavingGuard(leaving);
    const QEasingCurve curve = Motion::standardCurve();
    animate(
        Motion::pageReverseMs,
        [shotGuard, curve](double t) {
            if (shotGuard)
                shotGuard->setValue(1.0 - curve.valueForProgress(t));
        },
        [shotGuard, leavingGuard]() {
            if (shotGuard) {
                shotGuard->hide();
                shotGuard->deleteLater();
            }
            if (leavingGuard)
                leavingGuard->deleteLater();
        });
}

// Calls step with values from 0 to 1 and done at the end. For a duration of zero or less both run
// before it returns, so callers must have everything ready before the call.
void Navigator::animate(int ms, std::function<void(double)> step, std::function<void()> done)
{
    if (ms <= 0) {
        step(1.0);
        done();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(ms);
    connect(animation, &QVariantAnimation::valueChanged, this, [step](const QVariant& v) { step(v.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [done, animation]() {
        // Deletion is only scheduled, so the animation is still valid while done() runs, whatever
        // that starts.
        animation->deleteLater();
        done();
    });
    // Entries whose animation has been deleted are null; they are dropped here, or the list would
    // grow with each transition.
    m_animations.erase(std::remove_if(m_animations.begin(), m_animations.end(), [](const auto& a) { return !a; }),
                       m_animations.end());
    m_animations.emplace_back(animation);
    animation->start();
}

bool Navigator::isAnimating() const
{
    // An animation that has ended stays in the list until it is deleted, so its state has to be
    // asked as well.
    return std::any_of(m_animations.begin(), m_animations.end(),
                       [](const auto& a) { return a && a->state() == QAbstractAnimation::Running; });
}

void Navigator::finishAnimations()
{
    // Finishing one may start none, but copy first: callbacks can touch the list.
    const auto running = m_animations;
    for (const auto& a : running) {
        // Jumping to the end makes Qt emit the last value and finished before the call returns.
        // Callers rely on this: right afterwards the live content stands in place.
        if (a && a->state() == QAbstractAnimation::Running)
            a->setCurrentTime(a->totalDuration());
    }
}

void Navigator::pop(std::optional<QVariant> result)
{
    if (m_routes.size() <= 1)
        return; // the first route stays: there is nothing to show below it
    // Unlike the functions below, this does not run the guard set by setProgrammaticPopGuard();
    // nor does Route::close().
    finishRoute(m_routes.back(), std::move(result));
}

void Navigator::popToFirst()
{
    if (m_popGuard)
        m_popGuard();
    // Keeps the first route alone; the callers of all the others resume without a result.
    removeAbove(1, nullptr, std::nullopt);
}

void Navigator::closeAllAtOnce()
{
    if (m_popGuard)
        m_popGuard();
    // A route that is still leaving from an earlier pop goes too.
    finishAnimations();
    // Without animation the layers are hidden before this returns, and their deletion waits for
    // the event loop.
    removeAbove(1, nullptr, std::nullopt, false);
}

void Navigator::popUntil(const Route* route)
{
    if (m_popGuard)
        m_popGuard();
    // Looked up after the guard, which may itself have changed the stack. An unknown route closes
    // nothing.
    const auto it = std::find(m_routes.begin(), m_routes.end(), route);
    if (it == m_routes.end())
        return;
    // The given route stays: at index 1 of four routes, two are kept and two removed.
    removeAbove(static_cast<int>(it - m_routes.begin()) + 1, nullptr, std::nullopt);
}

void Navigator::finishRoute(Route* route, std::optional<QVariant> result)
{
    const auto it = std::find(m_routes.begin(), m_routes.end(), route);
    if (it == m_routes.end())
        return;
    // Routes above the given one go with it. At index 1 of four, three are removed, and only that
    // route receives the result; the others end with none.
    removeAbove(static_cast<int>(it - m_routes.begin()), route, std::move(result));
}

// The order here is what callers depend on: the stack is shortened and the routes marked done,
// then the widgets and the keyboard are settled, and finished is emitted last. A resumed caller
// can thus open a new route at once without meeting a half-changed stack.
void Navigator::removeAbove(int keepCount, Route* resultRoute, std::optional<QVariant> result, bool animated)
{
    keepCount = std::max(0, keepCount);
    if (static_cast<int>(m_routes.size()) <= keepCount)
        return;
    // Take the routes off the stack first, so that callers resumed below see the final stack.
    std::vector<Route*> removed(m_routes.begin() + keepCount, m_routes.end());
    m_routes.resize(static_cast<std::size_t>(keepCount));
    std::reverse(removed.begin(), removed.end()); // topmost first
    // After the reversal the last entry is the lowest route removed. Its noted control lies in
    // what remains, while those of the routes above may lie in content that is going away.
    QPointer<QWidget> focusBack = removed.back()->m_focusBefore;

    // The page that becomes visible again, if a page was removed.
    QWidget* nowTopPage = nullptr;
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if ((*it)->kind() == RouteKind::page) {
            nowTopPage = (*it)->content();
            break;
        }
    }
    bool pageRemoved = false;
    for (Route* r : removed) {
        // Marked before any signal goes out, so a close() called from a resumed caller is ignored.
        r->m_done = true;
        if (r->kind() == RouteKind::page)
            pageRemoved = true;
    }
    if (pageRemoved && nowTopPage) {
        // Shown again before the upper page leaves, so something already stands behind its fading
        // picture.
        nowTopPage->setGeometry(rect());
        nowTopPage->show();
    }
    // The remaining routes keep their stacking order.
    for (Route* r : m_routes) {
        if (r->m_layer)
            r->m_layer->raise();
        else if (r->content())
            r->content()->raise();
    }

    bool first = true;
    for (Route* r : removed) {
        // Only the topmost route moves out; the ones beneath it disappear at once instead of all
        // animating together.
        const bool animateOut = first && animated;
        first = false;
        if (r->kind() == RouteKind::page) {
            QWidget* page = r->content();
            if (page && animateOut)
                animatePageOut(page);
            else if (page) {
                page->hide();
                page->deleteLater();
            }
            continue;
        }
        RouteLayer* layer = r->m_layer;
        if (!layer)
            continue;
        layer->stopSampling(); // an opening cut short records nothing
        // While it fades, the layer lets clicks through to what is below, so the user need not
        // wait for it.
        layer->setAttribute(Qt::WA_TransparentForMouseEvents);
        layer->clearFocus();
        if (!animateOut) {
            layer->hide();
            layer->deleteLater();
            continue;
        }
        // Takes a fresh picture of the content as it looks now and hides the live widgets for
        // good.
        layer->beginTransition();
        QPointer<RouteLayer> guard(layer);
        animate(
            layer->reverseMs(),
            [guard](double t) {
                if (guard)
                    guard->setValue(1.0 - t, true);
            },
            [guard]() {
                if (!guard)
                    return;
                guard->hide();
                guard->deleteLater(); // takes the content with it
            });
    }

    // Done before the callers resume, so a caller that moves the focus itself has the last word,
    // and a dialog it opens notes the right control to return to.
    restoreFocus(focusBack);
    for (const Route* r : removed)
        qCDebug(lcUi).noquote() << "route closed" << routeLabel(r);
    Q_EMIT topmostChanged();
    for (Route* r : removed) {
        // Foreign code runs inside the signal and may delete the route, so it is checked again
        // before its deletion is scheduled.
        QPointer<Route> guard(r);
        const std::optional<QVariant> value = r == resultRoute ? result : std::nullopt;
        Q_EMIT r->finished(value);
        if (guard)
            guard->deleteLater();
    }
}

void Navigator::moveFocusInto(Route* route)
{
    // A route covered by another must not pull the keyboard under it, for example when its
    // entrance ends after a second dialog opened.
    if (!route || route != topmost())
        return;
    QWidget* root = route->m_layer ? static_cast<QWidget*>(route->m_layer) : route->content();
    if (!root)
        return;
    QWidget* focus = QApplication::focusWidget();
    // The layer holding the keyboard itself does not count as a choice: that is the state during
    // the entrance, and the focus should now go on to a control.
    if (focus && focus != root && root->isAncestorOf(focus))
        return; // the user (or the content) already chose
    QWidget* target = route->content() ? firstFocusable(route->content()) : nullptr;
    // With no tab stop in the content the layer keeps the keyboard, so Escape still reaches it.
    if (!target)
        target = route->m_layer ? static_cast<QWidget*>(route->m_layer) : route->content();
    target->setFocus(Qt::OtherFocusReason);
}

void Navigator::restoreFocus(QPointer<QWidget> target)
{
    Route* top = topmost();
    // The noted control takes the keyboard only if it can be seen and used and no other route lies
    // over it.
    if (target && target->isVisible() && target->isEnabled() && (!top || !isCovered(target))) {
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Still busy: the control takes the keyboard back itself once its work ends. The keyboard
    // leaves the closing dialog meanwhile: hidden, it would hand it on to the page's next control.
    if (target && target == focusAwaitedIn(window())) {
        if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
            focus->clearFocus();
        return;
    }
    // The control is gone or cannot take the keyboard, so the route now on top chooses as it does
    // on opening.
    if (top)
        moveFocusInto(top);
}

Route* Navigator::topmost() const { return m_routes.empty() ? nullptr : m_routes.back(); }

// Searches from the top for the route whose layer or page contains the widget. A route that is
// animating out is no longer on the stack, so its widgets answer null.
Route* Navigator::routeOf(const QWidget* w) const
{
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        Route* r = *it;
        const QWidget* root = r->m_layer ? static_cast<QWidget*>(r->m_layer) : r->content();
        if (root && (root == w || root->isAncestorOf(w)))
            return r;
    }
    return nullptr;
}

bool Navigator::hasLeft(const QWidget* w)
{
    const Navigator* nav = w ? of(w) : nullptr;
    // True for a widget still inside the navigator whose route has been removed, as during a
    // closing animation. It is false for the navigator itself, during its destruction and for a
    // widget under no navigator.
    return nav && nav != w && !nav->m_destroying && !nav->routeOf(w);
}

bool Navigator::isCovered(const QWidget* w) const
{
    if (!w)
        return false;
    const Route* r = routeOf(w);
    // A widget that belongs to no route, such as one outside the navigator, does not count as
    // covered.
    return r && r != topmost();
}

int Navigator::depth() const { return static_cast<int>(m_routes.size()); }

void Navigator::setProgrammaticPopGuard(std::function<void()> guard) { m_popGuard = std::move(guard); }

QImage Navigator::backdropFor(const RouteLayer* layer) const
{
    const qreal dpr = devicePixelRatioF();
    // Made in device pixels with the ratio set, so the painter works in logical coordinates: 800 x
    // 600 at ratio 1.5 gives an image of 1200 x 900.
    QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Palette::current().background());
    QPainter p(&image);
    // What lies behind: every route below this layer that is shown, in stacking order.
    for (Route* r : m_routes) {
        // The layer itself and whatever lies above must not appear in their own background.
        if (r->m_layer == layer)
            break;
        QWidget* w = r->m_layer ? static_cast<QWidget*>(r->m_layer) : r->content();
        // Hidden pages lower in the stack are skipped; each visible widget is painted at its own
        // place in the navigator.
        if (w && w->isVisible())
            w->render(&p, w->pos(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    }
    p.end();
    return image;
}

void Navigator::handleEscape()
{
    Route* top = topmost();
    // A modal that may not be dismissed stays open.
    if (top && top->isModal() && top->barrierDismissible())
        top->close(std::nullopt);
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (Route* r : m_routes) {
        if (r->m_layer)
            r->m_layer->setGeometry(rect());
        else if (r->content())
            r->content()->setGeometry(rect());
    }
    // Layers on their way out and the pictures of moving pages are not on the stack, so the loop
    // above misses them; they are found here among the direct children.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (dynamic_cast<PageShot*>(child) || dynamic_cast<RouteLayer*>(child))
            child->setGeometry(rect());
    }
}

void Navigator::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Route* top = topmost();
        if (top && top->isModal()) {
            // Accepted whether or not the route can be dismissed, so an Escape meant for a modal
            // does not act on something further up.
            event->accept();
            handleEscape();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool Navigator::eventFilter(QObject* watched, QEvent* event)
{
    // A Tab with the keyboard nowhere goes into the topmost modal route, as the route's own
    // first control takes it when the route opens; never to the page or a route it covers.
    if (watched == m_keyWindow && event->type() == QEvent::KeyPress && !QApplication::focusWidget()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        Route* top = topmost();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && top && top->m_layer && !top->isDone()) {
            moveFocusInto(top);
            // Swallows the key, or the window would go on to move the focus along its own order.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* firstTabStop(QWidget* root)
{
    if (!root)
        return nullptr;
    if (acceptsTabFocus(root))
        return root;
    // The chain is a ring through the whole window, so widgets outside the root are skipped and
    // the walk ends on coming back to it. Unlike firstFocusable(), it respects an order set with
    // setTabOrder().
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain())
        if (root->isAncestorOf(w) && acceptsTabFocus(w) && w->isVisibleTo(root))
            return w;
    return nullptr;
}

} // namespace kv
