/*
 * Builds and paints the parts of a list: toned pills, a titled card that holds rows, rows that can
 * be tapped, and an empty page with a gently bobbing drawing. A group stacks its rows in a card,
 * and the card reads its own layout to find where the dividers go. The pill's measuring, eliding
 * and painting share one set of paddings, so a label is cut to the same box it is drawn in.
 * Painted colours are fetched from the current palette at paint time, which is why a theme signal
 * only has to ask for new geometry and a repaint. A row runs its callback from mouse or keyboard,
 * and that callback may destroy the row.
 */
#include "kit/controls/compliance_parts.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/motion.h"
#include "kit/icons/icon.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

namespace {

constexpr int kDot = 6;
constexpr int kPillGap = 6;
constexpr int kPillPadH = 9;
constexpr int kPillPadV = 3;
constexpr int kIconTile = 30;
constexpr int kCpTileRadius = 8;
constexpr int kTileIcon = 17;
constexpr int kRowGap = 12;
constexpr int kRowPad = 12;
// Not derived from the values above: a row with the standard tile starts its text at 12 + 30 + 12
// = 54, so a change to the tile, gap or padding means adjusting this by hand.
constexpr int kDividerIndent = 56;
constexpr int kEmptyWidth = 440;

// The widget is the connection's context object, so the connection ends with it and the lambda
// never runs on a deleted widget.
void followTheme(QWidget* w)
{
    QObject::connect(&ThemeHub::instance(), &ThemeHub::changed, w, [w] {
        w->updateGeometry();
        w->update();
    });
}

// The card behind a group's rows: surface fill, a hairline border, round corners, and the
// dividers between rows, drawn from where a row's text starts.
class GroupCard : public QWidget {
public:
    explicit GroupCard(QWidget* parent) : QWidget(parent) { followTheme(this); }

    // Counts layout items, hidden rows included, whereas painting skips hidden rows. Three rows
    // give 2; none, one or a card without a layout give 0.
    int dividers() const
    {
        // The cast is unchecked: the card's layout must be a QVBoxLayout, which CpGroup sets right
        // after creating the card.
        const auto* box = static_cast<QVBoxLayout*>(layout());
        return box && box->count() > 1 ? box->count() - 1 : 0;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& palette = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Half a pixel inwards puts the one-pixel border on pixel centres, so it stays sharp and
        // inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::card, Radii::card);
        p.fillPath(shape, palette.surface());
        // Dividers run to the card's right edge; the clip keeps them and anything else drawn here
        // within the round corners.
        p.setClipPath(shape);
        const auto* box = static_cast<QVBoxLayout*>(layout());
        QColor line = palette.border();
        line.setAlpha(179);
        // Starts at 1 because each line belongs to the row below it, so the first row has none. It
        // is drawn at y - 1, in the one-pixel spacing CpGroup leaves between rows; without that
        // spacing it would fall under the previous row.
        for (int i = 1; box && i < box->count(); ++i) {
            const QWidget* row = box->itemAt(i)->widget();
            if (row && row->isVisible())
                p.fillRect(QRect(kDividerIndent, row->y() - 1, width() - kDividerIndent, 1), line);
        }
        // The border goes last and unclipped: the clip follows the middle of the stroke and would
        // cut off its outer half, and drawing it earlier would let dividers run over it.
        p.setClipping(false);
        p.setPen(QPen(palette.border(), 1));
        p.drawPath(shape);
    }
};

double easeOutBack(double t) { return QEasingCurve(QEasingCurve::OutBack).valueForProgress(t); }

} // namespace

// Neutral leaves the switch and shares the final return, so a value outside the enum also gets the
// muted ink. With no default case, compilers that warn about unhandled enumerators can point here
// when a tone is added.
QColor cpToneColor(CpTone tone, const Palette& palette)
{
    switch (tone) {
    case CpTone::ok:
        return palette.success();
    case CpTone::warn:
        return palette.warning();
    case CpTone::bad:
        return palette.error();
    case CpTone::info:
        return palette.accent();
    case CpTone::neutral:
        break;
    }
    return palette.inkMuted();
}

QColor cpToneColor(CpTone tone) { return cpToneColor(tone, Palette::current()); }

// ---- CpPill ------------------------------------------------------------------------------

CpPill::CpPill(QString label, CpTone tone, bool small, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_tone(tone), m_small(small)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(m_label);
    setToolTip(m_label);
    followTheme(this);
}

// A neutral pill takes the alternate surface; the others take their own tone as a thin tint,
// stronger on a dark theme (16% against 9%).
QColor CpPill::background(CpTone tone, const Palette& palette)
{
    if (tone == CpTone::neutral)
        return palette.surfaceAlt();
    QColor tint = cpToneColor(tone, palette);
    tint.setAlphaF(palette.roles.dark ? 0.16f : 0.09f);
    return tint;
}

namespace {

QFont pillFont(bool small) { return kit::font(small ? 11 : 12, 600); }

// Where a pill's label goes: after the dot, inside the padding.
QRect pillTextBox(const QRect& box)
{
    const int textX = box.left() + kPillPadH + kDot + kPillGap;
    // QRect::right() is left + width - 1, hence the + 1. A box at 0 that is 100 wide puts the text
    // at 9 + 6 + 6 = 21 and leaves 100 - 21 - 9 = 70. A box too narrow for the paddings gives
    // width 0, not a negative one.
    return {textX, box.top(), std::max(0, box.right() + 1 - textX - kPillPadH), box.height()};
}

} // namespace

QSize CpPill::sizeFor(const QString& label, bool small)
{
    // Fractional advances rounded up, and a pixel spare: a label measured to the pixel is cut
    // by the eliding that follows.
    const QFontMetricsF fm(pillFont(small));
    // The sum must mirror pillTextBox. An advance of 40.3 gives 21 + 41 + 1 + 9 = 72, and
    // pillTextBox then leaves 42 for the text, one more than the rounded advance.
    return {kPillPadH + kDot + kPillGap + int(std::ceil(fm.horizontalAdvance(label))) + 1 + kPillPadH,
            kPillPadV + int(std::ceil(fm.height() * 1.1)) + kPillPadV};
}

QSize CpPill::sizeHint() const { return sizeFor(m_label, m_small); }

// Leaves 12 pixels for text, 42 in all, so a tight layout can squeeze the pill below its hint. The
// label is then elided, and the tooltip still holds it whole.
QSize CpPill::minimumSizeHint() const { return {kPillPadH + kDot + kPillGap + kPillPadH + 12, sizeHint().height()}; }

QFont CpPill::labelFont(bool small) { return pillFont(small); }

QString CpPill::fittedLabel(const QRect& box, const QString& label, bool small)
{
    return QFontMetrics(pillFont(small)).elidedText(label, Qt::ElideRight, pillTextBox(box).width());
}

// Elides on every call. A caller that paints often can keep the results of fittedLabel and
// labelFont and call paintFitted directly.
void CpPill::paint(QPainter& p, const QRect& box, const QString& label, CpTone tone, bool small)
{
    paintFitted(p, box, fittedLabel(box, label, small), tone, pillFont(small));
}

// Draws the text as given, without measuring it, so it must have been fitted to this same box and
// font. The painter is the caller's, hence the save and restore around the changes.
void CpPill::paintFitted(QPainter& p, const QRect& box, const QString& fitted, CpTone tone, const QFont& font)
{
    const Palette& palette = Palette::current();
    const QColor colour = cpToneColor(tone, palette);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background(tone, palette));
    // A radius of half the height makes the ends full half circles at either pill size.
    p.drawRoundedRect(QRectF(box), box.height() / 2.0, box.height() / 2.0);
    p.setBrush(colour);
    p.drawEllipse(QRectF(box.left() + kPillPadH, box.top() + (box.height() - kDot) / 2.0, kDot, kDot));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(pillTextBox(box), Qt::AlignVCenter | Qt::AlignLeft, fitted);
    p.restore();
}

void CpPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect(), m_label, m_tone, m_small);
}

// ---- CpGroup -----------------------------------------------------------------------------

CpGroup::CpGroup(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // An empty title makes no label at all, so the card starts at the top without the 8-pixel gap.
    if (!title.isEmpty()) {
        m_title = new QLabel(title, this);
        m_title->setObjectName(QStringLiteral("cpGroupTitle"));
        // Plain text shows the string as written; QLabel would otherwise detect markup in it and
        // render it.
        m_title->setTextFormat(Qt::PlainText);
        QFont f = TextStyles::labelLarge();
        f.setWeight(QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
        m_title->setFont(f);
        m_title->setContentsMargins(4, 0, 4, 0);
        setTextTone(m_title, TextTone::muted);
        column->addWidget(m_title);
    }
    m_card = new GroupCard(this);
    m_card->setObjectName(QStringLiteral("cpGroupCard"));
    m_rows = new QVBoxLayout(m_card);
    // One pixel above and below keeps the shade of a hovered or pressed row off the card's border.
    m_rows->setContentsMargins(0, 1, 0, 1);
    m_rows->setSpacing(1); // room for the divider drawn between two rows
    column->addWidget(m_card);
}

// The layout reparents the row to the card, which then owns it. The card is repainted because a
// new row can bring a new divider.
void CpGroup::addRow(QWidget* row)
{
    m_rows->addWidget(row);
    ++m_rowCount;
    m_card->update();
}

// The count is kept apart from the layout, so rows must come and go through addRow and clearRows
// for it to stay right.
void CpGroup::clearRows()
{
    clearLayout(m_rows);
    m_rowCount = 0;
}

int CpGroup::rowCount() const { return m_rowCount; }

// The cast holds because the constructor puts a GroupCard in m_card.
int CpGroup::dividerCount() const { return static_cast<GroupCard*>(m_card)->dividers(); }

// ---- CpRow -------------------------------------------------------------------------------

CpIconTile::CpIconTile(QString icon, QWidget* content, QWidget* parent) : QWidget(parent), m_icon(std::move(icon))
{
    setFixedSize(kIconTile, kIconTile);
    if (content) {
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        // The layout makes the content a child of the tile, centred at its own size. An icon, when
        // named too, is painted beneath it.
        box->addWidget(content, 0, Qt::AlignCenter);
    }
    followTheme(this);
}

void CpIconTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::current().surfaceAlt());
    p.drawRoundedRect(QRectF(rect()), kCpTileRadius, kCpTileRadius);
    if (!m_icon.isEmpty()) {
        // (30 - 17) / 2 = 6.5 pixels on each side centres the icon.
        const double inset = (kIconTile - kTileIcon) / 2.0;
        drawIcon(p, QRectF(inset, inset, kTileIcon, kTileIcon), m_icon, PaletteRole::inkMuted);
    }
}

// Only onTap is moved out of the parts here, so the body must test m_onTap, not parts.onTap; the
// other parts are still intact. Widgets passed in become children of the row.
CpRow::CpRow(Parts parts, QWidget* parent) : QWidget(parent), m_onTap(std::move(parts.onTap))
{
    setObjectName(QStringLiteral("cpRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kRowPad, kRowPad, kRowPad, kRowPad);
    row->setSpacing(kRowGap);
    QWidget* leading = parts.leading ? parts.leading : new CpIconTile(parts.icon, nullptr, this);
    row->addWidget(leading, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 1, 0, 0);
    text->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* label = new ElidedLabel(parts.label, this);
    m_label = label;
    label->setObjectName(QStringLiteral("cpRowLabel"));
    QFont f = TextStyles::bodyMedium();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    // Ignored drops the label's own width from the layout's reckoning, so a long label is elided
    // instead of widening the row.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(label, 1);
    if (parts.trailing) {
        // The label keeps its half; the trailing part takes what it needs up to the other half.
        parts.trailing->setParent(this);
        // Maximum stops the trailing part growing past its hint, while its vertical policy is kept
        // as it came.
        parts.trailing->setSizePolicy(QSizePolicy::Maximum, parts.trailing->sizePolicy().verticalPolicy());
        line->addWidget(parts.trailing, 1, Qt::AlignRight | Qt::AlignTop);
    }
    text->addLayout(line);
    if (!parts.sub.isEmpty()) {
        m_sub = new QLabel(parts.sub, this);
        m_sub->setObjectName(QStringLiteral("cpRowSub"));
        m_sub->setTextFormat(Qt::PlainText);
        m_sub->setWordWrap(true);
        m_sub->setFont(TextStyles::bodySmall());
        setTextTone(m_sub, TextTone::muted);
        text->addSpacing(2);
        text->addWidget(m_sub);
    }
    if (parts.below) {
        parts.below->setParent(this);
        text->addSpacing(8);
        text->addWidget(parts.below);
    }
    row->addLayout(text, 1);
    // A row without a callback takes no focus and shows no hand cursor, so it reads as plain
    // content.
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
    }
    setAccessibleName(parts.label);
    followTheme(this);
}

// The shade is translucent and lies under the child widgets, so card and text stay visible. A
// press (10%) wins over hover or keyboard focus (4%).
void CpRow::paintEvent(QPaintEvent*)
{
    if (!m_onTap || !(m_pressed || m_hover || hasFocus()))
        return;
    QPainter p(this);
    QColor shade = Palette::current().ink();
    shade.setAlphaF(m_pressed ? 0.10f : 0.04f);
    p.fillRect(rect(), shade);
}

void CpRow::mousePressEvent(QMouseEvent* event)
{
    if (m_onTap && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        // Returning without the base call leaves the event accepted; QWidget would ignore it and
        // pass it to the parent, and the release would not come to this row.
        return;
    }
    QWidget::mousePressEvent(event);
}

void CpRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The pressed state is cleared before the tap, since no member may be touched once the
    // callback has run.
    m_pressed = false;
    update();
    // Letting go outside the row cancels the tap.
    if (rect().contains(event->position().toPoint()) && m_onTap) {
        const auto tap = m_onTap; // the tap may remove this row
        tap();
    }
}

void CpRow::keyPressEvent(QKeyEvent* event)
{
    if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        // Copied for the same reason as on a mouse release: the callback may delete the row and
        // m_onTap with it, so nothing of the row is used afterwards.
        const auto tap = m_onTap;
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CpRow::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void CpRow::leaveEvent(QEvent* event)
{
    m_hover = false;
    // A press is dropped as well, so a later release is not taken for a tap.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

// ---- CpFloatingArt -----------------------------------------------------------------------

CpFloatingArt::CpFloatingArt(const QByteArray& svg, int size, QWidget* parent)
    : QWidget(parent), m_svg(new QSvgRenderer(svg, this)), m_size(size)
{
    setFixedSize(size, size);
    // Its own native layer is not needed on a desktop: the widget repaints only its own square.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The entrance runs once over 700 ms and drives opacity and scale. It stays linear; paintEvent
    // bends it for the scale alone.
    m_inAnim = new QVariantAnimation(this);
    m_inAnim->setStartValue(0.0);
    m_inAnim->setEndValue(1.0);
    m_inAnim->setDuration(700);
    connect(m_inAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_in = v.toDouble();
        update();
    });
    m_floatAnim = new QVariantAnimation(this);
    m_floatAnim->setStartValue(0.0);
    m_floatAnim->setEndValue(1.0);
    m_floatAnim->setDuration(3200);
    // A loop count of -1 repeats until stopped, one bob every 3.2 seconds.
    m_floatAnim->setLoopCount(-1);
    connect(m_floatAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_float = v.toDouble();
        update();
    });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        // Hidden art is left alone, or the endless animation would start with nothing to show;
        // showEvent catches up later.
        if (isVisible())
            followMotion();
    });
}

// The animations are children, deleted only in the QObject destructor. Stopping them first means
// no value change reaches this object while it is being torn down.
CpFloatingArt::~CpFloatingArt()
{
    m_inAnim->stop();
    m_floatAnim->stop();
}

bool CpFloatingArt::floating() const { return m_floatAnim->state() == QAbstractAnimation::Running; }

QSize CpFloatingArt::sizeHint() const { return {m_size, m_size}; }

// Acts only when the motion choice differs from the last one applied. An empty m_lastReduced
// equals neither true nor false, so the first call after each show always goes through.
void CpFloatingArt::followMotion()
{
    const bool reduced = Motion::reduced();
    if (m_lastReduced == reduced)
        return;
    m_lastReduced = reduced;
    if (reduced) {
        m_inAnim->stop();
        m_floatAnim->stop();
        // Jumps to the finished entrance, so the art is not left half faded when motion is turned
        // off midway.
        m_in = 1;
        m_float = 0;
    } else {
        // An entrance that has finished is not played again when the widget is next shown; only
        // the bobbing restarts.
        if (m_in < 1 && m_inAnim->state() != QAbstractAnimation::Running)
            m_inAnim->start();
        m_floatAnim->start();
    }
    update();
}

void CpFloatingArt::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followMotion();
}

void CpFloatingArt::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Shown again, it takes up the motion choice afresh.
    m_floatAnim->stop();
    m_lastReduced.reset();
}

void CpFloatingArt::paintEvent(QPaintEvent*)
{
    if (!m_svg->isValid())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(std::clamp(m_in, 0.0, 1.0));
    const double tau = 2 * std::numbers::pi;
    // Scale grows from 0.7 to 1.0, and the OutBack curve carries it slightly past 1 before it
    // settles. Opacity uses the plain value, as it cannot exceed 1.
    const double scale = 0.7 + 0.3 * easeOutBack(std::clamp(m_in, 0.0, 1.0));
    // Tilts by at most 0.025 radians, about 1.4 degrees. The 0.8 phase shift keeps tilt and bob
    // from peaking together, and leaves a tilt of about 1 degree when m_float is 0.
    const double angle = std::sin(tau * m_float + 0.8) * 0.025 * 180 / std::numbers::pi;
    // The bob scales with the art: 6 pixels at size 170, about 3.9 at 110. One loop is a full sine
    // period, so the jump from 1 back to 0 does not show.
    const double dy = std::sin(tau * m_float) * 6.0 * m_size / 170.0;
    const QPointF centre(width() / 2.0, height() / 2.0);
    // Moving the origin to the centre and back makes the rotation and scaling turn about the
    // middle instead of the top left corner.
    p.translate(centre + QPointF(0, dy));
    p.rotate(angle);
    p.scale(scale, scale);
    p.translate(-centre);
    m_svg->render(&p, QRectF(0, 0, m_size, m_size));
}

// ---- CpEmptyState ------------------------------------------------------------------------

CpEmptyState::CpEmptyState(const QByteArray& svg, const QString& title, const QString& message,
                           std::optional<Action> action, bool compact, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cpEmptyState"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page must fill the viewport for the stretches above and below the column to centre it;
    // when the content is taller than the viewport, the area scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* centre = new QVBoxLayout(page);
    centre->addStretch(1);
    auto* column = new QWidget(page);
    column->setMaximumWidth(kEmptyWidth);
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(16, 16, 16, 16);
    box->setSpacing(0);
    m_art = new CpFloatingArt(svg, compact ? 110 : 160, column);
    box->addWidget(m_art, 0, Qt::AlignHCenter);
    box->addSpacing(compact ? 10 : 16);
    m_title = new QLabel(title, column);
    m_title->setObjectName(QStringLiteral("cpEmptyTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont tf = TextStyles::titleMedium();
    tf.setWeight(QFont::Bold);
    m_title->setFont(tf);
    box->addWidget(m_title);
    box->addSpacing(6);
    m_message = new QLabel(message, column);
    m_message->setObjectName(QStringLiteral("cpEmptyMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFont(TextStyles::bodyMedium());
    setTextTone(m_message, TextTone::muted);
    box->addWidget(m_message);
    if (action) {
        box->addSpacing(18);
        m_action = makeButton(QStringLiteral("cpEmptyAction"), ButtonVariant::Text, column);
        m_action->setText(action->label);
        // The callback is copied into the lambda because the action parameter is gone once the
        // constructor returns. An empty callback makes the click do nothing.
        connect(m_action, &QPushButton::clicked, this, [run = action->run] {
            if (run)
                run();
        });
        box->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    centre->addWidget(column, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    // Set last, once the page has its layout and content, as QScrollArea requires. The scroll area
    // takes ownership of the page, which was created without a parent.
    scroll->setWidget(page);
}

} // namespace kv
