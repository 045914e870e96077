/*
 * Draws the small pieces of the team pages, each look in a free paint function that takes a
 * painter and a box. The widgets keep their values and hand them to those functions in paintEvent,
 * so a drawn list row and a widget of its own look the same. The size functions for badges and
 * chips add up the same paddings and font their painters use, so the two must change together.
 * Colours are read from the current palette at paint time. A picture tile starts with drawn
 * initials and changes to its image if an asynchronous load brings one.
 */
#include "features/firm_admin/ui/team_parts.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "kit/controls/kit_style.h"
#include "kit/controls/remote_image.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "shell/account_menu.h"
#include "shell/back_keys.h"
#include "shell/demo_widgets.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kBadgeIcon = 12;
constexpr int kBadgePadX = 8;
constexpr int kBadgeHeight = 22;
constexpr int kChipHeight = 22;
// The fill and border are the badge's own colour at these opacities, so one tone gives the whole
// pill.
constexpr double kBadgeFill = 0.13;
constexpr double kBadgeBorder = 0.28;

// Used both to measure and to draw: if the two fonts differed, labels would be clipped or the
// arrow would land in the wrong place.
QFont badgeFont()
{
    QFont f = TextStyles::labelSmall();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

// A shade holds either a tone or a hue. The tone wins when it is set, and a shade with neither
// falls back to slate.
QColor shadeColour(const team::AvatarShade& shade)
{
    if (shade.tone)
        return toneColour(*shade.tone);
    return hueColour(shade.hue.value_or(Hue::slate));
}

} // namespace

QWidget* firmPageBar(QWidget* page, const QString& title, Session* session, const QList<QWidget*>& actions,
                     std::function<void()> refresh)
{
    return makePageBar(page, title, session, actions, std::move(refresh)).bar;
}

// The scroll area comes back without a parent, so the caller must put it in a layout; it owns the
// page, and through it the body and the column. The body takes the full width inside the margins
// until it reaches maxWidth, then stays that wide in the middle.
CentredColumn centredColumn(int maxWidth, const QString& objectName)
{
    CentredColumn out;
    out.scroll = new QScrollArea;
    out.scroll->setFrameShape(QFrame::NoFrame);
    out.scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(Spacing::page(), Spacing::page(), Spacing::page(), Spacing::page());
    out.body = new QWidget;
    out.body->setObjectName(objectName);
    out.body->setMaximumWidth(maxWidth);
    out.column = new QVBoxLayout(out.body);
    out.column->setContentsMargins(0, 0, 0, 0);
    out.column->setSpacing(Spacing::gap());
    centre->addWidget(out.body, 1);
    // Handed over last, with its layout already in place, as QScrollArea expects of a widget it is
    // to show.
    out.scroll->setWidget(page);
    return out;
}

void TeamCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = Palette::current();
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    // The one-pixel pen is centred on the outline. Half a pixel of inset keeps the whole line
    // inside the widget, where it would otherwise be cut at the edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// A light theme takes the tone as it is; a dark one has it adjusted against the surface colour.
QColor teamToneColour(team::TeamTone tone)
{
    const QColor base = toneColour(team::toneOf(tone));
    const Palette& p = Palette::current();
    return p.roles.dark ? readableOn(base, p.surface()) : base;
}

// The seed alone decides the colour, through its index and that index's shade. No allowance is
// made for a dark theme here: paintInitials does that itself.
QColor avatarColour(const QString& seed) { return shadeColour(team::avatarShade(team::avatarIndex(seed))); }

// ---- badge ------------------------------------------------------------------------------

TeamBadge::TeamBadge(const QString& label, team::TeamTone tone, const QString& icon, bool arrow, QWidget* parent)
    : QWidget(parent), m_label(label), m_tone(tone), m_icon(icon), m_arrow(arrow)
{
    // The label is painted by hand, so assistive tools find no text in the widget without this
    // name. The label has no setter, so naming it once is enough.
    setAccessibleName(label);
}

// For a label 40 pixels wide the plain pill is 16 + 40 = 56, an icon adds 16 to make 72, and an
// arrow adds 14 to make 86.
QSize teamBadgeSize(const QString& label, const QString& icon, bool arrow)
{
    const QFontMetrics fm(badgeFont());
    int w = 2 * kBadgePadX + fm.horizontalAdvance(label);
    if (!icon.isEmpty())
        w += kBadgeIcon + 4;
    if (arrow)
        w += kBadgeIcon + 2;
    return {w, kBadgeHeight};
}

void paintTeamBadge(QPainter& p, const QRectF& area, const QString& label, team::TeamTone tone, const QString& icon,
                    bool arrow)
{
    // The painter may belong to a list that goes on drawing its row, so the pen, brush, font and
    // hints are put back at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = teamToneColour(tone);
    const QRectF box = area.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(kit::withAlpha(colour, kBadgeBorder), 1));
    p.setBrush(kit::withAlpha(colour, kBadgeFill));
    // Half the height as radius makes the ends full half circles: a 22 pixel badge has a 21 pixel
    // box and a radius of 10.5.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    // Runs from left to right as the pieces are placed. With an icon and a 40 pixel label, the
    // icon starts at 8, the label at 24 and the arrow at 66; the arrow ends at 78, which leaves
    // the right padding of an 86 pixel badge.
    double x = area.left() + kBadgePadX;
    const double iconTop = area.top() + (area.height() - kBadgeIcon) / 2.0;
    if (!icon.isEmpty()) {
        drawIcon(p, QRectF(x, iconTop, kBadgeIcon, kBadgeIcon), icon, colour);
        x += kBadgeIcon + 4;
    }
    p.setFont(badgeFont());
    p.setPen(colour);
    const QFontMetrics fm(badgeFont());
    // The extra pixel of width keeps rounding in the measured advance from clipping the last
    // letter.
    p.drawText(QRectF(x, area.top(), fm.horizontalAdvance(label) + 1, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
               label);
    if (arrow) {
        x += fm.horizontalAdvance(label) + 2;
        drawIcon(p, QRectF(x, iconTop, kBadgeIcon, kBadgeIcon), u"arrow_drop_down", colour);
    }
    p.restore();
}

QSize TeamBadge::sizeHint() const { return teamBadgeSize(m_label, m_icon, m_arrow); }

void TeamBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintTeamBadge(p, QRectF(rect()), m_label, m_tone, m_icon, m_arrow);
}

// ---- person chip --------------------------------------------------------------------------

PersonChip::PersonChip(const QString& label, bool highlighted, const QString& icon, QWidget* parent)
    : QWidget(parent), m_label(label), m_highlighted(highlighted), m_icon(icon)
{
    setAccessibleName(label);
}

// Room for the icon is always counted, unlike in teamBadgeSize, because the painter always sets
// the label after the icon's place.
QSize personChipSize(const QString& label)
{
    const QFontMetrics fm(badgeFont());
    return {2 * kBadgePadX + kBadgeIcon + 4 + fm.horizontalAdvance(label), kChipHeight};
}

void paintPersonChip(QPainter& p, const QRectF& area, const QString& label, bool highlighted, const QString& icon)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = Palette::current();
    const QColor violet = toneColour(Tone::violet);
    const QColor ink = highlighted ? violet : pal.inkMuted();
    const QRectF box = area.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(highlighted ? kit::withAlpha(violet, 0.3) : pal.border(), 1));
    p.setBrush(highlighted ? kit::withAlpha(violet, 0.1) : pal.background());
    p.drawRoundedRect(box, 6, 6);
    const double iconTop = area.top() + (area.height() - kBadgeIcon) / 2.0;
    drawIcon(p, QRectF(area.left() + kBadgePadX, iconTop, kBadgeIcon, kBadgeIcon), icon, ink);
    p.setFont(badgeFont());
    p.setPen(ink);
    // The label gets what the area leaves after the paddings and the icon, plus one spare pixel:
    // 41 for a 72 pixel chip. A longer label is clipped, not shortened with dots.
    p.drawText(QRectF(area.left() + kBadgePadX + kBadgeIcon + 4, area.top(),
                      area.width() - kBadgePadX * 2 - kBadgeIcon - 4 + 1, area.height()),
               Qt::AlignVCenter | Qt::AlignLeft, label);
    p.restore();
}

QSize PersonChip::sizeHint() const { return personChipSize(m_label); }

void PersonChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintPersonChip(p, QRectF(rect()), m_label, m_highlighted, m_icon);
}

// ---- initials ---------------------------------------------------------------------------------

InitialsCircle::InitialsCircle(QString initials, QString seed, int size, bool inactive, QWidget* parent)
    : QWidget(parent), m_initials(std::move(initials)), m_seed(std::move(seed)), m_size(size), m_inactive(inactive)
{
    setFixedSize(size, size);
}

// An inactive person is drawn in greys and the seed is ignored. Otherwise the seed's colour is
// thinned for the fill, more strongly tinted in a dark theme, where the ink is also mixed towards
// the on-tone colour to stand out.
void paintInitials(QPainter& p, const QRectF& box, const QString& initials, const QString& seed, bool inactive)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = Palette::current();
    QColor fill;
    QColor ink;
    if (inactive) {
        fill = pal.border();
        ink = pal.inkMuted();
    } else {
        const QColor colour = avatarColour(seed);
        fill = kit::withAlpha(colour, pal.roles.dark ? 0.28 : 0.14);
        ink = pal.roles.dark ? kit::mix(colour, tone::onTone(), 0.55) : colour;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(box);
    QFont f = TextStyles::labelLarge();
    f.setBold(true);
    // The letters follow the circle but never go below 8 pixels: a height of 40 gives 14, while 20
    // would give 7 and is raised to 8.
    f.setPixelSize(std::max(8, int(box.height() * 0.36)));
    p.setFont(f);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, initials);
    p.restore();
}

void InitialsCircle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintInitials(p, QRectF(rect()), m_initials, m_seed, m_inactive);
}

// ---- picture tiles ------------------------------------------------------------------------

PictureTile::PictureTile(const Firm& firm, int size, QWidget* parent)
    : QWidget(parent), m_kind(Kind::firm), m_size(size), m_initials(firm.initials()), m_seed(team::firmSeed(firm))
{
    setFixedSize(size, size);
    // Set by the address, not by the result of the load, so the frame is there while the logo is
    // on its way and stays if it never arrives.
    m_framed = firm.logoUrl.has_value();
    if (firm.logoUrl)
        load(*firm.logoUrl);
}

PictureTile::PictureTile(const FirmCompany& company, int size, QWidget* parent)
    : QWidget(parent), m_kind(Kind::dossier), m_size(size), m_initials(company.initials())
{
    setFixedSize(size, size);
    // The icon is preferred and the logo is the fallback; with neither, nothing is loaded and the
    // initials stay. No seed is set, since a dossier's drawn face does not use one.
    if (const auto url = company.iconUrl ? company.iconUrl : company.logoUrl)
        load(*url);
}

// An address the loader does not allow is dropped without a request, and the drawn face stays.
void PictureTile::load(const QString& url)
{
    const QUrl address(url);
    if (!RemoteImageLoader::isAllowed(address))
        return;
    QPointer<PictureTile> self(this);
    // The pointer and the address are passed as arguments, not captured: the lambda object is gone
    // once this call returns, while a coroutine keeps its own copies of its parameters across the
    // wait.
    launch(
        [](QPointer<PictureTile> self, QUrl address) -> QCoro::Task<void> {
            const std::optional<QImage> image = co_await RemoteImageLoader::shared().load(address);
            // The tile may have been deleted during the wait, and the load may bring no image; in
            // both cases there is nothing to replace.
            if (self && image && !image->isNull()) {
                self->m_picture = *image;
                self->update();
            }
        }(self, address),
        u"team picture"_s);
}

void PictureTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintPictureTile(p, QRectF(rect()), m_kind, m_initials, m_seed, m_framed, m_picture);
}

void paintPictureTile(QPainter& p, const QRectF& area, PictureTile::Kind kind, const QString& initials,
                      const QString& seed, bool framed, const QImage& picture)
{
    using Kind = PictureTile::Kind;
    // Radii, inset and letter size are all fractions of the height, so the area is expected to be
    // square.
    const double size = area.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = area.adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = size * (kind == Kind::firm ? 0.24 : 0.28);
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);

    QRectF face = box;
    double faceRadius = radius;
    // At a size of 72 the inset is 5.76 on each side, so the face is about 59.5 wide with a radius
    // of about 10. The frame is painted first and the picture or initials go on the inner face.
    if (framed) {
        p.setPen(QPen(Palette::current().border(), 1));
        p.setBrush(tone::onTone());
        p.drawPath(clip);
        const double inset = size * 0.08;
        face = box.adjusted(inset, inset, -inset, -inset);
        faceRadius = size * 0.14;
    }
    QPainterPath faceClip;
    faceClip.addRoundedRect(face, faceRadius, faceRadius);

    if (!picture.isNull()) {
        p.save();
        p.setClipPath(faceClip);
        QSizeF scaled = QSizeF(picture.size());
        // A firm's logo is fitted whole; a dossier's picture covers its square.
        scaled.scale(face.size(), kind == Kind::firm ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
        // Centred on the face. On a 60 pixel face, a 200 by 100 logo becomes 60 by 30 with 15 free
        // above and below; a dossier picture of that shape becomes 120 by 60, and the clip cuts 30
        // from each side.
        const QRectF target(face.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        p.drawImage(target, picture);
        p.restore();
        // The inner restore drops the clip, this one matches the save at the top. This early way
        // out needs both.
        p.restore();
        return;
    }

    QLinearGradient gradient;
    QColor ink;
    QFont f = TextStyles::labelLarge();
    f.setWeight(QFont::ExtraBold);
    // A firm's face runs corner to corner in its seed's colour, lighter to darker, under light
    // letters. A dossier's runs left to right in two pale brand tints, the same for every dossier,
    // under violet letters.
    if (kind == Kind::firm) {
        const QColor colour = avatarColour(seed);
        gradient = QLinearGradient(face.topLeft(), face.bottomRight());
        gradient.setColorAt(0, kit::mix(colour, tone::onTone(), 0.12));
        gradient.setColorAt(1, kit::mix(colour, tone::shade(1.0), 0.18));
        ink = tone::onTone();
        f.setPixelSize(std::max(8, int(size * 0.36)));
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    } else {
        gradient = QLinearGradient(face.topLeft(), face.topRight());
        gradient.setColorAt(0, kit::mix(QColor::fromRgba(brand::kSky), tone::onTone(), 0.85));
        gradient.setColorAt(1, kit::mix(QColor::fromRgba(brand::kViolet), tone::onTone(), 0.85));
        ink = QColor::fromRgba(brand::kViolet);
        f.setPixelSize(std::max(8, int(size * 0.32)));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawPath(faceClip);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(face, Qt::AlignCenter, initials);
    p.restore();
}

} // namespace kv
