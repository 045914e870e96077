/*
 * Builds a page that shows a dossier's documents as a table or as cards, with filters, ticks, a
 * detail view and the actions on them, beside a tab for the comparison. Each answer of the live
 * query fills m_items; rebuildHead() then makes the head again and calls applyFilters(), which
 * hands the model the indexes of the rows to show. The model copies neither rows nor ticks: it
 * reads the page's own m_items and m_selected through pointers, so whoever changes one of them has
 * to tell the model. The actions are coroutines that ask the user, run the request under the busy
 * switch, show a message and then reload or start polling. After an await they test that the page
 * still exists before they touch it.
 */
#include "features/connector/ui/winauditor_page.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/connector/logic/connector_entries.h"
#include "features/connector/ui/connector_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/motion.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/document_preview.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "models/integration.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/history.h"
#include "services/endpoints/integrations.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/screen_action.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::connector;

namespace {

constexpr int kSidePanelWidth = 420;
// The interval between two asks for the progress of a job. A slow answer can still be on its way
// when the next ask goes out, which is why each ask carries a ticket.
constexpr std::chrono::seconds kPollEvery{1};
constexpr int kDetailLabelWidth = 172;
// A floor for the width that counterLayout() works out: a result of 90 gives a tile of 112, a
// result of 140 stays 140.
constexpr int kTileMinWidth = 112;
constexpr int kTileHeight = 72;
constexpr int kTableRowHeight = 36;

const Json* at(const Json& object, const char* key) { return json::at(object, key); }

// The amount is formatted by the number format in the preferences and by the current language, so
// a kept text goes stale when the language changes. A value that Decimal cannot take shows as a
// default Decimal rather than as an empty text.
QString amountText(const Json* value)
{
    const std::optional<Decimal> amount = Decimal::fromDouble(realOf(value));
    return formatAmount(amount.value_or(Decimal()), AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value());
}

// Whatever is not "purchase", a missing direction included, is named a sale. The credit note is
// added as a second part, so a purchase with is_credit_note reads as the purchase word, a dot and
// the credit note word. The table's own type column leaves that part out.
QString typeText(const Json& row)
{
    QString out = Strings::of(textOf(at(row, "direction")) == u"purchase" ? u"wav.purchase"_s : u"wav.sale"_s);
    if (isTrue(at(row, "is_credit_note")))
        out += u" · "_s + Strings::of(u"wav.credit_note"_s);
    return out;
}

// Empty parts go before the joining, so no separator is left hanging: "A", "" and "B" give "A ·
// B". With nothing but empty parts the result is empty, which the connection card shows as "-" and
// the detail panel leaves out.
QString joined(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(u" · "_s);
}

// The layout takes the content over as a child of the box, so the caller has only the returned box
// to place. The object name tells one such box from another.
QWidget* tinted(const QString& name, QWidget* content)
{
    auto* box = new FormCard;
    box->setObjectName(name);
    auto* line = new QVBoxLayout(box);
    line->addWidget(content);
    return box;
}

// The gap belongs to the row's height, not to the table: cardHeight() adds it under the card and
// paint() takes it off again. A change has to reach both, which the shared constant sees to.
constexpr int kRowCardGap = 8;
constexpr int kRowCardAcross = 8;
constexpr int kRowCardDown = 6;
constexpr int kRowCardRadius = 10;

// A narrow page's rows as cards, one model and one view still: the check box cell keeps its
// box, and the number's cell draws the card's frame around both, the party and the amount on
// the first line, the number, date and type under them, then the status in its colour.
// A row the user set aside is drawn at 60 % of its look, the check box's cell with it.
constexpr double kIgnoredOpacity = 0.6;

// The opacity is multiplied into the one the painter already has: 1.0 becomes 0.6. The painter is
// shared by the cells, so the caller must save it before and restore it after, or the cells
// painted next would be faded as well.
void fadeIfIgnored(QPainter* painter, const QModelIndex& index)
{
    if (index.data(ConnectorRowsModel::kIgnoredRole).toBool())
        painter->setOpacity(painter->opacity() * kIgnoredOpacity);
}

// The wide page's table cells, as the style draws them, faded on a row set aside.
class RowCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        fadeIfIgnored(painter, index);
        QStyledItemDelegate::paint(painter, option, index);
        painter->restore();
    }
};

// Draws a whole document in the number's cell. The other text columns are hidden in this layout,
// but a hidden column still answers data(), so the card takes their texts from the model through
// the sibling indexes.
class RowCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Static, as the page needs the height for the table's rows before a card is painted. With a
    // first line of 20 and small lines of 16 it gives 2 * 6 + 20 + 32 + 4 + 8 = 76: a card of 68
    // and the gap of 8. The 4 leaves room for the 2 pixels that paint() puts between the second
    // and third lines.
    static int cardHeight()
    {
        const QFontMetrics first(TextStyles::font(TextStyle::amount));
        const QFontMetrics small(TextStyles::font(TextStyle::bodySmall));
        return 2 * kRowCardDown + first.height() + 2 * small.height() + 4 + kRowCardGap;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The gap stays unpainted under the card: a row of 76 leaves a card of 68. The check box's
        // cell uses the same shortened rectangle, so that the box is centred on the card and not
        // on the row.
        const QRect card = option.rect.adjusted(0, 0, 0, -kRowCardGap);
        // The check box's cell is left to the base class, which draws the box from the check
        // state. It returns early, hence its own save and restore around the fading.
        if (index.column() == ConnectorRowsModel::check) {
            QStyleOptionViewItem box = option;
            box.rect = card;
            painter->save();
            fadeIfIgnored(painter, index);
            QStyledItemDelegate::paint(painter, box, index);
            painter->restore();
            return;
        }
        const Palette& pal = Palette::current();
        const QVariant party = index.siblingAtColumn(ConnectorRowsModel::party).data();
        // The model gives an empty party as it is, so the dash is put in here. For the number it
        // is the other way round: the model has already written "-".
        const QString partyText = party.toString().isEmpty() ? u"-"_s : party.toString();
        const QString amount = index.siblingAtColumn(ConnectorRowsModel::amount).data().toString();
        // The "-" that stands for a missing number makes sense in a column but not in a joined
        // line, so it is turned back into an empty part, which joined() drops: what is left is the
        // date and the type.
        const QString facts = joined({index.data().toString() == u"-"_s ? QString() : index.data().toString(),
                                      index.siblingAtColumn(ConnectorRowsModel::date).data().toString(),
                                      index.siblingAtColumn(ConnectorRowsModel::type).data().toString()});
        const QModelIndex status = index.siblingAtColumn(ConnectorRowsModel::status);
        // The model answers this role only in the status column. If no colour comes back, value()
        // gives an invalid QColor, and the status line below falls back to the muted ink.
        const QColor statusColour = status.data(Qt::ForegroundRole).value<QColor>();

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        fadeIfIgnored(painter, index);
        // The frame takes in the check box's cell on its left.
        const QRect frame = card.adjusted(-ConnectorRowsModel::kCheckWidth, 0, -1, 0);
        // The card's own part takes the row's look; the check box's cell takes it on its own.
        painter->fillRect(card.adjusted(0, 1, -2, -1), index.data(Qt::BackgroundRole).value<QBrush>());
        painter->setPen(pal.border());
        // The frame reaches over the check box's cell. A filled shape would cover the box there,
        // so only the outline is drawn and the background is filled apart, on the card's own part.
        painter->setBrush(Qt::NoBrush);
        // A pen one pixel wide lies half on each side of its path. Moved in by half a pixel, the
        // path runs through the middle of the pixels: at 10.5 it fills pixel 10, where a path at
        // 10 would smear over two under antialiasing.
        painter->drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), kRowCardRadius, kRowCardRadius);

        // Nothing is taken off on the left, where the check box's cell already keeps the text away
        // from the frame.
        const QRect inner = card.adjusted(0, kRowCardDown, -kRowCardAcross, -kRowCardDown);
        QFont amountFont = TextStyles::font(TextStyle::amount);
        amountFont.setBold(true);
        QFont partyFont = TextStyles::font(TextStyle::bodyMedium);
        partyFont.setWeight(QFont::DemiBold);
        const QFont small = TextStyles::font(TextStyle::bodySmall);
        const QFontMetrics amountMetrics(amountFont);
        const QFontMetrics partyMetrics(partyFont);
        const QFontMetrics smallMetrics(small);
        // The amount and the party are in different fonts; both are centred in the taller of the
        // two heights, so neither is cut.
        const int firstHeight = std::max(amountMetrics.height(), partyMetrics.height());
        const int amountWidth = amountMetrics.horizontalAdvance(amount);
        const QRect first(inner.left(), inner.top(), inner.width(), firstHeight);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(amountFont);
        painter->drawText(first, Qt::AlignRight | Qt::AlignVCenter, amount);
        painter->setFont(partyFont);
        // The amount gets its full width first and the party takes what is left: 300 inside with
        // an amount of 80 leaves 300 - 80 - 8 = 212, and a longer name is elided. The floor of 0
        // keeps the width from going negative in a very narrow cell.
        const int partyWidth = std::max(0, inner.width() - amountWidth - kRowCardAcross);
        painter->drawText(QRect(first.left(), first.top(), partyWidth, firstHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          partyMetrics.elidedText(partyText, Qt::ElideRight, partyWidth));
        painter->setFont(small);
        painter->setPen(pal.inkMuted());
        // QRect::bottom() is the last row inside the rectangle, so + 1 is the first one under it:
        // a first line at 6 with height 20 ends at 25, and this one starts at 26. The + 3 of the
        // third line leaves two pixels free in the same way.
        const QRect second(inner.left(), first.bottom() + 1, inner.width(), smallMetrics.height());
        painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(facts, Qt::ElideRight, second.width()));
        const QRect third(inner.left(), second.bottom() + 3, inner.width(), smallMetrics.height());
        painter->setPen(statusColour.isValid() ? statusColour : pal.inkMuted());
        painter->drawText(third, Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(status.data().toString(), Qt::ElideRight, third.width()));
        painter->restore();
    }
};

} // namespace

// ---- the rows -----------------------------------------------------------------------------

void ConnectorRowsModel::show(const std::vector<Json>* items, std::vector<std::size_t> visible,
                              const QSet<QString>* selected)
{
    // The rows may differ in number and order, so views are told of a full reset instead of single
    // changes. The texts are thrown away only when the vector or its size is another one; a mere
    // change of filter keeps them. New contents in the same vector with the same size are not
    // noticed here: the page calls forgetTexts() for that.
    beginResetModel();
    if (items != m_items || !items || m_texts.size() != items->size())
        m_texts.assign(items ? items->size() : 0, std::nullopt);
    m_items = items;
    // These are indexes into items, not rows. With a visible list of 2, 5 and 7, table row 1 is
    // item 5; rowAt() and data() go through this list.
    m_visible = std::move(visible);
    // Only the pointer is kept. The page changes the set itself and then calls selectionChanged()
    // or show(), and the set must live as long as the model reads it.
    m_selected = selected;
    // No animation here: after a filter or a new answer the rows appear in the colour that is
    // theirs, rather than fading to it.
    refreshLooks(false);
    endResetModel();
}

// To be called after the page has changed the set the model points to; the ticks are read from
// there. Without rows there is no last index to name, hence the test before the signal.
void ConnectorRowsModel::selectionChanged()
{
    if (!m_visible.empty())
        Q_EMIT dataChanged(index(0, check), index(int(m_visible.size()) - 1, check), {Qt::CheckStateRole});
    refreshLooks(true);
}

// The same key again is ignored, so a detail panel made anew for the same row does not repaint the
// whole table. An empty key means that no row is open.
void ConnectorRowsModel::setOpenRow(std::optional<QString> key)
{
    if (key == m_open)
        return;
    m_open = std::move(key);
    refreshLooks(true);
}

// The open row comes first: a row both open and ticked takes the look of the open one, while its
// check box still shows the tick.
ConnectorRowsModel::Look ConnectorRowsModel::lookOf(const QString& key) const
{
    if (m_open && *m_open == key)
        return Look::open;
    if (m_selected && m_selected->contains(key))
        return Look::selected;
    return Look::plain;
}

// The tints are mixed from the palette at each call and not kept, so a change of theme shows at
// the next painting. The open row takes a little more of the accent, 0.07 against 0.04, to stand
// out among ticked ones.
QColor ConnectorRowsModel::colourOf(Look look)
{
    const Palette& pal = Palette::current();
    switch (look) {
    case Look::open:
        return kit::mix(pal.surface(), pal.accent(), 0.07);
    case Look::selected:
        return kit::mix(pal.surface(), pal.accent(), 0.04);
    case Look::plain:
        break;
    }
    return pal.surface();
}

// While a change runs the colour lies between the two looks. With a duration of 200 and 50
// elapsed, t is 0.25, which the easing turns into 2 * 0.25 * 0.25 = 0.125. The floor of 1 avoids a
// division by zero when motion is off, and the clamp holds the end colour until the next tick
// removes the change.
QColor ConnectorRowsModel::rowBackground(const QString& key) const
{
    if (const auto change = m_changes.find(key); change != m_changes.end()) {
        const double t = std::clamp(
            double(m_clock.elapsed() - change->startedMs) / double(std::max(1, Motion::of(kLookChangeMs))), 0.0, 1.0);
        return kit::mix(colourOf(change->from), colourOf(change->to),
                        QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t));
    }
    // A row with no running change shows its last recorded look; one not recorded yet is worked
    // out on the spot.
    const auto shown = m_looks.find(key);
    return colourOf(shown != m_looks.end() ? *shown : lookOf(key));
}

// Compares the look each visible row should have with the one recorded in m_looks, and notes a
// timed change where they differ. The notes go by the row's key and not by its position, so they
// still fit after a filter or a reload has moved the rows.
void ConnectorRowsModel::refreshLooks(bool animate)
{
    if (!m_items)
        return;
    const int ms = Motion::of(kLookChangeMs);
    // The clock is started once and not restarted here, since the start time of each running
    // change is counted on it.
    if (!m_clock.isValid())
        m_clock.start();
    for (const std::size_t item : m_visible) {
        const QString key = rowKey((*m_items)[item]);
        const Look target = lookOf(key);
        const auto shown = m_looks.find(key);
        // Only a row that already showed another look is animated; one seen for the first time
        // takes its look at once. A row whose target has not changed falls through both branches
        // while animating, so a change already running on it goes on to its end.
        if (animate && ms > 0 && shown != m_looks.end() && *shown != target)
            m_changes.insert(key, LookChange{*shown, target, m_clock.elapsed()});
        else if (!animate || ms == 0)
            m_changes.remove(key);
        m_looks.insert(key, target);
    }
    // The timer is made on the first change and shared by the rows. 16 ms gives about 60 steps a
    // second; stepLooks() stops it when no change is left, so a table at rest costs nothing.
    if (!m_changes.isEmpty()) {
        if (!m_tick) {
            m_tick = new QTimer(this);
            m_tick->setInterval(16);
            connect(m_tick, &QTimer::timeout, this, &ConnectorRowsModel::stepLooks);
        }
        m_tick->start();
    }
    if (!m_visible.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_visible.size()) - 1, count - 1), {Qt::BackgroundRole});
}

// The finished changes go first and the repaint is asked for after, even when none is left: that
// last signal lets the rows settle in their end colour. If motion is switched off midway the
// duration is 0 and each change counts as finished at once.
void ConnectorRowsModel::stepLooks()
{
    const qint64 now = m_clock.elapsed();
    const int ms = Motion::of(kLookChangeMs);
    // erase() returns the next entry, which keeps the loop going over a hash that shrinks under
    // it.
    for (auto it = m_changes.begin(); it != m_changes.end();)
        it = now - it->startedMs >= ms ? m_changes.erase(it) : std::next(it);
    if (m_changes.isEmpty() && m_tick)
        m_tick->stop();
    if (!m_visible.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_visible.size()) - 1, count - 1), {Qt::BackgroundRole});
}

// The pointer leads into the page's vector and lasts only until m_items is replaced; code that
// waits for something must copy the row or keep its key. A row out of range, or a model not yet
// given any items, gives null.
const Json* ConnectorRowsModel::rowAt(int row) const
{
    if (!m_items || row < 0 || row >= int(m_visible.size()))
        return nullptr;
    return &(*m_items)[m_visible[std::size_t(row)]];
}

// A table has no rows under its cells, so a valid parent has none, as Qt's model rules ask.
int ConnectorRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

// The texts are made on the first ask and then kept, because a view asks for them again at each
// painting and formatting dates and amounts costs more than a lookup. They go by the item's index
// and not by the row, so filtering does not lose them.
const ConnectorRowsModel::Texts& ConnectorRowsModel::textsOf(std::size_t item) const
{
    std::optional<Texts>& cached = m_texts[item];
    if (!cached) {
        const Json& row = (*m_items)[item];
        Texts t;
        t.number = textOf(at(row, "number"));
        // This dash is a display text only. Code that needs to know whether there is a number has
        // to read the document or compare with the dash, as the card does.
        if (t.number.isEmpty())
            t.number = u"-"_s;
        t.date = dateText(at(row, "date"));
        t.party = textOf(at(row, "party"));
        t.type = Strings::of(textOf(at(row, "direction")) == u"purchase" ? u"wav.purchase"_s : u"wav.sale"_s);
        t.amount = amountText(at(row, "amount"));
        t.ignored = isIgnored(row);
        const QString category = textOf(at(row, "category"));
        // Being set aside wins over the category and over a duplicate: the status then says only
        // that, although the document may also have failed or been found twice.
        if (t.ignored) {
            t.status = Strings::of(u"wav.cat.ignored"_s);
            t.role = Role::muted;
        } else {
            // A category this program does not know is shown as the service wrote it, because no
            // translated text can be looked up for it.
            t.status = isKnownCategory(category) ? Strings::of(u"wav.cat."_s + category) : category;
            if (hasDuplicate(row))
                t.status += u" · "_s + Strings::of(u"wav.cat.duplicate"_s);
            t.role = categoryRole(category);
        }
        cached = std::move(t);
    }
    return *cached;
}

// Each role is answered for the columns that need it, and the rest gets an empty value, which
// leaves the choice to the view. The ignored and background roles are the same across the row, so
// that each of its cells fades and takes its tint alike.
QVariant ConnectorRowsModel::data(const QModelIndex& index, int role) const
{
    const Json* row = rowAt(index.row());
    if (!row)
        return {};
    const Texts& t = textsOf(m_visible[std::size_t(index.row())]);
    // Answered in the check column alone: a view draws a box in any cell that has a check state,
    // so the others must give none.
    if (role == Qt::CheckStateRole && index.column() == check)
        return m_selected && m_selected->contains(rowKey(*row)) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case number:
            return t.number;
        case date:
            return t.date;
        case party:
            return t.party;
        case type:
            return t.type;
        case amount:
            return t.amount;
        case status:
            return t.status;
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == amount)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // A row set aside is the whole row faded by its view; its status word is in muted ink.
    if (role == Qt::ForegroundRole && index.column() == status)
        return roleColour(t.role);
    if (role == kIgnoredRole)
        return t.ignored;
    if (role == Qt::UserRole)
        return rowKey(*row);
    if (role == Qt::BackgroundRole)
        return QBrush(rowBackground(rowKey(*row)));
    return {};
}

QVariant ConnectorRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The keys stand in the order of the Column values, since the section is used as the index: a
    // column added or moved there needs the same change here. The first entry is empty, for the
    // check box column, whose heading is refused before the lookup.
    static const char16_t* const keys[] = {u"",         u"wav.number", u"wav.date",  u"wav.party",
                                           u"wav.type", u"wav.amount", u"wav.status"};
    if (section <= 0 || section >= Column::count)
        return {};
    return Strings::of(QString::fromUtf16(keys[section])).toUpper();
}

// The flag is what makes the style draw a box that can be ticked. The tick itself is set by the
// page's click handler, in the set of chosen keys.
Qt::ItemFlags ConnectorRowsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags out = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == check)
        out |= Qt::ItemIsUserCheckable;
    return out;
}

// ---- the page -----------------------------------------------------------------------------

WinauditorPage::WinauditorPage(ApiClient& api, DossierToken company, Session* session, Inputs inputs, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_session(session), m_inputs(std::move(inputs))
{
    setObjectName(u"winauditorPage"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new SegmentedControl;
    tabs->setObjectName(u"winauditorTabs"_s);
    tabs->setSegments({Segment{0, Strings::of(u"wav.tab_documents"_s), {}, std::nullopt, {}},
                       Segment{1, Strings::of(u"wav.tab_comparison"_s), {}, std::nullopt, {}}});
    tabs->setValue(0);
    auto* tabLine = new QHBoxLayout;
    tabLine->setContentsMargins(Spacing::page(), Spacing::gap(), Spacing::page(), 0);
    tabLine->addWidget(tabs);
    tabLine->addStretch(1);
    outer->addLayout(tabLine);
    auto* stack = new QStackedWidget;
    outer->addWidget(stack, 1);
    // The control only asks for the change; the handler grants it by setting the value. That value
    // is also the index in the stack, so the tabs must be added to the stack in the order of the
    // segments: documents 0, comparison 1.
    connect(tabs, &SegmentedControl::changeRequested, this, [tabs, stack](const QVariant& value) {
        tabs->setValue(value);
        stack->setCurrentIndex(value.toInt());
    });

    m_documentsTab = new QWidget;
    auto* documents = new QHBoxLayout(m_documentsTab);
    documents->setContentsMargins(0, 0, 0, 0);
    documents->setSpacing(0);
    auto* main = new QWidget;
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(Spacing::page(), Spacing::gap(), Spacing::page(), Spacing::gap());
    m_stateHolder = new QWidget;
    new QVBoxLayout(m_stateHolder);
    m_stateHolder->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stateHolder);
    m_headHolder = new QWidget;
    m_head = new QVBoxLayout(m_headHolder);
    m_head->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_headHolder);

    // Made once, without a place: filterBar() puts it into each new bar, so that the typed text,
    // the cursor and this connection outlast a rebuilding.
    m_search = new QLineEdit;
    m_search->setObjectName(u"documentSearch"_s);
    m_search->setPlaceholderText(Strings::of(u"wav.search"_s));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Typing only filters: the selection stays.
        m_filters.search = text;
        applyFilters();
    });

    auto* header = new QHBoxLayout;
    m_headerCheck = new QCheckBox(Strings::of(u"wav.select_all"_s));
    m_headerCheck->setObjectName(u"selectVisible"_s);
    // Three states are needed to show that some of the visible rows are ticked. A click would also
    // walk through them by itself, which is why toggleAllVisible() sets the state again
    // afterwards.
    m_headerCheck->setTristate(true);
    // Connected to clicked and not to a change of state: applyFilters() sets the state from the
    // code, and that must not tick or untick any row.
    connect(m_headerCheck, &QCheckBox::clicked, this, [this] { toggleAllVisible(); });
    header->addWidget(m_headerCheck);
    header->addStretch(1);
    m_resultCount = textLabel({}, {.wrap = true, .tone = TextTone::muted});
    m_resultCount->setObjectName(u"resultCount"_s);
    m_resultCount->setWordWrap(false);
    header->addWidget(m_resultCount);
    column->addLayout(header);

    m_model = new ConnectorRowsModel(this);
    m_table = new QTableView;
    m_table->setObjectName(u"documentRows"_s);
    m_table->setModel(m_model);
    // The view's own selection is off, as a choice here is a set of row keys. It thus holds rows
    // that a search hides, and positions that shift on a reload do not matter to it.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The columns share the width evenly, except this one, which keeps a fixed width: the card's
    // frame is drawn to the left by exactly that width.
    m_table->horizontalHeader()->setSectionResizeMode(ConnectorRowsModel::check, QHeaderView::Fixed);
    m_table->setColumnWidth(ConnectorRowsModel::check, ConnectorRowsModel::kCheckWidth);
    m_table->verticalHeader()->setDefaultSectionSize(kTableRowHeight);
    m_rowDelegate = new RowCellDelegate(m_table);
    // A view does not own its delegate, so both are children of the table and live side by side;
    // resizeEvent() switches between them.
    m_table->setItemDelegate(m_rowDelegate);
    m_cardDelegate = new RowCardDelegate(m_table);
    m_table->setWordWrap(false);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const Json* row = m_model->rowAt(index.row());
        if (!row)
            return;
        // A click anywhere in the check column ticks or unticks, not only one on the box, and does
        // not open the document. Only the bar and the looks are renewed: the visible rows have not
        // changed, so no model reset is needed.
        if (index.column() == ConnectorRowsModel::check) {
            const QString key = rowKey(*row);
            if (m_selected.contains(key))
                m_selected.remove(key);
            else
                m_selected.insert(key);
            m_model->selectionChanged();
            rebuildSelectionBar();
            return;
        }
        openRow(rowKey(*row));
    });
    column->addWidget(m_table, 1);
    m_empty = textLabel(Strings::of(u"wav.empty"_s), {.wrap = true, .tone = TextTone::muted});
    m_empty->setObjectName(u"documentsEmpty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);
    m_selectionBar = new QWidget;
    m_selectionBar->setObjectName(u"selectionBar"_s);
    new FlowLayout(8, m_selectionBar);
    column->addWidget(m_selectionBar);
    documents->addWidget(main, 1);
    m_sidePanel = new QWidget;
    m_sidePanel->setObjectName(u"detailSide"_s);
    m_sidePanel->setFixedWidth(kSidePanelWidth);
    new QVBoxLayout(m_sidePanel);
    documents->addWidget(m_sidePanel);
    stack->addWidget(m_documentsTab);

    // The comparison belongs to the integrations catalogue: its overview for this connector.
    if (const auto* overview = FeatureRegistry::find<IntegrationOverviewEntry>(parent); overview && overview->make)
        m_comparisonTab = overview->make(m_api, m_company, u"winauditor"_s, Session::zoneOf(m_session.data()), nullptr);
    // With no such entry registered, or one that makes nothing, a text takes the tab's place, so
    // the stack has its second page either way.
    if (!m_comparisonTab) {
        m_comparisonTab =
            textLabel(Strings::of(u"wav.comparison_unavailable"_s), {.wrap = true, .tone = TextTone::muted});
        static_cast<QLabel*>(m_comparisonTab)->setAlignment(Qt::AlignCenter);
    }
    stack->addWidget(m_comparisonTab);

    // The timer does not decide by itself when to end: m_poll gives a ticket for each tick while
    // it runs, and a tick without one stops the timer.
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(kPollEvery);
    connect(m_pollTimer, &QTimer::timeout, this, [this] {
        // Every second, whether or not the previous ask has answered.
        if (const auto ticket = m_poll.tick())
            launch(poll(*ticket), u"winauditor progress"_s);
        else
            m_pollTimer->stop();
    });

    // The query's function captures the client and a copy of the token rather than the page, so it
    // reads no member of the page when it runs.
    ApiClient* client = &m_api;
    const DossierToken token = m_company;
    m_documents = new LiveQuery<Json>(
        [client, token]() -> QCoro::Task<Json> {
            co_return co_await client->integrations().winauditorDocuments(token);
        },
        {}, this);
    // A change can come without a value, as while loading or after an error; the rows are replaced
    // only when there is one, and rebuildHead() shows whichever state it is. forgetTexts() has to
    // come before the rebuilding: the model is handed the same vector again, and an answer of
    // equal length would otherwise appear with the old texts.
    connect(m_documents, &LiveQueryBase::changed, this, [this] {
        if (m_documents->value()) {
            m_items = objectsOf(at(*m_documents->value(), "items"));
            m_model->forgetTexts();
        }
        rebuildHead();
    });
    // The kept texts hold translated words and formatted amounts, so they go with the language.
    // The head is made again from the answer at hand, with no new request.
    AppLocale::instance().code.listen(this, [this](const QString&) {
        m_model->forgetTexts();
        rebuildHead();
    });
    m_documents->run();
    rebuildHead();
}

// The query is disposed of while the page's members still exist, because its handler writes to
// them. Coroutines still waiting find out through their QPointer that the page is gone.
WinauditorPage::~WinauditorPage()
{
    m_poll.stop();
    if (m_documents)
        m_documents->dispose();
}

// Only starts the query. The new rows arrive later through its changed signal, so a caller must
// not count on m_items being new when this returns.
void WinauditorPage::reload()
{
    if (m_documents)
        m_documents->run();
}

void WinauditorPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const RowLayout layout = rowLayout(width());
    // Acts only when the width crosses the limit between table and cards. Setting the delegate and
    // the row height on each step of a resize would lay the whole table out again for nothing.
    if (layout.table != m_tableRows) {
        m_tableRows = layout.table;
        // Cards show the number, date, party, type, amount and status in one cell.
        for (const int column : {ConnectorRowsModel::date, ConnectorRowsModel::party, ConnectorRowsModel::amount,
                                 ConnectorRowsModel::status})
            m_table->setColumnHidden(column, !layout.table);
        m_table->horizontalHeader()->setVisible(layout.table);
        // The delegate and the row height go together: a card painted in a table row of 36 would
        // be cut, and a table row as high as a card would stand mostly empty.
        m_table->setItemDelegate(layout.table ? m_rowDelegate : m_cardDelegate);
        m_table->verticalHeader()->setDefaultSectionSize(layout.table ? kTableRowHeight
                                                                      : RowCardDelegate::cardHeight());
    }
    // The type column has a limit of its own within the table layout, so it is set on each resize.
    // With cards it is hidden at any width, which leaves the check box and the number, whose cell
    // draws the card.
    m_table->setColumnHidden(ConnectorRowsModel::type, !layout.typeColumn || !layout.table);
    m_sidePanel->setVisible(layout.sidePanel && m_openRow.has_value());
}

// Handed to runAction(), which may switch busy off after the page has been closed; the weak
// pointer turns that late call into nothing.
BusySwitch WinauditorPage::busySwitch()
{
    return [self = QPointer<WinauditorPage>(this)](bool on) {
        if (self)
            self->setBusy(on);
    };
}

// Buttons take their enabled state from m_busy when they are made, so the bar and the panel are
// rebuilt instead of walking through their buttons. A detail dialog is not rebuilt, hence the
// actions test m_busy themselves as well.
void WinauditorPage::setBusy(bool on)
{
    m_busy = on;
    rebuildSelectionBar();
    rebuildDetail();
    if (m_syncButton)
        m_syncButton->setEnabled(!on);
}

void WinauditorPage::rebuildHead()
{
    // The head is made again for every filter chosen in it and every answer of the service: the
    // keyboard stays on the control it was on, the search field too (moved into the new bar).
    const FocusKeep keep(m_focus, this, {m_stateHolder, m_headHolder});
    clearLayout(m_stateHolder->layout());
    clearLayout(m_head);
    const auto& answer = m_documents->value();
    // Without any answer the page shows a spinner, or the error with a way to try again, and hides
    // everything that would need rows. An answer already there stays on view while a reload runs.
    if (!answer) {
        m_headHolder->hide();
        m_table->hide();
        m_empty->hide();
        m_headerCheck->hide();
        m_resultCount->hide();
        if (m_documents->error()) {
            // The message can outlive the query, so its retry holds a weak pointer and does
            // nothing once the query is gone.
            QPointer<LiveQuery<Json>> query = m_documents;
            m_stateHolder->layout()->addWidget(new ErrorMessage(failureText(m_documents->error()), [query] {
                if (query)
                    query->run();
            }));
        } else {
            m_stateHolder->layout()->addWidget(new Spinner(28));
        }
        Q_EMIT rebuilt();
        return;
    }
    m_headHolder->show();
    m_table->show();
    m_headerCheck->show();
    m_resultCount->show();
    // There are rows and newer ones are on the way. A range from 0 to 0 makes a QProgressBar run
    // without end, as no share of the work is known.
    if (m_documents->loading()) {
        auto* running = new QProgressBar;
        running->setObjectName(u"reloading"_s);
        running->setRange(0, 0);
        running->setMaximumHeight(2);
        running->setTextVisible(false);
        m_stateHolder->layout()->addWidget(running);
    }
    m_head->addWidget(connectionCard(*answer));
    m_head->addWidget(statusBanner(*answer));
    if (m_progress)
        m_head->addWidget(progressBox());
    m_head->addWidget(counters(*answer));
    m_head->addWidget(filterBar(*answer));
    // The old head went in this same turn: the new one stands in its place before any paint.
    showAddedNow(m_head);
    // The order matters after a new answer: applyFilters() gives the model indexes for the new
    // m_items, and rebuildDetail() then walks them through setOpenRow(). Were ten rows replaced by
    // five and the detail made first, the old indexes would run past the end.
    applyFilters();
    rebuildDetail();
    Q_EMIT rebuilt();
}

QWidget* WinauditorPage::connectionCard(const Json& answer)
{
    const Json connection = mapOf(at(answer, "connection"));
    const QString zone = Session::zoneOf(m_session);
    const QStringList found = problems(connection, zone);
    const bool connected = isTrue(at(connection, "connected"));
    auto* card = new FormCard;
    card->setObjectName(u"connectionCard"_s);
    auto* column = new QVBoxLayout(card);
    auto* head = new QHBoxLayout;
    // The three states in order of weight: not connected is an error whatever else is found,
    // connected with problems is a warning, and only connected without any is a success. The title
    // below follows the same order.
    const Role dot = !connected ? Role::error : (found.isEmpty() ? Role::success : Role::warning);
    auto* mark = new QLabel;
    mark->setPixmap(makeIcon(u"circle", roleColour(dot)).pixmap(10, 10));
    head->addWidget(mark);
    auto* title =
        textLabel(Strings::of(!connected ? u"wav.disconnected"_s
                                         : (found.isEmpty() ? u"wav.connected"_s : u"wav.connected_problem"_s)),
                  {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold});
    title->setObjectName(u"connectionTitle"_s);
    head->addWidget(title);
    // A missing send_enabled counts as off. The badge for automatic sending appears only when
    // sending is on, so the two never stand together.
    if (!isTrue(at(connection, "send_enabled")))
        head->addWidget(new StatusBadge(Strings::of(u"wav.send_off"_s), PaletteRole::warning,
                                        makeIcon(u"block", PaletteRole::warning)));
    else if (isTrue(at(connection, "auto_send")))
        head->addWidget(new StatusBadge(Strings::of(u"wav.auto_on"_s), PaletteRole::success,
                                        makeIcon(u"schedule", PaletteRole::success)));
    head->addStretch(1);
    column->addLayout(head);
    auto* facts = new QWidget;
    auto* flow = new FlowLayout(24, facts, 12);
    // An empty value shows as "-" instead of being left out, so that the facts keep their places
    // from one answer to the next.
    const auto fact = [flow](QStringView icon, const QString& label, const QString& value) {
        auto* box = new QWidget;
        box->setMinimumWidth(180);
        box->setMaximumWidth(300);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        auto* glyph = new QLabel;
        setIconPixmap(glyph, icon, PaletteRole::inkMuted, 16);
        line->addWidget(glyph, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->addWidget(textLabel(label, {.wrap = true, .tone = TextTone::muted}));
        texts->addWidget(
            textLabel(value.isEmpty() ? u"-"_s : value, {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
        line->addLayout(texts, 1);
        flow->addWidget(box);
    };
    const QString dossierId = textOf(at(connection, "dossier_id"));
    // The name and the number are joined only as far as they exist: a name with id 12 ends in
    // "#12", and without an id there is no lone "#".
    fact(u"folder", Strings::of(u"wav.dossier"_s),
         joined({textOf(at(connection, "dossier_name")), dossierId.isEmpty() ? QString() : u"#"_s + dossierId}));
    fact(u"person", Strings::of(u"wav.account"_s), textOf(at(connection, "email_hint")));
    fact(u"sync", Strings::of(u"wav.last_sync"_s), dateTimeText(at(connection, "last_sync_at"), zone));
    fact(u"balance", Strings::of(u"wav.last_compare"_s), dateTimeText(at(connection, "last_compare_at"), zone));
    fact(u"event", Strings::of(u"wav.exercice"_s), textOf(at(connection, "exercice")));
    // The plan is shown only while automatic sending is on; a plan in the answer is otherwise
    // passed over.
    const Json plan = mapOf(at(connection, "auto_send_plan"));
    if (!plan.empty() && isTrue(at(connection, "auto_send")))
        fact(u"schedule_send", Strings::of(u"wav.next_auto"_s),
             joined({textOf(at(plan, "period_label")), dateText(at(plan, "run_on"))}));
    const QuotaNumbers numbers = quota(connection);
    fact(u"speed", Strings::of(u"wav.quota"_s),
         Strings::of(u"wav.quota_value"_s, {{u"n"_s, QString::number(numbers.forFile)},
                                            {u"all"_s, QString::number(numbers.all)},
                                            {u"max"_s, QString::number(numbers.max)}}));
    column->addWidget(facts);
    for (const QString& problem : found) {
        auto* box = new QWidget;
        box->setObjectName(u"connectionProblem"_s);
        auto* line = new QHBoxLayout(box);
        auto* glyph = new QLabel;
        setIconPixmap(glyph, u"error_outline", PaletteRole::error, 18);
        line->addWidget(glyph, 0, Qt::AlignTop);
        line->addWidget(textLabel(problem, {.wrap = true, .tone = TextTone::error}), 1);
        column->addWidget(box);
    }
    return card;
}

// Two different texts stand under the title: when everything is up to date, the time of it, or a
// general hint if the time is missing; otherwise a list of what is left to do.
QWidget* WinauditorPage::statusBanner(const Json& answer)
{
    const bool upToDate = isTrue(at(answer, "up_to_date"));
    const QString date = dateTimeText(at(answer, "up_to_date_at"), Session::zoneOf(m_session));
    const Json counts = mapOf(at(answer, "counts"));
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    auto* glyph = new QLabel;
    glyph->setPixmap(makeIcon(upToDate ? u"check_circle" : u"pending_actions",
                              upToDate ? PaletteRole::success : PaletteRole::warning)
                         .pixmap(28, 28));
    line->addWidget(glyph, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title =
        textLabel(Strings::of(upToDate ? u"wav.up_to_date"_s : u"wav.not_up_to_date"_s),
                  {.wrap = true, .tone = upToDate ? TextTone::success : TextTone::ink, .weight = QFont::Bold});
    title->setObjectName(u"bannerTitle"_s);
    texts->addWidget(title);
    QString detail;
    if (upToDate) {
        detail = date.isEmpty() ? Strings::of(u"wav.up_to_date_hint"_s)
                                : Strings::of(u"wav.up_to_date_at"_s, {{u"date"_s, date}});
    } else {
        // Only counts above zero are named. With 3 pending, no errors and a known date the line
        // has two parts, the pending one and the last synchronisation; with none of them it stays
        // empty.
        QStringList todo;
        if (const auto pending = integerOf(at(counts, "pending")); pending > 0)
            todo << Strings::of(u"wav.todo_pending"_s, {{u"n"_s, QString::number(pending)}});
        if (const auto errors = integerOf(at(counts, "error")); errors > 0)
            todo << Strings::of(u"wav.todo_errors"_s, {{u"n"_s, QString::number(errors)}});
        if (!date.isEmpty())
            todo << Strings::of(u"wav.last_sync_on"_s, {{u"date"_s, date}});
        detail = todo.join(u" · "_s);
    }
    texts->addWidget(textLabel(detail, {.wrap = true, .tone = TextTone::muted}));
    // Outside the choice above, so possible duplicates are pointed out even when the documents are
    // up to date.
    if (const auto duplicates = integerOf(at(counts, "duplicate")); duplicates > 0)
        texts->addWidget(
            textLabel(Strings::plural(u"wav.dup_hint"_s, duplicates, {{u"n"_s, QString::number(duplicates)}}),
                      {.wrap = true, .tone = TextTone::error}));
    line->addLayout(texts, 1);
    return tinted(u"statusBanner"_s, content);
}

// Reads m_progress without a test, so it may be called only while that has a value; rebuildHead()
// checks it. A job that has ended shows a symbol, and one that runs shows a spinner.
QWidget* WinauditorPage::progressBox()
{
    const Progress& progress = *m_progress;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    const bool failed = progress.state == u"error";
    if (progress.ended()) {
        auto* glyph = new QLabel;
        glyph->setPixmap(
            makeIcon(failed ? u"error_outline" : u"check_circle", failed ? PaletteRole::error : PaletteRole::success)
                .pixmap(16, 16));
        top->addWidget(glyph);
    } else {
        top->addWidget(new Spinner(14));
    }
    auto* label = textLabel(progress.label, {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold});
    label->setObjectName(u"progressLabel"_s);
    top->addWidget(label, 1);
    auto* percent = textLabel(QString::number(progress.percent) + u" %"_s,
                              {.wrap = true, .tone = failed ? TextTone::error : TextTone::ink, .weight = QFont::Bold});
    percent->setObjectName(u"progressPercent"_s);
    top->addWidget(percent);
    column->addLayout(top);
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setValue(progress.percent);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    column->addWidget(bar);
    for (const QString& entry : progress.log)
        column->addWidget(textLabel(entry, {.wrap = true, .tone = TextTone::muted}));
    return tinted(u"progressBox"_s, content);
}

QWidget* WinauditorPage::counters(const Json& answer)
{
    const Json counts = mapOf(at(answer, "counts"));
    auto* holder = new QWidget;
    holder->setObjectName(u"counters"_s);
    auto* flow = new FlowLayout(8, holder);
    // The width for the tiles is the page's without its two margins. Before the page has been laid
    // out it could fall below zero, hence the floor.
    const CounterLayout layout = counterLayout(std::max(0, width() - 2 * Spacing::page()));
    // The tiles are made again for every change of the filter: each starts from the look its
    // predecessor had, so the change shows as the tiles' own.
    const QString before = m_tilesShowed.value_or(m_filters.category);
    // Set only after the old value has been read. A second building with the same filter then
    // finds both equal, and the change is not played again.
    m_tilesShowed = m_filters.category;
    for (const QString& value : filterValues()) {
        const std::int64_t count = tileCount(value, m_items, counts);
        // "all" has no colour of its own: an invalid QColor tells the tile so, and the test
        // further down then leaves its count in the ordinary ink.
        const QColor colour = value == u"all" ? QColor() : roleColour(categoryRole(value));
        auto* tile = new CounterTile(colour, before == value, m_filters.category == value);
        tile->setObjectName(u"tile_"_s + value);
        tile->setFixedWidth(std::max(kTileMinWidth, layout.tileWidth));
        tile->setFixedHeight(kTileHeight);
        // The label over two lines and the count under it, inside the button that takes the click.
        auto* inside = new QVBoxLayout(tile);
        auto* top = new QHBoxLayout;
        auto* glyph = new QLabel;
        glyph->setPixmap(makeIcon(categoryIcon(value), roleColour(categoryRole(value))).pixmap(14, 14));
        top->addWidget(glyph, 0, Qt::AlignTop);
        auto* label = textLabel(Strings::of(u"wav.cat."_s + value), {.wrap = true, .tone = TextTone::muted});
        // Two lines at most: a narrow tile's third line would be cut through its letters.
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setMaximumHeight(2 * label->fontMetrics().lineSpacing());
        label->setToolTip(label->text());
        top->addWidget(label, 1);
        inside->addLayout(top);
        // The count in the tile's colour (the ink for "all"), muted while there is none.
        auto* number =
            textLabel(QString::number(count),
                      {.wrap = true, .tone = count < 1 ? TextTone::muted : TextTone::ink, .weight = QFont::Bold});
        if (count >= 1 && colour.isValid())
            setTextColour(number, colour);
        number->setObjectName(u"tileCount"_s);
        inside->addWidget(number);
        // The labels lie over the button. Without this they would be the widgets under the mouse,
        // and a press on the text or the count might not count as one on the tile.
        for (QLabel* part : {glyph, label, number})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A new category empties the selection, unlike typing in the search: otherwise rows ticked
        // under another category would go along unseen in the next action.
        connect(tile, &QPushButton::clicked, this, [this, value] {
            m_filters.category = value;
            m_selected.clear();
            rebuildHead();
        });
        flow->addWidget(tile);
    }
    return holder;
}

// Made anew with the head from m_filters, so each control shows the filter as it is stored rather
// than keeping a state of its own.
QWidget* WinauditorPage::filterBar(const Json& answer)
{
    auto* bar = new QWidget;
    bar->setObjectName(u"documentFilters"_s);
    auto* flow = new FlowLayout(12, bar, 10);
    // Taken out of the former bar before it joins the new one: a widget that is still a child of
    // the old bar would be deleted together with it.
    m_search->setParent(nullptr);
    m_search->setFixedWidth(280);
    flow->addWidget(m_search);
    auto* year = new SelectField;
    year->setObjectName(u"yearFilter"_s);
    year->setFixedWidth(190);
    // The first item carries an invalid QVariant, which stands for every year; the handler below
    // turns it back into an empty filter. Years of zero or less, and a "years" that is no list,
    // add nothing.
    QList<SelectItem> years{SelectItem{QVariant(), Strings::of(u"wav.all_years"_s), {}}};
    for (const Json& entry :
         at(answer, "years") && at(answer, "years")->is_array() ? *at(answer, "years") : Json::array())
        if (const std::int64_t value = integerOf(&entry); value > 0)
            years << SelectItem{int(value), QString::number(value), {}};
    year->setItems(years);
    year->setHint(Strings::of(u"wav.year"_s));
    year->setValue(m_filters.year ? QVariant(*m_filters.year) : QVariant());
    // The rebuilding is queued because it replaces this very field: the signal has to return
    // before its sender is torn down. The type filter and the reset button wait for the same
    // reason.
    connect(year, &SelectField::changeRequested, this, [this](const QVariant& value) {
        m_filters.year = value.isValid() ? std::optional(value.toInt()) : std::nullopt;
        m_selected.clear();
        QMetaObject::invokeMethod(this, &WinauditorPage::rebuildHead, Qt::QueuedConnection);
    });
    flow->addWidget(year);
    auto* direction = new SegmentedControl;
    direction->setObjectName(u"typeFilter"_s);
    direction->setSegments(
        {Segment{u"all"_s, Strings::of(u"wav.all_types"_s), {}, std::nullopt, {}},
         Segment{
             u"sale"_s, Strings::of(u"wav.sales"_s), makeIcon(u"north_east", PaletteRole::inkMuted), std::nullopt, {}},
         Segment{u"purchase"_s,
                 Strings::of(u"wav.purchases"_s),
                 makeIcon(u"south_west", PaletteRole::inkMuted),
                 std::nullopt,
                 {}}});
    direction->setValue(m_filters.direction);
    connect(direction, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
        m_filters.direction = value.toString();
        m_selected.clear();
        QMetaObject::invokeMethod(this, &WinauditorPage::rebuildHead, Qt::QueuedConnection);
    });
    flow->addWidget(direction);
    // Offered only while there is something to undo. Choosing a filter rebuilds the head, so the
    // button appears and goes with it; a typed search alone shows it at the next rebuilding.
    if (m_filters.differFromStart()) {
        auto* reset = makeButton(u"resetFilters"_s, ButtonVariant::Text);
        reset->setText(Strings::of(u"wav.reset_filters"_s));
        reset->setIcon(makeIcon(u"filter_alt_off", PaletteRole::accent));
        connect(reset, &QPushButton::clicked, this, [this] {
            m_filters = Filters{};
            m_selected.clear();
            // The text is cleared without its signal: the filters are already back at their start,
            // and the queued rebuilding applies them once for all.
            const QSignalBlocker quiet(m_search);
            m_search->clear();
            QMetaObject::invokeMethod(this, &WinauditorPage::rebuildHead, Qt::QueuedConnection);
        });
        flow->addWidget(reset);
    }
    return bar;
}

void WinauditorPage::applyFilters()
{
    std::vector<std::size_t> visible = visibleRows(m_items, m_filters);
    // Read here because the vector is moved into the model further down, after which it can no
    // longer tell.
    const bool none = visible.empty();
    m_resultCount->setText(
        Strings::plural(u"wav.results"_s, visible.size(), {{u"n"_s, QString::number(visible.size())}}));
    // The box describes the visible rows alone. With none of them it is disabled and unticked,
    // even if rows hidden by the filter are still chosen.
    const HeaderCheck check = headerCheck(m_items, visible, m_selected);
    m_headerCheck->setEnabled(check != HeaderCheck::disabled);
    m_headerCheck->setCheckState(check == HeaderCheck::all    ? Qt::Checked
                                 : check == HeaderCheck::some ? Qt::PartiallyChecked
                                                              : Qt::Unchecked);
    // The step that brings the table up to date: the model takes the indexes over and points to
    // the page's rows and ticks. Any change to m_items has to end here before the table is used
    // again.
    m_model->show(&m_items, std::move(visible), &m_selected);
    // The text for an empty list needs an answer: while the first one is still awaited, no rows
    // does not mean no documents.
    m_empty->setVisible(none && m_documents->value());
    rebuildSelectionBar();
}

// Works on the rows the filters let through, so ticked rows that are out of sight are not among
// those passed to the toggle.
void WinauditorPage::toggleAllVisible()
{
    const std::vector<std::size_t> visible = visibleRows(m_items, m_filters);
    toggleVisible(m_items, visible, m_selected);
    // The click has already moved the three-state box one step on, from unticked to partly ticked
    // for instance. Its real state is therefore worked out again from the selection and set over
    // it.
    const HeaderCheck check = headerCheck(m_items, visible, m_selected);
    m_headerCheck->setCheckState(check == HeaderCheck::all    ? Qt::Checked
                                 : check == HeaderCheck::some ? Qt::PartiallyChecked
                                                              : Qt::Unchecked);
    m_model->selectionChanged();
    rebuildSelectionBar();
}

void WinauditorPage::rebuildSelectionBar()
{
    // The bar is made again for every row ticked and every busy turn: its buttons keep the
    // keyboard, and wait for it while the action runs. Once nothing is chosen the bar goes, and
    // the keyboard with it goes to the rows it chose from.
    const bool onTheBar = m_selectionBar->isAncestorOf(QApplication::focusWidget());
    // Set up before the old buttons go, since it has to know which of them had the keyboard.
    // onTheBar is read early for the same reason: after the clearing no button is left to ask
    // about.
    const FocusKeep keep(m_focus, this, {m_selectionBar});
    clearLayout(m_selectionBar->layout());
    m_selectionBar->setVisible(!m_selected.isEmpty());
    // With nothing ticked the bar is already hidden. Without an answer there is also nothing to
    // build from, as the summary below reads it.
    if (m_selected.isEmpty() || !m_documents->value()) {
        if (onTheBar)
            m_table->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A selection can mix documents in different states, so each action has a count of its own. Of
    // 5 chosen, 3 might be fit for sending and 2 for setting aside; each button names its own
    // number and is disabled at zero.
    const SelectionSummary summary = summarise(*m_documents->value(), m_items, m_selected);
    auto* layout = m_selectionBar->layout();
    auto* count =
        textLabel(Strings::plural(u"wav.selected"_s, summary.selected, {{u"n"_s, QString::number(summary.selected)}}),
                  {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold});
    count->setObjectName(u"selectedCount"_s);
    count->setWordWrap(false);
    layout->addWidget(count);
    auto* sendButton = makeButton(u"sendSelection"_s, ButtonVariant::Filled);
    sendButton->setText(Strings::of(u"wav.send_selection"_s, {{u"n"_s, QString::number(summary.eligible)}}));
    sendButton->setEnabled(!m_busy && summary.eligible > 0 && !summary.blocked);
    // The chosen rows are looked up at the click and not when the button is made, and go to the
    // coroutine as copies, so a reload during the question does not change what was agreed to.
    connect(sendButton, &QPushButton::clicked, this,
            [this] { launch(send(selectedRows(m_items, m_selected)), u"winauditor send"_s); });
    layout->addWidget(sendButton);
    auto* ignoreButton = makeButton(u"ignoreSelection"_s, ButtonVariant::Outlined);
    ignoreButton->setText(Strings::of(u"wav.ignore_n"_s, {{u"n"_s, QString::number(summary.ignorable)}}));
    ignoreButton->setEnabled(!m_busy && summary.ignorable > 0);
    connect(ignoreButton, &QPushButton::clicked, this,
            [this] { launch(ignore(selectedRows(m_items, m_selected), true), u"winauditor ignore"_s); });
    layout->addWidget(ignoreButton);
    // Unlike the other two, this button is left out altogether when no chosen row is set aside.
    if (summary.restorable > 0) {
        auto* restore = makeButton(u"restoreSelection"_s, ButtonVariant::Outlined);
        restore->setText(Strings::of(u"wav.restore_n"_s, {{u"n"_s, QString::number(summary.restorable)}}));
        restore->setEnabled(!m_busy);
        connect(restore, &QPushButton::clicked, this,
                [this] { launch(ignore(selectedRows(m_items, m_selected), false), u"winauditor restore"_s); });
        layout->addWidget(restore);
    }
    auto* clear = makeButton(u"clearSelection"_s, ButtonVariant::Text);
    clear->setText(Strings::of(u"wav.clear_selection"_s));
    // Goes through applyFilters(), which renews the header's box, the ticks and this bar together;
    // emptying the set alone would leave all three as they were.
    connect(clear, &QPushButton::clicked, this, [this] {
        m_selected.clear();
        applyFilters();
    });
    layout->addWidget(clear);
    if (summary.overLimit()) {
        auto* hint = textLabel(Strings::of(u"wav.send_max"_s, {{u"n"_s, QString::number(summary.limit)}}),
                               {.wrap = true, .tone = TextTone::error});
        hint->setObjectName(u"sendMaxHint"_s);
        layout->addWidget(hint);
    }
    if (summary.blockedHint()) {
        auto* hint = textLabel(Strings::of(u"wav.send_blocked"_s), {.wrap = true, .tone = TextTone::error});
        hint->setObjectName(u"sendBlockedHint"_s);
        layout->addWidget(hint);
    }
    showAddedNow(layout);
}

namespace {

// A plain walk through the rows. Null is an ordinary result: a key kept from an earlier answer may
// have no row in the newest one. The pointer holds only until m_items is replaced.
const Json* byKey(const std::vector<Json>& items, const QString& key)
{
    for (const Json& row : items)
        if (rowKey(row) == key)
            return &row;
    return nullptr;
}

} // namespace

// The place depends on the width at the moment of the click. Only the panel records the row in
// m_openRow; a dialog leaves it alone, so no row is tinted as open behind it.
void WinauditorPage::openRow(const QString& key)
{
    if (rowLayout(width()).sidePanel) {
        m_openRow = key;
        rebuildDetail();
        return;
    }
    launch(showDetailDialog(key), u"winauditor detail"_s);
}

void WinauditorPage::rebuildDetail()
{
    // The panel is made again for every busy turn and every answer: its buttons keep the
    // keyboard. Closed, it hands the keyboard back to the rows it was opened from.
    const bool onThePanel = m_sidePanel->isAncestorOf(QApplication::focusWidget());
    const FocusKeep keep(m_focus, this, {m_sidePanel});
    clearLayout(m_sidePanel->layout());
    // The row is looked up again by its key, so after a reload the panel shows the new state of
    // the same document. If the document is missing from the answer the panel is hidden, but the
    // key stays, and a later answer that has it again brings the panel back.
    const Json* row = m_openRow ? byKey(m_items, *m_openRow) : nullptr;
    const bool shown = row && rowLayout(width()).sidePanel;
    m_model->setOpenRow(shown ? m_openRow : std::nullopt);
    m_sidePanel->setVisible(shown);
    if (shown) {
        // The key is reset at once and only the rebuilding is queued. The call comes from a button
        // inside the panel, which must not be torn down during its own click; and an action that
        // opens another row right after sets a new key, which the queued rebuilding then finds.
        m_sidePanel->layout()->addWidget(detailPanel(*row, [this] {
            m_openRow.reset();
            QMetaObject::invokeMethod(this, &WinauditorPage::rebuildDetail, Qt::QueuedConnection);
        }));
        showAddedNow(m_sidePanel->layout());
    } else if (onThePanel) {
        m_table->setFocus(Qt::OtherFocusReason);
    }
}

// Serves both the side panel and the dialog; they differ only in closing, which hides the one and
// finishes the other. The buttons call it before they start an action, so the question does not
// appear over an open detail.
QWidget* WinauditorPage::detailPanel(const Json& row, std::function<void()> closing)
{
    const Json answer = m_documents->value().value_or(Json::object());
    const QString category = textOf(at(row, "category"));
    const bool ignored = isIgnored(row);
    const QString zone = Session::zoneOf(m_session);
    auto* panel = new QWidget;
    panel->setObjectName(u"detailPanel"_s);
    auto* column = new QVBoxLayout(panel);
    auto* head = new QHBoxLayout;
    auto* glyph = new QLabel;
    glyph->setPixmap(makeIcon(categoryIcon(category), roleColour(categoryRole(category))).pixmap(20, 20));
    head->addWidget(glyph);
    const QString number = textOf(at(row, "number"));
    auto* title = textLabel(number.isEmpty() ? Strings::of(u"wav.document"_s) : number,
                            {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold});
    title->setObjectName(u"detailTitle"_s);
    head->addWidget(title, 1);
    auto* close = new QToolButton;
    close->setObjectName(u"detailClose"_s);
    close->setAutoRaise(true);
    close->setIcon(makeIcon(u"close", PaletteRole::inkMuted));
    close->setToolTip(Strings::of(u"wav.close"_s));
    connect(close, &QToolButton::clicked, panel, [closing] { closing(); });
    head->addWidget(close);
    column->addLayout(head);
    auto* pills = new QHBoxLayout;
    // An unknown category is shown by its own word, as in the table. The badges for a duplicate
    // and for a row set aside stand beside the category, where the table's status has room for
    // just one of them in a row set aside.
    pills->addWidget(new StatusBadge(isKnownCategory(category) ? Strings::of(u"wav.cat."_s + category) : category,
                                     paletteRoleOf(categoryRole(category)),
                                     makeIcon(categoryIcon(category), paletteRoleOf(categoryRole(category)))));
    if (hasDuplicate(row))
        pills->addWidget(new StatusBadge(Strings::of(u"wav.cat.duplicate"_s), PaletteRole::warning));
    if (ignored)
        pills->addWidget(new StatusBadge(Strings::of(u"wav.cat.ignored"_s), PaletteRole::inkMuted));
    pills->addStretch(1);
    column->addLayout(pills);
    // The two states left out have their own badges here and get no help text; an unknown category
    // has no text to look up either.
    if (isKnownCategory(category) && category != u"duplicate" && category != u"ignored")
        column->addWidget(
            textLabel(Strings::of(u"wav.cat_help."_s + category), {.wrap = true, .tone = TextTone::muted}));
    auto* amount =
        textLabel(amountText(at(row, "amount")), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold});
    amount->setObjectName(u"detailAmount"_s);
    QFont big = amount->font();
    // Scaled from the label's own font, so the amount follows a change of the base size: 10 points
    // become 18.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    amount->setFont(big);
    column->addWidget(amount);
    // The net amount decides for the whole line: without it the VAT is not shown either.
    if (at(row, "amount_net"))
        column->addWidget(textLabel(Strings::of(u"wav.net"_s) + u' ' + amountText(at(row, "amount_net")) + u" · "_s
                                        + Strings::of(u"wav.vat"_s) + u' ' + amountText(at(row, "amount_vat")),
                                    {.wrap = true, .tone = TextTone::muted}));
    // Other than on the connection card, an empty value leaves out its line: documents differ a
    // good deal in what they carry, and a column of dashes would hide the rest.
    const auto field = [column](const QString& label, const QString& value) {
        if (value.isEmpty())
            return;
        auto* line = new QHBoxLayout;
        auto* name = textLabel(label, {.wrap = true, .tone = TextTone::muted});
        name->setFixedWidth(kDetailLabelWidth);
        line->addWidget(name, 0, Qt::AlignTop);
        auto* text = textLabel(value, {.wrap = true, .tone = TextTone::ink});
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(text, 1);
        column->addLayout(line);
    };
    field(Strings::of(u"wav.party"_s), textOf(at(row, "party")));
    field(Strings::of(u"wav.date"_s), dateText(at(row, "date")));
    field(Strings::of(u"wav.type"_s), typeText(row));
    field(Strings::of(u"wav.accountant_ref"_s), textOf(at(row, "ref")));
    field(Strings::of(u"wav.gl_account"_s), joined({textOf(at(row, "account")), textOf(at(row, "account_label"))}));
    field(Strings::of(u"wav.sent_at"_s), dateTimeText(at(row, "sent_at"), zone));
    field(Strings::of(u"wav.booked_ref"_s), textOf(at(row, "booked_ref")));
    if (const auto annexes = integerOf(at(row, "annexes")); annexes > 0)
        field(Strings::of(u"wav.annexes"_s), QString::number(annexes));
    // The reason appears in any category, but only in the error colour when the document has
    // failed; otherwise it is an ordinary remark.
    if (const QString reason = textOf(at(row, "reason")); !reason.isEmpty()) {
        auto* box = textLabel(reason, {.wrap = true, .tone = category == u"error" ? TextTone::error : TextTone::muted});
        box->setObjectName(u"detailReason"_s);
        column->addWidget(box);
    }
    if (hasDuplicate(row)) {
        const Json duplicate = mapOf(at(row, "duplicate"));
        column->addWidget(textLabel(
            Strings::of(textOf(at(duplicate, "kind")) == u"accountant" ? u"wav.dup_accountant"_s : u"wav.dup_local"_s),
            {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
        column->addWidget(textLabel(
            joined({textOf(at(duplicate, "number")), dateText(at(duplicate, "date")), textOf(at(duplicate, "party")),
                    at(duplicate, "amount") ? amountText(at(duplicate, "amount")) : QString(),
                    textOf(at(duplicate, "ref"))}),
            {.wrap = true, .tone = TextTone::muted}));
        // The button needs the key of a document in this list; a duplicate without one is only
        // described.
        if (const QString other = textOf(at(duplicate, "other_key")); !other.isEmpty()) {
            auto* open = makeButton(u"openOther"_s, ButtonVariant::Text);
            open->setText(Strings::of(u"wav.dup_open"_s));
            open->setIcon(makeIcon(u"open_in_new", PaletteRole::accent));
            // Closing comes first, as it empties m_openRow and would otherwise wipe the key that
            // openRow() sets. The other document is looked for at the click, since a reload may
            // have dropped it meanwhile; then the detail closes and nothing opens.
            connect(open, &QPushButton::clicked, this, [this, other, closing] {
                closing();
                if (byKey(m_items, other))
                    openRow(other);
            });
            column->addWidget(open);
        }
    }
    const std::vector<Json> lines = objectsOf(at(row, "lines"));
    if (!lines.empty()) {
        column->addWidget(
            textLabel(Strings::of(u"wav.lines"_s), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
        // Parts an entry lacks fall out through joined(): without a VAT rate the line goes from
        // the label straight to the last part, which holds the side and the amount together.
        for (const Json& entry : lines)
            column->addWidget(textLabel(joined({textOf(at(entry, "account")), textOf(at(entry, "label")),
                                                at(entry, "vat") ? textOf(at(entry, "vat")) + u" %"_s : QString(),
                                                textOf(at(entry, "dc")) + u' ' + amountText(at(entry, "amount"))}),
                                        {.wrap = true, .tone = TextTone::muted}));
    }
    column->addStretch(1);
    auto* actions = new QWidget;
    auto* flow = new FlowLayout(8, actions);
    const Json connection = mapOf(at(answer, "connection"));
    if (!textOf(at(row, "pdf_url")).isEmpty()) {
        auto* pdf = makeButton(u"openPdf"_s, ButtonVariant::Outlined);
        pdf->setText(Strings::of(u"wav.open_document"_s));
        pdf->setIcon(makeIcon(u"picture_as_pdf", PaletteRole::accent));
        // The buttons capture a copy of the row. A dialog stays open over a reload, and a
        // reference into m_items would then lead to rows that are gone.
        connect(pdf, &QPushButton::clicked, this, [this, row] { launch(openPdf(row), u"winauditor pdf"_s); });
        flow->addWidget(pdf);
    }
    if (isTrue(at(row, "can_send")) && !ignored) {
        auto* sendOne = makeButton(u"sendOne"_s, ButtonVariant::Filled);
        sendOne->setText(Strings::of(u"wav.send_one"_s));
        // The row says whether the document may be sent, which decides if the button exists; the
        // connection says whether sending works at all, which decides if it can be pressed. So the
        // user still sees the action when only the connection stands in the way.
        sendOne->setEnabled(!m_busy && sendingPossible(connection));
        connect(sendOne, &QPushButton::clicked, this, [this, row, closing] {
            closing();
            launch(send({row}), u"winauditor send"_s);
        });
        flow->addWidget(sendOne);
    }
    if (isTrue(at(row, "can_retry")) && !ignored) {
        auto* again = makeButton(u"retryOne"_s, ButtonVariant::Filled);
        again->setText(Strings::of(u"wav.retry"_s));
        again->setEnabled(!m_busy);
        connect(again, &QPushButton::clicked, this, [this, row, closing] {
            closing();
            launch(retry(row), u"winauditor retry"_s);
        });
        flow->addWidget(again);
    }
    // One button for both directions, made for the state the row had when the panel was built; the
    // handler sends the opposite of that same captured state.
    auto* toggle = makeButton(ignored ? u"restoreOne"_s : u"ignoreOne"_s, ButtonVariant::Outlined);
    toggle->setText(Strings::of(ignored ? u"wav.restore"_s : u"wav.ignore"_s));
    toggle->setIcon(makeIcon(ignored ? u"visibility" : u"visibility_off", PaletteRole::accent));
    toggle->setEnabled(!m_busy);
    connect(toggle, &QPushButton::clicked, this, [this, row, ignored, closing] {
        closing();
        launch(ignore({row}, !ignored), u"winauditor ignore"_s);
    });
    flow->addWidget(toggle);
    column->addWidget(actions);
    return panel;
}

// The key is taken by value, as a coroutine's reference parameter may be gone after the first
// wait. The row's pointer is used only before that wait, while m_items cannot change under it.
QCoro::Task<void> WinauditorPage::showDetailDialog(QString key)
{
    const Json* row = byKey(m_items, key);
    Navigator* navigator = Navigator::of(this);
    if (!row || !navigator)
        co_return;
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(u"detailDialog"_s);
    dialog->setScrollable(true);
    // The close function lives on in the panel's buttons and can be called when the dialog is
    // already gone; the weak pointer makes that call harmless.
    QPointer<WideAlertDialog> guard(dialog);
    dialog->setContent(detailPanel(*row, [guard] {
        if (guard)
            guard->finish(std::nullopt);
    }));
    DialogOptions options;
    options.name = u"winauditorDetail"_s;
    (void)co_await navigator->showDialog(dialog, options);
}

// The row is a copy held by the coroutine, so the preview does not depend on the list behind it. A
// missing number becomes the general word for a document, and a missing party leaves the subtitle
// out.
QCoro::Task<void> WinauditorPage::openPdf(Json row)
{
    const QString number = textOf(at(row, "number"));
    const QString party = textOf(at(row, "party"));
    const QString title = number.isEmpty() ? Strings::of(u"wav.document"_s) : number;
    const QString url = textOf(at(row, "pdf_url"));
    const PreviewUrlResolver resolve;
    const std::optional<QString> subtitle = party.isEmpty() ? std::nullopt : std::optional(party);
    co_await showDocumentPreview(this, m_api.history(), title, url, resolve, subtitle);
}

// ---- the actions --------------------------------------------------------------------------

QCoro::Task<void> WinauditorPage::send(std::vector<Json> rows)
{
    // The button may have been made before another action began, as in an open dialog, so its
    // enabled state is not enough and the flag is tested here too.
    if (m_busy)
        co_return;
    // The plan holds the ids that go out and their total, and the question speaks of these rather
    // than of the rows passed in. With no id left there is nothing to ask, and the action ends
    // without a word.
    const SendPlan plan = sendPlan(rows);
    if (plan.ids.empty())
        co_return;
    // Taken before the first wait. Closing the page during the question or the request destroys it
    // while this coroutine still waits, so after each wait this pointer is tested before any
    // member is read.
    QPointer<WinauditorPage> self(this);
    const QString total = formatAmount(plan.total, AppPreferences::instance().state.value().numberFormat,
                                       AppLocale::instance().code.value());
    const QString n = QString::number(plan.ids.size());
    const bool one = plan.ids.size() == 1;
    const QString title = one ? Strings::of(u"wav.send_title_one"_s) : Strings::of(u"wav.send_title"_s, {{u"n"_s, n}});
    const QString body = one ? Strings::of(u"wav.send_body_one"_s, {{u"amount"_s, total}})
                             : Strings::of(u"wav.send_body"_s, {{u"n"_s, n}, {u"amount"_s, total}});
    const QString confirm = Strings::of(u"wav.send"_s);
    const bool yes = co_await askConnectorQuestion(this, u"sendQuestion"_s, title, body, confirm, u"send"_s);
    if (!self || !yes)
        co_return;
    // Shared between this coroutine and the step, which fills it in; a plain return value is not
    // possible, as the step returns nothing. It is read only after the result says the step was
    // done.
    auto answer = std::make_shared<Json>();
    ApiClient* client = &m_api;
    const DossierToken company = m_company;
    const std::vector<std::int64_t> ids = plan.ids;
    const BusySwitch mark = busySwitch();
    ActionStep step = [client, company, ids, answer]() -> QCoro::Task<void> {
        *answer = co_await client->integrations().winauditorSendDocuments(company, ids);
    };
    // The step is a named local and not a temporary: a coroutine lambda reads its captures from
    // the lambda object, which has to live until the request has ended.
    const ActionResult result = co_await runAction(this, mark, step);
    if (!self)
        co_return;
    // On failure the selection stays, so the same documents can be sent again without ticking them
    // anew.
    if (!result.done()) {
        connectorSnack(this, result.message, true);
        co_return;
    }
    // A request that went through can still have refused single documents. Those are counted in
    // the same message: 4 queued and 1 failed gives the partial text with both numbers.
    const auto failed = objectsOf(at(*answer, "failed")).size();
    const qint64 queuedCount = integerOf(at(*answer, "queued"));
    const QString queued = QString::number(queuedCount);
    connectorSnack(this, failed == 0 ? Strings::plural(u"wav.send_queued"_s, queuedCount, {{u"n"_s, queued}})
                                     : Strings::plural(u"wav.send_queued_partial"_s, queuedCount,
                                                       {{u"n"_s, queued}, {u"failed"_s, QString::number(failed)}}));
    m_selected.clear();
    // The service has only queued the documents, so a first progress is put up at once instead of
    // waiting a second for the first answer. There is no reload here: poll() does it when the job
    // has ended.
    m_progress = queuedProgress();
    startPolling();
    rebuildHead();
}

void WinauditorPage::startPolling()
{
    // Before the timer: a tick that finds m_poll stopped would stop the timer again.
    m_poll.start();
    m_pollTimer->start();
}

void WinauditorPage::stopPolling()
{
    m_poll.stop();
    m_pollTimer->stop();
}

// Several of these can be waiting at once, one per second, and their answers may arrive in any
// order. The ticket lets m_poll tell whether an answer still counts.
QCoro::Task<void> WinauditorPage::poll(PollTicket ticket)
{
    QPointer<WinauditorPage> self(this);
    std::optional<Progress> progress;
    try {
        const Json answer = co_await m_api.integrations().integrationProgress(m_company, u"winauditor"_s);
        progress = readProgress(answer);
    } catch (const std::exception&) {
        // A failed ask is silent: the next second asks again.
    }
    if (!self)
        co_return;
    // A failed ask is passed on too, as an empty progress, so that m_poll decides about every
    // ticket in one place.
    const PollVerdict verdict = m_poll.answer(ticket, progress);
    // A dropped answer leaves before anything is written; otherwise a late one could put an older
    // percentage back on the page.
    if (verdict == PollVerdict::drop)
        co_return;
    m_progress = progress;
    // Runs for the answer that ends the job. The timer stops first, then the user is told, then
    // the caller's data and the documents are loaded again, because their states changed while the
    // job ran. The lines below read progress without a test, so this verdict must come with a
    // progress.
    if (verdict == PollVerdict::ended) {
        m_pollTimer->stop();
        // The service's own words come first and the general text only replaces an empty one. An
        // end in any other state brings no message, but the reloads still follow.
        if (progress->state == u"done")
            connectorSnack(this, progress->label.isEmpty() ? Strings::of(u"wav.job_done"_s) : progress->label);
        else if (progress->state == u"error")
            connectorSnack(this, progress->error.isEmpty() ? Strings::of(u"wav.job_failed"_s) : progress->error, true);
        if (m_inputs.reload)
            m_inputs.reload();
        reload();
        Q_EMIT sendingEnded();
    }
    rebuildHead();
}

QCoro::Task<void> WinauditorPage::ignore(std::vector<Json> rows, bool ignored)
{
    if (m_busy)
        co_return;
    // Only the keys that this direction applies to are kept; the question, the request and the
    // final message all count these. With two rows passed and one key left, the user is asked
    // about one.
    const QStringList keys = ignoreKeys(rows, ignored);
    if (keys.isEmpty())
        co_return;
    QPointer<WinauditorPage> self(this);
    const QString n = QString::number(keys.size());
    const QString title =
        Strings::plural(ignored ? u"wav.ignore_title"_s : u"wav.restore_title"_s, keys.size(), {{u"n"_s, n}});
    const QString body = Strings::of(ignored ? u"wav.ignore_body"_s : u"wav.restore_body"_s);
    const QString confirm = Strings::of(ignored ? u"wav.ignore"_s : u"wav.restore"_s);
    const QString icon = ignored ? u"visibility_off"_s : u"visibility"_s;
    const bool yes = co_await askConnectorQuestion(this, u"ignoreQuestion"_s, title, body, confirm, icon);
    if (!self || !yes)
        co_return;
    ApiClient* client = &m_api;
    const DossierToken company = m_company;
    const BusySwitch mark = busySwitch();
    ActionStep step = [client, company, keys, ignored]() -> QCoro::Task<void> {
        (void)co_await client->integrations().winauditorIgnoreDocuments(company, keys, ignored);
    };
    const ActionResult result = co_await runAction(this, mark, step);
    if (!self)
        co_return;
    if (!result.done()) {
        connectorSnack(this, result.message, true);
        co_return;
    }
    connectorSnack(
        this, Strings::plural(ignored ? u"wav.ignored_done"_s : u"wav.restored_done"_s, keys.size(), {{u"n"_s, n}}));
    // The keys have changed state and leave the selection, so the bar does not offer the same step
    // again. The rows get their new look only when the reload has answered.
    m_selected.clear();
    reload();
}

QCoro::Task<void> WinauditorPage::retry(Json row)
{
    if (m_busy)
        co_return;
    // A row without an id gives 0 and cannot be asked for again at the service, so nothing is
    // started.
    const std::int64_t id = integerOf(at(row, "id"));
    if (id == 0)
        co_return;
    QPointer<WinauditorPage> self(this);
    const QString title = Strings::of(u"wav.retry_title"_s);
    const QString body = Strings::of(u"wav.retry_body"_s, {{u"n"_s, textOf(at(row, "number"))}});
    const QString confirm = Strings::of(u"wav.retry"_s);
    const bool yes = co_await askConnectorQuestion(this, u"retryQuestion"_s, title, body, confirm, u"replay"_s);
    if (!self || !yes)
        co_return;
    auto answer = std::make_shared<Json>();
    ApiClient* client = &m_api;
    const DossierToken company = m_company;
    const BusySwitch mark = busySwitch();
    ActionStep step = [client, company, id, answer]() -> QCoro::Task<void> {
        *answer = co_await client->integrations().winauditorRetryDocument(company, id);
    };
    const ActionResult result = co_await runAction(this, mark, step);
    if (!self)
        co_return;
    if (!result.done()) {
        connectorSnack(this, result.message, true);
        co_return;
    }
    // The new reference is taken from the "entry" in the answer and shown to the user. Unlike
    // sending, this starts no polling: the lists are reloaded at once.
    connectorSnack(
        this, Strings::of(u"wav.retry_done"_s, {{u"ref"_s, textOf(at(mapOf(at(*answer, "entry")), "reference"))}}));
    if (m_inputs.reload)
        m_inputs.reload();
    reload();
}

QCoro::Task<void> WinauditorPage::synchronise()
{
    if (m_busy)
        co_return;
    QPointer<WinauditorPage> self(this);
    const bool yes =
        co_await askConnectorQuestion(this, u"syncQuestion"_s, Strings::of(u"wav.sync_title"_s),
                                      Strings::of(u"wav.sync_body"_s), Strings::of(u"wav.sync"_s), u"sync"_s);
    if (!self || !yes)
        co_return;
    // The result stays empty until the step has run to its end, which keeps "no answer yet" apart
    // from a result that says the run failed.
    auto outcome = std::make_shared<std::optional<IntegrationSyncResult>>();
    ApiClient* client = &m_api;
    const DossierToken company = m_company;
    const BusySwitch mark = busySwitch();
    ActionStep step = [client, company, outcome]() -> QCoro::Task<void> {
        *outcome = co_await client->integrations().syncIntegration(company, u"winauditor"_s);
    };
    const ActionResult result = co_await runAction(this, mark, step);
    if (!self)
        co_return;
    if (!result.done()) {
        connectorSnack(this, result.message, true);
        co_return;
    }
    // Both stars are needed: the first goes through the shared pointer, the second through the
    // optional. The test above guards them, since a step that is done has filled the optional.
    const IntegrationSyncResult& sync = **outcome;
    const bool failed = sync.run.status == u"error";
    // The first text that is not empty wins: the run's message, then the message in the run's
    // summary, then the one in the overall summary, and at last a general text that depends on
    // whether the run failed.
    QString text = sync.run.message.value_or(QString());
    if (text.isEmpty() && sync.run.summary)
        text = sync.run.summary->message.value_or(QString());
    if (text.isEmpty())
        text = sync.summary.message.value_or(QString());
    if (text.isEmpty())
        text = Strings::of(failed ? u"wav.sync_error"_s : u"wav.sync_done"_s);
    // A run that reached the service but ended in an error is shown as one, yet goes on to the
    // reloads below, since part of the work may have been done; only a failed request returns
    // before them.
    connectorSnack(this, text, failed);
    if (m_inputs.reload)
        m_inputs.reload();
    reload();
}

QCoro::Task<void> openWinauditorPage(QWidget* context, ApiClient& api, DossierToken company, Session* session,
                                     WinauditorPage::Inputs inputs)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    // Copied out first, because the inputs are moved into the page on the next line and would no
    // longer hold it.
    std::function<void()> details = inputs.details;
    // The context goes in as the parent because the constructor looks up the comparison's entry
    // from there. Once that is done the view is taken off it again, as its place is inside the
    // page made below.
    auto* view = new WinauditorPage(api, std::move(company), session, std::move(inputs), context);
    view->setParent(nullptr);
    // The bar's buttons belong to the outer page and can be pressed when the view has gone, so
    // they reach it through a weak pointer.
    QPointer<WinauditorPage> held(view);
    auto* page = new ConnectorPage(u"winauditorConnectPage"_s, Strings::of(u"wav.title"_s), session, view, [held] {
        if (held)
            held->reload();
    });
    auto* sync = makeButton(u"synchronise"_s, ButtonVariant::Tonal);
    sync->setText(Strings::of(u"wav.sync"_s));
    sync->setIcon(makeIcon(u"sync", PaletteRole::accent));
    QObject::connect(sync, &QPushButton::clicked, page, [held] {
        if (held)
            launch(held->synchronise(), u"winauditor sync"_s);
    });
    page->addBarAction(sync);
    // The settings button exists only if the caller gave something to open; an empty function
    // would throw when called.
    if (details) {
        auto* settings = new QToolButton;
        settings->setObjectName(u"settings"_s);
        settings->setAutoRaise(true);
        settings->setIcon(makeIcon(u"settings", PaletteRole::ink));
        settings->setToolTip(Strings::of(u"wav.settings"_s));
        QObject::connect(settings, &QToolButton::clicked, page, [details] { details(); });
        page->addBarAction(settings);
    }
    (void)co_await nav->pushPage(page, u"winauditor"_s);
}

} // namespace kv
