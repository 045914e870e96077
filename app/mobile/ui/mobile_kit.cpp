/*
 * Builds and paints the phone layout's basic controls as plain widgets whose backgrounds, icons
 * and chips are drawn by hand, while text labels and nested controls are real children placed by
 * layouts. Painted parts look up the palette or tone afresh in each paint event, whereas labels
 * and hairlines get their colours through style helpers registered with the theme. Layout margins
 * and paint rectangles are worked out from the same constants, so a changed size must suit both.
 * State changes go through setters that store the value and then repaint or lay out again. Taps
 * arrive as mouse releases or key presses and run a callback given at construction.
 */
#include "mobile/ui/mobile_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

#include "kit/controls/kv_switch.h"
#include "kit/controls/label_elider.h"
#include "kit/icons/icon.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The geometry the phone's controls share.
constexpr int kCardRadius = 18;
constexpr int kTileMinHeight = 56;
constexpr int kTileInset = 14;
constexpr int kIconBox = 30;
constexpr int kIconBoxRadius = 9;
constexpr int kIconSize = 18;
constexpr int kTileGap = 12;
// 14 + 30 + 12 = 56 pixels, the same sum the tile uses as its left margin, so a hairline starts
// exactly under the titles.
constexpr int kDividerIndent = kTileInset + kIconBox + kTileGap; // where a tile's text begins
constexpr int kChevronSize = 18;

QColor faded(QColor colour, double opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// Blends channel by channel: t = 0 gives `from`, t = 1 gives `to`, and 0.25 goes a quarter of the
// way. The alpha stays that of `from`, so the transparency of `to` has no effect.
QColor mixed(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t), from.alphaF());
}

bool darkTheme() { return Palette::current().roles.dark; }

} // namespace

// Addition ignores order, so keys made of the same characters share a colour. "ab" gives 97 + 98 =
// 195, and 195 % 6 = 3 picks the fourth hue; an empty key sums to 0 and picks the first. The sum
// is unsigned, so the index cannot be negative.
QColor mobileAvatarColour(const QString& key)
{
    std::uint64_t sum = 0;
    for (const QChar c : key)
        sum += c.unicode();
    return QColor::fromRgba(phone_tone::kAvatarHues[sum % 6]);
}

// Zero and negative counts give a null string; 99 is still written out, and 100 is the first to
// become "99+".
QString mobileCountText(int count)
{
    if (count < 1)
        return QString();
    if (count >= 100)
        return u"99+"_s;
    return QString::number(count);
}

// ---- glass ----------------------------------------------------------------------------------

MobileGlass::MobileGlass(QWidget* child, int radius, int blur, std::optional<int> inset, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_blur(blur)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    const int margin = inset.value_or(0);
    layout->setContentsMargins(margin, margin, margin, margin);
    // Without a child the panel still paints, as an empty pane; a child put into the layout
    // becomes owned by the panel.
    if (child)
        layout->addWidget(child);
}

void MobileGlass::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = darkTheme();
    // Widgets cannot blur what lies behind them; a denser fill stands in for the frost.
    const QColor fill = dark ? faded(QColor::fromRgba(phone_tone::kGlassDark), 0.72) : faded(tone::onTone(), 0.78);
    const QColor line = dark ? faded(tone::onTone(), 0.12) : tone::shade(0.06);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole outline
    // inside the widget instead of cutting off its outer half.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(line, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, m_radius, m_radius);
}

// ---- card -----------------------------------------------------------------------------------

MobileCard::MobileCard(std::vector<QWidget*> rows, int inset, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Dividers go in ahead of the second and later rows, so three rows get two dividers, and
        // an empty or single-row card gets none.
        if (i > 0) {
            auto* divider = new QWidget(this);
            divider->setObjectName(u"mobileCardDivider"_s);
            divider->setFixedHeight(1);
            auto* line = new QHBoxLayout(divider);
            // The divider spans the full row and only its inner hairline is indented, so the
            // indent is counted from the same left edge as the rows, whatever the card's inset.
            line->setContentsMargins(kDividerIndent, 0, 0, 0);
            auto* hairline = new QWidget(divider);
            hairline->setAutoFillBackground(false);
            followTheme(hairline,
                        [hairline] { applyStyle(hairline, {StyleRule().background(Palette::current().border())}); });
            line->addWidget(hairline);
            layout->addWidget(divider);
            ++m_dividers;
        }
        layout->addWidget(rows[i]);
    }
}

void MobileCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Palette::current();
    painter.setPen(QPen(palette.border(), 1));
    painter.setBrush(palette.surface());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

// ---- tile -----------------------------------------------------------------------------------

MobileTile::MobileTile(Options options, QWidget* parent)
    : QWidget(parent),
      m_icon(std::move(options.icon)),
      m_onTap(std::move(options.onTap)),
      m_danger(options.danger)
{
    setMinimumHeight(kTileMinHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* row = new QHBoxLayout(this);
    // The icon square is painted, not laid out as a child, so the left margin of 56 has to keep
    // the texts clear of it.
    row->setContentsMargins(kTileInset + kIconBox + kTileGap, 8, kTileInset, 8);
    row->setSpacing(kTileGap);
    auto* texts = new QVBoxLayout;
    // Kept so that keepLinesWhole() can later slip a third line into this column.
    m_texts = texts;
    texts->setSpacing(2);
    m_title = new QLabel(options.title, this);
    m_title->setObjectName(u"mobileTileTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    followTheme(m_title, [title = m_title, danger = m_danger] {
        const Palette& palette = Palette::current();
        applyStyle(title, {StyleRule().color(danger ? palette.error() : palette.ink()).fontWeight(600)});
    });
    // This stretch and the one after the subtitle share the spare height, which centres the texts
    // vertically, also when the subtitle is hidden.
    texts->addStretch();
    texts->addWidget(m_title);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(u"mobileTileSubtitle"_s);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    setTextRole(m_subtitle, PaletteRole::inkMuted);
    texts->addWidget(m_subtitle);
    texts->addStretch();
    // Called after word wrap is switched on, because setSubtitle() chooses between wrapped and
    // elided text by that flag.
    setSubtitle(options.subtitle.value_or(QString()));
    row->addLayout(texts, 1);
    // A switch takes the end of the row even when the tile also has an action; such a tile stays
    // tappable but starts without a chevron.
    if (options.toggle) {
        options.toggle->setParent(this);
        row->addWidget(options.toggle, 0, Qt::AlignVCenter);
    } else if (m_onTap) {
        m_chevron = true;
        // Reserves the room in which paintEvent() draws the chevron or the check; without it a
        // long title would run underneath.
        row->addSpacing(kChevronSize);
    }
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    setAccessibleName(options.title);
}

void MobileTile::setSelected(bool selected)
{
    // A tile without an action has no space reserved for the check, so the call leaves it
    // unchanged.
    if (!m_onTap)
        return;
    m_selected = selected;
    m_chevron = !selected;
    update();
}

void MobileTile::setSubtitle(const QString& text)
{
    // Word wrap doubles as the mode flag: once keepLinesWhole() has turned it off, later subtitles
    // go through the elider as well.
    if (m_subtitle->wordWrap())
        m_subtitle->setText(text);
    else
        setElidedText(m_subtitle, text);
    // A hidden label takes no part in the layout, so an empty subtitle leaves no blank line.
    m_subtitle->setVisible(!text.isEmpty());
}

void MobileTile::keepLinesWhole(const QString& detail, PaletteRole tone)
{
    m_subtitle->setWordWrap(false);
    elideToWidth(m_title);
    elideToWidth(m_subtitle);
    if (detail.isEmpty())
        return;
    // Stored before the label is made, since the theme callback reads the member rather than the
    // argument.
    m_detailTone = tone;
    if (!m_detail) {
        m_detail = new ElidedLabel(detail, this);
        m_detail->setObjectName(u"mobileTileDetail"_s);
        // Under the subtitle, before the closing stretch.
        m_texts->insertWidget(m_texts->indexOf(m_subtitle) + 1, m_detail);
        // The tone of the latest call, in each theme chosen while the tile lives.
        followTheme(m_detail, [this] { setTextColour(m_detail, roleColour(Palette::current(), m_detailTone)); });
    } else {
        // A repeated call reuses the label and its theme callback. The colour is set directly here
        // because a new tone comes without a theme change to trigger that callback.
        setElidedText(m_detail, detail);
        setTextColour(m_detail, roleColour(Palette::current(), m_detailTone));
    }
}

void MobileTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Palette::current();
    const QColor colour = m_danger ? palette.error() : palette.accent();
    // In a tile 56 high the square spans x 14 to 44 and y 13 to 43; the 18-pixel glyph inside it
    // then starts at x 20.
    const QRectF square(kTileInset, (height() - kIconBox) / 2.0, kIconBox, kIconBox);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(colour, darkTheme() ? 0.22 : 0.12));
    painter.drawRoundedRect(square, kIconBoxRadius, kIconBoxRadius);
    const QRectF glyph(square.center().x() - kIconSize / 2.0, square.center().y() - kIconSize / 2.0, kIconSize,
                       kIconSize);
    drawIcon(painter, glyph, m_icon, colour);
    // Mirrors the right margin plus the reserved spacing: in a tile 360 wide the mark starts at
    // 360 - 14 - 18 = 328.
    const QRectF end(width() - kTileInset - kChevronSize, (height() - kChevronSize) / 2.0, kChevronSize,
                     kChevronSize);
    if (m_selected)
        drawIcon(painter, end, u"check_circle", palette.accent());
    else if (m_chevron)
        drawIcon(painter, end, u"chevron_right", palette.inkMuted());
}

void MobileTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt delivers the release to the widget that was pressed even when the pointer has left it, so
    // the position test lets a user cancel by dragging off.
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onTap();
    QWidget::mouseReleaseEvent(event);
}

void MobileTile::keyPressEvent(QKeyEvent* event)
{
    if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        m_onTap();
        // Returning here keeps the handled key from the base class, which would ignore the event
        // and pass it on to the parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- tap area -------------------------------------------------------------------------------

MobileTapArea::MobileTapArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void MobileTapArea::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class is not called, so the release stays accepted and does not travel on to a
    // tappable parent.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void MobileTapArea::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) && m_onTap)
        m_onTap();
    else
        QWidget::keyPressEvent(event);
}

// ---- count badge ----------------------------------------------------------------------------

MobileCountBadge::MobileCountBadge(int count, std::optional<QColor> colour, bool compact, QWidget* parent)
    : QWidget(parent), m_count(count), m_colour(std::move(colour)), m_compact(compact)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setVisible(m_count >= 1);
}

void MobileCountBadge::setCount(int count)
{
    m_count = count;
    setVisible(m_count >= 1);
    // The width depends on the text, so going from 9 to 10 or from 99 to 100 may need a new size
    // from the layout, not just a repaint.
    updateGeometry();
    update();
}

QSize MobileCountBadge::sizeHint() const
{
    if (m_count < 1)
        return QSize(0, 0);
    // Size and weight must match the font set in paintEvent(), or the measured width would not fit
    // the drawn text.
    QFont font = this->font();
    font.setPixelSize(m_compact ? 10 : 12);
    font.setBold(true);
    const int least = m_compact ? 16 : 20;
    const int side = m_compact ? 4 : 6;
    const int textWidth = QFontMetrics(font).horizontalAdvance(mobileCountText(m_count));
    // In the normal size, text 7 wide needs 7 + 12 = 19 and is raised to 20, giving a circle; text
    // 22 wide gives a pill of 34 by 20.
    return QSize(std::max(least, textWidth + 2 * side), least);
}

void MobileCountBadge::paintEvent(QPaintEvent*)
{
    if (m_count < 1)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour.value_or(QColor::fromRgba(phone_tone::kBadgeRed)));
    const QRectF box = QRectF(rect());
    painter.drawRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
    QFont font = this->font();
    font.setPixelSize(m_compact ? 10 : 12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(tone::onTone());
    painter.drawText(box, Qt::AlignCenter, mobileCountText(m_count));
}

// ---- initials avatar ------------------------------------------------------------------------

MobileInitialsAvatar::MobileInitialsAvatar(QString text, int diameter, std::optional<QString> colourKey,
                                           QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_key(std::move(colourKey))
{
    setFixedSize(diameter, diameter);
    setAccessibleName(m_text);
}

void MobileInitialsAvatar::setText(QString text, std::optional<QString> colourKey)
{
    m_text = std::move(text);
    // Replaces the old key even when none is passed; the colour then comes from the new text.
    m_key = std::move(colourKey);
    setAccessibleName(m_text);
    update();
}

void MobileInitialsAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = baseColour();
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, base);
    // The far corner is the base colour moved a quarter of the way towards the shade tone.
    gradient.setColorAt(1, mixed(base, tone::shade(1.0), 0.25));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(rect()));
    QFont font = this->font();
    // A diameter of 42 gives 15.12, cut to 15. The floor of 1 is there because Qt rejects pixel
    // sizes of zero or less.
    font.setPixelSize(std::max(1, int(width() * 0.36)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(tone::onTone());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, m_text);
}

// ---- section title --------------------------------------------------------------------------

MobileSectionTitle::MobileSectionTitle(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 22, 4, 8);
    m_label = new QLabel(title.toUpper(), this);
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setPixelSize(11);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_label->setFont(font);
    setTextRole(m_label, PaletteRole::inkMuted);
    layout->addWidget(m_label);
}

// Returns the title as displayed, in upper case, not as it was passed in.
QString MobileSectionTitle::text() const { return m_label->text(); }

// ---- background -----------------------------------------------------------------------------

MobileBackground::MobileBackground(QWidget* content, QWidget* parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setContent(content);
}

void MobileBackground::setContent(QWidget* content)
{
    // Null is accepted, so a background can be made first and given its content later.
    if (content)
        m_layout->addWidget(content);
}

void MobileBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Palette& palette = Palette::current();
    painter.fillRect(rect(), palette.background());
    const bool dark = palette.roles.dark;
    // Centred just beyond the top-left corner: alignment (-0.9, -1.1), radius 1.3 of the half side.
    const QPointF centre(width() * 0.05, height() * -0.05);
    // The longer side decides: at 400 by 800 the centre is (20, -40) and the radius 1.3 * 800 / 2
    // = 520.
    const double radius = 1.3 * std::max(width(), height()) / 2.0;
    QRadialGradient glow(centre, radius);
    const QColor tint =
        dark ? faded(QColor::fromRgba(brand::kViolet), 0.16) : faded(QColor::fromRgba(brand::kSky), 0.10);
    glow.setColorAt(0, tint);
    // Ending in the background colour at zero alpha lets the glow melt into the ground without an
    // edge. Beyond the radius the gradient repeats this last stop, so the second fill changes
    // nothing there.
    glow.setColorAt(1, faded(palette.background(), 0.0));
    painter.fillRect(rect(), glow);
}

} // namespace kv
