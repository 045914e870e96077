/*
 * Lays a moving light over a file's view while the pending set holds one of its ids. follow() is
 * the place that switches it: it runs at construction and again when the set changes, and starts
 * or stops a looping animation. The animation's value drives the repaint of SweepLight, which
 * reads progress() to place the band.
 */
#include "features/messenger/ui/messenger_filing_sweep.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "features/messenger/logic/filing_pending.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/motion.h"
#include "kit/navigation/ui_trace.h"
#include "theme/tones.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The band itself, laid over the file and drawn where the animation has it.
class SweepLight : public QWidget {
public:
    // Without a system background the parts outside the band stay clear, so the file shows
    // through.
    SweepLight(QWidget* parent, const MessengerFilingSweep& sweep) : QWidget(parent), m_sweep(sweep)
    {
        setObjectName(u"messengerFilingSweepLight"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QRectF box(rect());
        if (box.isEmpty())
            return;
        const qreal band = box.width() * MessengerFilingSweep::kBandShare;
        // From its right edge on the box's left edge to its left edge on the box's right edge.
        const qreal left = -band + m_sweep.progress() * (box.width() + band);
        const QRectF stripe(left, box.top(), band, box.height());
        QLinearGradient light(stripe.topLeft(), stripe.topRight());
        const QColor white = tone::onTone();
        light.setColorAt(0.0, kit::withAlpha(white, 0.0));
        light.setColorAt(0.45, kit::withAlpha(white, 0.6));
        light.setColorAt(0.75, kit::withAlpha(toneColour(Tone::violet), 0.22));
        light.setColorAt(1.0, kit::withAlpha(toneColour(Tone::violet), 0.0));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(box, MessengerFilingSweep::kRadius, MessengerFilingSweep::kRadius);
        p.setClipPath(clip);
        p.fillRect(stripe, light);
    }

private:
    const MessengerFilingSweep& m_sweep;
};

} // namespace

MessengerFilingSweep::MessengerFilingSweep(QWidget* child, std::vector<std::int64_t> ids,
                                           messenger::FilingPending* pending, QWidget* parent)
    : QWidget(parent), m_ids(std::move(ids)), m_pending(pending)
{
    setObjectName(u"messengerFilingSweep"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (child)
        column->addWidget(child);
    // The light is a child outside the layout, so its size is set by hand in resizeEvent() and
    // follow(). It must exist before follow() runs.
    m_light = new SweepLight(this, *this);
    m_light->hide();
    if (m_pending && !m_ids.empty())
        connect(&m_pending->ids(), &NotifierBase::changed, this, &MessengerFilingSweep::follow);
    follow();
}

bool MessengerFilingSweep::running() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

double MessengerFilingSweep::progress() const { return m_animation ? m_animation->currentValue().toDouble() : 0.0; }

void MessengerFilingSweep::holdAt(double progress)
{
    if (!m_animation)
        return;
    m_animation->pause();
    // Progress becomes time within one period: 0.5 is 850 ms. Pausing a moving band makes
    // running() false while active() stays true.
    m_animation->setCurrentTime(static_cast<int>(progress * kPeriodMs));
    m_light->update();
}

void MessengerFilingSweep::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_light->setGeometry(rect());
}

void MessengerFilingSweep::follow()
{
    bool pending = false;
    if (m_pending)
        for (const std::int64_t id : m_ids)
            pending = pending || m_pending->contains(id);
    const bool active = pending && !Motion::reduced() && !Motion::platformReducesAnimations();
    // The set also changes for other files; those calls end here, so a band in motion is left
    // alone and nothing is logged.
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        if (!m_animation) {
            m_animation = new QVariantAnimation(this);
            m_animation->setStartValue(0.0);
            m_animation->setEndValue(1.0);
            m_animation->setDuration(kPeriodMs);
            m_animation->setLoopCount(-1);
            connect(m_animation, &QVariantAnimation::valueChanged, m_light, [this] { m_light->update(); });
        }
        m_light->setGeometry(rect());
        m_light->raise();
        m_light->show();
        // Starting a stopped animation begins at 0, so the band enters from the left edge again.
        m_animation->start();
    } else {
        if (m_animation)
            m_animation->stop();
        m_light->hide();
    }
    qCDebug(lcUi).noquote() << u"messenger sweep %1 %2"_s.arg(m_ids.empty() ? 0 : m_ids.front())
                                   .arg(active ? u"running"_s : u"stopped"_s);
}

} // namespace kv
