#include "kit/dialogs/company_dialog_parts.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <map>

#include "theme/palette.h"
#include "kit/fields/lookup_kit.h"
#include "kit/navigation/navigator.h"
#include "kit/icons/painted_icon.h"

namespace kv::dossierdialogs {

using namespace Qt::StringLiterals;

namespace {

// The kit's dialog insets from the window edges.
constexpr int kWideInsetH = 40;
constexpr int kWideInsetV = 24;

using Draw = void (*)(QPainter&, const QColor&);

void lockBody(QPainter& p)
{
    p.drawRoundedRect(QRectF(5.5, 10.5, 13, 10), 2, 2);
}

const std::map<QString, Draw>& glyphs()
{
    static const std::map<QString, Draw> table{
        {u"new_folder"_s,
         [](QPainter& p, const QColor&) {
             QPainterPath folder;
             folder.moveTo(3, 7);
             folder.lineTo(3, 18.5);
             folder.quadTo(3, 20, 4.5, 20);
             folder.lineTo(19.5, 20);
             folder.quadTo(21, 20, 21, 18.5);
             folder.lineTo(21, 9.5);
             folder.quadTo(21, 8, 19.5, 8);
             folder.lineTo(12, 8);
             folder.lineTo(10, 5);
             folder.lineTo(4.5, 5);
             folder.quadTo(3, 5, 3, 6.5);
             p.drawPath(folder);
             p.drawLine(QPointF(12, 11), QPointF(12, 17));
             p.drawLine(QPointF(9, 14), QPointF(15, 14));
         }},
        {u"calendar"_s,
         [](QPainter& p, const QColor&) {
             p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
             p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
             p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
             p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
         }},
        {u"lock"_s,
         [](QPainter& p, const QColor& c) {
             QPainterPath body;
             body.addRoundedRect(QRectF(5.5, 10.5, 13, 10), 2, 2);
             p.save();
             p.setBrush(c);
             p.drawPath(body);
             p.restore();
             QPainterPath shackle;
             shackle.moveTo(8.5, 10.5);
             shackle.lineTo(8.5, 7.5);
             shackle.arcTo(QRectF(8.5, 4, 7, 7), 180, -180);
             shackle.lineTo(15.5, 10.5);
             p.drawPath(shackle);
         }},
        {u"lock_open"_s,
         [](QPainter& p, const QColor&) {
             lockBody(p);
             QPainterPath shackle;
             shackle.moveTo(8.5, 10.5);
             shackle.lineTo(8.5, 7.5);
             shackle.arcTo(QRectF(8.5, 4, 7, 7), 180, -150);
             p.drawPath(shackle);
             p.drawEllipse(QPointF(12, 15.5), 1, 1);
         }},
        {u"expand_more"_s,
         [](QPainter& p, const QColor&) {
             p.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
         }},
        {u"check"_s,
         [](QPainter& p, const QColor&) {
             p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
         }},
        {u"task_done"_s,
         [](QPainter& p, const QColor&) {
             p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
             p.drawPolyline(QPolygonF({QPointF(8, 12.3), QPointF(11, 15.2), QPointF(16.3, 9.3)}));
         }},
        {u"qr_code"_s,
         [](QPainter& p, const QColor& c) {
             for (const QPointF& at : {QPointF(4, 4), QPointF(14, 4), QPointF(4, 14)}) {
                 p.drawRect(QRectF(at, QSizeF(6, 6)));
                 p.save();
                 p.setPen(Qt::NoPen);
                 p.setBrush(c);
                 p.drawRect(QRectF(at + QPointF(2, 2), QSizeF(2, 2)));
                 p.restore();
             }
             p.save();
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             for (const QPointF& at : {QPointF(14, 14), QPointF(18, 14), QPointF(16, 16), QPointF(14, 18),
                                       QPointF(18, 18)})
                 p.drawRect(QRectF(at, QSizeF(2, 2)));
             p.restore();
         }},
        {u"add"_s,
         [](QPainter& p, const QColor&) {
             p.drawLine(QPointF(12, 5), QPointF(12, 19));
             p.drawLine(QPointF(5, 12), QPointF(19, 12));
         }},
        {u"link"_s,
         [](QPainter& p, const QColor&) {
             p.save();
             p.translate(12, 12);
             p.rotate(-45);
             p.drawRoundedRect(QRectF(-9.5, -3.5, 9, 7), 3.5, 3.5);
             p.drawRoundedRect(QRectF(0.5, -3.5, 9, 7), 3.5, 3.5);
             p.drawLine(QPointF(-3, 0), QPointF(3, 0));
             p.restore();
         }},
    };
    return table;
}


} // namespace

QIcon icon(const QString& name, const QColor& colour)
{
    return paintedIcon(
        [name](QPainter& painter, const QRectF& box, const QColor& c) {
            IconGrid grid(painter, box, c);
            const auto found = glyphs().find(name);
            if (found != glyphs().end())
                found->second(painter, c);
            else
                painter.drawRoundedRect(QRectF(6, 6, 12, 12), 3, 3);
        },
        colour, u"kv-dossier-dialog-icon"_s);
}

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
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A quarter-circle gap turning around: readable as "working" even when reduced motion
    // leaves it still.
    p.drawArc(box, -m_angle * 16, 270 * 16);
}

void ProgressRing::showEvent(QShowEvent*)
{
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
    const int wanted = std::min(sizeHint().width(), std::max(1, avail.width()));
    if (wanted <= placed.width())
        return placed;
    const int hfw = heightForWidth(wanted);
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
    if (m_titleSet && title == m_shownTitle)
        return;
    m_titleSet = true;
    m_shownTitle = title;
    setTitle(title);
}

void WideAlertDialog::updateIcon(const QString& name)
{
    if (name == m_shownIcon)
        return;
    m_shownIcon = name;
    // The dialog's icon box fills the glyph with its tone's colour.
    setIcon(icon(name, Palette::current().accent()));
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
    if (Navigator* nav = Navigator::of(this))
        if (Route* route = nav->routeOf(this))
            route->setBarrierDismissible(m_dismissible);
    if (QToolButton* close = closeButton())
        close->setEnabled(m_dismissible);
}

} // namespace kv::dossierdialogs
