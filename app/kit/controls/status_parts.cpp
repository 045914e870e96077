/*
 * Supplies theme-dependent tones and the small widgets that paint with them. Each widget listens
 * to ThemeHub: the label works its colour out again, while the line and the ring just repaint,
 * since they read the palette as they paint. The ring also runs a timer between being shown and
 * being hidden, and each tick advances its angle.
 */
#include "kit/controls/status_parts.h"

#include <QPainter>
#include <QTimerEvent>

#include "kit/fields/lookup_kit.h"
#include "theme/palette.h"
#include "theme/theme_catalogue.h"

using namespace Qt::StringLiterals;

namespace kv {

// Each call reads the palette afresh, so a ToneLabel given the function itself, not its result,
// follows the theme.
QColor kit::warningTone() { return Palette::current().warning(); }
QColor kit::successTone() { return Palette::current().success(); }
QColor kit::errorTone() { return Palette::current().error(); }
QColor kit::infoTone() { return lookupcolors::blue(); }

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
    // Showing a label that has no parent opens it as a window of its own, so it should be placed
    // in its parent first.
    setVisible(!text.isEmpty());
}

// Without a source the palette's ink is used. The colour is written as #AARRGGBB, which keeps its
// alpha, and replaces whatever style sheet the label had, at every theme change too.
void ToneLabel::applyColour()
{
    // A tone is drawn on the theme's cards: in a dark theme the darker tones take a lighter
    // shade of themselves to stay readable.
    const QColor c = readableOn(m_colour ? m_colour() : Palette::current().ink(), Palette::current().surface());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
    // The application's sheet sets a colour on every widget; a local rule wins over it.
    setStyleSheet(u"color: %1;"_s.arg(c.name(QColor::HexArgb)));
}

// ---- Hairline -----------------------------------------------------------------------------

Hairline::Hairline(QWidget* parent) : Hairline(Qt::Horizontal, parent) {}

Hairline::Hairline(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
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
    // An invalid colour, the initial state, means the accent; passing one to setColour brings the
    // accent back.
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
    // Zero in m_timer means no timer runs. The check keeps a repeated show event from starting a
    // second timer whose id would be lost and never killed.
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
    // 8 degrees every 16 ms or so makes a full turn in 45 ticks, about 0.7 seconds. The angle
    // survives hiding, so the ring resumes where it stopped.
    m_angle = (m_angle + 8) % 360;
    update();
}

} // namespace kv
