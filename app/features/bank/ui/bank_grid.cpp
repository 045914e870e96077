/*
 * Turns a list of bank transactions into grid cells: typed values, display texts, row looks,
 * tooltips and hand-painted cells. The justification and reconciliation cells are first described
 * as lists of badges, then laid out by one function and painted by another. Painting a
 * justification cell also stores its rectangle by row, and the chip lookup later rebuilds the same
 * badges and layout in that rectangle to find what lies under a point. A row must therefore have
 * been painted before its chips can be hit, and measuring, painting and hit testing must keep
 * using the same font, language and badge order.
 */
#include "features/bank/ui/bank_grid.h"

#include <QFontMetrics>

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "kit/controls/journal_chip.h"
#include "kit/controls/party_avatar.h"
#include "kit/icons/icon.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kBankGridBadgeHeight = 18;
constexpr int kBankGridBadgePad = 6;
constexpr int kBankGridBadgeIcon = 13;
constexpr int kBankGridBadgeGap = 4;
constexpr int kBankGridAvatar = 24;
constexpr int kBankGridChipMaxText = 240;

QString bankGridLanguage() { return AppLocale::instance().code.value(); }

// `font` at `factor` of the size of `like`, whichever unit `like` is sized in.
QFont bankGridSized(QFont font, const QFont& like, double factor)
{
    // A QFont sized in points reports a pixel size of -1, and one sized in pixels reports a point
    // size of -1, so exactly one branch fits. With 13 pixels and a factor of 0.85, 11.05 rounds to
    // 11. The floor of 1 is there because Qt rejects a pixel size of zero.
    if (like.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(like.pixelSize() * factor))));
    else if (like.pointSizeF() > 0)
        font.setPointSizeF(like.pointSizeF() * factor);
    return font;
}

QFont bankGridBadgeFont()
{
    // Both the width calculation and the painting take the font from here. A different font in one
    // of them would make texts overrun or fall short of their boxes.
    QFont font = TextStyles::bodySmall();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QString bankGridCommunication(const BankTransaction& t)
{
    // An empty communication is no communication: the description stands in.
    const QString communication = t.communication.value_or(QString());
    return communication.isEmpty() ? t.description.value_or(QString()) : communication;
}

// The room of a badge's text: its whole fractional width rounded up, so that a text that fits
// is never elided by a pixel, and at most the badge's limit.
int bankGridTextWidth(const BankGridBadge& b)
{
    // An advance of 61.3 gives 62. An advance of 300 under a limit of 220 gives 220, and the
    // painter then elides the text to that room.
    return std::min(int(std::ceil(QFontMetricsF(bankGridBadgeFont()).horizontalAdvance(b.text))), b.maxText);
}

int bankGridBadgeWidth(const BankGridBadge& b)
{
    // A boxed badge with an icon, an eye and a text 100 wide takes 12 for the two pads, 17 for the
    // icon and its gap, 100 for the text and 17 for the gap and the eye: 146 in all. A plain badge
    // has no pads, so its width is that of its text.
    const int text = bankGridTextWidth(b);
    if (b.plain)
        return text;
    return 2 * kBankGridBadgePad + (b.icon.isEmpty() ? 0 : kBankGridBadgeIcon + kBankGridBadgeGap) + text
           + (b.eye ? kBankGridBadgeGap + kBankGridBadgeIcon : 0);
}

void paintBankGridBadges(QPainter* p, const QRect& content, const std::vector<BankGridBadge>& badges)
{
    const QFont font = bankGridBadgeFont();
    const QFontMetricsF fm(font);
    // The rectangles match the badges index by index. They are not cut to the cell, so the loop
    // below has to notice when it has run past the right edge.
    const std::vector<QRect> rects = bankBadgeRects(content, badges);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setFont(font);
    for (std::size_t i = 0; i < badges.size(); ++i) {
        const BankGridBadge& b = badges[i];
        const QRect r = rects[i];
        // Badges run from left to right, so once one starts at or beyond the edge the later ones
        // do too, and the loop can end. A badge that starts inside the cell is painted at its
        // whole width.
        if (r.left() >= content.right())
            break;
        if (b.plain) {
            p->setPen(b.colour);
            p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(b.text, Qt::ElideRight, r.width() + 0.5));
            continue;
        }
        QColor tint = b.colour;
        tint.setAlphaF(0.12);
        QPainterPath box;
        box.addRoundedRect(QRectF(r), 6, 6);
        p->fillPath(box, tint);
        // From here x walks through the same parts that bankGridBadgeWidth added up: pad, icon and
        // gap, text, gap and eye. A change to one of the two must be made in the other.
        int x = r.left() + kBankGridBadgePad;
        const int iconTop = r.top() + (r.height() - kBankGridBadgeIcon) / 2;
        if (!b.icon.isEmpty()) {
            makeIcon(b.icon, b.colour).paint(p, QRect(x, iconTop, kBankGridBadgeIcon, kBankGridBadgeIcon));
            x += kBankGridBadgeIcon + kBankGridBadgeGap;
        }
        const int textWidth = bankGridTextWidth(b);
        p->setPen(b.colour);
        // The spare pixel in the rectangle and the half pixel in the eliding absorb rounding, so a
        // text that was measured to fit is drawn whole.
        p->drawText(QRect(x, r.top(), textWidth + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                    fm.elidedText(b.text, Qt::ElideRight, textWidth + 0.5));
        if (b.eye)
            makeIcon(u"visibility"_s, b.colour)
                .paint(p, QRect(x + textWidth + kBankGridBadgeGap, iconTop, kBankGridBadgeIcon, kBankGridBadgeIcon));
    }
    p->restore();
}

} // namespace

std::vector<BankGridBadge> bankJustificationBadges(const BankTransaction& t, const QString& language)
{
    // Gives one badge per link, in the order of the links; chipAt relies on that to get from a
    // badge's index back to its link. Without links the single "unjustified" badge stands for no
    // link at all.
    std::vector<BankGridBadge> out;
    if (t.links.empty()) {
        out.push_back({Strings::of(u"bank.unjustified"_s), toneColour(Tone::slate), {}, false, false, 220});
        return out;
    }
    for (const BankTransactionLink& link : t.links) {
        const BankLinkChip chip = bankLinkChip(link, language);
        // The eye marks a link whose chip carries a file address.
        out.push_back(
            {chip.text, toneColour(chip.tone), chip.icon, !chip.fileUrl.isEmpty(), false, kBankGridChipMaxText});
    }
    return out;
}

std::vector<BankGridBadge> bankReconciliationBadges(const BankTransaction& t)
{
    std::vector<BankGridBadge> out;
    // The first state that applies wins: booked, then ignored, then no proposal, then proposal. A
    // booked line that still holds a matched entry therefore shows its booking and not the
    // proposal.
    if (t.isBooked()) {
        out.push_back({Strings::of(u"bank.booked_as"_s, {{u"ref"_s, bankBookedReference(t)}}), toneColour(Tone::green),
                       u"check"_s});
        if (t.bookedAccount)
            out.push_back({t.bookedAccount->toString(), toneColour(Tone::slate), {}});
    } else if (t.isIgnored()) {
        out.push_back({Strings::of(u"bank.ignored_badge"_s), toneColour(Tone::slate), u"visibility_off"_s});
    } else if (!t.matchedEntry) {
        out.push_back({Strings::of(u"bank.no_proposal"_s), Palette::current().inkMuted(), {}, false, true});
    } else {
        QString text = t.matchedEntry->shortReference();
        if (t.matchedEntry->thirdPartyName && !t.matchedEntry->thirdPartyName->isEmpty())
            text += u" · "_s + *t.matchedEntry->thirdPartyName;
        out.push_back({text, toneColour(Tone::violet), u"receipt"_s});
        // Green is kept for the confidence "high"; whatever else the field holds is shown in
        // amber.
        const bool high = t.matchConfidence == u"high"_s;
        out.push_back({bankConfidenceLabel(t.matchConfidence), toneColour(high ? Tone::green : Tone::amber), {}});
    }
    return out;
}

std::vector<QRect> bankBadgeRects(const QRect& content, const std::vector<BankGridBadge>& badges)
{
    // For a cell starting at x 10 and 30 high, the badges get a top offset of (30 - 18) / 2 = 6.
    // If the first is 146 wide, the second starts at 10 + 146 + 4 = 160.
    std::vector<QRect> rects;
    int x = content.left();
    const int top = content.top() + (content.height() - kBankGridBadgeHeight) / 2;
    for (const BankGridBadge& b : badges) {
        const int w = bankGridBadgeWidth(b);
        rects.emplace_back(x, top, w, kBankGridBadgeHeight);
        x += w + kBankGridBadgeGap;
    }
    return rects;
}

BankGridRows::BankGridRows(std::vector<BankTransaction> rows) : m_rows(std::move(rows)) {}

QList<GridColumn> BankGridRows::columns()
{
    const auto col = &GridColumn::titled;
    // The order must stay that of the Column enum: the assignments below index this list with it,
    // and the switches in the other methods use the same positions.
    QList<GridColumn> out{
        col(u"date"_s, u"grid.col.date"_s, GridColumnKind::date, 92),
        col(u"journal"_s, u"grid.col.journal"_s, GridColumnKind::text, 90),
        col(u"counterpart"_s, u"grid.col.counterpart"_s, GridColumnKind::text, 220),
        col(u"iban"_s, u"grid.col.iban"_s, GridColumnKind::text, 170),
        col(u"communication"_s, u"grid.col.communication"_s, GridColumnKind::text, 280),
        col(u"amount"_s, u"grid.col.amount"_s, GridColumnKind::amount, 120),
        col(u"justified"_s, u"grid.col.justified"_s, GridColumnKind::number, 240),
        col(u"matched_entry"_s, u"grid.col.matched_entry"_s, GridColumnKind::text, 260),
        col(u"status"_s, u"grid.col.status"_s, GridColumnKind::status, 100),
        col(u"coda"_s, QString(), GridColumnKind::boolean, 56),
    };
    // This column was created with an empty label key, and its heading is the same in every
    // language.
    out[Coda].label = u"CODA"_s;
    out[Amount].total = true;
    // The cell's value is a number, but what is seen in it is a row of badges painted from the
    // left, so the heading goes left as well.
    out[Justified].align = GridAlign::left;
    return out;
}

GridValue BankGridRows::value(int row, int column) const
{
    // These are typed values, separate from what is displayed: the date is a date, the amount a
    // decimal and the status its raw code, while text() gives the formatted or translated form. A
    // missing date is an empty value, not an invalid date.
    const BankTransaction& t = transaction(row);
    switch (column) {
    case Date:
        if (t.valueDate)
            return t.valueDate->date();
        return std::monostate{};
    case JournalCol:
        return t.journal ? t.journal->code : QString();
    case Counterpart:
        return t.counterpartName.value_or(QString());
    case Iban:
        return t.counterpartIban.value_or(QString());
    case Communication:
        return bankGridCommunication(t);
    case Amount:
        return t.amount.toDecimal();
    case Justified:
        // The number of links stands for the cell, so an unjustified line has the value 0.
        return Decimal(std::int64_t(t.links.size()));
    case MatchedEntry:
        return bankReconciliationText(t);
    case Status:
        return t.status;
    case Coda:
        return t.codaFileId.has_value();
    default:
        return std::monostate{};
    }
}

std::optional<QString> BankGridRows::text(int row, int column) const
{
    // Gives a text where the typed value is not fit to be shown as it is, and nullopt for the
    // other columns. The amount must keep its text here, because paintCell dereferences the result
    // for that column without checking it.
    const BankTransaction& t = transaction(row);
    switch (column) {
    case Date:
        return t.valueDate ? dateFormat().format(*t.valueDate) : QString();
    case JournalCol:
        return t.journal ? t.journal->code : Strings::of(u"bank.no_journal"_s);
    case Amount:
        return formatAmount(t.amount.toDecimal(), AppPreferences::instance().current().numberFormat,
                            bankGridLanguage());
    case Justified:
        // With links present the text is empty, as the painted chips say it instead.
        return t.links.empty() ? Strings::of(u"bank.unjustified"_s) : QString();
    case Status:
        return bankStatusText(t.status);
    default:
        return std::nullopt;
    }
}

QString BankGridRows::key(int row) const { return bankTransactionKey(transaction(row).id); }

std::optional<GridRowStyle> BankGridRows::style(int row) const
{
    const Palette& p = Palette::current();
    GridRowStyle s;
    // Each look fills a different part of the style: muted sets a flag, a proposal sets a text
    // colour and an icon whose tooltip gives the reason for the match, and unjustified sets a
    // faint background. A plain row returns nullopt.
    switch (bankRowStyle(transaction(row))) {
    case BankRowStyle::muted:
        s.muted = true;
        return s;
    case BankRowStyle::proposalHigh:
    case BankRowStyle::proposalOther: {
        const QColor colour = bankRowStyle(transaction(row)) == BankRowStyle::proposalHigh ? p.success() : p.warning();
        s.foreground = colour;
        s.icon = makeIcon(u"receipt"_s, colour);
        s.iconTooltip = bankReasonLabel(transaction(row).matchReason);
        return s;
    }
    case BankRowStyle::unjustified: {
        QColor tint = p.warning();
        tint.setAlphaF(0.05);
        s.background = tint;
        return s;
    }
    case BankRowStyle::plain:
        break;
    }
    return std::nullopt;
}

QString BankGridRows::tooltip(int row, int column) const
{
    const BankTransaction& t = transaction(row);
    // The cell shows the communication or, failing that, the description. The tooltip lists both
    // on separate lines when both are filled, so a description hidden by a communication can still
    // be read.
    if (column == Communication) {
        QStringList lines;
        for (const auto& part : {t.communication, t.description})
            if (part && !part->isEmpty())
                lines << *part;
        return lines.join(u'\n');
    }
    // The same test as the last case of bankReconciliationBadges: a match reason is shown only
    // while the proposal itself is on view.
    if (column == MatchedEntry && !t.isBooked() && !t.isIgnored() && t.matchedEntry)
        return bankReasonLabel(t.matchReason);
    if (column == Justified) {
        QStringList tips;
        for (const BankTransactionLink& link : t.links)
            tips << bankLinkChip(link, bankGridLanguage()).tooltip;
        return tips.join(u'\n');
    }
    return {};
}

bool BankGridRows::paintCell(QPainter* painter, const QRect& rect, int row, int column) const
{
    const BankTransaction& t = transaction(row);
    const Palette& pal = Palette::current();
    // Returning true says that the cell is done, even where nothing was drawn, as for an empty
    // counterpart. The date, communication, status and CODA columns return false, which leaves
    // them to the grid.
    switch (column) {
    case JournalCol: {
        if (!t.journal) {
            painter->save();
            painter->setFont(bankGridSized(painter->font(), painter->font(), 0.85));
            painter->setPen(toneColour(Tone::amber));
            painter->drawText(
                rect, Qt::AlignVCenter | Qt::AlignLeft,
                painter->fontMetrics().elidedText(Strings::of(u"bank.no_journal"_s), Qt::ElideRight, rect.width()));
            painter->restore();
            return true;
        }
        // The transaction's own account number comes first, the journal's is used when the
        // transaction has none. An empty result is passed on as nullopt, so the look is never
        // chosen from an empty string.
        const QString iban = t.accountIban.value_or(t.journal->iban.value_or(QString()));
        const JournalChip::Look look = JournalChip::lookFor(
            u"financial"_s, iban.isEmpty() ? std::nullopt : std::optional<QString>(iban), t.journal->label);
        const QSize size = JournalChip::chipSize(t.journal->code, look);
        painter->save();
        JournalChip::paint(*painter, QPoint(rect.left(), rect.top() + (rect.height() - size.height()) / 2),
                           t.journal->code, look);
        painter->restore();
        return true;
    }
    case Counterpart: {
        const QString name = t.counterpartName.value_or(QString());
        if (name.isEmpty())
            return true;
        // Leaves 2 pixels above and below in low rows: a cell 22 high gets an avatar of 18, one 30
        // high gets the full 24. The name then starts 6 pixels to the right of it.
        const int side = std::min(kBankGridAvatar, rect.height() - 4);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        PartyAvatar::paintInitialsAvatar(
            *painter, QRectF(rect.left(), rect.top() + (rect.height() - side) / 2.0, side, side), name);
        painter->restore();
        const QRect text = rect.adjusted(side + 6, 0, 0, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(name, Qt::ElideRight, text.width()));
        return true;
    }
    case Iban: {
        // Tabular figures, as amounts are.
        painter->save();
        painter->setFont(bankGridSized(TextStyles::amount(), painter->font(), 1.0));
        painter->drawText(
            rect, Qt::AlignVCenter | Qt::AlignLeft,
            painter->fontMetrics().elidedText(t.counterpartIban.value_or(QString()), Qt::ElideRight, rect.width()));
        painter->restore();
        return true;
    }
    case Amount: {
        const Decimal amount = t.amount.toDecimal();
        painter->save();
        QFont font = painter->font();
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        // A zero amount is not negative and takes the success colour.
        painter->setPen(amount.sign() < 0 ? pal.error() : pal.success());
        painter->drawText(rect, Qt::AlignVCenter | Qt::AlignRight, *text(row, column));
        painter->restore();
        return true;
    }
    case Justified:
        // Painting is const, hence the mutable hash. Inserting replaces the row's earlier
        // rectangle, so after a scroll or a column resize the next paint brings the hit area up to
        // date.
        m_justifiedAt.insert(row, rect);
        paintBankGridBadges(painter, rect, bankJustificationBadges(t, bankGridLanguage()));
        return true;
    case MatchedEntry:
        paintBankGridBadges(painter, rect, bankReconciliationBadges(t));
        return true;
    default:
        return false;
    }
}

std::optional<BankLinkChip> BankGridRows::chipAt(int row, const QPoint& pos) const
{
    const auto at = m_justifiedAt.constFind(row);
    // A row that has not been painted has no rectangle. The range test must come before
    // transaction(), which indexes the vector unchecked.
    if (at == m_justifiedAt.cend() || row < 0 || row >= count())
        return std::nullopt;
    const BankTransaction& t = transaction(row);
    const std::vector<QRect> rects = bankBadgeRects(*at, bankJustificationBadges(t, bankGridLanguage()));
    // The bound on the links keeps the "unjustified" badge from being taken for a chip. With chips
    // at x 10 to 155 and from 160 on, a click at 157 falls in the gap and finds nothing.
    for (std::size_t i = 0; i < rects.size() && i < t.links.size(); ++i)
        if (rects[i].contains(pos))
            return bankLinkChip(t.links[i], bankGridLanguage());
    return std::nullopt;
}

} // namespace kv
