/*
 * Paints the small marks that stand beside a party's name (kind, activity, retainment, bank) and
 * words their tooltips. The paint functions draw at the left edge of a box, centred vertically,
 * and return the width they used, 0 when the party has nothing to show, so a caller can place the
 * next mark. The pills share one routine that caches text widths and finished images in function
 * statics, which ties it to the GUI thread. PartyMark wraps the same functions as a widget and
 * gets its size from what they return.
 */
#include "features/third_parties/ui/party_marks.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

#include "features/third_parties/logic/third_party_list.h"
#include "kit/controls/bank_badge.h"
#include "kit/controls/drawn_images.h"
#include "kit/controls/kit_style.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/tones.h"
#include "util/bank_branding.h"
#include "util/formats.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kPartyMarkHeight = 20;

// A pill with rounded ends: the colour faint behind, a thin border, an icon and a label in it.
int paintPartyPill(QPainter& p, const QRect& box, const QColor& colour, QStringView iconName, const QString& label,
                   double backgroundAlpha, double borderAlpha)
{
    const QFont font = kit::font(11, 600);
    const int iconSize = iconName.isEmpty() ? 0 : 13;
    // A list paints the same few pills on every row: each look is measured and drawn once, then
    // copied (the text's shaping is most of a pill's cost).
    static QHash<QString, int> widths;
    // The font is part of the key because the same label has another width in another font.
    const QString widthKey = font.key() + u'\n' + label;
    auto known = widths.constFind(widthKey);
    if (known == widths.constEnd()) {
        // A label can be a category the firm named: a long session is kept from collecting them.
        if (widths.size() >= 1024)
            widths.clear();
        // The iterator is taken again from the insertion, as clearing or inserting invalidates the
        // one found before.
        known = widths.insert(widthKey, QFontMetrics(font).horizontalAdvance(label));
    }
    const int textWidth = *known;
    // Padding of 8 at each end, and 3 between icon and text: a 40 pixel label takes 8 + 13 + 3 +
    // 40 + 8 = 72 with an icon and 56 without.
    const int width = 8 + iconSize + (iconSize ? 3 : 0) + textWidth + 8;
    const double scale = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    static DrawnImages drawn(2u << 20);
    // Everything the image depends on must be in the key, or one pill would be served for another.
    // The colour makes a theme change draw anew, and the scale keeps images for screens of
    // different density apart. A new parameter that alters the look has to be added here.
    const QString key = widthKey + u'\n' + iconName.toString() + u'\n' + QString::number(colour.rgba(), 16) + u'\n'
                        + QString::number(backgroundAlpha) + u'/' + QString::number(borderAlpha) + u'/'
                        + QString::number(scale);
    const QImage look = drawn.get(key, [&] {
        // One pixel of room around the pill for its antialiased edge.
        QImage image(QSize(int(std::ceil((width + 2) * scale)), int(std::ceil((kPartyMarkHeight + 1) * scale))),
                     QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so the drawing below works in logical pixels. At scale 2 a
        // pill 72 wide gets an image of 148 by 42 device pixels.
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter g(&image);
        g.setRenderHint(QPainter::Antialiasing);
        g.setRenderHint(QPainter::TextAntialiasing);
        // The half pixel puts the centre of the one pixel border in the middle of a pixel row, so
        // the top and bottom edges stay sharp. The height of 19 gives a radius of 9.5, hence the
        // round ends.
        const QRectF pill(1, 0.5, width, kPartyMarkHeight - 1);
        QPainterPath path;
        path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        g.fillPath(path, kit::withAlpha(colour, backgroundAlpha));
        if (borderAlpha > 0) {
            g.setPen(QPen(kit::withAlpha(colour, borderAlpha), 1));
            g.drawPath(path);
        }
        double x = pill.left() + 8;
        if (iconSize) {
            drawIcon(g, QRectF(x, pill.center().y() - iconSize / 2.0, iconSize, iconSize), iconName, colour);
            x += iconSize + 3;
        }
        g.setFont(font);
        g.setPen(colour);
        // One pixel more than measured, so that rounding of the text width does not clip the last
        // letter.
        g.drawText(QRectF(x, pill.top(), textWidth + 1, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
        g.end();
        return image;
    });
    // Starting one pixel to the left cancels the margin inside the image: the pill's edge falls on
    // the box's left edge. The width returned leaves that margin out too.
    p.drawImage(QPointF(box.left() - 1, box.center().y() - kPartyMarkHeight / 2), look);
    return width;
}

} // namespace

int paintPartyKindBadge(QPainter& painter, const QRect& box, const PartyKindGuess& guess)
{
    const bool person = guess.kind == PartyKind::person;
    const QColor colour = person ? toneColour(Tone::teal) : Palette::current().accent();
    // Every row of the list paints one: the two labels are looked up once per language.
    static QString language;
    static QString labels[2];
    // Looked up again when the language code differs from the last one seen; the test on the first
    // label covers the first call.
    if (const QString current = AppLocale::instance().code.value(); current != language || labels[0].isEmpty()) {
        language = current;
        labels[0] = Strings::of(u"pk.pro"_s);
        labels[1] = Strings::of(u"pk.person"_s);
    }
    return paintPartyPill(painter, box, colour, person ? icon::personOutline : icon::business, labels[person ? 1 : 0],
                          0.10, 0.28);
}

// An inactive party gets a pill without a border, an active one a plain dot 8 pixels wide. Any
// other status paints nothing and returns 0.
int paintActivityMark(QPainter& painter, const QRect& box, const ThirdParty& party)
{
    if (party.activityStatus == u"inactive"_s)
        return paintPartyPill(painter, box, Palette::current().warning(), icon::warningAmber,
                              Strings::of(u"activity.inactive"_s), 0.12, 0);
    if (party.activityStatus != u"active"_s)
        return 0;
    // The painter belongs to the caller and goes on to draw other things, so its pen, brush and
    // hints are put back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::current().success());
    // Half the dot's diameter is 4, but QRect::center() rounds down: a box from 0 with height 20
    // has its centre at 9, and 9 - 3.5 places the dot from 5.5 to 13.5.
    painter.drawEllipse(QRectF(box.left(), box.center().y() - 3.5, 8, 8));
    painter.restore();
    return 8;
}

// Sums fixed allowances instead of measuring the labels, so these numbers must follow by hand when
// a mark changes size. A Belgian case with a pending, inactive party under obligation gives 20 +
// 86 + 70 = 176.
int partyNameMarksWidth(const ThirdParty& party, bool belgian)
{
    int width = 0;
    if (party.pendingSync)
        width += 20;
    if (party.activityStatus == u"inactive"_s)
        width += 86;
    else if (party.activityStatus == u"active"_s)
        width += 14;
    if (belgian && party.retainmentStatus == u"obligation"_s)
        width += 70;
    return width;
}

int paintRetainmentBadge(QPainter& painter, const QRect& box, const ThirdParty& party)
{
    if (party.retainmentStatus != u"obligation"_s)
        return 0;
    return paintPartyPill(painter, box, Palette::current().warning(), icon::warningAmber,
                          Strings::of(u"tp.retainment_badge"_s), 0.12, 0);
}

namespace {
// The IBAN is required: a party with only a BIC has no bank here. The badge and its tooltip both
// go through this, so they agree on whether there is a bank.
std::optional<BankBrand> partyBank(const ThirdParty& party)
{
    if (!party.iban || party.iban->trimmed().isEmpty())
        return std::nullopt;
    return BankBranding::resolve(party.iban, std::nullopt, party.bic);
}
} // namespace

int paintBankAccountBadge(QPainter& painter, const QRect& box, const ThirdParty& party)
{
    constexpr int kSize = 18;
    const std::optional<BankBrand> bank = partyBank(party);
    if (!bank)
        return 0;
    BankBadge::paint(painter, QRectF(box.left(), box.center().y() - kSize / 2.0 + 0.5, kSize, kSize), *bank);
    return kSize;
}

QString bankAccountTooltip(const ThirdParty& party)
{
    const std::optional<BankBrand> bank = partyBank(party);
    return bank ? bank->name : QString();
}

// Takes the date as the value carries it, without moving it to the user's zone: a register gives a
// day, and a conversion could shift it to the day before or after.
QString partyRegisterDay(const std::optional<QDateTime>& at)
{
    return at ? dateFormat().format(at->date()) : QString();
}

// A moment is converted to the user's zone before its day is read: 23:30 UTC on 30 June is already
// 1 July in Brussels.
QString partyMomentDay(const QString& zone, const std::optional<QDateTime>& at)
{
    return at ? dateFormat().format(UserTime::wallIn(zone, *at).date()) : QString();
}

QString partyKindTooltip(const PartyKindGuess& guess)
{
    return Strings::of(u"pk.detected"_s, {{u"reason"_s, Strings::of(guess.reasonKey)}});
}

QString activityTooltip(const ThirdParty& party, const QString& zone)
{
    if (party.activityStatus == u"inactive"_s) {
        // The register's day the company stopped, else the day the change was seen, else the
        // day of the check.
        const QString since =
            party.inactiveSince
                ? partyRegisterDay(party.inactiveSince)
                : partyMomentDay(zone, party.activityChangedAt ? party.activityChangedAt : party.activityCheckedAt);
        // Without a registry label the other wording is used, so no sentence is left with a hole
        // where the label belongs.
        if (party.registryStatusLabel && !party.registryStatusLabel->isEmpty())
            return Strings::of(u"activity.inactive_tooltip"_s,
                               {{u"date"_s, since}, {u"label"_s, *party.registryStatusLabel}});
        return Strings::of(u"activity.inactive_tooltip_no_registry"_s, {{u"date"_s, since}});
    }
    if (party.activityStatus == u"active"_s)
        return Strings::of(u"activity.active_tooltip"_s, {{u"date"_s, partyMomentDay(zone, party.activityCheckedAt)}});
    return {};
}

QString retainmentTooltip(const ThirdParty& party)
{
    if (party.retainmentStatus != u"obligation"_s)
        return {};
    // A percentage that is not known is written as 0.
    return Strings::of(u"tp.retainment_obligation"_s,
                       {{u"social"_s, QString::number(party.retainmentSocialPct.value_or(0))},
                        {u"fiscal"_s, QString::number(party.retainmentFiscalPct.value_or(0))}});
}

PartyMark::PartyMark(Kind kind, ThirdParty party, QString zone, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_party(std::move(party)), m_zone(std::move(zone))
{
    setAttribute(Qt::WA_TranslucentBackground);
    applyTexts();
    // The texts are set once directly, then again at each change of language; the listener is
    // bound to this widget.
    AppLocale::instance().code.listen(this, [this](const QString&) { applyTexts(); });
}

// The size is recomputed along with the tooltip, since a label in another language has another
// width. update() is needed as well: when the size happens to stay the same, the resize alone
// would not repaint the new label.
void PartyMark::applyTexts()
{
    switch (m_kind) {
    case Kind::partyKind:
        setToolTip(partyKindTooltip(kindOfParty(m_party)));
        break;
    case Kind::activity:
        setToolTip(activityTooltip(m_party, m_zone));
        break;
    case Kind::retainment:
        setToolTip(retainmentTooltip(m_party));
        break;
    }
    setFixedSize(sizeHint());
    update();
}

// Both sizeHint() and paintEvent() come through here, so the measured width is that of the mark
// really drawn. A new kind needs a case here and one in applyTexts().
int PartyMark::paint(QPainter& painter, const QRect& box) const
{
    switch (m_kind) {
    case Kind::partyKind:
        return paintPartyKindBadge(painter, box, kindOfParty(m_party));
    case Kind::activity:
        return paintActivityMark(painter, box, m_party);
    case Kind::retainment:
        return paintRetainmentBadge(painter, box, m_party);
    }
    return 0;
}

QSize PartyMark::sizeHint() const
{
    // Measured by painting once off screen: the pill's width follows its label.
    QPixmap scratch(1, 1);
    QPainter p(&scratch);
    // The 400 does not limit the result: the paint functions read only the box's left edge and
    // vertical centre. What falls outside the one pixel pixmap is clipped, but the width is still
    // returned.
    const int width = paint(p, QRect(0, 0, 400, kPartyMarkHeight));
    // A mark with nothing to show measures 0 by 0, so it takes no room of its own in a layout.
    return {width, width ? kPartyMarkHeight : 0};
}

void PartyMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect());
}

} // namespace kv
