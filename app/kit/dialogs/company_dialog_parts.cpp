/*
 * Small pieces for the dossier dialogs: status colours, a label, a line, a ring, and an alert
 * dialog that can outgrow the card its base class places. The painted pieces read the palette
 * while painting and only need a repaint when the theme changes, whereas the label stores its
 * colour in a style sheet and has to run its colour function again. The dialog lets the base place
 * the card first and widens it afterwards. Its dismissible flag lives in the dialog and is copied
 * to the route and the close button again after placing, reparenting and showing.
 */
#include "kit/dialogs/company_dialog_parts.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

#include "theme/palette.h"
#include "kit/fields/lookup_kit.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"

namespace kv::dossierdialogs {

using namespace Qt::StringLiterals;

namespace {

// The kit's dialog insets from the window edges.
constexpr int kWideInsetH = 40;
constexpr int kWideInsetV = 24;

} // namespace

QColor amber() { return Palette::current().warning(); }
QColor green() { return Palette::current().success(); }
QColor red() { return Palette::current().error(); }
QColor blue() { return lookupcolors::blue(); }

// ---- ToneLabel ----------------------------------------------------------------------------

ToneLabel::ToneLabel(std::function<QColor()> colour, QWidget* parent) : QLabel(parent), m_colour(std::move(colour))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    applyColour();
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &ToneLabel::applyColour);
}

void ToneLabel::setColourSource(std::function<QColor()> colour)
{
    m_colour = std::move(colour);
    applyColour();
}

void ToneLabel::showText(const QString& text)
{
    setText(text);
    setVisible(!text.isEmpty());
}

void ToneLabel::applyColour()
{
    // An empty function falls back to the ink colour, so a label without a source still follows
    // the theme.
    const QColor c = m_colour ? m_colour() : Palette::current().ink();
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
    // The application's sheet sets a colour on every widget; a local rule wins over it.
    setStyleSheet(u"color: %1;"_s.arg(c.name(QColor::HexArgb)));
}

// ---- Hairline -----------------------------------------------------------------------------

Hairline::Hairline(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void Hairline::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::current().border());
}

// ---- ProgressRing -------------------------------------------------------------------------

ProgressRing::ProgressRing(int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void ProgressRing::setColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = m_colour.isValid() ? m_colour : Palette::current().accent();
    QPen pen(c, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The box is pulled in by 1, half the pen's width of 2, so that the stroke is not cut at the
    // widget's edge. QPainter counts sixteenths of a degree, counter-clockwise, hence the factor
    // 16 and the minus sign for a clockwise turn.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A quarter-circle gap turning around: readable as "working" even when reduced motion
    // leaves it still.
    p.drawArc(box, -m_angle * 16, 270 * 16);
}

void ProgressRing::showEvent(QShowEvent*)
{
    // A second show event must not start another timer: its id would replace the first one, which
    // hideEvent() could then no longer stop.
    if (!m_timer && !Palette::current().reduceMotion)
        m_timer = startTimer(16);
}

void ProgressRing::hideEvent(QHideEvent*)
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

void ProgressRing::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return;
    // 360 / 8 gives 45 steps of about 16 ms, so one turn takes roughly 0.7 seconds.
    m_angle = (m_angle + 8) % 360;
    update();
}

// ---- WideAlertDialog ----------------------------------------------------------------------

QRect WideAlertDialog::placeIn(const QRect& area)
{
    QRect placed = AlertDialog::placeIn(area);
    applyDismissible();
    if (isPhoneCard())
        return placed;
    const QRect avail = area.adjusted(kWideInsetH, kWideInsetV, -kWideInsetH, -kWideInsetV);
    // In an area 1000 wide, 920 is left between the insets: a hint of 1100 gives 920, a hint of
    // 700 stays 700.
    const int wanted = std::min(sizeHint().width(), std::max(1, avail.width()));
    if (wanted <= placed.width())
        return placed;
    const int hfw = heightForWidth(wanted);
    // A wider card may need fewer text lines, so the height is asked again for the new width. The
    // hint serves when heightForWidth() gives no positive answer, and the inner max keeps the
    // upper bound from falling below 1, as std::clamp requires.
    const int h = std::clamp(hfw > 0 ? hfw : sizeHint().height(), 1, std::max(1, avail.height()));
    QRect r(0, 0, wanted, h);
    r.moveCenter(area.center());
    return r;
}

void WideAlertDialog::setDismissible(bool dismissible)
{
    m_dismissible = dismissible;
    applyDismissible();
}

void WideAlertDialog::updateTitle(const QString& title)
{
    // m_titleSet lets the first call through even for an empty title, which would otherwise equal
    // the initial m_shownTitle.
    if (m_titleSet && title == m_shownTitle)
        return;
    m_titleSet = true;
    m_shownTitle = title;
    setTitle(title);
}

void WideAlertDialog::updateIcon(QStringView name)
{
    if (name == m_shownIcon)
        return;
    m_shownIcon = name.toString();
    // The dialog's icon box fills the glyph with its tone's colour.
    setIcon(makeIcon(name, PaletteRole::accent));
}

bool WideAlertDialog::event(QEvent* event)
{
    const bool handled = AlertDialog::event(event);
    // The route exists only once the navigator took the dialog in.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        applyDismissible();
    if (event->type() == QEvent::LayoutRequest)
        placeAgain();
    return handled;
}

void WideAlertDialog::applyDismissible()
{
    // Without a navigator or route the flag just waits in m_dismissible for the next call.
    if (Navigator* nav = Navigator::of(this))
        if (Route* route = nav->routeOf(this))
            route->setBarrierDismissible(m_dismissible);
    if (QToolButton* close = closeButton())
        close->setEnabled(m_dismissible);
}

} // namespace kv::dossierdialogs
