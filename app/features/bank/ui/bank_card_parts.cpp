#include "features/bank/ui/bank_card_parts.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QToolButton>

#include "features/bank/ui/bank_chip.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/ui_trace.h"

namespace kv {

namespace {
constexpr int kChipFlowGap = 4;

class SegmentTracer : public QObject {
public:
    explicit SegmentTracer(SegmentedControl* control) : QObject(control), m_control(control) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_control && event->type() == QEvent::Paint && lcUi().isDebugEnabled())
            trace();
        return false;
    }

private:
    void trace()
    {
        const QList<Segment>& segments = m_control->segments();
        m_tracedAt.resize(segments.size());
        for (int i = 0; i < segments.size(); ++i) {
            const QPoint centre = m_control->mapToGlobal(m_control->segmentRect(i).center());
            if (centre == m_tracedAt[i])
                continue;
            m_tracedAt[i] = centre;
            const QVariant& value = segments[i].value;
            const QString key = value.isValid() && !value.isNull() ? value.toString() : QStringLiteral("all");
            qCDebug(lcUi).noquote() << m_control->objectName() + u'_' + key << "at" << centre.x() << centre.y();
        }
    }

    SegmentedControl* m_control;
    QList<QPoint> m_tracedAt;
};
} // namespace

QToolButton* bankCardIconButton(const QString& name, const QString& icon, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(makeIcon(icon, PaletteRole::ink));
    button->setIconSize(QSize(kBankCardIcon, kBankCardIcon));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

QWidget* bankChipFlow(const std::vector<BankChip>& chips, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* flow = new FlowLayout(kChipFlowGap, holder);
    for (const BankChip& chip : chips)
        flow->addWidget(new BankChipWidget(chip, BankChipWidget::kDefaultMaxWidth, holder));
    return holder;
}

BankClickable::BankClickable(Tap tap, QWidget* parent) : QWidget(parent), m_tap(std::move(tap))
{
    setCursor(Qt::PointingHandCursor);
}

void BankClickable::setLongPress(std::function<void()> action, const TickerFactory& tickers)
{
    m_press.setTickers(tickers);
    m_press.setHoldAction(std::move(action));
}

void BankClickable::mousePressEvent(QMouseEvent* event)
{
    if (!m_press.press(event)) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
}

void BankClickable::mouseMoveEvent(QMouseEvent* event)
{
    m_press.move(event);
    QWidget::mouseMoveEvent(event);
}

void BankClickable::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A release whose press went elsewhere (this row was built while the button was down) or
    // that ends a long press taps nothing.
    if (m_press.release(event))
        m_tap(event->modifiers());
}

void traceBankSegments(SegmentedControl* control) { control->installEventFilter(new SegmentTracer(control)); }

void BankClickable::paintEvent(QPaintEvent* event)
{
    // Where a named row or header shows, each time it moves: end-to-end runs click it there.
    if (lcUi().isDebugEnabled() && !objectName().isEmpty()) {
        const QPoint centre = mapToGlobal(rect().center());
        if (centre != m_tracedAt) {
            m_tracedAt = centre;
            qCDebug(lcUi).noquote() << objectName() << "at" << centre.x() << centre.y();
        }
    }
    QWidget::paintEvent(event);
}

BankCardList::BankCardList(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
}

bool BankCardList::hasHeightForWidth() const { return widget() && widget()->hasHeightForWidth(); }

int BankCardList::heightForWidth(int width) const
{
    if (!hasHeightForWidth())
        return QScrollArea::heightForWidth(width);
    return std::min(maximumHeight(), widget()->heightForWidth(width));
}

BankCardFrame::BankCardFrame(QWidget* parent) : QFrame(parent) {}

void BankCardFrame::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rebuildQueued = false;
            // The widgets are made anew: the keyboard goes back to the control at the same
            // place, so that an arrow on the card filter or a space on a row's button keeps it.
            // A busy row's button refuses it until its answer: the place is held for the next
            // rebuild. The old control lets go first, or hiding it would hand the keyboard to
            // whatever follows it in the window.
            QWidget* focused = QApplication::focusWidget();
            FocusPath place = m_focus.capture(this);
            if (focused && !place.isEmpty() && isAncestorOf(focused))
                focused->clearFocus();
            rebuild();
            m_focus.restore(std::move(place), this);
        },
        Qt::QueuedConnection);
}

} // namespace kv
