#include "features/messenger/ui/soft_reveal.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "kit/controls/motion.h"

using namespace Qt::StringLiterals;

namespace kv {

// Draws the box at an opacity and a little lower than its place. Only enabled while a fade
// runs: a widget inside that carries an effect of its own is left undrawn under an effect that
// paints the box straight.
class SoftRevealEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;
    void set(double opacity, double shift)
    {
        m_opacity = opacity;
        m_shift = shift;
        updateBoundingRect();
        update();
    }
    QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(0, 0, 0, SoftReveal::kRise); }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (picture.isNull())
            return;
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        painter->drawPixmap(QPointF(offset) + QPointF(0, m_shift), picture);
        painter->restore();
    }

private:
    double m_opacity = 1;
    double m_shift = 0;
};

SoftReveal::SoftReveal(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    setObjectName(u"softReveal"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    child->setParent(this);
    column->addWidget(child);
    child->show();
    m_effect = new SoftRevealEffect(this);
    m_effect->setEnabled(false);
    setGraphicsEffect(m_effect);
    m_fade = new QVariantAnimation(this);
    m_fade->setEasingCurve(Motion::standardCurve());
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { apply(value.toDouble()); });
    connect(m_fade, &QVariantAnimation::finished, this, [this] { apply(m_revealed ? 1.0 : 0.0); });
    hide();
}

void SoftReveal::setRevealed(bool revealed)
{
    if (revealed == m_revealed)
        return;
    m_revealed = revealed;
    m_fade->stop();
    const int ms = Motion::of(kDurationMs);
    if (ms <= 0) {
        apply(revealed ? 1.0 : 0.0);
        return;
    }
    // From wherever a fade the other way had come, so a quick change back never jumps.
    m_fade->setDuration(ms);
    m_fade->setStartValue(m_progress);
    m_fade->setEndValue(revealed ? 1.0 : 0.0);
    if (revealed)
        show();
    m_fade->start();
}

void SoftReveal::apply(double progress)
{
    m_progress = progress;
    m_effect->set(progress, shift());
    m_effect->setEnabled(progress < 1);
    // Hidden, the box takes no room; fading out, the content stays as it was until it is gone.
    setVisible(m_revealed || progress > 0);
}

} // namespace kv
