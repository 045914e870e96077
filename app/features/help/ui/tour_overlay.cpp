/*
 * Draws a guided tour over a window and turns its keys and clicks into moves of the
 * TourController. The controller's changed signal starts enterStep(), which runs the step's entry
 * action, hands the step to the bubble, scrolls the target into view and calls retarget(). That
 * stores the measured rectangle, from which highlight() derives the place that painting, bubble
 * and confetti share. The bubble animates its own switch and emits switching, on which the overlay
 * calls place() to fit it again. As an entry spans several waits, m_generation marks the latest
 * one and older ones drop out.
 */
#include "features/help/ui/tour_overlay.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "features/help/logic/tour_steps.h"
#include "features/help/ui/accent_tile.h"
#include "kit/controls/buttons.h"
#include "kit/controls/motion.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/tour_anchor.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
namespace geo = tour_geometry;

namespace {

constexpr int kGlideMs = 240;
constexpr int kSwitchMs = 240; // the bubble's change of step
constexpr int kPulseMs = 1400;
constexpr int kFadeMs = 240;
constexpr int kBurstMs = 1200;
// Milliseconds after which an entered step's target is measured again. All are counted from the
// same moment, so the last look comes 3 s in, not after the sum of them.
constexpr int kRemeasures[] = {140, 340, 700, 1200, 2000, 3000};
constexpr int kActionGap = 8; // between the bubble's buttons, and between their rows

// Runs evenly from 0 to 1 and repaints the given widget on the way. That widget is also the
// connection's context, so no frame reaches it once it is destroyed.
QVariantAnimation* makeAnimation(QObject* parent, int ms, QWidget* repaint)
{
    auto* animation = new QVariantAnimation(parent);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(ms);
    QObject::connect(animation, &QVariantAnimation::valueChanged, repaint, [repaint] { repaint->update(); });
    return animation;
}

// Outside a run the animation's own value is ignored, as it may be left over from an earlier run.
// If m_move is stopped at 0.4, highlight() still reads 1 and the ring sits on its target, not 40 %
// of the way there.
double valueOf(const QVariantAnimation* animation, double atRest)
{
    return animation->state() == QAbstractAnimation::Running ? animation->currentValue().toDouble() : atRest;
}

// Confetti over everything, never in the pointer's way.
class ConfettiLayer : public QWidget {
public:
    // Both callbacks are asked at each paint, so the burst follows the highlight if that moves
    // while the pieces fly.
    ConfettiLayer(QWidget* parent, std::function<double()> progress, std::function<QPointF()> origin)
        : QWidget(parent), m_progress(std::move(progress)), m_origin(std::move(origin))
    {
        setObjectName(u"tour-confetti"_s);
        // The layer is raised above the bubble and covers the whole overlay, so without this it
        // would take the clicks meant for the buttons.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    // Set by startConfetti() and cleared when m_burst finishes. The progress alone can't tell the
    // two apart: it reads 1 at rest as well as at the end of a burst.
    bool burning = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!burning)
            return;
        const double t = m_progress();
        const Palette& palette = Palette::current();
        // Indexed by piece.colour, which has to stay within 0 to 4.
        const QColor colours[] = {palette.accent(), palette.success(), palette.warning(),
                                  QColor::fromRgba(tone::kConfettiBlue), palette.accentSoft()};
        const int alpha = geo::confettiAlpha(t);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (const geo::ConfettiPiece& piece : geo::confettiAt(t, m_origin(), 5)) {
            QColor colour = colours[piece.colour];
            colour.setAlpha(alpha);
            p.setBrush(colour);
            p.save();
            p.translate(piece.centre);
            // The rotation is in radians and QPainter turns by degrees: about 1.571 becomes 90. A
            // piece of size 10 is drawn as a disc 10 across or as a slip of 16 by 9.
            p.rotate(piece.rotation * 180 / M_PI);
            if (piece.disc)
                p.drawEllipse(QPointF(0, 0), piece.size / 2, piece.size / 2);
            else
                p.drawRoundedRect(QRectF(-0.8 * piece.size, -0.45 * piece.size, 1.6 * piece.size, 0.9 * piece.size), 1,
                                  1);
            p.restore();
        }
    }

private:
    std::function<double()> m_progress;
    std::function<QPointF()> m_origin;
};

} // namespace

// ---- overlay ---------------------------------------------------------------------------------

TourOverlay::TourOverlay(TourController* controller, QWidget* shell)
    : QWidget(shell), m_controller(controller), m_shell(shell), m_sleep(qtSleep()), m_shadow(6, 24, 0.35, 14)
{
    setObjectName(u"guided-tour"_s);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // The overlay is the timer's context, so re-measures still pending when it is destroyed never
    // fire.
    m_schedule = [this](int ms, std::function<void()> fire) { QTimer::singleShot(ms, this, std::move(fire)); };
    m_shownIndex = controller ? controller->index() : 0;

    m_move = makeAnimation(this, kGlideMs, this);
    m_pulse = new QVariantAnimation(this);
    // One cycle goes there and back, 1400 ms up to 1 and 1400 ms down to 0, so the endless loop
    // has no jump where it starts over.
    m_pulse->setDuration(2 * kPulseMs);
    m_pulse->setStartValue(0.0);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setEndValue(0.0);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_fade = makeAnimation(this, kFadeMs, this);
    m_burst = makeAnimation(this, kBurstMs, this);
    // makeAnimation() has already seen to the repaint; the bubble needs placing too, since its
    // position is derived from the gliding highlight.
    connect(m_move, &QVariantAnimation::valueChanged, this, [this] { place(); });

    m_bubble = new TourBubble(controller, this);
    // The bubble knows its height of the moment, but its position depends on the overlay's
    // highlight and side, so the overlay has to place it.
    connect(m_bubble, &TourBubble::switching, this, [this] {
        place();
        update();
    });
    m_confetti = new ConfettiLayer(
        this, [this] { return valueOf(m_burst, 1); }, [this] { return geo::confettiOrigin(highlight(), size()); });
    connect(m_burst, &QVariantAnimation::valueChanged, m_confetti, [this] { m_confetti->update(); });
    connect(m_burst, &QVariantAnimation::finished, this, [this] {
        static_cast<ConfettiLayer*>(m_confetti)->burning = false;
        m_confetti->update();
    });

    if (shell) {
        setGeometry(shell->rect());
        shell->installEventFilter(this);
    }
    // On the application rather than the shell alone, because a key goes to the widget with the
    // focus and a filter on the shell doesn't see what its children receive. eventFilter() narrows
    // this down to the overlay's own window.
    qApp->installEventFilter(this);
    // A new entry may start while an earlier one still waits; enterStep() sorts that out by
    // generation.
    if (controller)
        connect(controller, &TourController::changed, this, [this] {
            if (m_controller && m_controller->active())
                launch(enterStep(), u"tour step"_s);
            else
                hide();
        });
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    // Under reduced motion neither is started, and the resting values hold: full opacity and no
    // pulse.
    if (!Motion::reduced()) {
        m_pulse->start();
        m_fade->start();
    }
    // After the first frame, once whoever made it has set it up.
    QPointer<TourOverlay> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                launch(self->enterStep(), u"tour step"_s);
        },
        Qt::QueuedConnection);
}

TourOverlay::~TourOverlay()
{
    // qApp is null once the application object is gone, which an overlay may outlast.
    if (qApp)
        qApp->removeEventFilter(this);
}

void TourOverlay::setTime(SleepFor sleep, Schedule schedule)
{
    // enterStep() waits on its own copy of the sleep, so replacing it here doesn't touch a wait
    // under way.
    m_sleep = std::move(sleep);
    m_schedule = std::move(schedule);
}

// The cast holds because the constructor is the one place that sets m_confetti, and it stores a
// ConfettiLayer. The header has to name it as a QWidget, as the class is local to this file.
bool TourOverlay::confettiRunning() const { return static_cast<ConfettiLayer*>(m_confetti)->burning; }

// The cut-out as drawn now: between m_from and m_target while m_move runs, on m_target otherwise.
// No value means there is no target to show, and the window is dimmed as a whole.
std::optional<QRectF> TourOverlay::highlight() const
{
    if (!m_target)
        return std::nullopt;
    const double v = valueOf(m_move, 1);
    return geo::glide(m_from.value_or(*m_target), *m_target, v);
}

// Tries the step's anchor first and its fallback second. The widget is looked up anew on each call
// and not kept, so a screen that has rebuilt its widgets is still measured correctly.
QWidget* TourOverlay::target() const
{
    if (!m_controller || m_shownIndex >= m_controller->count())
        return nullptr;
    const TourStep& step = m_controller->steps()[std::size_t(m_shownIndex)];
    QWidget* window = this->window();
    if (step.anchor)
        if (QWidget* found = findTourAnchor(window, *step.anchor))
            return found;
    if (step.fallback)
        return findTourAnchor(window, *step.fallback);
    return nullptr;
}

// Gives no value while the target or the overlay is hidden, since the geometry of a hidden widget
// says nothing about what the user sees.
std::optional<QRectF> TourOverlay::measure() const
{
    QWidget* found = target();
    if (!found || !found->isVisible() || !isVisible())
        return std::nullopt;
    const TourStep& step = m_controller->steps()[std::size_t(m_shownIndex)];
    // Both corners are mapped to the window because the target is not a child of the overlay. A
    // target at (300, 120) in the window, under an overlay that starts at (0, 40), lies at (300,
    // 80) for the overlay.
    const QPoint at = found->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
    return geo::highlightOf(QRectF(at, found->size()), step.padding, size());
}

void TourOverlay::retarget(bool animate)
{
    const std::optional<QRectF> next = measure();
    // An unchanged place must not disturb a glide under way: the first re-measure comes after 140
    // ms, well within the glide's 240.
    if (next == m_target)
        return;
    const bool glide = animate && !Motion::reduced();
    // Read before m_from and m_target are replaced, so that a move begun in mid-glide sets out
    // from where the ring is seen. With no highlight until now there is nothing to glide from, and
    // the ring appears in place.
    const std::optional<QRectF> now = highlight();
    m_from = glide && now ? now : next;
    m_target = next;
    m_side = geo::sideFor(m_target, size(), geo::bubbleWidth(width()));
    // start() does nothing on a running animation, so a glide under way has to be stopped for the
    // new one to begin at 0.
    m_move->stop();
    if (glide)
        m_move->start();
    // Without a glide no frame follows to place the bubble, so it is done here.
    place();
    traceRing();
}

void TourOverlay::traceRing()
{
    // The pulse repeats for as long as the step is shown; a run that waits for the screen to
    // hold still looks past the only part of it that moves.
    if (!lcUi().isDebugEnabled() || !m_controller || m_controller->count() == 0)
        return;
    QString line = u"none"_s;
    if (m_target) {
        const TourStep& step = m_controller->steps()[std::size_t(std::min(m_shownIndex, m_controller->count() - 1))];
        const QRect reach = geo::ringReach(*m_target, geo::cutRadius(*m_target, step.radius)).toAlignedRect();
        const QPoint at = mapToGlobal(reach.topLeft());
        line = u"%1 %2 %3 %4"_s.arg(at.x()).arg(at.y()).arg(reach.width()).arg(reach.height());
    }
    // enterStep() traces once more after retarget(), which returns early when the place is the
    // same; a line already told is not repeated.
    if (line == m_tracedRing)
        return;
    m_tracedRing = line;
    qCDebug(lcUi).noquote() << "tour ring" << line;
}

// Fits the bubble to the highlight and side of the moment. The width comes first, because the
// texts wrap and the height follows from it.
void TourOverlay::place()
{
    const double width = geo::bubbleWidth(this->width());
    const QRectF box = geo::bubbleRect(highlight(), m_side, width, size(), m_bubble->shownHeight(int(width)));
    m_bubble->setGeometry(box.toAlignedRect());
    m_confetti->setGeometry(rect());
    m_confetti->raise();
    update();
}

QCoro::Task<void> TourOverlay::enterStep()
{
    // Raised before the first wait, so that an entry still suspended finds its number outdated. If
    // the user moves on while entry 2 awaits its action, that entry wakes to a generation of 3 and
    // returns without touching the screen.
    const int generation = ++m_generation;
    m_settled = false;
    // The overlay or the controller may be gone after a wait, so both are held by QPointer and
    // checked before they are used again.
    QPointer<TourOverlay> self(this);
    QPointer<TourController> controller = m_controller;
    if (!controller || !controller->active())
        co_return;
    // A copy, since the function object has to live for as long as the coroutine it started is
    // awaited.
    const std::function<QCoro::Task<void>()> action = controller->current().onEnter;
    if (action) {
        try {
            co_await action();
        } catch (...) {
            // A step whose way there failed is shown all the same.
        }
    }
    // self is tested first because the generation is read through it. After each wait this has to
    // be asked before a member is touched.
    const auto stale = [&] {
        return !self || generation != self->m_generation || !controller || !controller->active();
    };
    if (stale())
        co_return;
    m_shownIndex = controller->index();
    m_bubble->showStep(m_shownIndex);
    // showStep() can emit switching before it has set the new texts, so the height is worked out
    // again now that they are in.
    place();
    const SleepFor sleep = m_sleep;
    co_await sleep(0ms); // the step's screen lays itself out
    if (stale())
        co_return;
    // Scrolling an inner area moves the target within the outer ones, so working outwards lets
    // each area start from the target's final place inside it. An area whose content doesn't hold
    // the target is passed over. All of it comes before retarget(), which would otherwise measure
    // the place before scrolling.
    if (QWidget* found = target()) {
        // Every enclosing scroll area, the innermost first, at once.
        for (QWidget* at = found->parentWidget(); at; at = at->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(at))
                if (area->widget() && area->widget()->isAncestorOf(found))
                    area->ensureWidgetVisible(found, 0, 0);
    }
    retarget(true);
    // Once per overlay: going back from the last step and on to it again starts no second burst.
    if (controller->onLast() && !m_confettiFired && !Motion::reduced()) {
        m_confettiFired = true;
        startConfetti();
    }
    // They carry the generation, so those of a step already left do nothing. They jump rather than
    // glide, which keeps the ring on a target that is itself still shifting.
    for (const int ms : kRemeasures)
        m_schedule(ms, [self, generation] {
            if (self && generation == self->m_generation)
                self->retarget(false);
        });
    // An entry that was overtaken never gets here, so this stays false until the newest one has
    // measured its target.
    m_settled = true;
    traceRing();
    qCDebug(lcUi).noquote() << "tour step" << m_shownIndex + 1;
}

void TourOverlay::startConfetti()
{
    static_cast<ConfettiLayer*>(m_confetti)->burning = true;
    m_burst->stop();
    m_burst->start();
}

void TourOverlay::paintEvent(QPaintEvent*)
{
    if (!m_controller || !m_controller->active())
        return;
    const Palette& palette = Palette::current();
    const bool reduced = Motion::reduced();
    const double f = reduced ? 1 : valueOf(m_fade, 1);
    QColor scrim = QColor::fromRgba(tone::kTourScrim);
    // Halfway through the fade a dark theme has an alpha of 0.66 * 0.5 = 0.33.
    scrim.setAlphaF(float((palette.roles.dark ? 0.66 : 0.56) * f));
    QColor ring = palette.accent();
    ring.setAlphaF(float(f));
    // Eased here and not on the animation, where the curve would span the whole cycle instead of
    // each half: a raw 0.25 becomes 0.125. The factor f lets the pulse grow in with the fade.
    const double phase = reduced ? 0 : f * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(valueOf(m_pulse, 0));

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const std::optional<QRectF> h = highlight();
    if (!h) {
        p.fillRect(rect(), scrim);
    } else {
        const TourStep& step = m_controller->steps()[std::size_t(std::min(m_shownIndex, m_controller->count() - 1))];
        const double r = geo::cutRadius(*h, step.radius);
        QPainterPath all;
        all.addRect(rect());
        QPainterPath hole;
        hole.addRoundedRect(*h, r, r);
        // The hole is left out of the fill because the target belongs to other widgets below, and
        // a scrim once painted over them could not be taken off again.
        p.fillPath(all.subtracted(hole), scrim);
        const geo::Ring pulse = geo::ringAt(*h, r, phase);
        QColor pulseColour = ring;
        pulseColour.setAlphaF(float(ring.alphaF() * pulse.opacity));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(pulseColour, pulse.width));
        p.drawRoundedRect(pulse.rect, pulse.radius, pulse.radius);
        p.setPen(QPen(ring, 2));
        p.drawRoundedRect(*h, r, r);
        // A 14 px square turned by 45 degrees, so its corners reach about 10 px from its centre.
        // The bubble is a child and is painted after its parent, so it hides whatever part of the
        // square lies beneath it and a point is left.
        if (const auto arrow = geo::arrowCentre(h, m_side, size())) {
            p.save();
            p.translate(*arrow);
            p.rotate(45);
            p.setPen(QPen(palette.borderStrong(), 1));
            p.setBrush(palette.surface());
            p.drawRect(QRectF(-7, -7, 14, 14));
            p.restore();
        }
    }
    // Painted by the overlay, as the bubble can't draw outside its own bounds.
    m_shadow.paint(p, m_bubble->geometry());
}

void TourOverlay::mousePressEvent(QMouseEvent* event)
{
    // A tap on the scrim only gives the keys back to the tour.
    setFocus(Qt::MouseFocusReason);
    // An ignored press would be passed on to the parent, which is the shell under the tour.
    event->accept();
}

bool TourOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_shell && (event->type() == QEvent::Resize)) {
        setGeometry(m_shell->rect());
        QPointer<TourOverlay> self(this);
        // Once the window has laid itself out at its new size.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->retarget(false);
            },
            Qt::QueuedConnection);
        // The bubble follows at once, using the target as last measured. The queued retarget()
        // can't stand in for this, since it returns without placing when the target has not moved.
        place();
        return false;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    // Objects that are not widgets, and widgets in another window such as a dialog, keep their
    // keys. So does this window once the overlay is hidden.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window() || !isVisible())
        return false;
    // Every key of the window is the tour's: no shortcut, menu or help key answers under it.
    event->accept();
    // An accepted ShortcutOverride makes Qt deliver the key as an ordinary press instead of
    // triggering a shortcut. The same stroke therefore comes back as a KeyPress, and acting on
    // that alone moves the tour once.
    if (type == QEvent::KeyPress)
        handleKey(static_cast<QKeyEvent*>(event));
    // Keeps the key from the widget it was sent to, even a text field that has the focus.
    return true;
}

void TourOverlay::handleKey(QKeyEvent* event)
{
    if (!m_controller)
        return;
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        m_controller->skip();
        return;
    }
    // A key held down moves the tour by one step instead of racing to its end. Escape is dealt
    // with above, so its repeats still count.
    if (event->isAutoRepeat())
        return;
    if (key == Qt::Key_Right || key == Qt::Key_Return || key == Qt::Key_Enter)
        m_controller->next();
    else if (key == Qt::Key_Left)
        m_controller->previous();
}

// ---- bubble ----------------------------------------------------------------------------------

TourBubble::TourBubble(TourController* controller, QWidget* parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(u"tour-bubble"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    m_counter = new QLabel(this);
    m_counter->setObjectName(u"tourCounter"_s);
    QFont small = TextStyles::font(TextStyle::labelSmall);
    small.setBold(true);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    m_counter->setFont(small);
    setTextRole(m_counter, PaletteRole::inkMuted);
    m_close = new QToolButton(this);
    m_close->setObjectName(u"tourClose"_s);
    m_close->setIcon(makeIcon(icon::close, PaletteRole::inkMuted));
    m_close->setIconSize(QSize(16, 16));
    m_close->setAutoRaise(true);
    m_close->setToolTip(Strings::of(u"tour2.skip"_s));
    m_close->setFocusPolicy(Qt::NoFocus);
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->skip();
    });
    header->addWidget(m_counter, 1);
    header->addWidget(m_close);
    column->addLayout(header);

    // Title and text sit in a scroll area, so they can be scrolled when the bubble gets less
    // height than naturalHeight() asks for, while header and buttons stay put.
    auto* content = new QWidget;
    content->setObjectName(u"tourContent"_s);
    m_content = content;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_tile = new AccentTile({}, 28, 8, 16, content);
    m_title = new QLabel(content);
    m_title->setObjectName(u"tourTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    QFont title = TextStyles::font(TextStyle::titleSmall);
    title.setBold(true);
    m_title->setFont(title);
    titleRow->addWidget(m_tile, 0, Qt::AlignTop);
    titleRow->addWidget(m_title, 1);
    contentColumn->addLayout(titleRow);
    m_body = new QLabel(content);
    m_body->setObjectName(u"tourBody"_s);
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setFont(TextStyles::font(TextStyle::bodyMedium));
    setTextRole(m_body, PaletteRole::inkMuted);
    contentColumn->addWidget(m_body);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"tourScroll"_s);
    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyStyle(m_scroll, {StyleRule(u"QScrollArea, QScrollArea > QWidget > QWidget"_s).transparentBackground()});
    column->addWidget(m_scroll, 1);

    m_actions = new QGridLayout;
    m_actions->setHorizontalSpacing(kActionGap);
    m_actions->setVerticalSpacing(kActionGap);
    // Column 1 stays empty and takes up the spare width, which pushes the previous and next
    // buttons to the right edge.
    m_actions->setColumnStretch(1, 1);
    m_skip = makeButton(u"tourSkip"_s, ButtonVariant::Text, this);
    m_previous = makeButton(u"tourPrevious"_s, ButtonVariant::Outlined, this);
    m_next = makeButton(u"tourNext"_s, ButtonVariant::Filled, this);
    // A click must not take the focus from the overlay.
    for (QPushButton* button : {m_skip, m_previous, m_next})
        button->setFocusPolicy(Qt::NoFocus);
    connect(m_skip, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->skip();
    });
    connect(m_previous, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->previous();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (m_controller)
            m_controller->next();
    });
    // The skip button joins the grid in arrangeActions(), which showStep() calls.
    m_actions->addWidget(m_previous, 0, 2);
    m_actions->addWidget(m_next, 0, 3);
    column->addLayout(m_actions);

    m_switch = new QVariantAnimation(this);
    m_switch->setStartValue(0.0);
    m_switch->setEndValue(1.0);
    m_switch->setEasingCurve(Motion::standardCurve());
    connect(m_switch, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { switchFrame(v.toDouble()); });
    // By now the animation counts as stopped, so the overlay places the bubble at its natural
    // height.
    connect(m_switch, &QVariantAnimation::finished, this, [this] { switchFrame(1); });

    if (controller)
        showStep(controller->index());
}

void TourBubble::switchFrame(double v)
{
    // Made at the first frame and owned by the content from then on, as setGraphicsEffect() takes
    // it over.
    if (!m_fade) {
        m_fade = new QGraphicsOpacityEffect(m_content);
        m_content->setGraphicsEffect(m_fade);
    }
    setFadeOpacity(m_fade, v);
    // From 4 % of the content's width to the right.
    const int offset = v >= 1 ? 0 : int(std::lround(0.04 * m_content->width() * (1 - v)));
    // Content 300 px wide starts 12 px in, stands at 6 halfway and ends at 0. The margin moves
    // rather than the widget, whose position belongs to the scroll area.
    m_content->layout()->setContentsMargins(offset, 0, 0, 0);
    update();
    Q_EMIT switching();
}

// From step 1 to step 2 of 4 the share goes from 0.25 to 0.5, and halfway through the switch it is
// 0.375.
double TourBubble::shownProgress() const
{
    if (m_switch->state() != QAbstractAnimation::Running)
        return m_progress;
    return m_progressFrom + (m_progress - m_progressFrom) * m_switch->currentValue().toDouble();
}

// From 180 to a natural 220, a quarter of the way gives 190. Without an earlier height there is
// nothing to move from, and the natural one applies at once.
int TourBubble::shownHeight(int width) const
{
    const int natural = naturalHeight(width);
    if (m_switch->state() != QAbstractAnimation::Running || m_heightFrom <= 0)
        return natural;
    return int(std::lround(m_heightFrom + (natural - m_heightFrom) * m_switch->currentValue().toDouble()));
}

// Expects a tour of at least one step, as both the clamp and the division by count rest on it. An
// index out of range shows the nearest step.
void TourBubble::showStep(int index)
{
    if (!m_controller)
        return;
    const int count = m_controller->count();
    const int before = m_index;
    m_index = std::clamp(index, 0, count - 1);
    const TourStep& step = m_controller->steps()[std::size_t(m_index)];
    // The first step shown has m_index at -1 before it and so appears without a switch, as does a
    // repeat of the current step.
    const bool moves = before >= 0 && before != m_index && Motion::of(kSwitchMs) > 0;
    // Both starting points are taken before m_progress changes and the switch stops, so a step
    // change in the middle of a switch carries on from what is on screen.
    m_progressFrom = shownProgress();
    m_heightFrom = height();
    m_progress = double(m_index + 1) / count;
    m_switch->stop();
    if (moves) {
        m_switch->setDuration(Motion::of(kSwitchMs));
        m_switch->start();
    } else {
        switchFrame(1);
    }
    m_counter->setText(Strings::of(u"tour.progress"_s,
                                   {{u"n"_s, QString::number(m_index + 1)}, {u"total"_s, QString::number(count)}}));
    m_tile->setIcon(step.icon);
    m_title->setText(Strings::of(step.titleKey));
    m_body->setText(Strings::of(step.bodyKey));
    const bool last = m_index == count - 1;
    m_skip->setText(Strings::of(u"tour2.skip"_s));
    m_skip->setVisible(!last);
    m_previous->setText(Strings::of(u"tour.previous"_s));
    m_previous->setVisible(m_index > 0);
    m_next->setText(Strings::of(last ? u"tour.finish"_s : u"tour.next"_s));
    // Texts and visibility of the buttons have changed while the width may not have, so
    // resizeEvent() would not see to this.
    arrangeActions(width());
    update();
}

// Adds up by hand what the constructor lays out, so its margins and spacings of 10 have to match
// there. With a header of 24, content of 90 and buttons of 36 this gives 14 + 24 + 10 + 90 + 10 +
// 36 + 14 = 198, and 242 with a skip row of 36 and its gap of 8.
int TourBubble::naturalHeight(int width) const
{
    const QMargins margins = layout()->contentsMargins();
    const int inner = std::max(0, width - margins.left() - margins.right());
    QWidget* content = m_scroll->widget();
    const int contentHeight = content->layout()->totalHeightForWidth(inner);
    const int header = std::max(m_counter->sizeHint().height(), m_close->sizeHint().height());
    int actions = m_next->sizeHint().height();
    if (skipAbove(inner))
        actions += m_skip->sizeHint().height() + kActionGap;
    return margins.top() + header + 10 + contentHeight + 10 + actions + margins.bottom();
}

bool TourBubble::skipAbove(int inner) const
{
    // isHidden() tells what showStep() has set even before the bubble is on screen, when
    // isVisible() would be false for all three buttons.
    if (m_skip->isHidden())
        return false;
    // With 288 px inside, a skip of 130, next of 90 and previous of 80 need 130 + 8 + 90 + 8 + 80
    // = 316, so skip moves up. Without previous, 228 fits in one row.
    int row = m_skip->sizeHint().width() + kActionGap + m_next->sizeHint().width();
    if (!m_previous->isHidden())
        row += kActionGap + m_previous->sizeHint().width();
    return row > inner;
}

void TourBubble::arrangeActions(int width)
{
    // A long "skip" (Dutch, German) leaves no room for the other two beside it on a narrow
    // card: it takes a row of its own above them rather than being cut.
    const QMargins margins = layout()->contentsMargins();
    const bool above = skipAbove(std::max(0, width - margins.left() - margins.right()));
    // Taken out first, since a widget added again would otherwise have two entries in the grid.
    m_actions->removeWidget(m_skip);
    m_actions->removeWidget(m_previous);
    m_actions->removeWidget(m_next);
    const int row = above ? 1 : 0;
    m_actions->addWidget(m_skip, 0, 0, 1, above ? 4 : 1, Qt::AlignLeft);
    m_actions->addWidget(m_previous, row, 2);
    m_actions->addWidget(m_next, row, 3);
}

void TourBubble::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // During a switch the height changes from frame to frame, but the arrangement depends on the
    // width alone.
    if (event->size().width() != event->oldSize().width())
        arrangeActions(event->size().width());
}

void TourBubble::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the 1 px border falls on whole pixels and isn't cut at the edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 14, 14);
    p.fillPath(shape, palette.surface());
    // The progress along the top edge, inside the card's corners.
    p.save();
    // Without the clip the straight bar would stick out past the rounded corners. On a card 320 px
    // wide, step 2 of 8 fills 80 px.
    p.setClipPath(shape);
    p.fillRect(QRectF(0, 0, width(), 3), palette.border());
    p.fillRect(QRectF(0, 0, width() * shownProgress(), 3), palette.accent());
    p.restore();
    // Drawn last, so that the border lies over the ends of the bar.
    p.setPen(QPen(palette.borderStrong(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

} // namespace kv
