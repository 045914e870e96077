/*
 * Holds the colours, wording and card drawing that the graph's views share. Colour helpers map a
 * kind, link or status to the theme, and text helpers look words up in the string catalogue or
 * format them by the user's settings. renderCard brings these together: it takes the lines from
 * cardTexts, lays them out between the leading mark and the trailing signs, and returns a picture.
 * Such a picture keeps the theme, language and number format it was drawn with, so it has to be
 * drawn again when one of them changes.
 */
#include "features/graph/ui/graph_paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "kit/controls/kit_style.h"
#include "kit/controls/party_avatar.h"
#include "kit/icons/icon.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/graph_tones.h"
#include "theme/palette.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv::graph {

bool darkTheme() { return ThemeHub::instance().palette().roles.dark; }

// The enumerator's number is what selects the colour, so the order of GraphKind is tied to the
// numbering in graph_tone; the same goes for LinkTone below.
QColor kindColour(GraphKind kind, bool dark) { return graph_tone::kind(static_cast<int>(kind), dark); }

QColor linkColour(LinkTone tone, bool dark) { return graph_tone::link(static_cast<int>(tone), dark); }

QColor statusColour(QStringView status)
{
    const Palette& palette = ThemeHub::instance().palette();
    switch (statusTone(status)) {
    case StatusTone::success:
        return palette.success();
    case StatusTone::warning:
        return palette.warning();
    case StatusTone::error:
        return palette.error();
    case StatusTone::muted:
        break;
    }
    // Muted statuses leave the switch and end here, as would a tone outside the enumerators.
    return palette.inkMuted();
}

QString kindIcon(GraphKind kind)
{
    switch (kind) {
    case GraphKind::thirdParty:
        return u"storefront"_s;
    case GraphKind::document:
        return u"description"_s;
    case GraphKind::bankTransaction:
        return u"account_balance"_s;
    case GraphKind::entry:
        return u"menu_book"_s;
    }
    return u"hub"_s;
}

QString amountText(Decimal amount)
{
    // Number format and language are read at each call, so nothing here needs refreshing when the
    // user changes them.
    return formatAmount(amount, AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value());
}

QString statusText(const QString& status)
{
    const QString key = u"graph.status."_s + status;
    const QString text = Strings::of(key);
    // A lookup that hands back the key itself means there is no text, and the raw key must not
    // reach the screen. The kind and edge helpers below have no such check.
    return text == key ? QString() : text;
}

QString kindName(GraphKind kind) { return Strings::of(u"graph.one."_s + kindWord(kind)); }
QString kindLabel(GraphKind kind) { return Strings::of(u"graph.kind."_s + kindWord(kind)); }
QString edgeText(const QString& kind) { return Strings::of(u"graph.edge."_s + kind); }

// The subtitle takes the first text that is not empty: for a third party the document count, then
// the status, then the sublabel; for other kinds amount and date, then the sublabel.
CardTexts cardTexts(const GraphNode& node)
{
    CardTexts texts;
    texts.label = node.label;
    if (node.kind == GraphKind::thirdParty) {
        const std::optional<std::int64_t> count = node.metaInteger("documents_count");
        // A missing count and a count of zero are treated alike, and the status stands in for
        // both.
        texts.subtitle = count && *count > 0
                             ? Strings::of(u"graph.documents_count"_s, {{u"n"_s, QString::number(*count)}})
                             : statusText(node.status);
    } else {
        QStringList parts;
        if (node.amount)
            parts << amountText(*node.amount);
        if (const QString date = shortDate(node.date); !date.isEmpty())
            parts << date;
        texts.subtitle = parts.join(u" · "_s);
        // The sublabel becomes a third line only when the subtitle is already filled. With neither
        // amount nor date it moves up to be the subtitle, so it never shows twice.
        if (!texts.subtitle.isEmpty() && !node.sublabel.isEmpty())
            texts.third = node.sublabel;
    }
    if (texts.subtitle.isEmpty())
        texts.subtitle = node.sublabel;
    return texts;
}

QImage renderCard(const GraphNode& node, bool focus, bool dark, double pixelScale)
{
    const Palette& palette = ThemeHub::instance().palette();
    const QSizeF size = cardSize(node.kind);
    // The picture is sized in device pixels while all drawing below stays in logical ones through
    // the painter's scale: a 200 by 60 card at scale 2 gives 400 by 120.
    QImage image((size * pixelScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the area outside the rounded corners is never
    // painted, so it must be cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(pixelScale, pixelScale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor kind = kindColour(node.kind, dark);
    const bool party = node.kind == GraphKind::thirdParty;
    // The 2 px focus pen reaches 1 px beyond the box, which this inset keeps inside the picture.
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1);
    const double radius = party ? 26 : 14;
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, palette.surface());
    fill.setColorAt(1, kit::mix(palette.surface(), kind, dark ? 0.10 : 0.05));
    p.setBrush(fill);
    p.setPen(focus ? QPen(palette.accent(), 2) : QPen(kit::withAlpha(kind, 0.38), 1));
    // The radius is capped at half the height, where the ends become full half circles.
    p.drawRoundedRect(box, std::min(radius, box.height() / 2), std::min(radius, box.height() / 2));

    const double markSide = party ? 34 : 32;
    const QRectF mark(box.left() + 9, box.center().y() - markSide / 2, markSide, markSide);
    if (party) {
        PartyAvatar::paintInitialsAvatar(p, mark, node.label);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(kind, dark ? 0.20 : 0.12));
        p.drawRoundedRect(mark, 10, 10);
        drawIcon(p, QRectF(mark.center() - QPointF(8.5, 8.5), QSizeF(17, 17)), kindIcon(node.kind), kind);
    }

    const CardTexts texts = cardTexts(node);
    double trailing = 0;
    // Room for the status dot, and with a PDF also a gap and its icon: 27 px. The text then ends
    // 10 + 27 + 6 = 43 px before the box's right edge, against 24 without a PDF and 10 for a third
    // party.
    if (!party)
        trailing = node.pdf ? 8 + 6 + 13 : 8;
    const double left = mark.right() + 8;
    const double right = box.right() - 10 - (trailing > 0 ? trailing + 6 : 0);
    const double width = std::max(10.0, right - left);
    const QFont labelFont = kit::font(12, 600);
    const QFont subFont = kit::font(11);
    const QFont thirdFont = kit::font(10);
    const double lines = texts.third.isEmpty() ? 2 : 3;
    // Two lines take 30 px and three take 42. The block is centred as a whole, so a third line
    // moves the first two up by 6 px.
    const double textHeight = 15 + 2 + 13 + (lines > 2 ? 12 : 0);
    double y = box.center().y() - textHeight / 2;
    p.setFont(labelFont);
    p.setPen(palette.ink());
    p.drawText(QRectF(left, y, width, 15), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(labelFont).elidedText(texts.label, Qt::ElideRight, width));
    y += 17;
    p.setFont(subFont);
    p.setPen(palette.inkMuted());
    p.drawText(QRectF(left, y, width, 13), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(subFont).elidedText(texts.subtitle, Qt::ElideRight, width));
    if (!texts.third.isEmpty()) {
        y += 13;
        p.setFont(thirdFont);
        p.setPen(kit::withAlpha(palette.inkMuted(), 0.8));
        p.drawText(QRectF(left, y, width, 12), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(thirdFont).elidedText(texts.third, Qt::ElideRight, width));
    }
    if (!party) {
        // Starts at the left end of the room reserved above, so the dot and the PDF icon end 10 px
        // before the box's edge.
        double x = box.right() - 10 - trailing;
        p.setPen(Qt::NoPen);
        p.setBrush(statusColour(node.status));
        p.drawEllipse(QRectF(x, box.center().y() - 4, 8, 8));
        if (node.pdf) {
            x += 8 + 6;
            drawIcon(p, QRectF(x, box.center().y() - 6.5, 13, 13), u"picture_as_pdf", palette.inkMuted());
        }
    }
    return image;
}

// The icon scales with the box, 19 px in a box 34 wide, but the corner radius stays at 10. The
// painter's pen and brush are left changed for the caller.
void paintGraphMark(QPainter& p, const QRectF& box)
{
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor::fromRgba(graph_tone::kMarkFrom));
    fill.setColorAt(1, QColor::fromRgba(graph_tone::kMarkTo));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 10, 10);
    const double side = box.width() * 19.0 / 34.0;
    drawIcon(p, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), u"hub", tone::onTone());
}

} // namespace kv::graph
