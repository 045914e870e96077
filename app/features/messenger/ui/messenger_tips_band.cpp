/*
 * Paints a tinted, rounded band with a title, a chevron and a dismiss button above two rows of
 * tips, and folds those rows away and back. A click on the chevron goes through setExpanded(),
 * which flips one shared flag, turns the chevron and then either unfolds the tips or starts
 * m_fold, an animation that squeezes their maximum height to zero. When that animation ends it
 * reads the flag again to decide whether the tips are hidden. Dismissal is left to the callback
 * handed in: the band does not hide itself.
 */
#include "features/messenger/ui/messenger_tips_band.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/motion.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"

using namespace Qt::StringLiterals;

namespace kv {

// The fold button: an upward chevron that turns half a turn while the tips are folded.
class TipsChevron : public QToolButton {
public:
    explicit TipsChevron(QWidget* parent) : QToolButton(parent)
    {
        setAutoRaise(true);
        setIconSize(QSize(20, 20));
        m_turn = new QVariantAnimation(this);
        m_turn->setEasingCurve(Motion::standardCurve());
        // Each step stores the angle before asking for a repaint, so m_angle is what is drawn and
        // the next turn can start from it.
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_angle = value.toDouble();
            update();
        });
    }
    double angle() const { return m_angle; }
    // Starts from the angle now drawn: a click at 90 on the way to 180 goes back from 90 to 0
    // without a jump.
    void turnTo(double angle)
    {
        m_turn->stop();
        const int ms = Motion::of(MessengerTipsBand::kTurnMs);
        // With no time to run, the animation never starts and sends no value, so the angle is set
        // and repainted here.
        if (ms <= 0) {
            m_angle = angle;
            update();
            return;
        }
        m_turn->setDuration(ms);
        m_turn->setStartValue(m_angle);
        m_turn->setEndValue(angle);
        m_turn->start();
    }
    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The button's own hover and press ground, then the chevron turned about its centre.
        QToolButton::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // The painter rotates about its origin, so the origin goes to the centre for the turn and
        // back again; the icon can then be placed in plain widget coordinates.
        p.translate(centre);
        p.rotate(m_angle);
        p.translate(-centre);
        const QSizeF size = iconSize();
        drawIcon(p, QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()),
                 icon::expandLess, Palette::current().inkMuted());
    }

private:
    QVariantAnimation* m_turn = nullptr;
    double m_angle = 0;
};

namespace {

// One tip, its glyph and its text on a line of their own, so that the line goes as a whole.
QLabel* tipLine(QWidget* parent, QStringView icon, QVBoxLayout* rows, const QString& name)
{
    // setCompact() relies on this row being the label's parent: it hides parentWidget() to take
    // glyph and text away together.
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Aligned to the top, so the glyph stays beside the first line when the text wraps.
    row->addWidget(new IconMark(icon, PaletteRole::inkMuted, 14, line), 0, Qt::AlignTop);
    auto* label = new QLabel(line);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(kit::font(12, 400));
    row->addWidget(label, 1);
    rows->addWidget(line);
    return label;
}

} // namespace

MessengerTipsBand::MessengerTipsBand(std::function<void()> onClose, bool compact, QWidget* parent)
    : QWidget(parent), m_onClose(std::move(onClose))
{
    setObjectName(u"messengerTipsBand"_s);
    setAttribute(Qt::WA_StyledBackground, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 8, 8);
    column->setSpacing(4);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    titleRow->addWidget(new IconMark(icon::tipsAndUpdates, PaletteRole::accent, 16, this));
    m_title = new QLabel(this);
    m_title->setObjectName(u"messengerTipsTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(kit::font(13, 600));
    titleRow->addWidget(m_title, 1);
    m_toggle = new TipsChevron(this);
    m_toggle->setObjectName(u"messengerTipsToggle"_s);
    connect(m_toggle, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    titleRow->addWidget(m_toggle);
    m_gotIt = makeButton(u"messengerTipsGotIt"_s, ButtonVariant::Text, this);
    // The callback may be empty; the click then does nothing.
    connect(m_gotIt, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    titleRow->addWidget(m_gotIt);
    column->addLayout(titleRow);

    m_tips = new QWidget(this);
    auto* rows = new QVBoxLayout(m_tips);
    rows->setContentsMargins(2, 0, 4, 2);
    rows->setSpacing(4);
    m_dropTip = tipLine(m_tips, icon::download, rows, u"messengerTipDrop"_s);
    m_mentionTip = tipLine(m_tips, icon::alternateEmail, rows, u"messengerTipMention"_s);
    column->addWidget(m_tips);

    // Folding takes the tips' height away from the top edge, then hides them.
    m_fold = new QVariantAnimation(this);
    m_fold->setEasingCurve(Motion::standardCurve());
    connect(m_fold, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_tips->setMaximumHeight(value.toInt()); });
    // Sent only when the fold reaches its end, not when stop() cuts it short. The tips are hidden
    // before the limit is lifted, or they would spring back to full height; a limit left at 0
    // would keep them flat when next shown.
    connect(m_fold, &QVariantAnimation::finished, this, [this] {
        if (!m_expanded)
            m_tips->hide();
        m_tips->setMaximumHeight(QWIDGETSIZE_MAX);
    });

    // Comes after the rows are built, because both calls reach into their labels.
    setCompact(compact);
    applyTexts();
    AppLocale::instance().code.listen(this, [this](const QString&) { applyTexts(); });
}

// Touches only the drop tip's row and not m_tips, so the band stays folded or unfolded as it was.
void MessengerTipsBand::setCompact(bool compact)
{
    // On a phone nothing is dragged: that tip stays out of the compact form.
    m_dropTip->parentWidget()->setVisible(!compact);
}

void MessengerTipsBand::applyTexts()
{
    m_title->setText(Strings::of(u"mh.tips_title"_s));
    m_toggle->setToolTip(Strings::of(u"mh.tips_toggle"_s));
    m_gotIt->setText(Strings::of(u"mh.tips_got_it"_s));
    m_dropTip->setText(Strings::of(u"mh.tip_drop"_s));
    m_mentionTip->setText(Strings::of(u"mh.tip_mention"_s));
}

void MessengerTipsBand::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    // Set before the animations start, since the end of the fold reads it.
    m_expanded = expanded;
    m_toggle->turnTo(m_expanded ? 0 : 180);
    const int ms = Motion::of(kUnfoldMs);
    if (m_expanded) {
        // Asked before stop(), which ends the running state.
        const bool folding = m_fold->state() == QAbstractAnimation::Running;
        m_fold->stop();
        // A fold stopped halfway leaves its last height as the limit and sends no finished signal,
        // so the limit is lifted here.
        m_tips->setMaximumHeight(QWIDGETSIZE_MAX);
        m_tips->show();
        // Grows from the top edge; a fold on its way is simply undone.
        if (!folding)
            Motion::unfold(m_tips, ms);
        return;
    }
    // isVisible() is also false while a parent is hidden: there is nothing to watch then, and the
    // tips go at once.
    if (ms <= 0 || !m_tips->isVisible()) {
        m_tips->hide();
        return;
    }
    m_fold->setDuration(ms);
    // Starts at the height the tips have now: for tips 40 px high the limit runs from 40 down to
    // 0.
    m_fold->setStartValue(m_tips->height());
    m_fold->setEndValue(0);
    m_fold->start();
}

double MessengerTipsBand::chevronTurn() const
{
    return m_toggle->angle();
}

void MessengerTipsBand::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so half a pixel inwards puts the outline on whole pixels
    // and keeps it from being cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    QColor tint = palette.accent();
    // The tint shows through more on a dark ground than on a light one.
    tint.setAlphaF(palette.roles.dark ? 0.12 : 0.05);
    p.fillPath(shape, tint);
    p.setPen(QPen(palette.border(), 1));
    p.drawPath(shape);
}

} // namespace kv
