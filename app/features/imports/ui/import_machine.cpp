/*
 * Draws the import batch as a small animated scene and keeps it in step with the controller. Each
 * change of the batch runs follow, which renames the widget for screen readers and hands the
 * finished items and the running count to ImportMachineState; that object signals frameChanged,
 * which asks for a repaint. paintEvent reads one frame from it and paints back to front: belt,
 * waiting cards, the travelling file, the machine, the stamp. The paint helpers draw around the
 * painter's current origin, so each call is preceded by a translate inside a save and restore
 * pair.
 */
#include "features/imports/ui/import_machine.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "features/imports/ui/import_status_parts.h"
#include "kit/controls/motion.h"
#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The scene's own drawing: points inside its fixed box, and the brand gradient of the machine.
struct Scene {
    static constexpr double cardW = 24, cardH = 30, cardRadius = 4, cardIcon = 13;
    static constexpr double machineSide = 42, machineRadius = 11, eye = 5;
    static constexpr double mouthW = 20;
    static constexpr double stampPadX = 7, stampPadY = 3, stampRadius = 6, stampBorder = 1.6, stampIcon = 14;
    static constexpr double stampText = 11;
    static inline const QColor from = QColor::fromRgba(brand::kSky);
    static inline const QColor to = QColor::fromRgba(brand::kViolet);
    static inline const QColor mouth = QColor::fromRgba(tone::kMachineMouth);
};

// The y of a box's top from its distance to the bottom of the scene.
double topFrom(double bottom, double height) { return ImportMachine::kHeight - bottom - height; }

} // namespace

ImportMachine::ImportMachine(ImportBatchController& controller, AnimationClock clock, QWidget* parent)
    : QWidget(parent), m_controller(&controller)
{
    // The name, the fixed size and the state must be in place before the connections and the first
    // follow below, which use m_state.
    setObjectName(u"importMachine"_s);
    setFixedSize(kWidth, kHeight);
    // Reduced motion is passed as a function, so the state can ask for the present setting instead
    // of one taken at construction.
    m_state = new ImportMachineState(
        std::move(clock), [] { return Motion::reduced(); }, this);
    connect(m_state, &ImportMachineState::frameChanged, this, qOverload<>(&QWidget::update));
    // A change of theme or of reduced motion is a change of what the scene depends on.
    connect(&ThemeHub::instance(), &ThemeHub::changed, m_state, &ImportMachineState::sync);
    // A new widget is not on screen yet; showEvent turns this on.
    m_state->setShown(false);
    // The handle is kept so that setController can cut exactly this connection and no other.
    m_listening = connect(&controller, &ImportBatchController::changed, this, &ImportMachine::follow);
    follow();
}

// The old connection goes first, or changes of the previous batch would go on calling follow. The
// state gets the new batch's items before it is restarted.
void ImportMachine::setController(ImportBatchController& controller)
{
    disconnect(m_listening);
    m_controller = &controller;
    m_listening = connect(&controller, &ImportBatchController::changed, this, &ImportMachine::follow);
    follow();
    m_state->restart();
}

void ImportMachine::follow()
{
    // The pointer becomes null when the controller is destroyed; the scene then keeps what it last
    // showed.
    if (!m_controller)
        return;
    // Whatever is not running counts as done here, failures included: 5 items with 2 running are
    // announced as 3 of 5.
    const int total = int(m_controller->items().size());
    const int running = m_controller->runningCount();
    setAccessibleName(Strings::of(u"imports.machine_label"_s, {{u"done"_s, QString::number(total - running)},
                                                               {u"total"_s, QString::number(total)}}));
    m_state->update(m_controller->finished(), running);
}

void ImportMachine::showEvent(QShowEvent*) { m_state->setShown(true); }

void ImportMachine::hideEvent(QHideEvent*) { m_state->setShown(false); }

void ImportMachine::paintEvent(QPaintEvent*)
{
    const Palette& pal = ThemeHub::instance().palette();
    const bool reduced = Motion::reduced();
    const ImportMachineState::Frame f = m_state->frame();
    const ImportBatchItemPtr& current = m_state->current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The belt.
    QPainterPath belt;
    // With a height of 60, topFrom(7, 2) is 51, so the belt covers y 51 to 53.
    belt.addRoundedRect(QRectF(0, topFrom(7, 2), kWidth, 2), 1, 1);
    p.fillPath(belt, pal.border());

    // A card per running file, up to three.
    for (const ImportMachineState::Card& card : m_state->waitingCardPlaces()) {
        p.save();
        p.translate(card.left, topFrom(card.bottom, Scene::cardH));
        paintMiniCard(p, u"other"_s, card.opacity);
        p.restore();
    }

    // The file on its way into the mouth: it shrinks towards its right middle point and tips in.
    if (current && !reduced) {
        // Painter transforms reach the points in reverse order: the card is moved so that its
        // right middle is the origin, scaled, tipped, then placed. At travel 0 that point is at
        // (46, 35) at full size; at travel 1 it is at x 122, inside the machine that starts at 98,
        // with the card at 0.18 of its width and 0.65 of its height.
        const double travel = f.travel;
        p.save();
        p.translate(22 + 76 * travel + Scene::cardW,
                    topFrom(10 + 4 * std::sin(std::numbers::pi * travel), Scene::cardH) + Scene::cardH / 2);
        p.rotate(qRadiansToDegrees(-0.22 * travel));
        p.scale(1 - 0.82 * travel, 1 - 0.35 * travel);
        p.translate(-Scene::cardW, -Scene::cardH / 2);
        paintMiniCard(p, current->kind(), 1 - ImportMachineState::interval(travel, 0.82, 1.0));
        p.restore();
    }

    // The machine, turning a little with the hum and swelling as it chews.
    {
        // The sine is 0 at both ends of the travel and 1 halfway, so the mouth is widest in
        // mid-journey and shut on arrival.
        const double opening = reduced ? 0.0 : std::sin(std::numbers::pi * f.travel);
        // A hum of 0.5 stands upright; 0 and 1 lean 0.035 radians, about 2 degrees, to either
        // side.
        const double turn = reduced ? 0.0 : (f.hum - 0.5) * 0.07 + 0.05 * f.chew;
        const double scale = 1 + 0.1 * f.chew + 0.025 * f.hum;
        const double half = Scene::machineSide / 2;
        p.save();
        // The origin goes to the machine's centre, (119, 30) at rest, so that it turns and swells
        // about its middle and not its corner.
        p.translate(98 + half, topFrom(9 + 3 * f.chew, Scene::machineSide) + half);
        p.rotate(qRadiansToDegrees(turn));
        p.scale(scale, scale);
        p.translate(-half, -half);
        paintMachine(p, opening);
        p.restore();
    }

    // The outcome's stamp.
    if (current && !reduced && f.stampIn > 0) {
        p.save();
        // On its way out the stamp fades while it drifts 6 pixels to the right.
        p.setOpacity(std::clamp(1 - f.stampOut, 0.0, 1.0));
        p.translate(148 + 6 * f.stampOut, 0);
        paintStamp(p, current->phase());
        p.restore();
    }
}

void ImportMachine::paintMachine(QPainter& p, double opening)
{
    const QRectF box(0, 0, Scene::machineSide, Scene::machineSide);
    // A soft shadow under it.
    for (int ring = 3; ring >= 1; --ring) {
        QColor shade = Scene::to;
        // The three halos overlap: next to the body their alphas add up to about 0.19, while the
        // outermost 4.5 pixel ring has just 0.067.
        shade.setAlphaF(0.2 / 3);
        QPainterPath halo;
        halo.addRoundedRect(box.translated(0, 3).adjusted(-ring * 1.5, -ring * 1.5, ring * 1.5, ring * 1.5),
                            Scene::machineRadius + ring, Scene::machineRadius + ring);
        p.fillPath(halo, shade);
    }
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, Scene::from);
    gradient.setColorAt(1, Scene::to);
    QPainterPath body;
    body.addRoundedRect(box, Scene::machineRadius, Scene::machineRadius);
    p.fillPath(body, gradient);
    p.setPen(Qt::NoPen);
    p.setBrush(tone::onTone());
    p.drawEllipse(QRectF(12, 11, Scene::eye, Scene::eye));
    p.drawEllipse(QRectF(24, 11, Scene::eye, Scene::eye));
    // The mouth opens from the left edge, where the files come in.
    const double h = 5 + 5 * opening;
    // Top and height change together, so the middle of the mouth stays at y 24.5 while it grows
    // from 5 to 10 pixels.
    const QRectF mouth(0, 22 - 2.5 * opening, Scene::mouthW, h);
    QPainterPath shape;
    shape.moveTo(mouth.topLeft());
    shape.lineTo(mouth.right() - 4, mouth.top());
    // The corner height is capped at half the mouth: shut, at 5 pixels, it is 2.5, so the two
    // corners meet without crossing.
    shape.quadTo(mouth.topRight(), QPointF(mouth.right(), mouth.top() + std::min(4.0, h / 2)));
    shape.lineTo(mouth.right(), mouth.bottom() - std::min(4.0, h / 2));
    shape.quadTo(mouth.bottomRight(), QPointF(mouth.right() - 4, mouth.bottom()));
    shape.lineTo(mouth.bottomLeft());
    shape.closeSubpath();
    p.fillPath(shape.intersected(body), Scene::mouth);
}

void ImportMachine::paintMiniCard(QPainter& p, const QString& kind, double opacity)
{
    const Palette& pal = ThemeHub::instance().palette();
    p.save();
    // setOpacity replaces the value, so it is multiplied to keep an opacity the caller has set.
    p.setOpacity(p.opacity() * opacity);
    const QRectF card(0, 0, Scene::cardW, Scene::cardH);
    QPainterPath faint;
    faint.addRoundedRect(card.translated(0, 1).adjusted(-1, -1, 1, 1), Scene::cardRadius + 1, Scene::cardRadius + 1);
    p.fillPath(faint, tone::shade(0.08));
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    // The half pixel inset keeps the 1 pixel outline inside the card's box.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), Scene::cardRadius, Scene::cardRadius);
    const QRectF glyph((Scene::cardW - Scene::cardIcon) / 2, (Scene::cardH - Scene::cardIcon) / 2, Scene::cardIcon,
                       Scene::cardIcon);
    drawIcon(p, glyph, importKindIcon(kind), pal.inkMuted());
    p.restore();
}

// Ready and validated items get the text stamp, other phases their icon. The transform is left
// changed, so the caller must save and restore the painter.
void ImportMachine::paintStamp(QPainter& p, const QString& status)
{
    const Palette& pal = ThemeHub::instance().palette();
    const QColor colour = importPhaseColor(status);
    const bool ok = status == u"ready" || status == u"validated";
    QFont font = TextStyles::labelSmall();
    font.setPixelSize(int(Scene::stampText));
    font.setWeight(QFont::ExtraBold);
    // Set before the metrics are made, so that the measured width includes the spacing.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    const QString text = Strings::of(u"imports.stamp_ok"_s);
    const QFontMetricsF metrics(font);
    const QSizeF inner =
        ok ? QSizeF(metrics.horizontalAdvance(text), metrics.height()) : QSizeF(Scene::stampIcon, Scene::stampIcon);
    const QSizeF outer(inner.width() + 2 * Scene::stampPadX, inner.height() + 2 * Scene::stampPadY);
    const double top = topFrom(17, outer.height());
    const double stampIn = m_state->frame().stampIn;
    // The stamp is tipped by about 8 degrees and grows with stampIn around its own centre.
    p.translate(outer.width() / 2, top + outer.height() / 2);
    p.rotate(qRadiansToDegrees(-0.14));
    p.scale(stampIn, stampIn);
    p.translate(-outer.width() / 2, -outer.height() / 2);
    const QRectF box(QPointF(0, 0), outer);
    p.setPen(QPen(colour, Scene::stampBorder));
    p.setBrush(pal.surface());
    // 0.8 is half the border's width, which keeps the stroke inside the box.
    p.drawRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), Scene::stampRadius, Scene::stampRadius);
    const QRectF content(Scene::stampPadX, Scene::stampPadY, inner.width(), inner.height());
    if (ok) {
        p.setFont(font);
        p.setPen(colour);
        p.drawText(content, Qt::AlignCenter, text);
    } else {
        drawIcon(p, content, importPhaseIcon(status), colour);
    }
}

} // namespace kv
