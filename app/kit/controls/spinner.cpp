/*
 * Paints a faint full ring with a three-quarter arc over it and turns the arc with an endless
 * animation. Each animation step stores an angle and asks for a repaint, which reads that angle
 * and the palette in force. Showing the widget starts the animation and hiding it stops it.
 */
#include "kit/controls/spinner.h"

#include <QBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include "kit/controls/motion.h"
#include "theme/palette.h"

namespace kv {

namespace {
constexpr int kTurnMs = 900;
}

Spinner::Spinner(int diameter, QWidget* parent) : QWidget(parent), m_diameter(diameter)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(kTurnMs);
    // -1 loops without end; 360 degrees paints like 0, so the restart shows no jump.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toDouble();
        update();
    });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

QSize Spinner::sizeHint() const { return {m_diameter, m_diameter}; }

bool Spinner::isTurning() const { return m_turn->state() == QAbstractAnimation::Running; }

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!Motion::reduced())
        m_turn->start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double stroke = std::max(2.0, m_diameter / 9.0);
    // A pen straddles its path, so half the stroke comes off each side to keep the ring inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    const Palette& palette = Palette::current();
    QColor track = palette.accent();
    track.setAlphaF(0.18);
    p.setPen(QPen(track, stroke));
    p.drawEllipse(box);
    // The arc starts at twelve o'clock for angle 0 and at three for 90, so a growing angle turns
    // it clockwise.
    p.setPen(QPen(palette.accent(), stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock.
    p.drawArc(box, int((90 - m_angle) * 16), -270 * 16);
}

QWidget* centredSpinner(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->addStretch();
    column->addWidget(new Spinner(28, page), 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

} // namespace kv
