/*
 * Lets a widget take dropped files and lays an animated invitation over it while a drag with URLs
 * hovers. The zone filters the target's drag events; entering and leaving flip one hover state,
 * which drives two animations: a fade for the whole overlay and an endless pulse for the tile and
 * the dashes. The zone turns the pulse's value into a scale and an offset and pushes them to the
 * overlay, which repaints only the parts that move and reuses its measured layout between frames.
 * A drop ends the hover, sorts the URLs, reports refusals and then hands the accepted files to the
 * callback.
 */
#include "features/imports/ui/import_drop_zone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "features/imports/logic/import_drop_rules.h"
#include "kit/controls/dashed_outline.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/motion.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Painting, layout and the pulse's repaint region all read these, so a new tile size or swell
// carries through to each of them.
struct DropOverlaySizes {
    static constexpr double frameInset = 14; // the frame and the column, inside the veil's edges
    static constexpr double frameRadius = 16;
    static constexpr double stroke = 2;
    static constexpr double tile = 72;
    static constexpr double tileRadius = 20;
    static constexpr int tileIcon = 36;
    static constexpr double tileGap = 18; // tile to title
    static constexpr double titleGap = 6; // title to subtitle
    static constexpr double veilAlpha = 0.88;
    static constexpr double swell = 0.06; // the tile's largest growth in a pulse
};

const QColor kTileFrom = QColor::fromRgba(brand::kSky);
const QColor kTileTo = QColor::fromRgba(brand::kViolet);

// The drop frame's dashes: 10 long every 17, travelling with the pulse.
struct DashPattern {
    static constexpr double dash = 10;
    static constexpr double period = 17; // a dash and the gap after it
};

// The moving dashed frame: a rounded outline inset by half the stroke, dashed along each of its
// contours from the dash offset on.
struct DashedBorderPainter {
    QColor color;
    double dashOffset = 0;

    // The outline's contours in `box`: they only change with the box, not with the dashes.
    static QList<DashedContour> contoursOf(const QRectF& box, double radius = DropOverlaySizes::frameRadius)
    {
        return roundedContours(box, radius, DropOverlaySizes::stroke);
    }

    void paint(QPainter& p, const QList<DashedContour>& contours) const
    {
        QPen pen(color, DropOverlaySizes::stroke);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        paintDashes(p, contours, pen, DashPattern::dash, DashPattern::period, dashOffset);
    }
};

} // namespace

// The invitation, painted whole so that one opacity fades all of it.
class ImportDropOverlay : public QWidget {
public:
    explicit ImportDropOverlay(QWidget* parent) : QWidget(parent)
    {
        setObjectName(u"importDropOverlay"_s);
        // Clicks reach the target's own children even while the overlay is still fading out above
        // them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(Strings::of(u"imports.drop_title"_s));
        setAccessibleDescription(Strings::of(u"imports.drop_subtitle"_s));
    }

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }
    void setPulse(double tileScale, double dashOffset)
    {
        m_tileScale = tileScale;
        m_dashOffset = dashOffset;
        // Only the frame and the tile move: the rest of the veil (and what lies under it) stays.
        const QRect frame = frameBox().toAlignedRect();
        // The stroke of 2 lies inside the frame box, so a band of 3 covers it with a pixel to
        // spare for antialiasing. Taking the inner rectangle away leaves just that ring to
        // repaint.
        const int band = int(std::ceil(DropOverlaySizes::stroke)) + 1;
        QRegion moving(frame);
        moving -= QRegion(frame.adjusted(band, band, -band, -band));
        // Half the tile at its largest, plus a pixel: 72 * 1.06 / 2 + 1 = 39.16. Using the peak
        // and not the current scale also clears what a larger tile painted in the frame before.
        const double grown = DropOverlaySizes::tile * (1 + DropOverlaySizes::swell) / 2 + 1;
        const QPointF centre = shape().layout.tileCentre;
        moving += QRectF(centre - QPointF(grown, grown), centre + QPointF(grown, grown)).toAlignedRect();
        update(moving);
    }

protected:
    // Fonts, texts and the language may have changed since the last drag.
    void showEvent(QShowEvent* event) override
    {
        m_shape.reset();
        QWidget::showEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        if (m_opacity <= 0)
            return;
        const Palette& pal = ThemeHub::instance().palette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Multiplies the alpha of each drawing call: halfway through a fade the veil's 0.88
        // becomes 0.44. It is set before save(), so the texts drawn after restore() fade as well.
        p.setOpacity(m_opacity);
        p.fillRect(rect(), kit::withAlpha(pal.background(), DropOverlaySizes::veilAlpha));
        const Shape& shape = this->shape();
        DashedBorderPainter{pal.accent(), m_dashOffset}.paint(p, shape.contours);

        const Layout& at = shape.layout;
        p.save();
        // With the origin at the tile's centre, scaling grows the tile and its icon evenly on all
        // sides; restore() then keeps the scale off the texts.
        p.translate(at.tileCentre);
        p.scale(m_tileScale, m_tileScale);
        const double half = DropOverlaySizes::tile / 2;
        const QRectF tile(-half, -half, DropOverlaySizes::tile, DropOverlaySizes::tile);
        QLinearGradient diagonal(tile.topLeft(), tile.bottomRight());
        diagonal.setColorAt(0, kTileFrom);
        diagonal.setColorAt(1, kTileTo);
        p.setPen(Qt::NoPen);
        p.setBrush(diagonal);
        p.drawRoundedRect(tile, DropOverlaySizes::tileRadius, DropOverlaySizes::tileRadius);
        const int icon = DropOverlaySizes::tileIcon;
        makeIcon(icon::download, tone::onTone()).paint(&p, QRect(-icon / 2, -icon / 2, icon, icon));
        p.restore();

        p.setFont(titleFont());
        p.setPen(pal.ink());
        p.drawText(at.title, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title());
        p.setFont(TextStyles::bodyMedium());
        p.setPen(pal.inkMuted());
        p.drawText(at.subtitle, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, subtitle());
    }

private:
    struct Layout {
        QPointF tileCentre;
        QRectF title;
        QRectF subtitle;
    };
    // What the pulse's frames share: measured once per size while the invitation shows.
    struct Shape {
        QSize size;
        Layout layout;
        QList<DashedContour> contours;
    };

    // Measures only when the size differs from the stored one or showEvent has emptied the cache,
    // so the pulse's frames do not wrap and measure the texts again.
    const Shape& shape() const
    {
        if (!m_shape || m_shape->size != size())
            m_shape = Shape{size(), layout(), DashedBorderPainter::contoursOf(frameBox())};
        return *m_shape;
    }

    static QFont titleFont()
    {
        QFont font = TextStyles::titleLarge();
        font.setWeight(QFont::DemiBold);
        return font;
    }
    static QString title() { return Strings::of(u"imports.drop_title"_s); }
    static QString subtitle() { return Strings::of(u"imports.drop_subtitle"_s); }

    QRectF frameBox() const
    {
        const double inset = DropOverlaySizes::frameInset;
        return QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    }

    // The column centred in the frame: the tile, the title and the subtitle, the texts wrapped
    // to the frame's width less a card's padding on each side.
    Layout layout() const
    {
        const QRectF frame = frameBox();
        // A frame narrower than its padding gives a width of 0, not a negative one.
        const double width = std::max(0.0, frame.width() - 2 * Spacing::card());
        // The huge height lets the texts wrap onto as many lines as they need. Fonts and wrapping
        // here must match those in paintEvent, or the drawn lines would not fit the measured
        // heights.
        const QRectF room(0, 0, width, 1e6);
        const int wrap = Qt::AlignHCenter | Qt::TextWordWrap;
        const double titleHeight = QFontMetricsF(titleFont(), this).boundingRect(room, wrap, title()).height();
        const double subtitleHeight =
            QFontMetricsF(TextStyles::bodyMedium(), this).boundingRect(room, wrap, subtitle()).height();
        const double column = DropOverlaySizes::tile + DropOverlaySizes::tileGap + titleHeight
                              + DropOverlaySizes::titleGap + subtitleHeight;
        // With text heights of 28 and 20 the column is 72 + 18 + 28 + 6 + 20 = 144 high. Around a
        // centre at 200 it starts at 128, which puts the tile's centre at 164, the title at 218
        // and the subtitle at 252.
        double y = frame.center().y() - column / 2;
        const double left = frame.center().x() - width / 2;
        Layout out;
        out.tileCentre = QPointF(frame.center().x(), y + DropOverlaySizes::tile / 2);
        y += DropOverlaySizes::tile + DropOverlaySizes::tileGap;
        out.title = QRectF(left, y, width, titleHeight);
        y += titleHeight + DropOverlaySizes::titleGap;
        out.subtitle = QRectF(left, y, width, subtitleHeight);
        return out;
    }

    // At 0 paintEvent draws nothing, so the overlay can be shown before its first fade starts
    // without a flash.
    double m_opacity = 0;
    double m_tileScale = 1;
    double m_dashOffset = 0;
    mutable std::optional<Shape> m_shape;
};

ImportDropZone::ImportDropZone(QWidget* target, std::function<void(const QStringList&)> onFiles)
    : QObject(target), m_target(target), m_onFiles(std::move(onFiles))
{
    // Qt delivers drag events only to widgets that accept drops; the filter then sees them before
    // the target does.
    target->setAcceptDrops(true);
    target->installEventFilter(this);
    m_overlay = new ImportDropOverlay(target);
    m_overlay->hide();

    m_fade = new QVariantAnimation(this);
    m_fade->setEasingCurve(Motion::standardCurve());
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_overlay)
            m_overlay->setOpacity(value.toDouble());
    });
    // A fade-in ends here too, hence the hover test: only the end of a fade-out may hide the
    // overlay.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_overlay && !m_hovering)
            m_overlay->hide();
    });
}

ImportDropZone::~ImportDropZone()
{
    // The overlay lives in the target; without the zone nothing would take it away again.
    delete m_overlay;
}

QWidget* ImportDropZone::overlay() const { return m_overlay; }

double ImportDropZone::overlayOpacity() const { return m_overlay ? m_overlay->opacity() : 0.0; }

// Stays 0 until a first hover with motion allowed creates the pulse; 0 is the resting pose, with
// the tile unscaled and the dashes unshifted.
double ImportDropZone::pulseValue() const { return m_pulse ? m_pulse->currentValue().toDouble() : 0.0; }

double ImportDropZone::tileScale() const
{
    // One full sine wave per loop: 1.06 at a pulse of 0.25, 0.94 at 0.75, and 1 at both ends, so
    // the loop restarts without a jump.
    return 1 + DropOverlaySizes::swell * std::sin(2 * std::numbers::pi * pulseValue());
}

// Travels exactly one period, 0 to 17, per loop, so that the dashes fall on the same places when
// the pulse starts over.
double ImportDropZone::dashOffset() const { return pulseValue() * DashPattern::period; }

void ImportDropZone::showPulse()
{
    if (m_overlay)
        m_overlay->setPulse(tileScale(), dashOffset());
}

void ImportDropZone::fadeTo(double opacity)
{
    if (!m_overlay)
        return;
    m_fade->stop();
    const int ms = Motion::of(fadeMs);
    // No fade runs in this case, so the finished handler will not hide the overlay; its visibility
    // has to be set here.
    if (ms <= 0) {
        m_overlay->setOpacity(opacity);
        m_overlay->setVisible(opacity > 0);
        return;
    }
    // From wherever the last fade left it, so that a drag coming back mid-fade does not flash.
    m_fade->setDuration(ms);
    m_fade->setStartValue(m_overlay->opacity());
    m_fade->setEndValue(opacity);
    m_fade->start();
}

void ImportDropZone::setHovering(bool hovering)
{
    if (hovering == m_hovering || !m_target || !m_overlay)
        return;
    // Must change before fadeTo, since the fade's finished handler reads it to decide whether to
    // hide.
    m_hovering = hovering;
    qCDebug(lcUi).noquote() << (hovering ? "imports drop frame shown" : "imports drop frame hidden");
    if (hovering) {
        // The target may have been resized, or have gained children on top, since the last drag.
        m_overlay->setGeometry(m_target->rect());
        m_overlay->raise();
        m_overlay->show();
    }
    // With reduced motion the pulse is never started, and one left from an earlier drag is put
    // back to rest by the other branch.
    if (hovering && !Motion::reduced()) {
        if (!m_pulse) {
            m_pulse = new QVariantAnimation(this);
            m_pulse->setStartValue(0.0);
            m_pulse->setEndValue(1.0);
            m_pulse->setDuration(pulseMs);
            m_pulse->setLoopCount(-1);
            connect(m_pulse, &QVariantAnimation::valueChanged, this, &ImportDropZone::showPulse);
        }
        m_pulse->start();
    } else if (m_pulse) {
        m_pulse->stop();
        // Stopping alone would leave the value where it was; going back to 0 returns the tile and
        // the dashes to their resting pose.
        m_pulse->setCurrentTime(0);
    }
    // Pushed by hand because a stopped pulse sends no further values. It comes after show(), whose
    // showEvent drops the old measurements that setPulse would otherwise use.
    showPulse();
    fadeTo(hovering ? 1.0 : 0.0);
}

void showImportRefusals(QWidget* host, const CheckedImportFiles& checked)
{
    // With nothing to report the text is empty and no bar appears.
    const QString text = importRefusalText(checked);
    if (!text.isEmpty() && host)
        MessageBar::show(host, text, kWarningBarColour, std::chrono::seconds(6));
}

void ImportDropZone::dropped(QDropEvent* event)
{
    // The overlay starts to leave before anything else, so it is already on its way out when the
    // callback runs. A drop with both good and bad files shows the refusals and still passes the
    // good ones on.
    setHovering(false);
    const DroppedFiles split = splitDroppedUrls(event->mimeData()->urls());
    qCDebug(lcUi).noquote() << "imports drop accepted" << split.accepted.size() << "refused" << split.refused
                            << "unreadable" << split.unreadable;
    showImportRefusals(m_target, split);
    if (!split.accepted.isEmpty() && m_onFiles)
        m_onFiles(split.accepted);
}

bool ImportDropZone::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        // A drag without URLs, such as plain text, is left to the target's own handling and never
        // shows the overlay.
        if (!e->mimeData()->hasUrls())
            return false;
        e->acceptProposedAction();
        setHovering(true);
        return true;
    }
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (!e->mimeData()->hasUrls())
            return false;
        // Moves are accepted as well so that the drop stays allowed, but the hover state was
        // already set on entering.
        e->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        setHovering(false);
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!e->mimeData()->hasUrls()) {
            setHovering(false);
            return false;
        }
        // The drop is accepted before its files are checked, so it counts as taken even when each
        // file is refused.
        e->acceptProposedAction();
        dropped(e);
        return true;
    }
    default:
        return false;
    }
}

} // namespace kv
