/*
 * Draws a closed drop-down by hand and opens its choices in a popup panel with an optional search
 * box. The panel keeps its filter and highlight in m_model, and refresh() rebuilds the rows from
 * that model after a change; the delegate then paints them from item roles. A pick closes the
 * panel's route with the value, and the field receives it in the handler that open() connects. The
 * field does not adopt the value itself: it emits changeRequested, and the owner answers with
 * setValue().
 */
#include "kit/fields/select_field.h"

#include "kit/controls/kit_style.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kv {

namespace {
// The delegate, the panel size and the scroll sums all use this one height; they must agree, or
// scrolling lands on the wrong row.
constexpr int rowH = selectfield::rowHeight;
constexpr int listMargin = 5;
constexpr int navigatorPopupGap = 4; // the navigator hangs popups this far under their anchor
// Filled in by refresh() and read by RowDelegate, as the list's own selection state is not used
// for drawing.
enum Roles { SelectedRole = Qt::UserRole + 1, HighlightRole, FamilyRole };

QFont inFamily(QFont font, const QString& family)
{
    if (!family.isEmpty())
        font.setFamilies({family});
    return font;
}

// Paints one row from its roles. The current choice gets a soft accent fill, bold text and a tick,
// and takes precedence over the highlight of the pointer or arrow keys.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, rowH}; }
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        const Palette& pal = Palette::current();
        const bool selected = index.data(SelectedRole).toBool();
        const bool highlighted = index.data(HighlightRole).toBool();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // One pixel off the top and bottom leaves a two-pixel gap between the fills of
        // neighbouring rows.
        const QRectF r = QRectF(opt.rect).adjusted(0, 1, 0, -1);
        QColor bg = Qt::transparent;
        const QColor soft = kit::withAlpha(pal.accentSoft(), pal.roles.dark ? 0.45 : 0.8);
        if (selected)
            bg = soft;
        else if (highlighted)
            bg = pal.surfaceAlt();
        p->setPen(Qt::NoPen);
        p->setBrush(bg);
        p->drawRoundedRect(r, 8, 8);
        // The fill is translucent, so the text colour is chosen against the blend that the eye
        // sees, surface and accent mixed by the fill's alpha, and not against the plain accent.
        const QColor ink =
            selected ? pal.accentTextOn(kit::mix(pal.surface(), pal.accentSoft(), soft.alphaF())) : pal.ink();
        const QFont f = inFamily(kit::font(14, selected ? 700 : 500), index.data(FamilyRole).toString());
        p->setFont(f);
        p->setPen(ink);
        // A selected row keeps 34 pixels free on the right. The tick is centred 20 pixels in from
        // the edge and reaches 6 to each side, so it spans 26 to 14 and stays clear of the text.
        QRect tr = opt.rect.adjusted(12, 0, selected ? -34 : -12, 0);
        p->drawText(tr, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(f).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, tr.width()));
        if (selected) {
            QPen pen(pal.accent(), 2);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p->setPen(pen);
            const QPointF c(opt.rect.right() - 20, opt.rect.center().y());
            p->drawPolyline(QPolygonF({c + QPointF(-6, 0), c + QPointF(-2, 4), c + QPointF(6, -4)}));
        }
        p->restore();
    }
};
} // namespace

// ---- panel ----

SelectPanel::SelectPanel(QList<SelectItem> items, QVariant current, bool search, QWidget* parent)
    : QWidget(parent), m_model(std::move(items), std::move(current))
{
    setObjectName(QStringLiteral("SelectPanel"));
    auto* col = new QVBoxLayout(this);
    // Leaves the one-pixel border drawn by paintEvent() uncovered by the children.
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    const Palette& pal = Palette::current();
    if (search) {
        m_search = new QLineEdit(this);
        m_search->setPlaceholderText(Strings::of(QStringLiteral("select.search")));
        m_search->setClearButtonEnabled(false);
        m_search->setFont(kit::font(14));
        m_search->setStyleSheet(
            QStringLiteral(
                "QLineEdit{background:%1;color:%2;border:none;border-radius:8px;padding:0 10px;min-height:36px;}")
                .arg(pal.surfaceAlt().name(), pal.ink().name()));
        m_search->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::LeadingPosition);
        auto* wrap = new QVBoxLayout;
        wrap->setContentsMargins(10, 10, 10, 10);
        wrap->addWidget(m_search);
        col->addLayout(wrap);
        // Arrow keys, Enter and Escape must work while the cursor is in the search box, so its key
        // presses pass through eventFilter() first.
        m_search->installEventFilter(this);
        connect(m_search, &QLineEdit::textChanged, this, [this](const QString& t) {
            m_model.setQuery(t);
            refresh();
        });
    }
    m_list = new QListWidget(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setItemDelegate(new RowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    // itemEntered is sent without a pressed button only when mouse tracking is on.
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar then counts pixels. Counting rows instead would break the sums that multiply
    // by rowH.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With a search box the list refuses focus, so clicking a row does not take the keyboard away
    // from the box.
    m_list->setFocusPolicy(search ? Qt::NoFocus : Qt::StrongFocus);
    m_list->setContentsMargins(listMargin, listMargin, listMargin, listMargin);
    m_list->setStyleSheet(QStringLiteral("QListWidget{background:transparent;}"));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setCursor(Qt::PointingHandCursor);
    m_list->installEventFilter(this);
    col->addWidget(m_list, 1);
    auto* empty = new QLabel(Strings::of(QStringLiteral("select.empty")), this);
    empty->setAlignment(Qt::AlignCenter);
    empty->setFont(kit::font(12));
    QPalette ep = empty->palette();
    ep.setColor(QPalette::WindowText, pal.inkMuted());
    empty->setPalette(ep);
    empty->setMinimumHeight(rowH);
    empty->hide();
    m_empty = empty;
    col->addWidget(empty);
    connect(m_list, &QListWidget::itemEntered, this, [this](QListWidgetItem* it) {
        // The row is read before refresh(), which deletes every item, this one included.
        m_model.highlight = m_list->row(it);
        refresh();
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        const int row = m_list->row(it);
        // Rows are positions in the filtered list, and pick() wants an index into all items. If
        // the filter leaves items 2 and 5, row 1 picks item 5.
        if (row >= 0 && row < m_model.visible.size())
            pick(m_model.visible[row]);
    });
    const int n = int(m_model.items().size());
    // A starting size that grows with the number of items up to 380 pixels high; setPanelSize()
    // replaces it.
    m_size = QSize(220, std::min(rowH * n + (search ? selectfield::searchBoxHeight : 0) + 12, 380));
    refresh();
    // After the first frame: bring the current choice to the third row and take the keys.
    QTimer::singleShot(0, this, [this] {
        // The scroll range is known only after layout, which is why this waits for the event loop.
        // For highlight 10 the bar goes to 8 rows, so rows 8 and 9 stand above it; near the end of
        // the list the clamp stops it earlier.
        if (m_model.highlight > 3) {
            QScrollBar* bar = m_list->verticalScrollBar();
            bar->setValue(std::clamp((m_model.highlight - 2) * rowH, 0, bar->maximum()));
        }
        if (m_search)
            m_search->setFocus();
        else
            m_list->setFocus();
    });
}

void SelectPanel::setPanelSize(QSize size)
{
    m_size = size;
    setFixedSize(size);
}

// Rebuilds all rows from the model, so item pointers taken before the call are no longer valid
// after it.
void SelectPanel::refresh()
{
    m_list->clear();
    for (int pos = 0; pos < m_model.visible.size(); ++pos) {
        const int i = m_model.visible[pos];
        auto* it = new QListWidgetItem(m_model.items()[i].label, m_list);
        // The two flags use different counts: the selection is an index into all items, the
        // highlight a position among the visible ones. With items 2 and 5 visible, item 5 selected
        // and highlight 0, the first row is highlighted and the second selected.
        it->setData(SelectedRole, i == m_model.selectedIndex());
        it->setData(HighlightRole, pos == m_model.highlight);
        if (!m_model.items()[i].toolTip.isEmpty())
            it->setToolTip(m_model.items()[i].toolTip);
        if (m_familyOf)
            it->setData(FamilyRole, m_familyOf(m_model.items()[i].value));
    }
    // The list and the "nothing found" label take turns, so exactly one of them is shown.
    m_list->setVisible(!m_model.visible.isEmpty());
    m_empty->setVisible(m_model.visible.isEmpty());
}

// The constructor has already filled the list, so the rows are built again to pick up their font
// families.
void SelectPanel::setItemFamily(std::function<QString(const QVariant&)> familyOf)
{
    m_familyOf = std::move(familyOf);
    refresh();
}

// Scrolls as little as needed to show the highlighted row in full. With room for 5 rows and the
// bar at 0, highlight 6 moves it to 7 - 5 = 2 rows, making row 6 the last one visible. A negative
// highlight means none and changes nothing.
void SelectPanel::scrollToHighlight()
{
    if (m_model.highlight < 0)
        return;
    QScrollBar* bar = m_list->verticalScrollBar();
    const int top = m_model.highlight * rowH;
    const int visibleH = m_list->viewport()->height();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + rowH > bar->value() + visibleH)
        bar->setValue(top + rowH - visibleH);
}

// Takes an index into all items, not a row. The signal goes out before the route closes, and
// without a route the signal is the only result.
void SelectPanel::pick(int itemIndex)
{
    const QVariant v = m_model.items()[itemIndex].value;
    Q_EMIT picked(v);
    if (m_route)
        m_route->close(std::optional<QVariant>(v));
}

// Returns true when the key is used up. Enter is used up even with nothing highlighted, so it
// cannot reach a widget behind the panel.
bool SelectPanel::onKey(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Down:
        m_model.move(1);
        refresh();
        scrollToHighlight();
        return true;
    case Qt::Key_Up:
        m_model.move(-1);
        refresh();
        scrollToHighlight();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_model.highlightedItem() >= 0)
            pick(m_model.highlightedItem());
        return true;
    case Qt::Key_Escape:
        Q_EMIT dismissed();
        // Closing with no value tells the field that nothing was chosen, so it requests no change.
        if (m_route)
            m_route->close(std::nullopt);
        return true;
    default:
        return false;
    }
}

bool SelectPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The result of onKey() is passed straight back: false lets the key go on to the watched
    // widget, which is how letters still reach the search box.
    if ((watched == m_search || watched == m_list) && event->type() == QEvent::KeyPress)
        return onKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

void SelectPanel::keyPressEvent(QKeyEvent* e)
{
    if (!onKey(e))
        e->ignore();
}

void SelectPanel::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- field ----

SelectField::SelectField(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    kit::setAccessible(this, QAccessible::ComboBox, QString());
    m_arrow = new QVariantAnimation(this);
    // m_turn runs from 0 for closed to 1 for open, and paintEvent() turns it into the arrow's
    // angle.
    connect(m_arrow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turn = v.toDouble();
        update();
    });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        updateGeometry();
        update();
    });
    setInteractive(true);
}

void SelectField::setItems(QList<SelectItem> items)
{
    m_items = std::move(items);
    // The flag is unchanged; the call chooses the cursor again now that the items are different.
    setInteractive(m_interactive);
    update();
}

// Emits nothing, so an owner can call it from its changeRequested handler without a loop. A value
// that matches no item is kept, and the hint is shown until a matching item arrives.
void SelectField::setValue(const QVariant& value)
{
    m_value = value;
    const int i = selectedIndex();
    setAccessibleDescription(i >= 0 ? m_items[i].label : m_hint);
    update();
}

void SelectField::setInteractive(bool interactive)
{
    m_interactive = interactive;
    setCursor(isEnabledForPicking() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void SelectField::setHint(const QString& hint)
{
    m_hint = hint;
    update();
}

void SelectField::setError(const QString& error)
{
    m_error = error;
    updateGeometry();
    update();
}

void SelectField::setHoverLook(bool on)
{
    m_hovered = on;
    update();
}

// Returns the first match when several items share a value, and -1 when none has it.
int SelectField::selectedIndex() const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].value == m_value)
            return i;
    return -1;
}

// An error adds 20 pixels below the box, which paintEvent() uses as a 2-pixel gap and an 18-pixel
// line.
QSize SelectField::sizeHint() const { return {220, kit::controlHeight() + (m_error.isEmpty() ? 0 : 20)}; }

void SelectField::turnArrow(bool open)
{
    m_arrow->stop();
    const int ms = kit::motion(160);
    // With no motion the arrow jumps straight to its end position.
    if (ms == 0) {
        m_turn = open ? 1.0 : 0.0;
        update();
        return;
    }
    // Starts from the present angle, so closing at 0.6 runs from 0.6 back to 0 without a jump.
    m_arrow->setStartValue(m_turn);
    m_arrow->setEndValue(open ? 1.0 : 0.0);
    m_arrow->setDuration(ms);
    m_arrow->setEasingCurve(kit::standardCurve());
    m_arrow->start();
}

void SelectField::open()
{
    // m_open stays true until the route finishes, which prevents a second panel over the first.
    if (!isEnabledForPicking() || m_open)
        return;
    Navigator* nav = Navigator::of(this);
    if (!nav || !isVisible())
        return;
    // Only the box counts as the field here; an error line below it does not push the panel away.
    const QRect field(mapTo(nav, QPoint(0, 0)), QSize(width(), kit::controlHeight()));
    const bool search = m_items.size() >= m_threshold;
    const auto place = selectfield::place(nav->size(), field, int(m_items.size()), search);
    auto* panel = new SelectPanel(m_items, m_value, search);
    if (m_familyOf)
        panel->setItemFamily(m_familyOf);
    panel->setPanelSize(place.rect.size());
    // The navigator hangs a popup under its anchor; an anchor just above the wanted top puts the
    // panel exactly where the placement rule wants it, upwards included.
    const QPoint topLeftInWindow = nav->mapTo(nav->window(), place.rect.topLeft());
    // For a wanted top of 200 the anchor sits at 195 and is 1 high, so it ends at 196, and the gap
    // of 4 brings the panel to 200.
    const QRect anchor(topLeftInWindow.x(), topLeftInWindow.y() - navigatorPopupGap - 1, place.rect.width(), 1);
    m_open = true;
    turnArrow(true);
    m_panel = panel;
    Route* route = nav->openPopup(panel, PopupOptions{anchor, true, QStringLiteral("select")});
    panel->setRoute(route);
    QPointer<SelectField> self(this);
    connect(route, &Route::finished, this, [self](std::optional<QVariant> result) {
        if (!self)
            return;
        self->m_open = false;
        self->turnArrow(false);
        self->setFocus(Qt::OtherFocusReason);
        // Nothing is emitted for a dismissal, for picking the value already set, or when the field
        // stopped being interactive while the panel was open. The comparison uses the value at
        // closing time, not the one at opening.
        if (result && !(*result == self->m_value) && self->m_interactive)
            Q_EMIT self->changeRequested(*result);
    });
}

void SelectField::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = kit::controlHeight();
    const QRectF box = QRectF(0, 0, width(), h).adjusted(0.5, 0.5, -0.5, -0.5);
    // The keyboard focus moves into the panel, so the open state has to keep the focused look.
    const bool focused = m_open || hasFocus();
    QColor border = pal.border();
    if (m_hovered && m_interactive)
        border = pal.borderStrong();
    // An error colour overrides focus, and focus overrides hover.
    if (!m_error.isEmpty())
        border = pal.error();
    else if (focused)
        border = pal.accent();
    p.setPen(QPen(border, focused || !m_error.isEmpty() ? 1.5 : 1));
    p.setBrush(m_interactive ? pal.surface() : kit::withAlpha(pal.surfaceAlt(), 0.6));
    p.drawRoundedRect(box, Radii::control, Radii::control);

    const int sel = selectedIndex();
    const QString text = sel >= 0 ? m_items[sel].label : m_hint;
    QColor ink = sel >= 0 ? pal.ink() : pal.inkMuted();
    if (!m_interactive)
        ink = kit::withAlpha(ink, 0.5);
    const QFont f = inFamily(kit::font(14, sel >= 0 ? 500 : 400),
                             sel >= 0 && m_familyOf ? m_familyOf(m_items[sel].value) : QString());
    p.setFont(f);
    p.setPen(ink);
    // The 34 pixels on the right hold the arrow, which spans 25 to 15 pixels from the edge.
    const QRect tr(10, 0, width() - 10 - 34, h);
    p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(text, Qt::ElideRight, tr.width()));

    // Rounded down arrow, half a turn while open.
    p.save();
    // The origin moves to the arrow's centre first, so the rotation turns it in place; at 180
    // degrees the symmetric points form an up arrow on the same spot.
    p.translate(width() - 20, h / 2.0);
    p.rotate(180 * m_turn);
    QPen pen(kit::withAlpha(pal.inkMuted(), isEnabledForPicking() ? 1.0 : 0.4), 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF({QPointF(-5, -2.5), QPointF(0, 2.5), QPointF(5, -2.5)}));
    p.restore();

    if (!m_error.isEmpty()) {
        p.setFont(kit::font(12));
        p.setPen(pal.error());
        p.drawText(QRect(2, h + 2, width() - 4, 18), Qt::AlignVCenter | Qt::AlignLeft, m_error);
    }
}

void SelectField::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        open();
}

void SelectField::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Down:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isEnabledForPicking()) {
            open();
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    // Other keys, and the opening keys when picking is not possible, are passed on to the parent
    // widget.
    e->ignore();
}

// Pointer events write the same flag as setHoverLook(), so whichever comes last decides the look.
void SelectField::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void SelectField::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

} // namespace kv
