/*
 * Measures, lays out, paints and handles the mouse for one dossier, shown either as a card in a
 * grid or as a row in a list. Both kinds share a base tile that holds the dossier, its ready-made
 * texts, the callbacks and the hover, press and hold state. Each kind has a partsAt() that turns a
 * size into rectangles, and painting and avatar placement both read those rectangles, so a layout
 * change belongs there. The height functions measure with the same fonts that painting uses, so
 * the two must change together. The avatar is a child widget; the rest is drawn in paintEvent from
 * the current palette.
 */
#include "features/dossiers/ui/company_card.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "features/dossiers/logic/dossier_list_rules.h"
#include "kit/controls/kit_style.h"
#include "kit/fields/lookup_source_badge.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Card geometry: padding, avatar, gaps (see companyCardHeight for how they add up).
constexpr int kCardPadding = 16;
constexpr int kCardAvatar = 44;
constexpr double kCardAvatarRadius = 12;
constexpr int kAvatarGap = 14;
constexpr int kNameGap = 2;
constexpr int kFooterGap = 12;
constexpr int kCardIcon = 14;
constexpr int kIconGap = 4;
// The largest part of the card's inner width the badge may take, so that the entries count keeps
// some room. On a card 300 wide the inner width is 268 and the badge stops at 166.
constexpr double kBadgeShare = 0.62;
constexpr int kBadgePadH = 8;
constexpr int kBadgePadV = 3;
constexpr double kCardRadius = 12;
constexpr double kSelectedBorder = 1.5;

// Row geometry.
constexpr int kRowPadH = 16;
constexpr int kRowPadV = 10;
constexpr int kRowAvatar = 34;
constexpr double kRowAvatarRadius = 9;
constexpr int kRowGap = 12;
constexpr int kRowNameSize = 14;
constexpr int kChevron = 18;
constexpr int kTintMs = 200;
// Opacity of the selection tint once its animation has run to the end.
constexpr double kSelectedTint = 0.45;

// Rounded up, since a box a fraction too low would clip descenders.
int lineHeight(const QFont& font) { return static_cast<int>(std::ceil(measureLineHeight(font))); }

QFont rowNameFont()
{
    QFont f = companyTitleFont();
    // Follows the text scale, but never drops below 1, because QFont rejects a pixel size of zero
    // or less.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(kRowNameSize * TextStyles::current().scale))));
    return f;
}

int badgeWidth(const QString& text)
{
    // The exact advance, rounded up: a width rounded down would cut the last letters.
    const double advance = QFontMetricsF(companyBadgeFont()).horizontalAdvance(text);
    // An advance of 50.3 gives 51 + 1 + 16 = 68 pixels. paintBadge takes the same padding off
    // again before it elides, so the text fits unless the caller made the box narrower.
    return int(std::ceil(advance)) + 1 + 2 * kBadgePadH;
}

int badgeHeight() { return lineHeight(companyBadgeFont()) + 2 * kBadgePadV; }

// The rows' badges sit in a slot as wide as the widest badge of the usual regimes, so that the
// blocks before them line up from row to row; a longer badge still shows whole.
int rowBadgeSlot()
{
    // Measured anew on each call, so the slot follows the language and the font in force.
    int widest = 0;
    for (const char16_t* code : {u"monthly", u"quarterly", u"yearly", u"franchise", u"exempt", u"unit"})
        widest = std::max(widest, badgeWidth(Strings::of(u"companies.vat_prefix"_s) + u' '
                                             + dossiers::vatRegimeLabel(QString::fromUtf16(code))));
    return widest;
}

void paintBadge(QPainter& p, const QRect& box, const QString& text)
{
    // A card too narrow for a badge yields an empty box, which must not leave a stray rounded
    // shape.
    if (box.isEmpty())
        return;
    const Palette& pal = Palette::current();
    p.setPen(Qt::NoPen);
    p.setBrush(pal.accentSoft());
    p.drawRoundedRect(QRectF(box), Radii::badge, Radii::badge);
    const QFont f = companyBadgeFont();
    p.setFont(f);
    p.setPen(pal.accentTextOn(pal.accentSoft()));
    const QRect inner = box.adjusted(kBadgePadH, 0, -kBadgePadH, 0);
    p.drawText(inner, Qt::AlignCenter, QFontMetrics(f).elidedText(text, Qt::ElideRight, inner.width()));
}

// Draws one line, centred vertically and cut with an ellipsis at the box width. A box without
// width draws nothing, which is how the layouts drop a text that has no room.
void paintLine(QPainter& p, const QRect& box, const QString& text, const QFont& font, const QColor& colour)
{
    if (box.width() <= 0)
        return;
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
}

// The hover and press veil of a clickable surface.
QColor veil(bool hover, bool pressed)
{
    QColor ink = Palette::current().ink();
    // A press wins over a hover; with neither, the colour is fully transparent.
    return kit::withAlpha(ink, pressed ? 0.10 : hover ? 0.045 : 0.0);
}

} // namespace

QFont companyTitleFont()
{
    QFont f = TextStyles::titleMedium();
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont companyDetailFont() { return TextStyles::bodySmall(); }

QFont companyBadgeFont()
{
    QFont f = TextStyles::labelSmall();
    f.setWeight(QFont::DemiBold);
    return f;
}

double companyCardHeight(const QWidget*)
{
    // The fonts in force carry the theme and the text scale, so the context adds nothing yet.
    return dossiers::cardHeightFor(measureLineHeight(companyTitleFont()), measureLineHeight(companyDetailFont()),
                                   measureLineHeight(companyBadgeFont()));
}

int companyRowHeight()
{
    // The taller of the text block and the avatar decides. With a name line of 20 and a detail
    // line of 16, the text's 36 beats the avatar's 34 and the row is 56 high. A dossier without
    // details gets the same height, so rows stay even.
    const int text = lineHeight(rowNameFont()) + lineHeight(companyDetailFont());
    return 2 * kRowPadV + std::max(kRowAvatar, text);
}

// Places a cell by its index, filling rows from left to right. With 3 columns, a spacing of 16 and
// a width of 1000, a cell is (1000 - 32) / 3 = 322.67 wide; index 4 falls in row 1, column 1, so
// its x is 338.67. A column count below 1 counts as 1, which keeps the divisions valid.
QRectF CompanyGridLayout::cell(int index, double width) const
{
    const int cols = std::max(1, columns);
    const double cellWidth = std::max(0.0, (width - (cols - 1) * spacing) / cols);
    const int row = index / cols;
    const int col = index % cols;
    return QRectF(col * (cellWidth + spacing), row * (rowHeight + spacing), cellWidth, rowHeight);
}

double CompanyGridLayout::contentHeight(int count) const
{
    if (count <= 0)
        return 0;
    // Division rounded up: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows. Spacing lies only
    // between rows, so there is one gap fewer than rows.
    const int rows = (count + std::max(1, columns) - 1) / std::max(1, columns);
    return rows * rowHeight + (rows - 1) * spacing;
}

CompanyGridLayout companyGridDelegate(double cardHeight, double spacing, double availableWidth)
{
    return CompanyGridLayout{dossiers::gridColumnCount(availableWidth, spacing), spacing, cardHeight};
}

// Builds the texts in the language in force at the call. A tile calls this once, in its
// constructor, and keeps the result.
CompanyTexts CompanyTexts::of(const Company& company)
{
    CompanyTexts t;
    t.name = company.name;
    t.details = dossiers::detailsLine(company, AppLocale::instance().code.value());
    t.entries = Strings::of(u"companies.entries_count"_s, {{u"n"_s, QString::number(company.journalEntriesCount)}});
    t.badge = Strings::of(u"companies.vat_prefix"_s) + u' ' + dossiers::vatRegimeLabel(company.vatRegime);
    t.tooltip = t.details.isEmpty() ? t.name : t.name + u'\n' + t.details;
    return t;
}

// ---- CompanyTile -----------------------------------------------------------------------

CompanyTile::CompanyTile(Company company, std::function<void()> onTap, bool selected, const QString& objectName,
                         QWidget* parent)
    : QWidget(parent), m_company(std::move(company)), m_texts(CompanyTexts::of(m_company)), m_onTap(std::move(onTap)),
      m_selected(selected)
{
    // The texts are built from m_company, as the argument has been moved from by then; this relies
    // on m_company being declared before m_texts.
    setObjectName(objectName);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_texts.name);
    m_hold.setSingleShot(true);
    connect(&m_hold, &QTimer::timeout, this, &CompanyTile::held);
}

// Creates the avatar without placing it: its position comes from the derived class's parts(), so
// each derived constructor sets the geometry itself.
void CompanyTile::addAvatar(int size, double radius)
{
    m_avatar = new CompanyAvatar(m_company, size, radius, this);
    // Lets clicks on the avatar reach the tile, which would otherwise miss presses there.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CompanyTile::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        // Kept in global coordinates because held() later opens the menu at this point, with no
        // event at hand.
        m_pressAt = e->globalPosition().toPoint();
        // Held long enough, the press asks for the menu instead of opening the dossier.
        if (m_onMenu)
            m_hold.start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
        update();
    } else if (e->button() == Qt::RightButton && m_onMenu) {
        m_onMenu(e->globalPosition().toPoint());
    }
    e->accept();
}

// Only the hold timer stops. The press itself stays, so a release still inside the tile counts as
// a tap.
void CompanyTile::mouseMoveEvent(QMouseEvent* e)
{
    // A drag is no hold.
    if (m_hold.isActive()
        && (e->globalPosition().toPoint() - m_pressAt).manhattanLength()
               >= QGuiApplication::styleHints()->startDragDistance())
        m_hold.stop();
    e->accept();
}

void CompanyTile::mouseReleaseEvent(QMouseEvent* e)
{
    m_hold.stop();
    // A tap needs a press that is still alive and a left release inside the tile. Dragging out
    // before letting go cancels it, and so does a hold that has already opened the menu, since
    // held() clears m_pressed.
    const bool tapped = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressed = false;
    update();
    // The callback comes last, so nothing here touches the tile once it has run.
    if (tapped && m_onTap)
        m_onTap();
}

void CompanyTile::held()
{
    if (!m_pressed)
        return;
    // Cleared before the menu opens, so that the release that follows does not also open the
    // dossier.
    m_pressed = false;
    update();
    if (m_onMenu)
        m_onMenu(m_pressAt);
}

void CompanyTile::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

// Drops the press and the hold together with the hover, so neither the veil nor a pending menu
// outlives the pointer's stay.
void CompanyTile::leaveEvent(QEvent*)
{
    m_hover = false;
    m_pressed = false;
    m_hold.stop();
    update();
}

// ---- CompanyCard -----------------------------------------------------------------------

CompanyCard::CompanyCard(Company company, std::function<void()> onTap, bool selected, QWidget* parent)
    : CompanyTile(std::move(company), std::move(onTap), selected, u"companyCard"_s, parent)
{
    addAvatar(kCardAvatar, kCardAvatarRadius);
    m_avatar->setGeometry(parts().avatar);
}

void CompanyCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

// Lays the head out from the top and the footer from the bottom; spare height ends up between
// them. The avatar and the text block are each centred in the head. With a title line of 20 and a
// detail line of 16 the text takes 38, the head is the avatar's 44, and the text starts 3 pixels
// below the padding, at 19.
CompanyCard::Parts CompanyCard::partsAt(QSize size) const
{
    Parts r;
    const int t = lineHeight(companyTitleFont());
    const int d = lineHeight(companyDetailFont());
    const int b = badgeHeight();
    const int head = std::max(kCardAvatar, t + kNameGap + d);
    const int inner = size.width() - 2 * kCardPadding;
    r.avatar = QRect(kCardPadding, kCardPadding + (head - kCardAvatar) / 2, kCardAvatar, kCardAvatar);
    const int textLeft = kCardPadding + kCardAvatar + kAvatarGap;
    const int textWidth = std::max(0, size.width() - kCardPadding - textLeft);
    const int textTop = kCardPadding + (head - (t + kNameGap + d)) / 2;
    r.name = QRect(textLeft, textTop, textWidth, t);
    r.details = QRect(textLeft, textTop + t + kNameGap, textWidth, d);

    const int footerHeight = std::max(d, b);
    r.footer = QRect(kCardPadding, size.height() - kCardPadding - footerHeight, std::max(0, inner), footerHeight);
    const int maxBadge = static_cast<int>(std::floor(inner * kBadgeShare));
    const int bw = std::min(badgeWidth(m_texts.badge), std::max(0, maxBadge));
    // QRect::right() is left + width - 1, hence the + 1 here and below. On a card 300 wide the
    // footer spans 16 to 283, so a badge of 80 starts at 204 and ends flush with the padding.
    r.badge = QRect(r.footer.right() + 1 - bw, r.footer.top() + (footerHeight - b) / 2, bw, b);
    r.receipt = QRect(r.footer.left(), r.footer.top() + (footerHeight - kCardIcon) / 2, kCardIcon, kCardIcon);
    const int entriesLeft = r.receipt.right() + 1 + kIconGap;
    // The count gets what lies between the icon and the badge, less the gap: with the badge at 204
    // that is 204 - 12 - 34 = 158. On a narrow card it shrinks to 0 and is not drawn.
    r.entries =
        QRect(entriesLeft, r.footer.top(), std::max(0, r.badge.left() - kFooterGap - entriesLeft), footerHeight);
    return r;
}

QSize CompanyCard::sizeHint() const
{
    return {static_cast<int>(dossiers::kMinCardWidth), static_cast<int>(companyCardHeight(this))};
}

// No minimum width, so the grid decides how narrow a card gets; the height is fixed by the fonts.
QSize CompanyCard::minimumSizeHint() const { return {0, static_cast<int>(companyCardHeight(this))}; }

bool CompanyCard::event(QEvent* e)
{
    // Handled here because the tooltip belongs to the name and details only, not to the whole
    // card. Passing the block to showText makes Qt hide the tip once the pointer leaves it.
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const Parts p = parts();
        const QRect block = p.name.united(p.details);
        if (block.contains(help->pos()))
            QToolTip::showText(help->globalPos(), m_texts.tooltip, this, block);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void CompanyCard::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the pen width, so that the whole stroke falls inside the widget: 0.75 for the selected
    // border of 1.5, 0.5 for the plain one.
    const double inset = m_selected ? kSelectedBorder / 2 : 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(m_selected ? QPen(pal.accent(), kSelectedBorder) : QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    p.drawRoundedRect(box, kCardRadius, kCardRadius);
    // Painted over the surface but under the texts, which keep their full colour.
    if (m_hover || m_pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(veil(m_hover, m_pressed));
        p.drawRoundedRect(box, kCardRadius, kCardRadius);
    }

    const Parts parts = this->parts();
    paintLine(p, parts.name, m_texts.name, companyTitleFont(), pal.ink());
    paintLine(p, parts.details, m_texts.details, companyDetailFont(), pal.inkMuted());
    drawIcon(p, parts.receipt, icon::receipt, PaletteRole::inkMuted);
    paintLine(p, parts.entries, m_texts.entries, companyDetailFont(), pal.inkMuted());
    paintBadge(p, parts.badge, m_texts.badge);
}

void CompanyCard::resizeEvent(QResizeEvent*) { m_avatar->setGeometry(parts().avatar); }

// ---- CompanyListRow ------------------------------------------------------------------

CompanyListRow::CompanyListRow(Company company, std::function<void()> onTap, bool selected, QWidget* parent)
    : CompanyTile(std::move(company), std::move(onTap), selected, u"companyRow"_s, parent), m_tint(selected ? 1.0 : 0.0)
{
    addAvatar(kRowAvatar, kRowAvatarRadius);
    m_tintAnimation = new QVariantAnimation(this);
    m_tintAnimation->setEasingCurve(kit::standardCurve());
    // Each animation step stores the tint and repaints. The constructor has already set m_tint to
    // its end value, so a row made as selected shows so at once.
    connect(m_tintAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_tint = v.toDouble();
        update();
    });
    m_avatar->setGeometry(parts().avatar);
}

void CompanyListRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    const double target = selected ? 1.0 : 0.0;
    // Stopping leaves m_tint where it was, and the new run starts from that value. A selection
    // undone at 0.6 fades from 0.6 to 0 instead of jumping to 1 first.
    m_tintAnimation->stop();
    const int ms = kit::motion(kTintMs);
    // With a duration of 0 there is nothing to animate, so the end value is set directly.
    if (ms == 0) {
        m_tint = target;
        update();
        return;
    }
    m_tintAnimation->setStartValue(m_tint);
    m_tintAnimation->setEndValue(target);
    m_tintAnimation->setDuration(ms);
    m_tintAnimation->start();
}

// The window's width, not the row's own, decides whether the entries show, so rows in one window
// agree.
int CompanyListRow::windowWidth() const
{
    const QWidget* w = window();
    return w ? w->width() : width();
}

bool CompanyListRow::showsEntries() const { return dossiers::rowShowsEntries(windowWidth()); }

// Fixes the avatar on the left and the chevron and badge on the right, then shares the rest. The
// window's width comes as a parameter because it decides on the entries block, while the size
// alone places the parts.
CompanyListRow::Parts CompanyListRow::partsAt(QSize size, int windowWidth) const
{
    Parts r;
    const int h = size.height();
    r.avatar = QRect(kRowPadH, (h - kRowAvatar) / 2, kRowAvatar, kRowAvatar);
    r.chevron = QRect(size.width() - kRowPadH - kChevron, (h - kChevron) / 2, kChevron, kChevron);
    const int bh = badgeHeight();
    const int bw = badgeWidth(m_texts.badge);
    const int slot = std::max(bw, rowBadgeSlot());
    // The badge sits flush right at its own width; the blocks before it end at the slot, which may
    // be wider.
    r.badge = QRect(r.chevron.left() - kRowGap - bw, (h - bh) / 2, bw, bh);

    const int left = r.avatar.right() + 1 + kRowGap;
    const bool entries = dossiers::rowShowsEntries(windowWidth);
    // Name block and entries block share what is left at five to two.
    const int slotLeft = r.chevron.left() - kRowGap - slot;
    // In a row 800 wide with a slot of 110, slotLeft is 766 - 12 - 110 = 644 and left is 62, so
    // 558 remain with entries shown. The name takes 558 * 5 / 7 = 398 and the entries block 160. A
    // row too narrow gives 0, never a negative width.
    const int flexible = std::max(0, slotLeft - kRowGap - left - (entries ? kRowGap : 0));
    const int nameWidth = entries ? flexible * 5 / 7 : flexible;
    const int n = lineHeight(rowNameFont());
    const int d = lineHeight(companyDetailFont());
    // Without details the name is centred alone and r.details stays empty, which paintEvent tests
    // before drawing it.
    if (m_texts.details.isEmpty()) {
        r.name = QRect(left, (h - n) / 2, nameWidth, n);
    } else {
        r.name = QRect(left, (h - n - d) / 2, nameWidth, n);
        r.details = QRect(left, r.name.bottom() + 1, nameWidth, d);
    }
    if (entries) {
        const int blockLeft = left + nameWidth + kRowGap;
        // Taken as the remainder, so the pixel lost in the integer division goes to this block.
        const int blockWidth = flexible - nameWidth;
        r.receipt = QRect(blockLeft, (h - kCardIcon) / 2, kCardIcon, kCardIcon);
        const int textLeft = r.receipt.right() + 1 + kIconGap;
        r.entries = QRect(textLeft, (h - d) / 2, std::max(0, blockLeft + blockWidth - textLeft), d);
    }
    return r;
}

CompanyListRow::Parts CompanyListRow::parts() const { return partsAt(size(), windowWidth()); }

QSize CompanyListRow::sizeHint() const { return {600, companyRowHeight()}; }

QSize CompanyListRow::minimumSizeHint() const { return {0, companyRowHeight()}; }

void CompanyListRow::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tint fades through its opacity: halfway, at 0.5, it is 0.45 * 0.5 = 0.225.
    if (m_tint > 0)
        p.fillRect(rect(), kit::withAlpha(pal.accentSoft(), kSelectedTint * m_tint));
    if (m_hover || m_pressed)
        p.fillRect(rect(), veil(m_hover, m_pressed));
    const Parts parts = this->parts();
    paintLine(p, parts.name, m_texts.name, rowNameFont(), pal.ink());
    if (!parts.details.isEmpty())
        paintLine(p, parts.details, m_texts.details, companyDetailFont(), pal.inkMuted());
    // Empty when the window is too narrow for the entries block; icon and count then go together.
    if (!parts.receipt.isEmpty()) {
        drawIcon(p, parts.receipt, icon::receipt, PaletteRole::inkMuted);
        paintLine(p, parts.entries, m_texts.entries, companyDetailFont(), pal.inkMuted());
    }
    paintBadge(p, parts.badge, m_texts.badge);
    drawIcon(p, parts.chevron, icon::chevronRight, PaletteRole::inkMuted);
}

// The avatar's place depends on the row's size alone, so a resize is the only time it has to move.
void CompanyListRow::resizeEvent(QResizeEvent*) { m_avatar->setGeometry(parts().avatar); }

} // namespace kv
