/*
 * Keeps one floating widget in step with a job registry: a change of the registry's state or of
 * the interface language makes rebuild() throw the old content away and build a pill, a panel or
 * nothing. Between rebuilds, tick() finds the moving parts by object name and updates them in
 * place, so those names are a contract between the builders and the ticker. place() alone sets the
 * geometry, and runs again as the host or the shell's corner changes. A change of form is played
 * by pictures of the content, laid beside the dock as siblings, while the real widgets are already
 * swapped. Buttons only call the registry, whose change then comes back through rebuild().
 */
#include "features/exports/ui/export_jobs_dock.h"

#include <QConicalGradient>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "features/exports/logic/export_dock_rules.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/motion.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "shell/app_shell.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The badge is three circles on one centre: 40 across for the sweep, 34 of surface colour over it,
// which leaves a ring (40 - 34) / 2 = 3 pixels wide, and a tinted disc of 30 behind the icon. Keep
// them in falling order, or a later circle covers an earlier one.
constexpr int kBadgeSize = 40;
constexpr int kBadgeInner = 34;
constexpr int kBadgeDisc = 30;
constexpr int kBadgeIcon = 17;
constexpr int kRingSize = 26;
constexpr int kRingStroke = 3;
constexpr int kBarHeight = 6;
constexpr int kRowIndent = 16;
constexpr double kPanelHeightShare = 0.7;
constexpr double kSmallestScale = 0.85;
// Between the task bar's chips and the pill in the shell's corner.
constexpr int kPillGap = 8;

// Finished states are asked first, so accent stands for whatever is neither done nor failed.
QColor statusColour(const ExportJobInfo& job)
{
    const Palette& palette = Palette::current();
    if (job.isDone())
        return palette.success();
    if (job.isFailed())
        return palette.error();
    return palette.accent();
}

// Sets the opacity outright rather than multiplying it: a colour that was already half clear comes
// back with exactly `alpha`. The argument is a copy, so the caller's colour stays as it was.
QColor faded(QColor colour, double alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// The six lines a running job shows in turn.
const std::array<QString, 6>& waitingKeys()
{
    // These are string keys, not texts; tick() looks them up each time. It indexes the array with
    // export_dock::waitingLine() unchecked, so the count here and the range of that function must
    // change together.
    static const std::array<QString, 6> keys{u"xj.fun1"_s, u"xj.fun2"_s, u"xj.fun3"_s,
                                             u"xj.fun4"_s, u"xj.fun5"_s, u"xj.fun6"_s};
    return keys;
}

// The outcome outranks the kind of file: a finished pdf job shows the check, not the pdf icon.
// Among the rest a dossier is recognised before its format is looked at, and any format but "pdf"
// ends at the table.
QString badgeIcon(const ExportJobInfo& job)
{
    if (job.isDone())
        return u"check"_s;
    if (job.isFailed())
        return u"priority_high"_s;
    if (job.isDossier())
        return u"folder_zip"_s;
    if (job.format() == u"pdf")
        return u"picture_as_pdf"_s;
    return u"table_chart"_s;
}

// A job's status at a glance: a spinning ring around a pulsing icon while it runs.
class JobBadge : public QWidget {
public:
    explicit JobBadge(const ExportJobInfo& job, QWidget* parent) : QWidget(parent), m_job(job)
    {
        setObjectName(u"exportJobBadge"_s);
        setFixedSize(kBadgeSize, kBadgeSize);
        // With reduced motion no animation is made and m_turn stays null; paintEvent then draws
        // the ring standing still. The badge keeps its own copy of the job and never refreshes it,
        // so a job that finishes needs a new badge, which rebuild() makes.
        if (m_job.isActive() && !Motion::reduced()) {
            // Repaints the badge alone: nothing else moves with it.
            m_turn = new QVariantAnimation(this);
            m_turn->setStartValue(0.0);
            m_turn->setEndValue(1.0);
            m_turn->setDuration(ExportJobsDock::kBadgeTurnMs);
            m_turn->setLoopCount(-1);
            connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
            m_turn->start();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = statusColour(m_job);
        const double turn = m_turn ? m_turn->currentValue().toDouble() : 0.0;
        const QPointF centre = rect().center() + QPointF(0.5, 0.5);
        p.setPen(Qt::NoPen);
        if (m_job.isActive()) {
            // The angle of a conical gradient grows counter-clockwise, so the minus sign turns the
            // sweep clockwise: a turn of 0.25 gives -90 degrees. Both ends of the gradient are
            // fully clear, so no seam shows where they meet.
            QConicalGradient sweep(centre, -turn * 360.0);
            sweep.setColorAt(0.0, faded(colour, 0.0));
            sweep.setColorAt(0.5, faded(colour, 0.85));
            sweep.setColorAt(1.0, faded(colour, 0.0));
            p.setBrush(sweep);
            p.drawEllipse(centre, kBadgeSize / 2.0, kBadgeSize / 2.0);
        }
        // Covers the middle of the sweep, which was painted as a full disc, so that only its rim
        // is left as a ring.
        p.setBrush(Palette::current().surface());
        p.drawEllipse(centre, kBadgeInner / 2.0, kBadgeInner / 2.0);
        p.setBrush(faded(colour, 0.14));
        p.drawEllipse(centre, kBadgeDisc / 2.0, kBadgeDisc / 2.0);
        // One sine wave per turn: at 0.25 the icon is 17 * 1.08 = 18.36 wide, at 0.75 it is 17 *
        // 0.92 = 15.64. The wave is back at zero at 1.0, so the endless loop restarts without a
        // jump.
        const double scale = m_job.isActive() ? 1.0 + 0.08 * std::sin(turn * 2 * std::numbers::pi) : 1.0;
        const double side = kBadgeIcon * scale;
        drawIcon(p, QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), badgeIcon(m_job), colour);
    }

private:
    ExportJobInfo m_job;
    QVariantAnimation* m_turn = nullptr;
};

// The pill's ring: the lead job's estimate on a pale track.
class DockRing : public QWidget {
public:
    explicit DockRing(QWidget* parent) : QWidget(parent)
    {
        setObjectName(u"exportJobsRing"_s);
        setFixedSize(kRingSize, kRingSize);
    }
    void setValue(double value)
    {
        m_value = value;
        update();
    }
    double value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Palette::current().accent();
        // The pen is centred on the outline, so half of its 3 pixels fall outside the box. The
        // inset turns 26 into a box of 20 and keeps the stroke and its round caps within the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(kRingStroke, kRingStroke, -kRingStroke, -kRingStroke);
        p.setPen(QPen(faded(accent, 0.15), kRingStroke));
        p.drawEllipse(box);
        p.setPen(QPen(accent, kRingStroke, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, from three o'clock and
        // counter-clockwise. 90 * 16 therefore starts at the top and the minus runs clockwise: a
        // value of 0.25 spans -1440, a quarter that ends at three o'clock.
        p.drawArc(box, 90 * 16, -int(m_value * 360 * 16));
    }

private:
    double m_value = 0;
};

QToolButton* iconButton(const QString& name, const QString& icon, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(makeIcon(icon, PaletteRole::inkMuted));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// The surface colour is read once, as the card is made, and painted only because the frame fills
// its own background; without that the screen below would show through.
QFrame* dockCard(const QString& name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    QPalette colours = frame->palette();
    colours.setColor(QPalette::Window, Palette::current().surface());
    frame->setPalette(colours);
    return frame;
}

// A form of the dock coming in or leaving: its picture, faded and scaled between 0.85 and 1.0
// around the bottom-right corner. It takes no click: the dock below it (or nothing) does.
class DockMotion : public QWidget {
public:
    enum class Way { in, out };

    // The animation is made but not started: leave() and enter() first place the widget and
    // connect what must happen at the end, then start it through run().
    DockMotion(QPixmap picture, Way way, QWidget* parent) : QWidget(parent), m_picture(std::move(picture)), m_way(way)
    {
        setObjectName(u"exportJobsMotion"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        m_run = new QVariantAnimation(this);
        m_run->setStartValue(0.0);
        m_run->setEndValue(1.0);
        m_run->setDuration(ExportJobsDock::kMotionMs);
        // Coming in overshoots a little; leaving speeds up as it goes.
        m_run->setEasingCurve(way == Way::in ? QEasingCurve::OutBack : QEasingCurve::InCubic);
        connect(m_run, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    QVariantAnimation* run() const { return m_run; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double t = m_run->currentValue().toDouble();
        // How far the form is in: 1 is fully there.
        const double presence = m_way == Way::in ? t : 1.0 - t;
        // Coming in, the curve carries presence past 1 for a moment: 1.1 gives 0.85 + 0.15 * 1.1 =
        // 1.015, a picture slightly larger than life. Leaving at presence 0.5 gives 0.925.
        const double scale = kSmallestScale + (1.0 - kSmallestScale) * presence;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The scale may overshoot but an opacity may not, hence the clamp.
        p.setOpacity(std::clamp(presence, 0.0, 1.0));
        // Moving the origin to the bottom-right corner, scaling and moving back keeps that corner
        // fixed while the other edges move.
        p.translate(width(), height());
        p.scale(scale, scale);
        p.translate(-width(), -height());
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    Way m_way;
    QVariantAnimation* m_run = nullptr;
};

QString formName(ExportJobsDock::Form form)
{
    switch (form) {
    case ExportJobsDock::Form::pill:
        return u"pill"_s;
    case ExportJobsDock::Form::panel:
        return u"panel"_s;
    case ExportJobsDock::Form::none:
        break;
    }
    return u"none"_s;
}

// A job as the dock's trace line names it: "<id>:running|failed|ready|downloaded".
QString traced(const ExportJobInfo& job)
{
    // The order of the tests matters: "failed" is what remains once a job is neither active nor
    // done, and downloaded() is asked of done jobs only.
    const QString state = job.isActive()     ? u"running"_s
                          : !job.isDone()    ? u"failed"_s
                          : job.downloaded() ? u"downloaded"_s
                                             : u"ready"_s;
    return QString::number(job.id()) + u':' + state;
}

} // namespace

ExportJobsDock::ExportJobsDock(ExportJobs* jobs, QWidget* parent, Now now) : QWidget(parent), m_now(std::move(now))
{
    setObjectName(u"exportJobsDock"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The effect hides the dock by opacity while its picture comes in. A hidden widget would get
    // no clicks, but one at opacity 0.0 still does.
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(1.0);
    setGraphicsEffect(m_fade);
    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, &ExportJobsDock::tick);
    if (parent)
        parent->installEventFilter(this);
    // The corner moves when the window, the task bar or the banner does: the pill goes with it.
    if (auto* shell = qobject_cast<AppShell*>(parent)) {
        m_corner = shell->corner();
        m_corner->installEventFilter(this);
    }
    hide();
    // Comes after the layout, the effect and the ticker are set up, because it ends in rebuild(),
    // which uses all three. A null registry is fine here: the dock stays hidden until setJobs()
    // brings one.
    setJobs(jobs);
    // The pill and the panel speak the interface language of the moment.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &ExportJobsDock::rebuild);
}

void ExportJobsDock::setJobs(ExportJobs* jobs)
{
    // The old registry may live on after the swap; without this its changes would go on rebuilding
    // a dock that shows another one. m_jobs is a QPointer, so a registry already destroyed reads
    // as null and is skipped.
    if (m_jobs)
        disconnect(&m_jobs->state(), nullptr, this, nullptr);
    m_jobs = jobs;
    if (jobs)
        connect(&jobs->state(), &NotifierBase::changed, this, &ExportJobsDock::rebuild);
    rebuild();
}

bool ExportJobsDock::eventFilter(QObject* watched, QEvent* event)
{
    const bool corner = m_corner && watched == m_corner.data();
    if ((watched == parentWidget() && event->type() == QEvent::Resize)
        || (corner && (event->type() == QEvent::Move || event->type() == QEvent::Resize)))
        place();
    // The events are only watched: the base class returns false, so the host and the corner still
    // handle them as usual.
    return QWidget::eventFilter(watched, event);
}

void ExportJobsDock::place()
{
    QWidget* host = parentWidget();
    if (!host || !m_content)
        return;
    auto* shell = qobject_cast<AppShell*>(host);
    // The pill stays while the user works: it takes the shell's corner beside the task bar, as
    // the minimised sheets' chips do, and covers nothing. The panel, opened on purpose, floats
    // over the corner.
    if (shell && m_form == Form::pill) {
        const QSize pill = m_content->sizeHint();
        // Asks for the room before the corner is measured below: the pill's width, the gap to the
        // chips and the margin at the window's edge.
        shell->setCornerRoom(pill.width() + kPillGap + export_dock::kMargin);
        QWidget* corner = shell->corner();
        if (corner->isVisibleTo(shell)) {
            const QRect room(corner->mapTo(shell, QPoint()), corner->size());
            // A pill taller than the strip is cut to it; a lower one is centred. In a strip of 40,
            // a pill of 32 starts 4 pixels below the strip's top.
            const int height = std::min(pill.height(), room.height());
            m_content->setFixedWidth(pill.width());
            // QRect::right() is the last pixel inside, hence the + 1: a corner at x = 900 and 300
            // wide has right() 1199, and the true edge is 1200.
            setGeometry(room.right() + 1 - export_dock::kMargin - pill.width(),
                        room.top() + (room.height() - height) / 2, pill.width(), height);
            return;
        }
    }
    // The panel keeps the pill's room, if it had one, so the screen does not jump as it opens and
    // folds; it goes with the dock.
    const int width = m_form == Form::panel ? export_dock::panelWidth(host->width()) : m_content->sizeHint().width();
    // Only the panel is capped, at about 70 percent of the host: 700 pixels in a window of 1000.
    // What does not fit scrolls inside its list. A pill reaches this point when there is no shell
    // or its corner is not visible, and takes its natural height.
    const int maxHeight = m_form == Form::panel ? int(host->height() * kPanelHeightShare) : QWIDGETSIZE_MAX;
    m_content->setFixedWidth(width);
    const int height = std::min(m_content->sizeHint().height(), maxHeight);
    setGeometry(host->width() - export_dock::kMargin - width, host->height() - export_dock::kMargin - height, width,
                height);
}

void ExportJobsDock::rebuild()
{
    const ExportJobsState state = m_jobs ? m_jobs->state().value() : ExportJobsState{};
    // Visibility comes first: a registry that is expanded but not visible still gives no form at
    // all.
    const Form next = !state.visible() ? Form::none : state.expanded ? Form::panel : Form::pill;
    const Form before = m_form;
    m_form = next;
    // The check spares building the job list when the category is silent. A line reads like
    // "export dock panel 12:running 9:ready".
    if (lcUi().isDebugEnabled()) {
        QStringList jobs;
        if (next != Form::none)
            for (const ExportJobInfo& job : m_jobs->jobs())
                jobs << traced(job);
        qCDebug(lcUi).noquote() << "export dock" << formName(next) << jobs.join(u' ');
    }
    // Motion is only for a change of form. A rebuild within the same form, such as a job finishing
    // in the open panel, swaps the content without a transition.
    const bool moving = before != next && Motion::of(kMotionMs) > 0;
    if (before != next) {
        // A form still coming in gives way to the next at once.
        delete m_entering.data();
        // Deleting the picture also drops its finished signal, the one that would have made the
        // dock visible again. Without this reset the dock could stay at opacity 0.0.
        m_fade->setOpacity(1.0);
    }
    // The picture and the geometry must be taken here, while the old content still exists and
    // place() has not yet moved the dock.
    if (moving && m_content && isVisible())
        leave(m_content->grab(), geometry());
    delete m_content;
    m_content = nullptr;
    if (next == Form::none) {
        m_ticker.stop();
        // Out of the way at once: while hidden it must not take a click, nor keep its room.
        hide();
        if (auto* shell = qobject_cast<AppShell*>(parentWidget()))
            shell->setCornerRoom(0);
        return;
    }
    m_content = next == Form::panel ? makePanel() : makePill();
    layout()->addWidget(m_content);
    if (state.hasActive()) {
        // Starting a running QTimer begins its interval anew, so frequent rebuilds would keep
        // putting the next tick off.
        if (!m_ticker.isActive())
            m_ticker.start();
    } else {
        m_ticker.stop();
    }
    show();
    m_content->show();
    place();
    // The new bars, ring and waiting lines are still blank; this fills them at once instead of
    // after the first 250 ms. It must come before enter(), whose picture would otherwise show them
    // empty.
    tick();
    if (moving)
        enter();
}

// The picture belongs to the host, not to the dock, because the dock may be hidden by the time it
// plays. It deletes itself when the animation ends.
void ExportJobsDock::leave(const QPixmap& picture, const QRect& where)
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    auto* motion = new DockMotion(picture, DockMotion::Way::out, host);
    motion->setGeometry(where);
    // Just under the dock, so whatever lies above both (the lock screen) stays above.
    motion->stackUnder(this);
    motion->show();
    connect(motion->run(), &QVariantAnimation::finished, motion, &QObject::deleteLater);
    motion->run()->start();
}

void ExportJobsDock::enter()
{
    QWidget* host = parentWidget();
    if (!host || !m_content)
        return;
    // Applies the pending layout now, so that the content has its final size when it is grabbed.
    layout()->activate();
    auto* motion = new DockMotion(m_content->grab(), DockMotion::Way::in, host);
    motion->setGeometry(geometry());
    // Two steps put the picture directly over the dock without raising either: first it goes right
    // under the dock, then the dock goes right under it. Anything that lay above the dock stays
    // above both.
    motion->stackUnder(this);
    stackUnder(motion);
    // The dock itself shows once its picture has come all the way in; it takes clicks at once.
    m_fade->setOpacity(0.0);
    motion->show();
    QPointer<QGraphicsOpacityEffect> fade(m_fade);
    QPointer<QWidget> entering(motion);
    m_entering = motion;
    // Only the picture that is still the current one may reveal the dock. The guarded pointers
    // cover an effect or a picture that is gone by then.
    connect(motion->run(), &QVariantAnimation::finished, this, [this, fade, entering] {
        if (fade && m_entering == entering)
            fade->setOpacity(1.0);
        if (entering)
            entering->deleteLater();
    });
    motion->run()->start();
}

// Serves both forms with one loop: a lookup that finds nothing is skipped, so the pill simply has
// no bars and the panel no ring. Finished jobs have nothing that moves. Being public, it may also
// be called with no registry or no content, and then does nothing.
void ExportJobsDock::tick()
{
    if (!m_jobs || !m_content)
        return;
    const QDateTime now = nowFrom(m_now);
    for (const ExportJobInfo& job : m_jobs->jobs()) {
        if (!job.isActive())
            continue;
        const QDateTime seen = m_jobs->seenAt(job);
        const double progress = export_dock::progressOf(job, seen, now);
        const QString id = QString::number(job.id());
        // The bar runs from 0 to 1000, so a progress of 0.4375 becomes 437: steps of a tenth of a
        // percent.
        if (auto* bar = m_content->findChild<QProgressBar*>(u"exportJobBar_"_s + id))
            bar->setValue(int(progress * 1000));
        if (auto* line = m_content->findChild<QLabel*>(u"exportJobWaiting_"_s + id))
            line->setText(Strings::of(waitingKeys()[export_dock::waitingLine(seen, now)]));
        // The pill has one ring for all the jobs, so it follows only the job whose id makePill()
        // stored on it; otherwise the last active job in the list would win. The ring is told by
        // its object name, which no other widget in the content may carry.
        if (auto* ring = m_content->findChild<DockRing*>(u"exportJobsRing"_s);
            ring && ring->property("jobId").toLongLong() == job.id())
            ring->setValue(progress);
    }
}

QWidget* ExportJobsDock::makePill()
{
    const export_dock::PillSummary summary = export_dock::pillSummary(m_jobs->jobs());
    QFrame* pill = dockCard(u"export-jobs-pill"_s, this);
    pill->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(pill);
    // As low as a chip of the task bar, whose strip it shares.
    row->setContentsMargins(10, 3, 4, 3);
    row->setSpacing(8);
    if (summary.look == export_dock::PillLook::running) {
        auto* ring = new DockRing(pill);
        // Read back by tick() with toLongLong(), so the property's name and type must match there.
        // The lead job is used in the running look only.
        ring->setProperty("jobId", qlonglong(summary.lead->id()));
        row->addWidget(ring);
    } else {
        auto* icon = new QLabel(pill);
        icon->setObjectName(u"exportJobsPillIcon"_s);
        const bool failed = summary.look == export_dock::PillLook::failed;
        icon->setPixmap(
            makeIcon(failed ? u"error_outline" : u"check_circle", failed ? PaletteRole::error : PaletteRole::success)
                .pixmap(24, 24));
        row->addWidget(icon);
    }
    QString text;
    switch (summary.look) {
    case export_dock::PillLook::running:
        text = Strings::plural(u"xj.pill_running"_s, summary.count, {{u"n"_s, QString::number(summary.count)}});
        break;
    case export_dock::PillLook::failed:
        text = Strings::of(u"xj.pill_failed"_s);
        break;
    case export_dock::PillLook::ready:
        text = Strings::plural(u"xj.pill_ready"_s, summary.count, {{u"n"_s, QString::number(summary.count)}});
        break;
    }
    auto* label = textLabel(text, {.parent = pill});
    label->setObjectName(u"exportJobsPillText"_s);
    QFont bold = label->font();
    bold.setWeight(QFont::DemiBold);
    label->setFont(bold);
    row->addWidget(label);
    // The whole pill opens the panel.
    auto* open = new QPushButton(pill);
    open->setObjectName(u"exportJobsPillOpen"_s);
    open->setFlat(true);
    open->setIcon(makeIcon(u"expand_less", PaletteRole::inkMuted));
    // No higher than the ring: the theme's least button height would lift the pill out of its strip.
    applyStyle(open, {StyleRule(u"QPushButton"_s).minHeight(0).noBorder().transparentBackground().padding(0)});
    open->setFixedSize(kRingSize + 4, kRingSize);
    // The button shows nothing but an arrow, so a screen reader gets the pill's text as its name.
    open->setAccessibleName(text);
    row->addWidget(open);
    // The handlers hold a guarded pointer rather than m_jobs itself: a click acts on the registry
    // this pill was built from, or does nothing once that is gone.
    QPointer<ExportJobs> jobs = m_jobs;
    connect(open, &QPushButton::clicked, this, [jobs] {
        if (jobs)
            jobs->setExpanded(true);
    });
    return pill;
}

QWidget* ExportJobsDock::makePanel()
{
    QFrame* panel = dockCard(u"export-jobs-panel"_s, this);
    auto* column = new QVBoxLayout(panel);
    auto* header = new QHBoxLayout;
    auto* rocket = new QLabel(panel);
    setIconPixmap(rocket, u"rocket_launch", PaletteRole::accent, 20);
    header->addWidget(rocket);
    auto* title = textLabel(Strings::of(u"xj.title"_s), {.parent = panel});
    title->setObjectName(u"exportJobsTitle"_s);
    // The title gives way to the buttons and ends in an ellipsis rather than mid-letter.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setToolTip(title->text());
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    elideToWidth(title);
    header->addWidget(title, 1);
    QPointer<ExportJobs> jobs = m_jobs;
    // Failed jobs count as finished too, so the clear button also appears when nothing succeeded.
    const bool anyFinished =
        std::any_of(m_jobs->jobs().begin(), m_jobs->jobs().end(), [](const ExportJobInfo& j) { return !j.isActive(); });
    // The clearing goes under the hint, so that the title keeps the header's room whole.
    QPushButton* clearRow = nullptr;
    if (anyFinished) {
        QPushButton* clear = makeButton(u"exportJobsClear"_s, ButtonVariant::Text, panel);
        clear->setText(Strings::of(u"xj.clear"_s));
        connect(clear, &QPushButton::clicked, this, [jobs] {
            if (jobs)
                launch(jobs->clearFinished(), u"clear finished exports"_s);
        });
        clearRow = clear;
    }
    QToolButton* minimise = iconButton(u"exportJobsMinimise"_s, u"remove"_s, Strings::of(u"xj.minimize"_s), panel);
    connect(minimise, &QToolButton::clicked, this, [jobs] {
        if (jobs)
            jobs->setExpanded(false);
    });
    header->addWidget(minimise);
    // The local name covers QWidget::hide() from here on. The click hides through the registry, so
    // the dock goes away in rebuild() like after any other change.
    QToolButton* hide = iconButton(u"exportJobsHide"_s, u"close"_s, Strings::of(u"xj.hide"_s), panel);
    connect(hide, &QToolButton::clicked, this, [jobs] {
        if (jobs)
            jobs->hide();
    });
    header->addWidget(hide);
    column->addLayout(header);
    auto* hint = textLabel(Strings::of(u"xj.background_hint"_s), {.parent = panel});
    hint->setWordWrap(true);
    setTextTone(hint, TextTone::muted);
    column->addWidget(hint);
    if (clearRow)
        column->addWidget(clearRow, 0, Qt::AlignRight);
    // Made without a parent: setWidget() below hands it to the scroll area, which then owns it.
    // The header and hint stay outside, so they remain in reach however long the list is.
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    bool first = true;
    for (const ExportJobInfo& job : m_jobs->jobs()) {
        if (!first) {
            auto* rule = new QFrame(list);
            rule->setFrameShape(QFrame::HLine);
            rule->setContentsMargins(kRowIndent, 0, kRowIndent, 0);
            rows->addWidget(rule);
        }
        first = false;
        rows->addWidget(makeRow(job));
    }
    auto* scroll = new QScrollArea(panel);
    scroll->setObjectName(u"exportJobsList"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    // Keeps a long list from being squeezed away, yet asks for no more than it has: one row of 60
    // gives 60, ten such rows give 3 * 40 = 120.
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), kBadgeSize * 3));
    column->addWidget(scroll, 1);
    return panel;
}

// Returns a row without a parent; the caller's layout takes it over. The id goes into the names of
// the bar and the waiting line because tick() looks for them per job, across the whole panel.
QWidget* ExportJobsDock::makeRow(const ExportJobInfo& job)
{
    auto* row = new QWidget;
    const QString id = QString::number(job.id());
    row->setObjectName(u"exportJobRow_"_s + id);
    auto* line = new QHBoxLayout(row);
    line->addWidget(new JobBadge(job, row), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    auto* title = textLabel(job.isDossier() ? Strings::of(u"xj.dossier"_s) : job.label(), {.parent = row});
    title->setObjectName(u"exportJobTitle"_s);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    column->addWidget(title);
    // Either part may be absent, and joining a list keeps a lone separator from showing: a company
    // and "pdf" give "Company · PDF", a format alone gives "PDF".
    QStringList subtitle;
    if (const auto company = job.companyName())
        subtitle << *company;
    if (!job.format().isEmpty())
        subtitle << job.format().toUpper();
    auto* sub = textLabel(subtitle.join(u" · "_s), {.parent = row});
    setTextTone(sub, TextTone::muted);
    column->addWidget(sub);
    if (job.isActive()) {
        auto* bar = new QProgressBar(row);
        bar->setObjectName(u"exportJobBar_"_s + id);
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        bar->setFixedHeight(kBarHeight);
        column->addWidget(bar);
        // Empty on purpose: the text depends on the clock, and tick() sets it right after the
        // panel is placed.
        auto* waiting = textLabel(QString(), {.parent = row});
        waiting->setObjectName(u"exportJobWaiting_"_s + id);
        QFont italic = waiting->font();
        italic.setItalic(true);
        waiting->setFont(italic);
        setTextTone(waiting, TextTone::muted);
        column->addWidget(waiting);
    } else {
        QString status;
        if (job.isDone())
            status = Strings::of(job.downloaded() ? u"xj.downloaded"_s : u"xj.ready"_s,
                                 {{u"size"_s, export_dock::sizeText(job.size())}});
        else
            status = job.error().value_or(Strings::of(u"xj.failed"_s));
        // A job that is not done shows its own error text when it has one, and the general failure
        // line otherwise.
        auto* text = textLabel(status, {.parent = row});
        text->setObjectName(u"exportJobStatus"_s);
        text->setWordWrap(true);
        setTextTone(text, job.isDone() ? TextTone::success : TextTone::error);
        // At most three lines of the service's text.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3);
        column->addWidget(text);
    }
    line->addLayout(column, 1);
    QPointer<ExportJobs> jobs = m_jobs;
    if (job.isDone()) {
        QToolButton* again = iconButton(u"exportJobAgain"_s, u"download"_s, Strings::of(u"xj.download_again"_s), row);
        // The job is captured by value: the list may have changed, and this row's reference gone,
        // by the time of the click.
        connect(again, &QToolButton::clicked, this, [jobs, job] {
            if (jobs)
                launch(jobs->downloadAgain(job), u"download export again"_s);
        });
        line->addWidget(again, 0, Qt::AlignTop);
    }
    // One button with two faces: it stops a running job and removes a finished one. Both go
    // through the same dismiss() call, so telling the cases apart is left to the registry.
    QToolButton* dismiss = job.isActive()
                               ? iconButton(u"exportJobDismiss"_s, u"stop_circle"_s, Strings::of(u"xj.cancel"_s), row)
                               : iconButton(u"exportJobDismiss"_s, u"close"_s, Strings::of(u"xj.remove"_s), row);
    connect(dismiss, &QToolButton::clicked, this, [jobs, job] {
        if (jobs)
            launch(jobs->dismiss(job), u"dismiss export job"_s);
    });
    line->addWidget(dismiss, 0, Qt::AlignTop);
    return row;
}

} // namespace kv
