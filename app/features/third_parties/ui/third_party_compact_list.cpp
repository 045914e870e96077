/*
 * Paints a list of parties as rows on one rounded card and reports which row was tapped. The list
 * owns a flat model and a delegate. The model holds the parties, their balances by id and the
 * select mode's state, and the delegate asks it for each row's texts and marks while painting.
 * Callers fill the model through setRows and setSelection, and either one makes the view repaint.
 * The card itself is drawn by the list's paintEvent before the rows, so it stays still while they
 * scroll over it.
 */
#include "features/third_parties/ui/third_party_compact_list.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>

#include "features/third_parties/ui/party_marks.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// A row splits at its middle: with top 0 the bottom is 59 and the centre 29, so the upper line
// gets 29 pixels and the lower one starts at 31.
constexpr int kRowHeight = 60;
constexpr int kMarkSize = 20;
constexpr int kCardRadius = Radii::card;

// Reads the row from the model's own accessors rather than through data(), which offers just the
// name. The index therefore has to come from that same model.
class CompactRowDelegate : public QStyledItemDelegate {
public:
    CompactRowDelegate(ThirdPartyCompactModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        const ThirdParty& party = m_model->at(row);
        const Palette& pal = Palette::current();
        QPainter& g = *painter;
        g.save();
        g.setRenderHint(QPainter::Antialiasing);
        const int pad = Spacing::card();
        QRect box = option.rect.adjusted(pad, 0, -pad, 0);
        if (option.state & QStyle::State_MouseOver)
            g.fillRect(option.rect, pal.surfaceAlt());
        // The last row gets no separator. The half pixel puts the one-pixel line on pixel centres,
        // so antialiasing doesn't smear it over two rows of pixels.
        if (row + 1 < m_model->rowCount()) {
            g.setPen(QPen(pal.border(), 1));
            g.drawLine(QPointF(option.rect.left() + pad, option.rect.bottom() + 0.5),
                       QPointF(option.rect.right() - pad, option.rect.bottom() + 0.5));
        }
        if (m_model->selectMode()) {
            const QRectF mark(box.left(), box.center().y() - kMarkSize / 2.0, kMarkSize, kMarkSize);
            if (m_model->isSelected(row))
                drawIcon(g, mark, icon::checkCircle, PaletteRole::accent);
            else
                drawIcon(g, mark, icon::radioButtonUnchecked, PaletteRole::inkMuted);
            // Moving the left edge here shifts the name and detail of the row by 30 pixels, as
            // both are measured from box. The figures hang on the right edge and stay put.
            box.setLeft(box.left() + kMarkSize + 10);
        }

        // The figures keep the room they need; the name and its marks take what is left.
        QFont amountFont = TextStyles::amount();
        amountFont.setWeight(QFont::DemiBold);
        const QFont smallFont = TextStyles::bodySmall();
        const QString amount = m_model->amountText(row);
        const QString items = m_model->openItemsText(row);
        // The wider of the two texts sets the width of the column, so both end on the same right
        // edge without being cut.
        const int figures = std::max(QFontMetrics(amountFont).horizontalAdvance(amount),
                                     QFontMetrics(smallFont).horizontalAdvance(items));
        const QRect right(box.right() - figures, box.top(), figures + 1, box.height());
        const int mid = box.center().y();
        g.setFont(amountFont);
        g.setPen(pal.ink());
        g.drawText(QRect(right.left(), box.top(), right.width(), mid - box.top()), Qt::AlignRight | Qt::AlignBottom,
                   amount);
        g.setFont(smallFont);
        g.setPen(pal.inkMuted());
        g.drawText(QRect(right.left(), mid + 2, right.width(), box.bottom() - mid - 2), Qt::AlignRight | Qt::AlignTop,
                   items);

        const int textRight = right.left() - 12;
        QFont nameFont = TextStyles::bodyMedium();
        nameFont.setWeight(QFont::DemiBold);
        const QFontMetrics nm(nameFont);
        const int marks = partyNameMarksWidth(party, m_model->belgian());
        // The name takes its own width or the room left, whichever is less, but at least 40
        // pixels. With textRight 290, left 16 and marks 60 the room is 214: a name of 150 gets
        // 152, one of 300 gets 214 and is elided.
        const int nameWidth =
            std::max(40, std::min(textRight - box.left() - marks, nm.horizontalAdvance(party.name) + 2));
        const QRect nameLine(box.left(), box.top(), nameWidth, mid - box.top());
        g.setFont(nameFont);
        g.setPen(pal.ink());
        g.drawText(nameLine, Qt::AlignLeft | Qt::AlignBottom, nm.elidedText(party.name, Qt::ElideRight, nameWidth));
        int x = box.left() + nameWidth + 6;
        // The name is drawn against the bottom of its half, so the marks' line is one font height
        // tall and ends at the same place. Its width stops at zero when the name has used up the
        // room.
        const QRect markLine(x, box.top() + (mid - box.top()) - nm.height(), std::max(0, textRight - x), nm.height());
        if (party.pendingSync) {
            drawIcon(g, QRectF(x, markLine.center().y() - 7, 14, 14), icon::cloudUpload, PaletteRole::inkMuted);
            x += 20;
        }
        const QRect rest(x, markLine.top(), std::max(0, textRight - x), markLine.height());
        // The width of the activity mark, zero when none was drawn, decides where the retainment
        // badge starts.
        const int activity = paintActivityMark(g, rest, party);
        if (m_model->belgian())
            paintRetainmentBadge(g, rest.adjusted(activity ? activity + 6 : 0, 0, 0, 0), party);

        g.setFont(smallFont);
        g.setPen(pal.inkMuted());
        const QRect detail(box.left(), mid + 2, std::max(0, textRight - box.left()), box.bottom() - mid - 2);
        g.drawText(detail, Qt::AlignLeft | Qt::AlignTop,
                   QFontMetrics(smallFont).elidedText(m_model->detailText(row), Qt::ElideRight, detail.width()));
        g.restore();
    }

private:
    ThirdPartyCompactModel* m_model;
};

} // namespace

// The selection is left alone: it holds party ids, not rows, so it still fits after the parties
// change order.
void ThirdPartyCompactModel::setRows(std::vector<ThirdParty> parties, BalancesById balances, bool belgianDossier)
{
    beginResetModel();
    m_parties = std::move(parties);
    m_balances = std::move(balances);
    m_belgian = belgianDossier;
    endResetModel();
}

void ThirdPartyCompactModel::setSelection(bool selectMode, QSet<std::int64_t> selection)
{
    m_selectMode = selectMode;
    m_selection = std::move(selection);
    // An empty model has no first or last index to announce, hence the test.
    if (!m_parties.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

int ThirdPartyCompactModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_parties.size());
}

// The upper bound is tested here because at() indexes the vector unchecked; other callers of at()
// must bring a valid row themselves.
QVariant ThirdPartyCompactModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // What assistive technology reads for a row the delegate paints.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return at(index.row()).name;
    if (role == Qt::ToolTipRole)
        return at(index.row()).name;
    return {};
}

// None means the party has no entry in the balances, which the two texts below write as zero.
std::optional<ThirdPartyBalance> ThirdPartyCompactModel::balanceOf(int row) const
{
    const auto it = m_balances.find(at(row).id);
    if (it == m_balances.end())
        return std::nullopt;
    return *it;
}

// A VAT number of blanks counts as none. Code "C12" with " BE01 " gives "C12 · BE01", and without
// a number just "C12".
QString ThirdPartyCompactModel::detailText(int row) const
{
    const ThirdParty& party = at(row);
    const QString vat = party.vatNumber.value_or(QString()).trimmed();
    return vat.isEmpty() ? party.code : party.code + u" · "_s + vat;
}

QString ThirdPartyCompactModel::amountText(int row) const
{
    const auto balance = balanceOf(row);
    return formatAmount(balance ? balance->outstanding.toDecimal() : Decimal(),
                        AppPreferences::instance().state.value().numberFormat, AppLocale::instance().code.value());
}

// Reuses the table's column title in lower case: three items under a title "Open items" read "3
// open items".
QString ThirdPartyCompactModel::openItemsText(int row) const
{
    const auto balance = balanceOf(row);
    return QString::number(balance ? balance->openItems : 0) + u' '
           + Strings::of(u"third_parties.col_open_items"_s).toLower();
}

ThirdPartyCompactList::ThirdPartyCompactList(QWidget* parent)
    : QListView(parent), m_model(new ThirdPartyCompactModel(this))
{
    setObjectName(u"thirdPartiesPhoneList"_s);
    setModel(m_model);
    setItemDelegate(new CompactRowDelegate(m_model, this));
    // Holds because sizeHint gives every row the same height; it spares the view from measuring
    // thousands of rows. Rows of varying height would have to drop it.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    // The card is painted behind the rows, in the colours of the theme in force.
    applyStyle(this, {StyleRule(u"QListView"_s).transparentBackground().noBorder()});
    viewport()->setAutoFillBackground(false);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT tapped(index.row());
    });
    connect(this, &QListView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT tapped(index.row());
    });
}

// The inner block ends the card's painter before the base class opens its own on the same
// viewport, since a widget takes one active painter at a time. The card comes first or it would
// cover the rows.
void ThirdPartyCompactList::paintEvent(QPaintEvent* event)
{
    {
        const Palette& pal = Palette::current();
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
        p.fillPath(card, pal.surface());
        p.setPen(QPen(pal.border(), 1));
        p.drawPath(card);
    }
    QListView::paintEvent(event);
}

} // namespace kv
