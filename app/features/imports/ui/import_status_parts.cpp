/*
 * Turns an import's status, duplicate level and warning codes into icons, colours, texts and
 * badges, and draws the bar of its analysis steps. The lookups compare plain strings and have a
 * fallback for values they do not know; the badge makers combine them. The step bar works out each
 * segment from its step name, both when painting and when deciding whether to animate. Its sweep
 * animation exists only between a show and the next hide.
 */
#include "features/imports/ui/import_status_parts.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "features/documents/logic/duplicate_labels.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/motion.h"
#include "kit/controls/small_controls.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

struct StatusPartSizes {
    static constexpr int stepHeight = 4; // a segment's height, and the gap between segments
    static constexpr int stepLabelGap = 4;
    static constexpr int stepWidth = 200;
    static constexpr int sweepMs = 1400; // one pass of the indeterminate part
};

// The order carries meaning: a step's index is its segment in the bar, and the list's length is
// the number of segments drawn.
const QStringList& analysisSteps()
{
    static const QStringList steps{u"text"_s, u"ai"_s, u"lines"_s, u"match"_s};
    return steps;
}

// Drawn from the palette in force: a change of theme repaints.
void statusPartFollowsTheme(QWidget* w)
{
    // The widget is the receiver, so Qt drops the connection when it is destroyed.
    QObject::connect(&ThemeHub::instance(), &ThemeHub::changed, w, qOverload<>(&QWidget::update));
}

} // namespace

QStringView importPhaseIcon(const QString& status)
{
    if (status == u"ready")
        return icon::checkCircle;
    if (status == u"validated")
        return icon::verified;
    if (status == u"needs_review")
        return icon::rateReview;
    if (status == u"error")
        return icon::error;
    if (status == u"duplicate")
        return icon::difference;
    if (status == u"merged")
        return icon::merge;
    // Any other status, including an unknown one, looks like work still under way;
    // importPhaseRole() falls back to the accent in the same way.
    return icon::hourglassEmpty;
}

PaletteRole importPhaseRole(const QString& status, const std::optional<QString>& level)
{
    if (status == u"ready" || status == u"validated")
        return PaletteRole::success;
    if (status == u"needs_review")
        return PaletteRole::warning;
    if (status == u"error")
        return PaletteRole::error;
    // Only "probable" and "possible" soften a duplicate to a warning. A missing level, "exact" or
    // an unknown one gives the error colour.
    if (status == u"duplicate")
        return level && (*level == u"probable" || *level == u"possible") ? PaletteRole::warning : PaletteRole::error;
    if (status == u"merged")
        return PaletteRole::inkMuted;
    return PaletteRole::accent;
}

QColor importPhaseColor(const QString& status, const std::optional<QString>& level)
{
    // The colour comes from the palette at the time of the call, so a caller that keeps it must
    // ask again after a theme change.
    return roleColour(ThemeHub::instance().palette(), importPhaseRole(status, level));
}

QString importWarningText(const QString& warning)
{
    const QString key = u"imports.warning."_s + warning;
    const QString text = Strings::of(key);
    // Getting the key itself back means there is no text for it; the bare warning code is then
    // shown without the "imports.warning." prefix.
    return text == key ? warning : text;
}

PaletteRole duplicateLevelRole(const QString& level)
{
    // Every tone other than error becomes a warning.
    return duplicateLevelColor(level) == DuplicateLevelTone::error ? PaletteRole::error : PaletteRole::warning;
}

QColor duplicateLevelColour(const QString& level)
{
    return roleColour(ThemeHub::instance().palette(), duplicateLevelRole(level));
}

StatusBadge* makeImportStatusBadge(const QString& status, const std::optional<QString>& level, QWidget* parent)
{
    // The level affects only the colour; the text and the icon depend on the status alone.
    const PaletteRole colour = importPhaseRole(status, level);
    auto* badge = new StatusBadge(Strings::of(u"imports.status."_s + status), colour,
                                  makeIcon(importPhaseIcon(status), colour), false, parent);
    badge->setObjectName(u"importStatusBadge"_s);
    // Keeps the untranslated status readable on the badge, whose text changes with the language.
    badge->setProperty("kvStatus", status);
    return badge;
}

StatusBadge* makeDuplicateBadge(const QString& level, QWidget* parent)
{
    // The text knows two cases: "exact" has its own wording, and all other levels share the
    // probable one.
    const PaletteRole colour = duplicateLevelRole(level);
    auto* badge = new StatusBadge(
        Strings::of(level == u"exact" ? u"imports.duplicate.badge"_s : u"imports.duplicate.badge_probable"_s), colour,
        makeIcon(icon::difference, colour), false, parent);
    badge->setObjectName(u"importDuplicateBadge"_s);
    badge->setProperty("kvLevel", level);
    return badge;
}

// ---- step bar ---------------------------------------------------------------------------------

ImportStepBar::ImportStepBar(QString step, QWidget* parent) : QWidget(parent), m_step(std::move(step))
{
    setObjectName(u"importStepBar"_s);
    setToolTip(Strings::of(u"imports.step."_s + m_step));
    // The bar stretches with its layout in width but keeps the hinted height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    statusPartFollowsTheme(this);
}

// Gives 0 to 3 for a listed step, 4 for "done" and -1 for any other name, "upload" included. The 4
// lies past the last segment, so all of them count as done.
int ImportStepBar::currentSegment(const QString& step)
{
    if (step == u"done")
        return int(analysisSteps().size());
    return int(analysisSteps().indexOf(step));
}

ImportStepBar::Segment ImportStepBar::segment(int index) const
{
    const int current = currentSegment(m_step);
    // "upload" comes before the listed steps and has index -1, so the first segment stands in for
    // it. For "lines" the index is 2: segments 0 and 1 are done, 2 is active and 3 is still to do.
    if (index == current || (index == 0 && m_step == u"upload"))
        return Segment::active;
    return index < current ? Segment::done : Segment::todo;
}

QSize ImportStepBar::sizeHint() const
{
    const QFontMetrics metrics(TextStyles::labelSmall());
    return {StatusPartSizes::stepWidth, StatusPartSizes::stepHeight + StatusPartSizes::stepLabelGap + metrics.height()};
}

void ImportStepBar::showEvent(QShowEvent*)
{
    const int current = currentSegment(m_step);
    // "upload" is tested by name because its index is -1; "done" and unknown steps have no active
    // segment and need no animation.
    const bool anyActive = m_step == u"upload" || (current >= 0 && current < int(analysisSteps().size()));
    // The check on m_sweep prevents a second animation if a show event arrives while one is
    // running.
    if (Motion::reduced() || !anyActive || m_sweep)
        return;
    m_sweep = new QVariantAnimation(this);
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    m_sweep->setDuration(StatusPartSizes::sweepMs);
    // Loops until hideEvent() stops it.
    m_sweep->setLoopCount(-1);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_sweep->start();
}

void ImportStepBar::hideEvent(QHideEvent*)
{
    // A hidden bar should not keep a timer running. Clearing the pointer is what lets the next
    // showEvent() start a new sweep.
    if (m_sweep) {
        m_sweep->stop();
        m_sweep->deleteLater();
        m_sweep = nullptr;
    }
}

void ImportStepBar::paintEvent(QPaintEvent*)
{
    const Palette& pal = ThemeHub::instance().palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int count = int(analysisSteps().size());
    const double gap = StatusPartSizes::stepHeight;
    const double h = StatusPartSizes::stepHeight;
    // The gaps are taken out before dividing: at a width of 200 this is (200 - 3 * 4) / 4 = 47, so
    // the segments start at 0, 51, 102 and 153.
    const double w = (width() - gap * (count - 1)) / count;
    const bool reduced = Motion::reduced();
    for (int i = 0; i < count; ++i) {
        const QRectF box(i * (w + gap), 0, w, h);
        const Segment s = segment(i);
        QPainterPath shape;
        shape.addRoundedRect(box, h / 2, h / 2);
        // With reduced motion the active segment is a steady half-strength accent, which still
        // sets it apart from done and to do.
        if (s == Segment::active && reduced) {
            p.fillPath(shape, kit::withAlpha(pal.accent(), 0.5));
            continue;
        }
        p.fillPath(shape, s == Segment::done ? pal.accent() : pal.border());
        if (s == Segment::active) {
            // An indeterminate bar: a third of the segment sweeping across it.
            const double at = m_sweep ? m_sweep->currentValue().toDouble() : 0.0;
            const double part = w / 3;
            // The part starts just left of the segment and ends just right of it. With w = 47 its
            // left edge runs from about -15.7 to 47 relative to the box, so it is out of sight at
            // both ends and the jump back does not show.
            const QRectF moving(box.left() - part + at * (w + part), 0, part, h);
            // The clip keeps the moving part inside the rounded segment; without the restore it
            // would also cut off the later segments and the label.
            p.save();
            p.setClipPath(shape);
            QPainterPath bar;
            bar.addRoundedRect(moving, h / 2, h / 2);
            p.fillPath(bar, pal.accent());
            p.restore();
        }
    }
    p.setFont(TextStyles::labelSmall());
    p.setPen(pal.inkMuted());
    const QRect label(0, int(h) + StatusPartSizes::stepLabelGap, width(),
                      height() - int(h) - StatusPartSizes::stepLabelGap);
    // A label too long for the bar is cut with an ellipsis; the tooltip holds the full text.
    p.drawText(label, Qt::AlignRight | Qt::AlignVCenter,
               p.fontMetrics().elidedText(Strings::of(u"imports.step."_s + m_step), Qt::ElideRight, width()));
}

} // namespace kv
