/*
 * Builds the parts of a lookup field: a drawn glyph, a text field with label and status line,
 * option rows, the card that lists them, and the controller that opens the card under the field.
 * The keyboard stays in the line edit throughout; LookupPopup filters its key presses and either
 * moves the card's highlight or emits a signal for the owner. The owner fills the card through a
 * callback in present(), and gets the picked row back as an index counted over options alone.
 * Colours come from the current palette, read at paint time or set again when the theme changes.
 */
#include "kit/fields/lookup_kit.h"

#include "l10n/app_locale.h"
#include "theme/metrics.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "kit/controls/kit_style.h"
#include "kit/navigation/navigator.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
// Used both for the card's layout margins and in its size hint; the two must agree, or the last
// row is cut or the card scrolls too early.
constexpr int kCardPadding = 4;
} // namespace

// The plain text format shows markup characters in the text as they are, so a text from outside
// cannot restyle the label. The parent owns the label.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font);
    // The application's sheet gives every widget the ink colour, over any palette.
    setTextColour(l, color);
    return l;
}

// ---- KitGlyph -----------------------------------------------------------------------------
KitGlyph::KitGlyph(Kind kind, int size, QWidget* parent) : QWidget(parent), m_kind(none), m_size(size)
{
    setFixedSize(size, size);
    // Clicks pass through to the widget below, which lets the cross lying on the clear button
    // leave the button clickable.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setKind(kind);
}

// An unchanged kind returns at once, so setting the spinner again does not restart its turn. It
// also means that setting none on a new glyph, which starts as none, leaves its visibility alone.
void KitGlyph::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    setVisible(kind != none);
    // When kit::motion gives no time, the spinner is still drawn, as a standing arc at the last
    // angle.
    if (kind == spinner && kit::motion(1000) > 0) {
        if (!m_spin) {
            m_spin = new QVariantAnimation(this);
            m_spin->setStartValue(0.0);
            m_spin->setEndValue(360.0);
            m_spin->setDuration(900);
            // Loops until stopped. Start and end are the same angle, so the turn shows no jump
            // between loops. The animation is made once and reused by later spinners.
            m_spin->setLoopCount(-1);
            connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                m_turn = v.toDouble();
                update();
            });
        }
        m_spin->start();
    } else if (m_spin) {
        m_spin->stop();
    }
    update();
}

// An invalid colour means the muted ink, looked up at each paint, so such a glyph takes the colour
// of a new theme when it is next drawn.
void KitGlyph::setColor(const QColor& c)
{
    m_color = c;
    update();
}

void KitGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, m_kind, m_size, m_color, m_turn);
}

// Works from its arguments alone, so it can draw into a painter of another widget. Shapes are
// given as fractions of the size: P(0.5, 0.5) at size 16 is the point (8, 8). The save and restore
// pair keeps pen, brush and the spinner's rotation from reaching the caller's later drawing.
void KitGlyph::paint(QPainter& p, Kind kind, int size, const QColor& color, double turn)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color.isValid() ? color : Palette::current().inkMuted();
    const double s = size;
    // The stroke grows with the glyph but never falls below 1.4: size 18 gives 1.8, while size 10
    // would give 1.0 and is drawn with 1.4.
    QPen pen(c, std::max(1.4, s / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const auto P = [s](double x, double y) { return QPointF(x * s, y * s); };
    switch (kind) {
    case none:
        break;
    case tick:
        p.drawPolyline(QPolygonF({P(0.2, 0.52), P(0.42, 0.74), P(0.82, 0.28)}));
        break;
    case cross:
        p.drawLine(P(0.25, 0.25), P(0.75, 0.75));
        p.drawLine(P(0.75, 0.25), P(0.25, 0.75));
        break;
    case search:
    case globeSearch:
        // The rectangle is built from two corner points, not from a corner and a size: the lens
        // runs from 0.14 to 0.66 and is centred on 0.4, where the globe's line and narrow ellipse
        // are centred too.
        p.drawEllipse(QRectF(P(0.14, 0.14), P(0.66, 0.66)));
        if (kind == globeSearch) {
            p.drawLine(P(0.14, 0.4), P(0.66, 0.4));
            p.drawEllipse(QRectF(P(0.3, 0.14), P(0.5, 0.66)));
        }
        p.drawLine(P(0.62, 0.62), P(0.86, 0.86));
        break;
    case shield: {
        QPainterPath path(P(0.5, 0.1));
        path.lineTo(P(0.84, 0.24));
        path.cubicTo(P(0.84, 0.6), P(0.68, 0.8), P(0.5, 0.9));
        path.cubicTo(P(0.32, 0.8), P(0.16, 0.6), P(0.16, 0.24));
        path.closeSubpath();
        p.drawPath(path);
        p.drawPolyline(QPolygonF({P(0.35, 0.5), P(0.46, 0.61), P(0.66, 0.4)}));
        break;
    }
    case wand:
        p.drawLine(P(0.18, 0.82), P(0.66, 0.34));
        p.drawLine(P(0.72, 0.12), P(0.72, 0.28));
        p.drawLine(P(0.64, 0.2), P(0.8, 0.2));
        p.drawLine(P(0.86, 0.42), P(0.86, 0.54));
        break;
    case info:
    case error:
        p.drawEllipse(QRectF(P(0.1, 0.1), P(0.9, 0.9)));
        if (kind == info) {
            p.drawLine(P(0.5, 0.45), P(0.5, 0.7));
            // A point drawn with the round cap is a dot as wide as the pen.
            p.drawPoint(P(0.5, 0.3));
        } else {
            p.drawLine(P(0.5, 0.28), P(0.5, 0.55));
            p.drawPoint(P(0.5, 0.7));
        }
        break;
    case star:
    case starOutline: {
        QPolygonF poly;
        // Ten corners, 36 degrees apart, alternate between the outer and the inner radius,
        // starting straight up. The centre sits at 0.53 because a five-pointed star reaches less
        // far down than up: the tip is at 0.09 and the two feet at about 0.89, which leaves nearly
        // equal margins.
        for (int i = 0; i < 10; ++i) {
            const double r = (i % 2 == 0) ? 0.44 : 0.19;
            const double a = -M_PI / 2 + i * M_PI / 5;
            poly << P(0.5 + r * std::cos(a), 0.53 + r * std::sin(a));
        }
        if (kind == star)
            p.setBrush(c);
        p.drawPolygon(poly);
        break;
    }
    case spinner:
        // The origin moves to the middle first, so that the rotation turns the arc about its own
        // centre.
        p.translate(s / 2, s / 2);
        p.rotate(turn);
        // Arc angles count in sixteenths of a degree: 270 * 16 is three quarters of the circle,
        // and the gap makes the turning visible.
        p.drawArc(QRectF(-s * 0.36, -s * 0.36, s * 0.72, s * 0.72), 0, 270 * 16);
        break;
    case sparkle: {
        QPainterPath path(P(0.5, 0.08));
        path.quadTo(P(0.56, 0.44), P(0.92, 0.5));
        path.quadTo(P(0.56, 0.56), P(0.5, 0.92));
        path.quadTo(P(0.44, 0.56), P(0.08, 0.5));
        path.quadTo(P(0.44, 0.44), P(0.5, 0.08));
        p.setBrush(c);
        p.drawPath(path);
        break;
    }
    case chevron:
        p.drawPolyline(QPolygonF({P(0.28, 0.4), P(0.5, 0.62), P(0.72, 0.4)}));
        break;
    case checklist:
        p.drawPolyline(QPolygonF({P(0.1, 0.3), P(0.18, 0.38), P(0.32, 0.22)}));
        p.drawPolyline(QPolygonF({P(0.1, 0.68), P(0.18, 0.76), P(0.32, 0.6)}));
        p.drawLine(P(0.46, 0.3), P(0.9, 0.3));
        p.drawLine(P(0.46, 0.68), P(0.9, 0.68));
        break;
    }
    p.restore();
}

// ---- status colours ----------------------------------------------------------------------
namespace lookupcolors {
// These functions read the palette at the call. A widget that stores the result keeps the colour
// of that moment and must ask again after a theme change.
QColor green() { return Palette::current().success(); }
QColor red() { return Palette::current().error(); }
QColor violet()
{
    const Palette& pal = Palette::current();
    return pal.roles.dark ? pal.accent() : QColor::fromRgba(0xFF7C3AED);
}
QColor blue()
{
    const Palette& pal = Palette::current();
    constexpr Argb brand = 0xFF0369A1;
    // On a dark theme the fixed blue is blended with the ink to stand out from the background.
    return QColor::fromRgba(pal.roles.dark ? lerpArgb(brand, pal.roles.ink, 0.55) : brand);
}
QColor grey() { return Palette::current().inkMuted(); }
} // namespace lookupcolors

// ---- LookupTextField ---------------------------------------------------------------------
namespace {
// The field paints its own box: the application's frame, padding and height rules for line
// edits must not draw a second box inside it.
QString bareEditSheet()
{
    // The focus and disabled states are named as well, because a rule with a state outranks a
    // plain QLineEdit rule and would bring the frame back. The large maximum is Qt's own widget
    // size limit, so it lifts any height cap.
    return QStringLiteral("QLineEdit, QLineEdit:focus, QLineEdit:disabled { border: none; background: transparent; "
                          "padding: 0; min-height: 0px; max-height: 16777215px; }");
}
} // namespace

// Stacks the label, the box and the status line. The box holds the marks, the edit and the clear
// button, but its frame is drawn by the field's own paintEvent, from the box's geometry.
LookupTextField::LookupTextField(QWidget* parent) : QWidget(parent)
{
    const Palette& pal = Palette::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = plainLabel(QString(), kit::font(12, 500), pal.inkMuted(), this);
    followTheme(m_label, [label = m_label] { setTextColour(label, Palette::current().inkMuted()); });
    column->addWidget(m_label);

    m_box = new QWidget(this);
    m_box->setFixedHeight(kit::controlHeight());
    // The box lies over the frame painted by its parent, so it must not fill its own background.
    m_box->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(10, 0, 8, 0);
    row->setSpacing(6);
    m_leading = new KitGlyph(KitGlyph::none, 16, m_box);
    m_edit = new QLineEdit(m_box);
    m_edit->setFrame(false);
    m_edit->setStyleSheet(bareEditSheet());
    m_edit->setFont(kit::font(14));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The frame shows focus, error and enabled state, so the field has to hear of the edit's
    // changes to repaint itself.
    m_edit->installEventFilter(this);
    followTheme(m_edit, [edit = m_edit] {
        QPalette ep = edit->palette();
        ep.setColor(QPalette::Base, Qt::transparent);
        ep.setColor(QPalette::Text, Palette::current().ink());
        ep.setColor(QPalette::PlaceholderText, Palette::current().inkMuted());
        edit->setPalette(ep);
    });
    m_trailing = new KitGlyph(KitGlyph::none, 18, m_box);
    m_clear = new QToolButton(m_box);
    m_clear->setAutoRaise(true);
    // A click on the clear button leaves the keyboard in the edit, so clearing causes no focus
    // change and typing can go on.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setFixedSize(22, 22);
    m_clear->setCursor(Qt::PointingHandCursor);
    auto* x = new KitGlyph(KitGlyph::cross, 16, m_clear);
    // Centres the mark: (22 - 16) / 2 = 3.
    x->move(3, 3);
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, this, &LookupTextField::clearClicked);
    // Hidden by hand, since a glyph created with none does not hide itself.
    m_leading->hide();
    row->addWidget(m_leading);
    row->addWidget(m_edit, 1);
    row->addWidget(m_clear);
    row->addWidget(m_trailing);
    column->addWidget(m_box);

    m_status = plainLabel(QString(), kit::font(12), pal.inkMuted(), this);
    m_status->setWordWrap(true);
    // Room for two lines of text, so a long message cannot push the content below far down.
    m_status->setMaximumHeight(QFontMetrics(kit::font(12)).lineSpacing() * 2 + 2);
    m_status->hide();
    column->addWidget(m_status);
    setFocusProxy(m_edit);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &LookupTextField::refreshStatus);
}

// Puts the caller's edit in the place of the field's own, which is then deleted. Call it before
// connecting to the field's edit, setting a hint or building a LookupPopup on it: connections,
// placeholder and child objects of the former edit are not carried over. Font and palette are
// copied, so an earlier setMono still counts.
void LookupTextField::adoptEdit(QLineEdit* edit)
{
    QLineEdit* own = m_edit;
    own->parentWidget()->layout()->replaceWidget(own, edit);
    edit->setParent(own->parentWidget());
    edit->setFrame(false);
    edit->setStyleSheet(bareEditSheet());
    edit->setFont(own->font());
    edit->setPalette(own->palette());
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit->installEventFilter(this);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    edit->show();
    m_edit = edit;
    setFocusProxy(edit);
    own->deleteLater();
}

// A hidden label gives up its row in the column, and boxTop() then reports 0.
void LookupTextField::setLabel(const QString& text)
{
    m_label->setText(text);
    m_label->setVisible(!text.isEmpty());
}

void LookupTextField::setHint(const QString& text) { m_edit->setPlaceholderText(text); }

void LookupTextField::setLeading(KitGlyph::Kind kind, const QColor& color)
{
    m_leading->setKind(kind);
    m_leading->setColor(color);
    // An empty mark takes no room: the text then starts where the other fields' texts do.
    m_leading->setVisible(kind != KitGlyph::none);
}

void LookupTextField::setTrailing(KitGlyph::Kind kind, const QColor& color)
{
    m_trailing->setKind(kind);
    m_trailing->setColor(color);
}

KitGlyph::Kind LookupTextField::trailing() const { return m_trailing->kind(); }

int LookupTextField::boxTop() const
{
    // Asks isHidden() rather than isVisible(), so the answer also holds before the field itself is
    // on screen. The spacing is added because the column puts it between label and box.
    return m_label->isHidden() ? 0 : m_label->sizeHint().height() + layout()->spacing();
}

void LookupTextField::setClearVisible(bool visible, const QString& tooltip)
{
    m_clear->setVisible(visible);
    m_clear->setToolTip(tooltip);
}

// Starts from the normal font each time, so switching mono off restores it fully.
void LookupTextField::setMono(bool mono)
{
    QFont f = kit::font(14);
    if (mono) {
        f.setFamilies(TextStyles::monoFamilies());
        f.setStyleHint(QFont::Monospace);
    }
    m_edit->setFont(f);
}

// The error is kept apart from the status text and outranks it. Passing an empty text brings the
// last status back.
void LookupTextField::setError(const QString& text)
{
    m_error = text;
    refreshStatus();
}

void LookupTextField::setStatus(const QString& text, const QColor& color)
{
    m_statusText = text;
    // The theme's muted ink is kept as that role (an invalid colour), so that the status takes the
    // muted ink of a theme chosen while it shows.
    m_statusColor = color == Palette::current().inkMuted() ? QColor() : color;
    refreshStatus();
}

// Gives the text only while the line is really on screen: with a hidden field or ancestor the
// result is empty, although a status may be set.
QString LookupTextField::statusText() const { return m_status->isVisible() ? m_status->text() : QString(); }

// The one place that decides what the status line shows: error first, then status, and no line
// when both are empty. It also runs on a theme change to colour the text again, and repaints the
// frame, whose colour depends on the error.
void LookupTextField::refreshStatus()
{
    const bool error = !m_error.isEmpty();
    const QString text = error ? m_error : m_statusText;
    m_status->setText(text);
    setTextColour(m_status, error                     ? lookupcolors::red()
                            : m_statusColor.isValid() ? m_statusColor
                                                      : Palette::current().inkMuted());
    m_status->setVisible(!text.isEmpty());
    update();
}

// Only watches: the event is passed on, so the edit still handles it.
bool LookupTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut
            || event->type() == QEvent::EnabledChange))
        update();
    return QWidget::eventFilter(watched, event);
}

void LookupTextField::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts a one-pixel line on pixel centres, where it is drawn sharp and
    // stays inside the box.
    const QRectF box = QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool focused = m_edit->hasFocus();
    QColor border = pal.border();
    // An error outranks focus for the colour, and either one gives the thicker line.
    if (!m_error.isEmpty())
        border = pal.error();
    else if (focused)
        border = pal.accent();
    p.setPen(QPen(border, focused || !m_error.isEmpty() ? 1.5 : 1));
    p.setBrush(m_edit->isEnabled() ? pal.surface() : kit::withAlpha(pal.surfaceAlt(), 0.6));
    p.drawRoundedRect(box, Radii::control, Radii::control);
}

// ---- OptionRow ---------------------------------------------------------------------------
OptionRow::OptionRow(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void OptionRow::setHighlighted(bool on)
{
    m_highlighted = on;
    update();
}

void OptionRow::paintEvent(QPaintEvent*)
{
    // Highlight and hover are independent: the row chosen by keys and the row under the mouse can
    // be tinted together, the hovered one more faintly.
    if (!m_highlighted && !m_hovered)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(Palette::current().accentSoft(), m_highlighted ? 1.0 : 0.6));
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
}

void OptionRow::mouseReleaseEvent(QMouseEvent*) { Q_EMIT clicked(); }
void OptionRow::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}
void OptionRow::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

// ---- LookupOptionsPanel ------------------------------------------------------------------
LookupOptionsPanel::LookupOptionsPanel(int width, int maxHeight, QWidget* parent)
    : QWidget(parent), m_width(width), m_maxHeight(maxHeight)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, kCardPadding, 1, kCardPadding);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Neither the scroll area nor the card takes focus, so a click in the list leaves the keyboard
    // in the field.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_body = new QWidget;
    m_body->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // This stretch stays the last item of the layout and keeps a short list at the top. Rows are
    // inserted at count() - 1, just before it, and clear() stops when it alone is left.
    m_rows->addStretch(1);
    m_scroll->setWidget(m_body);
    outer->addWidget(m_scroll);
    setFocusPolicy(Qt::NoFocus);
}

// Widgets are deleted later and not at once, as the call may come from a row's own click signal.
// Option indexes start again at 0 afterwards.
void LookupOptionsPanel::clear()
{
    while (m_rows->count() > 1) {
        QLayoutItem* item = m_rows->takeAt(0);
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_options.clear();
    m_highlight = -1;
}

// Headers and notes go into the layout but not into m_options, so the highlight skips them and
// they take no index.
void LookupOptionsPanel::addHeader(const QString& title)
{
    QFont f = kit::font(11, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    auto* l = plainLabel(title.toUpper(), f, Palette::current().inkMuted(), m_body);
    followTheme(l, [l] { setTextColour(l, Palette::current().inkMuted()); });
    l->setContentsMargins(16, 10, 16, 4);
    m_rows->insertWidget(m_rows->count() - 1, l);
}

// Takes over the row and returns its index among the options: header, row, row, note, row gives 0,
// 1 and 2. The index can be bound into the connection because rows are only appended or cleared
// all together.
int LookupOptionsPanel::addOption(OptionRow* row)
{
    row->setParent(m_body);
    const int index = int(m_options.size());
    m_options.append(row);
    m_rows->insertWidget(m_rows->count() - 1, row);
    connect(row, &OptionRow::clicked, this, [this, index] { Q_EMIT chosen(index); });
    return index;
}

void LookupOptionsPanel::addNote(const QString& text)
{
    auto* l = plainLabel(text, kit::font(13), Palette::current().inkMuted(), m_body);
    followTheme(l, [l] { setTextColour(l, Palette::current().inkMuted()); });
    l->setContentsMargins(16, 8, 16, 8);
    m_rows->insertWidget(m_rows->count() - 1, l);
}

// -1 removes the highlight; an index outside the list is ignored and the present highlight stays.
void LookupOptionsPanel::setHighlighted(int index)
{
    if (index < -1 || index >= m_options.size())
        return;
    if (m_highlight >= 0 && m_highlight < m_options.size())
        m_options[m_highlight]->setHighlighted(false);
    m_highlight = index;
    if (index >= 0) {
        m_options[index]->setHighlighted(true);
        m_scroll->ensureWidgetVisible(m_options[index], 0, 0);
    }
}

void LookupOptionsPanel::moveHighlight(int delta)
{
    if (m_options.isEmpty())
        return;
    const int n = int(m_options.size());
    // With nothing highlighted, down starts at the first row and up at the last. Otherwise the
    // step wraps round; the added n is needed because % keeps the sign in C++: with 3 rows, going
    // up from 0 gives (-1 % 3 + 3) % 3 = 2.
    const int next = m_highlight < 0 ? (delta > 0 ? 0 : n - 1) : ((m_highlight + delta) % n + n) % n;
    setHighlighted(next);
}

QSize LookupOptionsPanel::sizeHint() const
{
    // Lets the body take in rows just added before its height is read. Past the maximum height the
    // card stops growing and the rows scroll.
    m_body->adjustSize();
    const int content = m_body->layout()->sizeHint().height() + 2 * kCardPadding + 2;
    return {m_width, std::min(m_maxHeight, content)};
}

void LookupOptionsPanel::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow stands in for the card's elevation.
    for (int i = 3; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        // The three layers overlap, their opacity rising from 10 to 30 as they widen, which makes
        // the shadow's edge fade out.
        p.setBrush(QColor(0, 0, 0, 10 * (4 - i)));
        p.drawRoundedRect(QRectF(rect()).adjusted(i - 1, i, -(i - 1), 0), Radii::menu, Radii::menu);
    }
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    // The card ends 3 pixels above the widget's bottom, leaving that strip to the shadow. The
    // bottom layout margin of 4 keeps the rows clear of the strip and the border.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -3.5), Radii::menu, Radii::menu);
}

// ---- LookupPopup -------------------------------------------------------------------------
LookupPopup::LookupPopup(QLineEdit* edit, QWidget* anchor, int width, int maxHeight)
    : QObject(edit), m_edit(edit), m_anchor(anchor), m_width(width), m_maxHeight(maxHeight)
{
    edit->installEventFilter(this);
}

LookupPopup::~LookupPopup()
{
    // An open card must not outlive the object that handles its choices.
    if (m_route)
        m_route->close(std::nullopt);
}

// Shows the card, or refills it when it is already open, which keeps its route and the keyboard
// where they are but drops the highlight. A card is not opened for a field that has lost the
// keyboard, so a late answer cannot pop up over something else.
void LookupPopup::present(const Fill& fill)
{
    if (!m_edit || !m_anchor)
        return;
    if (m_panel) {
        m_panel->clear();
        fill(*m_panel);
        m_panel->resize(m_panel->sizeHint());
        return;
    }
    Navigator* nav = Navigator::of(m_anchor);
    // The field must hold the keyboard in its window; the window itself need not be the
    // active one (an answer may arrive while the user looks at another application).
    if (!nav || !m_anchor->isVisible() || m_edit->window()->focusWidget() != m_edit)
        return;
    // Created only after the checks, since it has no parent yet and an early return would leak it.
    // It is filled before opening, so its size hint already counts the rows.
    auto* panel = new LookupOptionsPanel(std::min(m_width, nav->width()), m_maxHeight);
    fill(*panel);
    const QPoint topLeft = m_anchor->mapTo(m_anchor->window(), QPoint(0, 0));
    const QRect anchorRect(topLeft, QSize(1, m_anchor->height()));
    // Set before the route opens, because the focus changes made by opening run through
    // eventFilter(), which tests m_panel.
    m_panel = panel;
    m_movingFocus = true;
    Route* route = nav->openPopup(panel, PopupOptions{anchorRect, true, u"lookup"_s});
    m_route = route;
    // The card never takes the keyboard: typing goes on in the field.
    m_edit->setFocus(Qt::OtherFocusReason);
    m_movingFocus = false;
    connect(panel, &LookupOptionsPanel::chosen, this, [this](int index) {
        // Listeners run while the card is still open. A present() called directly from one only
        // refills this card, which dismiss() then closes.
        Q_EMIT chosen(index);
        dismiss();
    });
    connect(route, &Route::finished, this, [this, route](std::optional<QVariant>) {
        // A route may report its end after another has taken its place; the comparison keeps it
        // from clearing the newer one's pointers.
        if (m_route == route) {
            m_route = nullptr;
            m_panel = nullptr;
        }
    });
}

void LookupPopup::dismiss()
{
    if (!m_route)
        return;
    Route* route = m_route;
    // The pointers are cleared before closing, so the finished handler, or a dismiss() called from
    // within the close, finds nothing left to do.
    m_route = nullptr;
    m_panel = nullptr;
    m_movingFocus = true;
    route->close(std::nullopt);
    m_movingFocus = false;
}

bool LookupPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::FocusOut && m_panel) {
        // The overlay hands the keyboard to a route once it has opened; this card must not
        // take it from the field the user is typing in.
        QWidget* now = QApplication::focusWidget();
        QWidget* layer = m_panel->parentWidget();
        if (now && layer && (now == layer || layer->isAncestorOf(now))) {
            m_movingFocus = true;
            QPointer<QLineEdit> edit = m_edit;
            QPointer<LookupPopup> self(this);
            // Waits for the running focus change to end, as focus set in the middle of it could be
            // overridden. The timer is bound to this object, and the edit is guarded in case it
            // goes first.
            QTimer::singleShot(0, this, [edit, self] {
                if (edit)
                    edit->setFocus(Qt::OtherFocusReason);
                if (self)
                    self->m_movingFocus = false;
            });
        }
        return QObject::eventFilter(watched, event);
    }
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    // Both keys are consumed even without a card. Down then asks the owner to open one, and Up
    // does nothing.
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (m_panel)
            m_panel->moveHighlight(key->key() == Qt::Key_Down ? 1 : -1);
        else if (key->key() == Qt::Key_Down)
            Q_EMIT openRequested();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_panel && m_panel->highlighted() >= 0) {
            // Copied first, because a listener of chosen() may refill the card and reset its
            // highlight.
            const int index = m_panel->highlighted();
            Q_EMIT chosen(index);
            dismiss();
        } else {
            // Without a highlighted row the typed text itself is submitted, and an open card stays
            // open. The key is consumed either way, so the edit does not emit its own
            // returnPressed.
            Q_EMIT submitted();
        }
        return true;
    // Escape is consumed only while it closes a card; otherwise it travels on, for example to a
    // surrounding dialog.
    case Qt::Key_Escape:
        if (m_panel) {
            dismiss();
            return true;
        }
        break;
    // The card closes, but the key goes on so that focus moves to the next field.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        dismiss();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Read afresh at each call, with nothing cached here.
QString lookupLanguage() { return AppLocale::instance().code.value(); }

} // namespace kv
