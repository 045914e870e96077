/*
 * Paints the panel's lists and turns clicks on them into callbacks. A caller hands show() a full
 * list of rows and a selection index; the model stores the rows, the delegate reads them straight
 * from the model to size and paint them, and the view scrolls to the selection when it moves. Two
 * numberings meet here: the list row, which counts headers and notes, and a row's own index, which
 * counts only what can be selected. Clicks leave through onPin and onActivate, and whoever owns
 * the view decides what they do.
 */
#include "panel_rows.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "panel_model.h"
#include "panel_style.h"

using namespace Qt::StringLiterals;

namespace kv::panel {

namespace {

// Groups without a case here, such as sales, purchases and credit notes, share the document symbol
// and are told apart by their tint.
QString symbolOf(QxHit::Group group)
{
    switch (group) {
    case QxHit::Group::bank:
        return u"bank"_s;
    case QxHit::Group::import:
        return u"tray"_s;
    case QxHit::Group::message:
        return u"message"_s;
    case QxHit::Group::cloud:
        return u"cloud"_s;
    default:
        return u"document"_s;
    }
}

// Draws a pill at the right end of the given area, then shrinks that area so the next call lands
// to its left. With text 8 px wide and a right edge of 400, the pill is 20 px wide and starts at
// 380, and the edge moves to 374, which leaves a gap before whatever comes next.
void drawBadge(QPainter* p, QRect& right, const QString& text, const QColor& colour)
{
    const QFont font = style::sized(p->font(), style::kSmallPx, QFont::Bold);
    const int width = QFontMetrics(font).horizontalAdvance(text) + 12;
    const QRect badge(right.right() - width, right.center().y() - 9, width, 18);
    p->setPen(Qt::NoPen);
    QColor fill = colour;
    fill.setAlpha(40);
    p->setBrush(fill);
    p->drawRoundedRect(badge, 9, 9);
    p->setPen(colour);
    p->setFont(font);
    p->drawText(badge, Qt::AlignCenter, text);
    right.setRight(badge.left() - 6);
}

} // namespace

QVariant QxRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QxRow& r = m_rows.at(index.row());
    // The delegate takes its contents from row(), so these roles only serve accessibility and
    // generic users of the model. A header or a note answers with its text.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        switch (r.kind) {
        case QxRow::Kind::dossier:
            return r.dossier.name;
        case QxRow::Kind::hit:
            return r.hit.title;
        default:
            return r.text;
        }
    return {};
}

void QxRowsModel::setRows(QList<QxRow> rows)
{
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// The kind is tested as well as the index because headers and notes keep the default index -1, and
// a selection of -1 would otherwise find the first of them. For header, dossier 0, dossier 1,
// header, dossier 2, the selection 2 gives list row 4.
int QxRowsModel::rowOfIndex(int index) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].index == index && (m_rows[i].kind == QxRow::Kind::dossier || m_rows[i].kind == QxRow::Kind::hit))
            return i;
    return -1;
}

QxRowDelegate::QxRowDelegate(const QxPanelModel& model, QObject* parent) : QStyledItemDelegate(parent), m_model(model)
{}

QSize QxRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cast holds only while the view uses a QxRowsModel directly; a proxy model in between
    // would break it here and in paint().
    const auto* rows = static_cast<const QxRowsModel*>(index.model());
    const QxRow& r = rows->row(index.row());
    const int width = option.rect.width();
    switch (r.kind) {
    case QxRow::Kind::header:
        return {width, style::kHeaderHeight};
    case QxRow::Kind::note:
        return {width, 64};
    case QxRow::Kind::hit:
        // A snippet adds a third line, painted 38 px below the inset top and 16 px high, so it
        // ends 55 px down and needs the taller row. Two lines end at 41 px and fit the usual
        // height. A change to the offsets in paint() has to be matched here.
        return {width, r.hit.snippet && !r.hit.snippet->isEmpty() ? 58 : style::kRowHeight};
    case QxRow::Kind::dossier:
        return {width, style::kRowHeight};
    }
    return {width, style::kRowHeight};
}

// Expects the row already inset as paint() does it, not the full item rectangle. A row 460 px wide
// is inset to 10..449, which puts the pin at 419..442. Painting and hit testing both call this, so
// the two agree as long as they pass the same rectangle.
QRect QxRowDelegate::pinArea(const QRect& row) { return QRect(row.right() - 30, row.center().y() - 12, 24, 24); }

void QxRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* rows = static_cast<const QxRowsModel*>(index.model());
    const QxRow& r = rows->row(index.row());
    const QxText text = m_model.text();
    // The painter is shared with the other rows, so the pen, brush, font and render hint set below
    // are undone by the restore at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QRect area = option.rect.adjusted(style::kMargin - 4, 1, -(style::kMargin - 4), -1);
    switch (r.kind) {
    case QxRow::Kind::header: {
        p->setPen(style::muted());
        p->setFont(style::sized(option.font, style::kSmallPx, QFont::DemiBold));
        p->drawText(area.adjusted(4, 0, 0, -2), Qt::AlignLeft | Qt::AlignBottom, r.text.toUpper());
        break;
    }
    case QxRow::Kind::note: {
        // A note has no hit of its own, so its hit field carries the tone: a negative remoteId
        // paints the words in the error colour.
        p->setPen(r.hit.remoteId < 0 ? style::error() : style::muted());
        p->setFont(style::sized(option.font, style::kTextPx));
        p->drawText(area, Qt::AlignCenter | Qt::TextWordWrap, r.text);
        break;
    }
    case QxRow::Kind::dossier:
    case QxRow::Kind::hit: {
        // Selection is the delegate's own index, not the view's selection state, which is switched
        // off.
        const bool selected = r.index == m_selection;
        const bool hovered = option.state & QStyle::State_MouseOver;
        if (selected || hovered) {
            p->setPen(Qt::NoPen);
            QColor fill = selected ? style::sky() : style::field();
            // Selection wins over hover. Only the sky fill is thinned here, since the field colour
            // is already almost transparent.
            if (selected)
                fill.setAlpha(46);
            p->setBrush(fill);
            p->drawRoundedRect(area, 8, 8);
        }
        QRect inner = area.adjusted(8, 0, -8, 0);
        if (r.kind == QxRow::Kind::dossier) {
            const QxDossier& d = r.dossier;
            const QRect avatar(inner.left(), inner.center().y() - 15, 30, 30);
            p->setPen(Qt::NoPen);
            p->setBrush(style::brand(avatar));
            p->drawEllipse(avatar);
            p->setPen(style::onBrand());
            p->setFont(style::sized(option.font, style::kSmallPx, QFont::Bold));
            p->drawText(avatar, Qt::AlignCenter, d.initials());
            QRect right = inner;
            if (hovered || r.pinned) {
                const QRect pin = pinArea(area);
                p->drawPixmap(pin.adjusted(4, 4, -4, -4),
                              style::symbol(u"pin"_s, r.pinned ? style::sky() : style::muted(), 16));
            }
            // The pin's room is given up even when no pin is drawn, so the name and badges do not
            // jump when the mouse enters the row. On a 460 px row without badges the words run
            // from 57 to 414, which is 358 px.
            right.setRight(pinArea(area).left() - 4);
            // The unread badge is drawn first and so stands rightmost; the one for documents to
            // process takes the place to its left, or the same place when nothing is unread.
            if (d.unread > 0)
                drawBadge(p, right, QString::number(d.unread), style::unread());
            if (d.toProcess > 0)
                drawBadge(p, right, QString::number(d.toProcess), style::warn());
            const QRect words(avatar.right() + 10, inner.top() + 6, right.right() - avatar.right() - 10,
                              inner.height() - 12);
            p->setPen(style::ink());
            p->setFont(style::sized(option.font, style::kTextPx, QFont::Medium));
            const QFontMetrics nameMetrics(p->font());
            p->drawText(words.adjusted(0, 0, 0, -words.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                        nameMetrics.elidedText(d.name, Qt::ElideRight, words.width()));
            QStringList sub;
            for (const auto& part : {d.code, d.vatNumber, d.city})
                if (part && !part->isEmpty())
                    sub.append(*part);
            p->setPen(style::muted());
            p->setFont(style::sized(option.font, style::kSmallPx));
            p->drawText(words.adjusted(0, words.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(p->font()).elidedText(sub.join(u" · "_s), Qt::ElideRight, words.width()));
        } else {
            const QxHit& h = r.hit;
            const QColor tint = style::group(h.group);
            const QRect mark(inner.left(), inner.top() + 8, 28, 28);
            QColor markFill = tint;
            markFill.setAlpha(40);
            p->setPen(Qt::NoPen);
            p->setBrush(markFill);
            p->drawRoundedRect(mark, 7, 7);
            p->drawPixmap(mark.adjusted(6, 6, -6, -6), style::symbol(symbolOf(h.group), tint, 16));
            QRect right = inner;
            // The amount is measured and drawn before the title because the title is elided to
            // what remains. On a 460 px row an amount 60 px wide leaves the title 318 px; without
            // an amount the title runs to the inner edge.
            if (const auto amount = text.amount(h.amount)) {
                p->setFont(style::sized(option.font, style::kTextPx, QFont::Medium));
                p->setPen(style::ink());
                const int width = QFontMetrics(p->font()).horizontalAdvance(*amount);
                p->drawText(QRect(right.right() - width, inner.top() + 6, width, 20), Qt::AlignRight | Qt::AlignVCenter,
                            *amount);
                right.setRight(right.right() - width - 8);
            }
            const int left = mark.right() + 10;
            p->setPen(style::ink());
            p->setFont(style::sized(option.font, style::kTextPx, QFont::Medium));
            p->drawText(QRect(left, inner.top() + 6, right.right() - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(p->font()).elidedText(h.title, Qt::ElideRight, right.right() - left));
            QStringList sub;
            if (h.party && !h.party->isEmpty())
                sub.append(*h.party);
            if (const auto date = QxText::date(h.date))
                sub.append(*date);
            if (h.localFile)
                sub.append(u"●"_s);
            p->setPen(style::muted());
            p->setFont(style::sized(option.font, style::kSmallPx));
            p->drawText(QRect(left, inner.top() + 24, inner.right() - left, 16), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(p->font()).elidedText(sub.join(u" · "_s), Qt::ElideRight, inner.right() - left));
            // A snippet may hold line breaks and runs of spaces; simplified() folds them so the
            // text stays on its single line.
            if (h.snippet && !h.snippet->isEmpty())
                p->drawText(
                    QRect(left, inner.top() + 38, inner.right() - left, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(p->font()).elidedText(h.snippet->simplified(), Qt::ElideRight, inner.right() - left));
        }
        break;
    }
    }
    p->restore();
}

QxRowsView::QxRowsView(const QxPanelModel& model, QWidget* parent)
    : QListView(parent), m_rows(new QxRowsModel(this)), m_delegate(new QxRowDelegate(model, this))
{
    setModel(m_rows);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // The selection comes from outside through show(), and the list takes no keyboard focus, so
    // neither a click nor the arrow keys can start a second selection inside the view.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    verticalScrollBar()->setSingleStep(12);
}

void QxRowsView::show(QList<QxRow> rows, int selection)
{
    m_rows->setRows(std::move(rows));
    m_delegate->setSelection(selection);
    // Rows go in first because the selection is looked up among them. Scrolling happens only when
    // the selection changes, so a refresh with the same one leaves the reader's scroll alone. The
    // member starts at -1, which makes a first call with 0 count as a change.
    if (selection != m_selection) {
        m_selection = selection;
        const int row = m_rows->rowOfIndex(selection);
        if (row >= 0)
            scrollTo(m_rows->index(row), QAbstractItemView::PositionAtCenter);
    }
    // The model announces nothing when the rows are equal, and it knows nothing of the selection,
    // so the highlight needs this repaint to move.
    viewport()->update();
}

void QxRowsView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        // A copy, not a reference: a callback that leads to show() would replace the list the
        // reference points into.
        const QxRow row = m_rows->row(index.row());
        // The pin is tested before activation because it lies inside the row. The rectangle gets
        // the same inset as in paint(). Without an onPin callback a click there activates the row
        // like any other spot.
        if (row.kind == QxRow::Kind::dossier && onPin
            && QxRowDelegate::pinArea(visualRect(index).adjusted(style::kMargin - 4, 1, -(style::kMargin - 4), -1))
                   .contains(event->position().toPoint())) {
            onPin(row);
            return;
        }
        if ((row.kind == QxRow::Kind::dossier || row.kind == QxRow::Kind::hit) && onActivate) {
            onActivate(row);
            return;
        }
    }
    QListView::mouseReleaseEvent(event);
}

} // namespace kv::panel
