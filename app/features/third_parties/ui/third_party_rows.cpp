/*
 * Feeds the grid with the rows of two lists, the parties and the aged balance: their columns, cell
 * values, wordings, tooltips, row styles and hand-drawn cells. For the parties, the form picks the
 * column list once, and the cell methods then turn a column number into its key and branch on that
 * key. The aged balance goes by column position instead, so its column list and its cell methods
 * must keep the same order. A painting method answers true when the cell is finished, even if it
 * is left blank on purpose, and false when it drew nothing of its own.
 */
#include "features/third_parties/ui/third_party_rows.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

#include "features/third_parties/ui/party_marks.h"
#include "kit/controls/drawn_images.h"
#include "kit/controls/drawn_looks.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/party_avatar.h"
#include "kit/controls/peppol_marks.h"
#include "kit/icons/country_flag.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/icons/intra_eu_vat_badge.h"
#include "kit/icons/peppol_glyph.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/tones.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The key given here is the one the cell methods compare with. A key renamed here alone matches
// none of their branches, and its value comes out as monostate.
GridColumn partyColumn(const char* key, const char* labelKey, GridColumnKind kind, double width, bool sortable)
{
    GridColumn c = GridColumn::titled(QString::fromLatin1(key), QString::fromLatin1(labelKey), kind, width);
    c.sortable = sortable;
    return c;
}

// An absent number and an empty one count the same. After a true answer the optional holds a
// value, which paintCell relies on when it dereferences it.
bool partyHasVatNumber(const ThirdParty& p) { return !p.vatNumber.value_or(QString()).isEmpty(); }

// A party's Peppol mark: the network's glyph, violet when it receives Peppol documents, faint
// grey when it does not; while a check of it runs it follows the list's pulse.
void paintPeppolState(QPainter& p, const QRectF& box, std::optional<bool> state, double opacity)
{
    // Opacity and antialiasing belong to the shared painter: without the save and restore, a
    // pulsing mark would leave the cells painted after it half transparent.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);
    paintPeppolGlyph(p, box, peppolMarkColour(state));
    p.restore();
}

// The 20-point flag of a country, drawn once per code and scale: every row paints one. The
// code is the party's, as the service gave it: the kept flags are bounded by size.
QImage partyRowFlag(const QString& code, double scale)
{
    static DrawnImages drawn(1u << 20);
    // The scale is part of the key, so a window on a denser screen does not get the flag drawn for
    // a coarser one: "be" at 1.5 is kept as "be/1.5".
    const QString key = code + u'/' + QString::number(scale);
    return drawn.get(key, [&] {
        QImage image;
        // A code without a flag leaves the image null; the country cell tests for that and then
        // shows the letters alone.
        if (QSvgRenderer* renderer = flagRenderer(code)) {
            // The size is in device pixels: 40 by 30 at scale 2, and 30 by 22 at scale 1.5, since
            // the fraction is cut.
            image = QImage(QSize(int(20 * scale), int(15 * scale)), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(image.size())), 2 * scale, 2 * scale);
            p.setClipPath(clip);
            renderer->render(&p, QRectF(QPointF(0, 0), QSizeF(image.size())));
            p.end();
            // The ratio is set only once the painting is over. The clip and the render above count
            // in raw pixels; with the ratio already set, the painter would scale them a second
            // time. Afterwards it makes a 40-pixel image cover 20 points.
            image.setDevicePixelRatio(scale);
        }
        return image;
    });
}

// A mark's glyph: every row of the list draws the same few.
void drawRowIcon(QPainter& p, const QRectF& box, QStringView name, const QColor& colour)
{
    // The colour goes into the key with the name, so the same glyph in error red and in muted ink
    // is kept as two images.
    const QString look = name.toString() + u'/' + QString::number(colour.rgba(), 16);
    drawOnce(p, box, look, [&](QPainter& g, const QRectF& inImage) { drawIcon(g, inImage, name, colour); });
}

// The role is resolved at each call against the current palette; after a theme change the new
// colour gives a new key, not the old image.
void drawRowIcon(QPainter& p, const QRectF& box, QStringView name, PaletteRole role)
{
    drawRowIcon(p, box, name, roleColour(Palette::current(), role));
}

// QRect::center() is a whole pixel, and the added half aims at that pixel's middle. With a top of
// 0 and a height of 31 the centre is 15, so a square of 22 starts at 4.5 and leaves 4.5 above and
// below.
QRectF partySquareAt(const QRect& rect, int x, int size)
{
    return QRectF(x, rect.center().y() - size / 2.0 + 0.5, size, size);
}

} // namespace

// The register's answer comes first: the day of the check for an active party, the day it stopped
// for an inactive one. Any other status falls through to the VIES test.
QString registryTooltip(const ThirdParty& party, const QString& zone)
{
    if (party.activityStatus == u"active"_s)
        return Strings::of(u"third_parties.registry_active_tip"_s,
                           {{u"date"_s, partyMomentDay(zone, party.activityCheckedAt)}});
    if (party.activityStatus == u"inactive"_s)
        return Strings::of(u"third_parties.registry_inactive_tip"_s,
                           {{u"date"_s, partyRegisterDay(party.inactiveSince)}});
    // This tests whether VIES has answered at all, not what it answered. With neither a register
    // status nor a VIES answer there is nothing to tell, and the tip is empty.
    if (!party.viesValid)
        return {};
    return Strings::of(u"third_parties.registry_unknown_tip"_s);
}

QString viesTooltip(const ThirdParty& party, const QString& zone)
{
    if (!party.viesValid)
        return {};
    const QString date = partyMomentDay(zone, party.viesCheckedAt);
    if (*party.viesValid)
        return Strings::of(u"third_parties.vies_valid"_s,
                           {{u"name"_s, party.viesName.value_or(QString())}, {u"date"_s, date}});
    // A number VIES refuses while the register says the party is active gets its own wording, not
    // the plain "invalid" one. paintCell draws the same line: the intra-EU badge here, a red cross
    // otherwise.
    if (party.activityStatus == u"active"_s)
        return Strings::of(u"third_parties.vies_franchise"_s, {{u"date"_s, date}});
    return Strings::of(u"third_parties.vies_invalid"_s, {{u"date"_s, date}});
}

// The hidden columns of the grid form are part of the list and count in the column numbers:
// "open_items" is column 12 there, after four hidden ones. Both forms share keys such as "peppol",
// so the cell methods also look at the form where the two differ.
QList<GridColumn> partyColumns(PartyTableForm form)
{
    if (form == PartyTableForm::table) {
        // The plain table keeps the service's order: no column sorts.
        return {partyColumn("code", "third_parties.col_code", GridColumnKind::text, 110, false),
                partyColumn("name", "third_parties.col_name", GridColumnKind::text, 340, false),
                partyColumn("kind", "pk.col", GridColumnKind::text, 120, false),
                partyColumn("vat_number", "third_parties.col_vat", GridColumnKind::text, 220, false),
                partyColumn("peppol", "third_parties.col_peppol", GridColumnKind::boolean, 80, false),
                partyColumn("country", "third_parties.col_country", GridColumnKind::text, 80, false),
                [] {
                    auto c =
                        partyColumn("open_items", "third_parties.col_open_items", GridColumnKind::number, 120, false);
                    c.total = true;
                    return c;
                }(),
                [] {
                    auto c =
                        partyColumn("outstanding", "third_parties.col_outstanding", GridColumnKind::amount, 140, false);
                    c.total = true;
                    return c;
                }()};
    }
    auto hidden = [](GridColumn c) {
        c.hidden = true;
        return c;
    };
    auto totalled = [](GridColumn c) {
        c.total = true;
        return c;
    };
    GridColumn country = partyColumn("country", "grid.col.country", GridColumnKind::text, 56, true);
    country.align = GridAlign::center;
    return {partyColumn("code", "grid.col.code", GridColumnKind::text, 120, true),
            partyColumn("name", "grid.col.name", GridColumnKind::text, 260, true),
            partyColumn("vat_number", "grid.col.vat_number", GridColumnKind::text, 130, true),
            partyColumn("vies", "grid.col.vies", GridColumnKind::boolean, 56, true),
            partyColumn("activity", "grid.col.activity", GridColumnKind::status, 90, true),
            partyColumn("peppol", "grid.col.peppol", GridColumnKind::boolean, 64, true),
            country,
            partyColumn("city", "grid.col.city", GridColumnKind::text, 150, true),
            hidden(partyColumn("iban", "grid.col.iban", GridColumnKind::text, 210, true)),
            hidden(partyColumn("email", "grid.col.email", GridColumnKind::text, 180, true)),
            hidden(partyColumn("phone", "grid.col.phone", GridColumnKind::text, 120, true)),
            hidden(partyColumn("payment_terms", "grid.col.payment_terms", GridColumnKind::number, 70, true)),
            totalled(partyColumn("open_items", "grid.col.open_items", GridColumnKind::number, 70, true)),
            totalled(partyColumn("outstanding", "grid.col.outstanding", GridColumnKind::amount, 120, true))};
}

// The arguments come by value and are moved in, so a later change to the caller's parties,
// balances or checks does not reach these rows. The columns are worked out once, from the form.
ThirdPartyRows::ThirdPartyRows(PartyTableForm form, std::vector<ThirdParty> parties, BalancesById balances,
                               PeppolResults peppol, QSet<std::int64_t> pending, bool belgianDossier, QString zone)
    : m_form(form), m_columns(partyColumns(form)), m_parties(std::move(parties)), m_balances(std::move(balances)),
      m_peppol(std::move(peppol)), m_pending(std::move(pending)), m_belgian(belgianDossier), m_zone(std::move(zone))
{}

// A column out of range gives an empty key, which matches no branch: its value is then monostate
// and its tooltip empty.
QString ThirdPartyRows::keyOf(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].key : QString();
}

// A party without an entry in the balances gives nullopt, which the callers show as zero open
// items and a zero amount.
std::optional<ThirdPartyBalance> ThirdPartyRows::balanceOf(int row) const
{
    const auto it = m_balances.constFind(at(row).id);
    if (it == m_balances.constEnd())
        return std::nullopt;
    return *it;
}

// The typed value behind a cell. A missing text becomes an empty string, while a missing yes/no or
// number becomes monostate, so that "not known" stays apart from false and from zero.
GridValue ThirdPartyRows::value(int row, int column) const
{
    const ThirdParty& p = at(row);
    const QString key = keyOf(column);
    if (key == u"code"_s)
        return p.code;
    if (key == u"name"_s)
        return p.name;
    if (key == u"kind"_s)
        return Strings::of(kindOfParty(p).kind == PartyKind::person ? u"pk.person"_s : u"pk.pro"_s);
    if (key == u"vat_number"_s)
        return p.vatNumber.value_or(QString());
    if (key == u"vies"_s)
        return p.viesValid ? GridValue(*p.viesValid) : GridValue(std::monostate{});
    // The raw status is the value here; text() turns it into words.
    if (key == u"activity"_s)
        return p.activityStatus;
    if (key == u"peppol"_s) {
        const auto state = peppolStateOf(p, m_peppol);
        return state ? GridValue(*state) : GridValue(std::monostate{});
    }
    if (key == u"country"_s)
        return p.country;
    if (key == u"city"_s) {
        QStringList parts;
        // Empty parts are left out before joining, so "1000" and "Bruxelles" give "1000
        // Bruxelles", and a city alone has no leading space.
        for (const auto& part : {p.postalCode, p.city})
            if (part && !part->isEmpty())
                parts << *part;
        return parts.join(u' ');
    }
    if (key == u"iban"_s)
        return p.iban.value_or(QString());
    if (key == u"email"_s)
        return p.email.value_or(QString());
    if (key == u"phone"_s)
        return p.phone.value_or(QString());
    // Zero days is a real term, payment at once, so an absent term must not become 0.
    if (key == u"payment_terms"_s)
        return p.paymentTermsDays ? GridValue(Decimal(*p.paymentTermsDays)) : GridValue(std::monostate{});
    // Looked up only now, because just the last two keys need it and the other columns are spared
    // the search.
    const auto balance = balanceOf(row);
    if (key == u"open_items"_s)
        return Decimal(balance ? balance->openItems : 0);
    if (key == u"outstanding"_s)
        return balance ? balance->outstanding.toDecimal() : Decimal();
    return std::monostate{};
}

// The wording that replaces a value. An empty string is a deliberate blank, as for a VIES check
// never made, while nullopt means there is no wording of its own for the cell.
std::optional<QString> ThirdPartyRows::text(int row, int column) const
{
    const ThirdParty& p = at(row);
    const QString key = keyOf(column);
    if (key == u"vies"_s)
        return !p.viesValid ? QString() : *p.viesValid ? u"✓"_s : u"✗"_s;
    if (key == u"activity"_s) {
        if (p.activityStatus == u"inactive"_s)
            return Strings::of(u"activity.inactive"_s);
        return p.activityStatus == u"active"_s ? Strings::of(u"activity.active"_s) : QString();
    }
    if (key == u"open_items"_s && m_form == PartyTableForm::table)
        return QString::number(balanceOf(row) ? balanceOf(row)->openItems : 0);
    return std::nullopt;
}

// The party's id, not its position, so a row keeps its key when the order of the parties changes.
QString ThirdPartyRows::key(int row) const { return QString::number(at(row).id); }

// The first match wins, since a row has one icon: an inactive party that also waits to be sent
// shows only the red cancel mark. A waiting party keeps its usual text colour.
std::optional<GridRowStyle> ThirdPartyRows::style(int row) const
{
    // The plain table has no row style; paintCell draws these marks inside the name cell instead.
    if (m_form != PartyTableForm::grid)
        return std::nullopt;
    const ThirdParty& p = at(row);
    const Palette& pal = Palette::current();
    GridRowStyle style;
    if (p.activityStatus == u"inactive"_s) {
        style.foreground = pal.error();
        style.icon = makeIcon(icon::cancel, PaletteRole::error);
        style.iconTooltip = activityTooltip(p, m_zone);
        return style;
    }
    if (p.pendingSync) {
        style.icon = makeIcon(icon::cloudUpload, PaletteRole::inkMuted);
        style.iconTooltip = Strings::of(u"grid.pending_sync"_s);
        return style;
    }
    if (m_belgian && p.retainmentStatus == u"obligation"_s) {
        style.foreground = pal.warning();
        style.icon = makeIcon(icon::gavel, PaletteRole::warning);
        style.iconTooltip = retainmentTooltip(p);
        return style;
    }
    return std::nullopt;
}

QString ThirdPartyRows::tooltip(int row, int column) const
{
    const ThirdParty& p = at(row);
    const QString key = keyOf(column);
    if (key == u"name"_s) {
        if (m_form == PartyTableForm::grid)
            return p.activityStatus == u"unknown"_s ? QString() : registryTooltip(p, m_zone);
        // The full name leads the tip because the painted one may be cut short; the activity and
        // retainment lines follow when they have something to say.
        QStringList tips{p.name};
        for (const QString& tip : {activityTooltip(p, m_zone), m_belgian ? retainmentTooltip(p) : QString()})
            if (!tip.isEmpty())
                tips << tip;
        return tips.join(u'\n');
    }
    if (key == u"kind"_s)
        return partyKindTooltip(kindOfParty(p));
    if (key == u"iban"_s)
        return bankAccountTooltip(p);
    if (key == u"peppol"_s) {
        const auto state = peppolStateOf(p, m_peppol);
        const bool pending = m_pending.contains(p.id);
        // The same condition as in paintCell: a tip exists exactly where a mark is drawn.
        return state || pending ? animatedPeppolMarkTooltip(state, pending) : QString();
    }
    if (key == u"vat_number"_s && m_form == PartyTableForm::table && partyHasVatNumber(p)) {
        QStringList tips;
        for (const QString& tip : {registryTooltip(p, m_zone), viesTooltip(p, m_zone)})
            if (!tip.isEmpty())
                tips << tip;
        // Explains the briefcase mark that paintCell puts at the end of this cell under the same
        // test.
        if (!p.isNaturalPerson)
            tips << Strings::of(u"third_parties.pro_badge"_s);
        return tips.join(u'\n');
    }
    return {};
}

bool ThirdPartyRows::paintCell(QPainter* painter, const QRect& rect, int row, int column) const
{
    const ThirdParty& p = at(row);
    const QString key = keyOf(column);
    const Palette& pal = Palette::current();
    QPainter& g = *painter;
    if (key == u"peppol"_s) {
        const auto state = peppolStateOf(p, m_peppol);
        const bool pending = m_pending.contains(p.id);
        // With no known state and no check running the cell stays empty, yet it still counts as
        // painted.
        if (state || pending) {
            const int size = m_form == PartyTableForm::table ? 18 : 16;
            // The grid centres its 16-point mark, the plain table sets its 18-point one at the
            // left edge.
            const int x = m_form == PartyTableForm::grid ? rect.center().x() - size / 2 : rect.left();
            // Only a party under check follows the pulse, and only when a pulse is set; otherwise
            // the mark is fully opaque.
            paintPeppolState(g, partySquareAt(rect, x, size), state, pending && m_pulse ? m_pulse->opacity() : 1.0);
        }
        return true;
    }
    if (key == u"iban"_s && m_form == PartyTableForm::grid) {
        // The bank of the account, when we know it, stands before the number.
        const int badge = paintBankAccountBadge(g, rect, p);
        // A badge width of 0 means no bank was drawn, and the number then starts at the edge
        // without the 6-point gap.
        const QRect text = rect.adjusted(badge ? badge + 6 : 0, 0, 0, 0);
        g.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(g.font()).elidedText(p.iban.value_or(QString()), Qt::ElideRight, text.width()));
        return true;
    }
    // Past this point only the plain table draws its own cells.
    if (m_form != PartyTableForm::table)
        return false;
    if (key == u"name"_s) {
        int x = rect.left();
        PartyAvatar::paintInitialsAvatar(g, partySquareAt(rect, x, 22), p.name);
        x += 22 + 8;
        // The marks take the room they need at the right of the name; the name what is left.
        const QString category = p.category.value_or(QString());
        const QFontMetrics fm(g.font());
        int marksWidth = 0;
        // The pill takes the text plus 12 of padding, then a gap of 6; the 20 reserved here covers
        // those 18 with 2 to spare. Change these numbers together.
        if (!category.isEmpty())
            marksWidth += fm.horizontalAdvance(category) + 20;
        marksWidth += partyNameMarksWidth(p, m_belgian);
        // In a cell from 0 to 339 the name starts at 30; with 100 of marks it may take 209. A name
        // of 150 gets 152 and the marks follow it closely, one of 300 is cut at 209. The floor of
        // 40 keeps the start of the name readable in a narrow column.
        const int nameWidth = std::max(40, std::min(rect.right() - x - marksWidth, fm.horizontalAdvance(p.name) + 2));
        g.drawText(QRect(x, rect.top(), nameWidth, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(p.name, Qt::ElideRight, nameWidth));
        x += nameWidth + 6;
        if (!category.isEmpty()) {
            const int w = fm.horizontalAdvance(category) + 12;
            const QRectF pill(x, rect.center().y() - 9, w, 18);
            // Restored after the pill, so its muted pen does not colour what is drawn next.
            g.save();
            g.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(pill, 6, 6);
            g.fillPath(path, pal.surfaceAlt());
            g.setPen(pal.inkMuted());
            g.drawText(pill, Qt::AlignCenter, category);
            g.restore();
            x += w + 6;
        }
        if (p.pendingSync) {
            drawRowIcon(g, partySquareAt(rect, x, 14), icon::cloudUpload, PaletteRole::inkMuted);
            x += 20;
        }
        // The width is held at zero or more, because long names and pills can push x past the
        // right edge.
        const QRect rest(x, rect.top(), std::max(0, rect.right() - x), rect.height());
        // The width drawn comes back, 0 for no mark, and the retainment badge is moved right by it
        // plus a gap.
        const int activity = paintActivityMark(g, rest, p);
        if (m_belgian)
            paintRetainmentBadge(g, rest.adjusted(activity ? activity + 6 : 0, 0, 0, 0), p);
        return true;
    }
    if (key == u"kind"_s) {
        paintPartyKindBadge(g, rect, kindOfParty(p));
        return true;
    }
    if (key == u"vat_number"_s) {
        if (!partyHasVatNumber(p))
            return true;
        const QFontMetrics fm(g.font());
        // The 60 kept free is what the marks need at most: a gap of 6, 19 for the register, 22 for
        // the VIES badge and 13 for the briefcase. In a column of 220 the number gets up to 160.
        const int textWidth = std::min(fm.horizontalAdvance(*p.vatNumber) + 2, std::max(0, rect.width() - 60));
        g.drawText(QRect(rect.left(), rect.top(), textWidth, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(*p.vatNumber, Qt::ElideRight, textWidth));
        int x = rect.left() + textWidth + 6;
        // The register mark is left out only when the status is unknown and VIES has not answered
        // either; an unknown status with a VIES answer shows the question mark.
        if (!(p.activityStatus == u"unknown"_s && !p.viesValid)) {
            const auto [name, colour] = p.activityStatus == u"active"_s ? std::pair(icon::checkCircle, pal.success())
                                        : p.activityStatus == u"inactive"_s
                                            ? std::pair(icon::cancel, pal.error())
                                            : std::pair(icon::helpOutline, pal.inkMuted());
            drawRowIcon(g, partySquareAt(rect, x, 15), name, colour);
            x += 19;
        }
        if (p.viesValid) {
            // An active party whose number VIES refuses still gets the badge, in its "not valid"
            // look; the red cross is for a refused number without an active register entry.
            if (*p.viesValid || p.activityStatus == u"active"_s) {
                paintIntraEuVatBadge(g, QPointF(x, rect.center().y() - 18 * 0.75 / 2), 18, *p.viesValid);
                x += 22;
            } else {
                drawRowIcon(g, partySquareAt(rect, x, 15), icon::cancel, pal.error());
                x += 19;
            }
        }
        if (!p.isNaturalPerson)
            drawRowIcon(g, partySquareAt(rect, x, 13), icon::workOutline, PaletteRole::inkMuted);
        return true;
    }
    if (key == u"country"_s) {
        const QString code = p.country.toLower();
        // The flag is drawn at the target's own pixel ratio to stay sharp, or at 1 when the
        // painter has no device.
        if (const QImage flag = partyRowFlag(code, g.device() ? g.device()->devicePixelRatioF() : 1.0); !flag.isNull())
            g.drawImage(QPointF(rect.left(), rect.center().y() - 7.5), flag);
        // The letters start at 26, the flag's 20 plus a gap of 6, even without a flag, so the
        // codes line up down the column.
        g.drawText(rect.adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, p.country.toUpper());
        return true;
    }
    return false;
}

// Code and name at 0 and 1, the buckets from 2 in the order of kAgedBalanceBuckets, the total
// last. AgedRows finds its cells by these positions, so a column added here must be added there
// too.
QList<GridColumn> agedColumns()
{
    QList<GridColumn> columns{partyColumn("code", "grid.col.code", GridColumnKind::text, 120, true),
                              partyColumn("name", "grid.col.name", GridColumnKind::text, 260, true)};
    for (const char* bucket : kAgedBalanceBuckets) {
        // The bucket's name serves both as the column's key and as the end of its label key, so a
        // new bucket also needs its string.
        GridColumn c =
            GridColumn::titled(QString::fromLatin1(bucket), u"third_parties.bucket."_s + QString::fromLatin1(bucket),
                               GridColumnKind::amount, 110);
        c.total = true;
        columns << c;
    }
    GridColumn total = GridColumn::titled(u"total"_s, u"third_parties.bucket.total"_s, GridColumnKind::amount, 120);
    total.total = true;
    columns << total;
    return columns;
}

// The row must exist, as it is not checked. Amounts are read by position, so a row's buckets must
// come in the order of the columns.
GridValue AgedRows::value(int row, int column) const
{
    const AgedBalanceRow& r = m_rows[std::size_t(row)];
    if (column == 0)
        return r.code;
    if (column == 1)
        return r.name;
    // Bounded by the row's own buckets: a row with fewer of them gives monostate for the missing
    // columns instead of reading past the end.
    if (column >= 2 && column < 2 + int(r.buckets.size()))
        return r.buckets[std::size_t(column - 2)].second.toDecimal();
    if (column == 2 + int(std::size(kAgedBalanceBuckets)))
        return r.total.toDecimal();
    return std::monostate{};
}

std::optional<QString> AgedRows::text(int row, int column) const
{
    // A bucket without an amount stays blank, so what is owed stands out.
    if (column >= 2 && column < 2 + int(std::size(kAgedBalanceBuckets))) {
        const GridValue v = value(row, column);
        // The total lies outside the tested range, so a total of zero is still shown.
        if (const auto* d = std::get_if<Decimal>(&v); d && d->isZero())
            return QString();
    }
    return std::nullopt;
}

QString AgedRows::key(int row) const
{
    const AgedBalanceRow& r = m_rows[std::size_t(row)];
    // A row not tied to a party has no id, and its code stands in as the key.
    return r.thirdPartyId ? QString::number(*r.thirdPartyId) : r.code;
}

std::optional<GridRowStyle> AgedRows::style(int) const { return std::nullopt; }

bool AgedRows::paintCell(QPainter* painter, const QRect& rect, int row, int column) const
{
    // The two oldest buckets, and the row's total, stand out.
    const int d90 = 2 + 3;
    const int total = 2 + int(std::size(kAgedBalanceBuckets));
    if (column != d90 && column != d90 + 1 && column != total)
        return false;
    const GridValue v = value(row, column);
    const auto* d = std::get_if<Decimal>(&v);
    // A zero in the two oldest buckets is finished as a blank cell, hence true; a total without an
    // amount is handed back with false.
    if (!d || (column != total && d->isZero()))
        return column != total;
    QFont font = painter->font();
    font.setWeight(column == total ? QFont::Bold : QFont::DemiBold);
    painter->setFont(font);
    // The oldest buckets are red whatever their sign; the total is red only when negative, and
    // otherwise just bold.
    if (column != total || d->sign() < 0)
        painter->setPen(Palette::current().error());
    painter->drawText(rect, Qt::AlignVCenter | Qt::AlignRight,
                      formatGridAmount(*d, AppLocale::instance().code.value()));
    return true;
}

} // namespace kv
