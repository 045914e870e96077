/*
 * Shows a company's fixed assets as a paged list with foldable depreciation schedules, or as a
 * data grid when the preference asks for it, and runs bookings and disposals on them. The live
 * query holds the loaded assets; buildList turns them into widgets, and refill redraws the list
 * from that same value without another request. Clicks go through start into coroutines that await
 * a dialog or a service call while a busy flag disables the buttons concerned. A booking that went
 * through is reported to the owner by m_onChanged and followed by reload. The view can disappear
 * during an await or that callback, so the coroutines test a QPointer before touching members
 * again.
 */
#include "features/dashboard/ui/fixed_assets_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/dashboard/logic/fixed_asset_rules.h"
#include "features/dashboard/ui/fixed_asset_dialogs.h"
#include "features/dashboard/ui/shown_amount.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/list_paging.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/grid/data_grid.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/reports.h"
#include "shell/shortcut_dispatcher.h"
#include "shell/shortcut_table.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace dashboard;
using namespace std::chrono_literals;

namespace {

// These widths are used by both the heading in refill and the cells in row; changing a column in
// one place only would move its values out from under the heading.
constexpr int kDateWidth = 90;
constexpr int kCostWidth = 110;
constexpr int kLifeWidth = 70;
constexpr int kMethodWidth = 100;
constexpr int kGap = 12;
constexpr int kStatusWidth = 136; // the longest status, in Dutch, whole
// The fold arrow has no heading, so the header line leaves this width blank while a row puts the
// arrow's label there.
constexpr int kFoldWidth = 26;
// The schedule's own columns, shared by its heading and its lines. Both layouts use zero spacing,
// so these widths and the gap before the status are all that separates the columns.
constexpr int kSchedYear = 70;
constexpr int kSchedPeriod = 200;
constexpr int kSchedAmount = 110;
constexpr int kSchedRemaining = 130;
constexpr int kSchedGap = 16;
constexpr int kScheduleIndent = 24;
constexpr auto kSnackTime = 4s;

// A tone as text: drawn toward the theme's ink so that it stays readable on its own tint, on
// the light themes as on the dark ones.
QColor toneText(Tone tone) { return kit::mix(toneColour(tone), Palette::current().ink(), 0.4); }

// Gives an empty string unless the asset is disposed and has a disposal date. Callers rely on
// that: the chip and the grid then get an empty tooltip, and schedule leaves out its pill.
QString disposalText(const FixedAsset& asset)
{
    if (!asset.isDisposed() || !asset.disposedOn)
        return {};
    // A disposal without a recorded price is still described, with a default Decimal in place of
    // the price.
    const Decimal price = asset.disposalPrice ? asset.disposalPrice->toDecimal() : Decimal{};
    return Strings::of(u"assets.disposed_tooltip"_s,
                       {{u"date"_s, dateFormat().format(*asset.disposedOn)}, {u"price"_s, shownAmount(price)}});
}

// Works on a copy, so the caller's colour keeps its own opacity and can still be used for text;
// 0.12 gives a ground that is 12 percent opaque.
QColor tinted(const QColor& colour, double opacity)
{
    QColor soft = colour;
    soft.setAlphaF(float(opacity));
    return soft;
}

// Builds the coloured status label used in a list row and in the schedule dialog's head. The
// ground is the plain tone at 12 percent, while the text uses the tone mixed with ink.
QLabel* statusChip(const QString& status)
{
    auto* chip = new QLabel(assetStatusText(status));
    chip->setObjectName(u"assetStatus"_s);
    const QColor tint = toneColour(assetStatusTone(status));
    const QColor colour = toneText(assetStatusTone(status));
    QFont font = TextStyles::font(TextStyle::labelSmall);
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    chip->setFont(font);
    applyStyle(chip, {StyleRule().color(colour).background(tinted(tint, 0.12)).radius(6).padding(u"2px 8px"_s)});
    // Maximum stops the layout from stretching the chip beyond its text, so the tinted ground
    // stays a small pill instead of filling the column.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

// A list row that reports a click anywhere on it.
class TapRow : public QWidget {
public:
    explicit TapRow(std::function<void()> onTap) : m_onTap(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    // Acts on release, and only when the left button comes up inside the row: pressing, dragging
    // off the row and letting go does nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// The register as the data grid reads it, in the columns' order below.
class AssetGridRows : public GridRows {
public:
    explicit AssetGridRows(std::vector<FixedAsset> assets) : m_assets(std::move(assets)) {}
    int count() const override { return int(m_assets.size()); }
    // The case numbers are positions in the setColumns list in buildGrid. Inserting or moving a
    // column there means renumbering here and in text, tooltip and paintCell, which test for 8,
    // the status. Dates and amounts are returned as typed values, not as formatted text.
    GridValue value(int row, int column) const override
    {
        const FixedAsset& a = m_assets[std::size_t(row)];
        switch (column) {
        case 0:
            return a.name;
        case 1:
            // A missing reference becomes an empty string, so the cell is blank.
            return a.reference.value_or(QString());
        case 2:
            return assetCategoryText(a.category);
        case 3:
            return a.acquisitionDate.date();
        case 4:
            return a.acquisitionCost.toDecimal();
        case 5:
            return Decimal(a.usefulLifeYears);
        case 6:
            return assetMethodText(a.method);
        case 7:
            return a.netBookValue();
        default:
            // Column 8 gives the raw status code here; text supplies the wording the user reads
            // for the same cell.
            return a.status;
        }
    }
    std::optional<QString> text(int row, int column) const override
    {
        if (column == 8)
            return assetStatusText(m_assets[std::size_t(row)].status);
        return std::nullopt;
    }
    // The key is the asset's id and not its position, so it still names the same asset when a
    // reload changes the order.
    QString key(int row) const override { return QString::number(m_assets[std::size_t(row)].id); }
    std::optional<GridRowStyle> style(int row) const override
    {
        // Only disposed assets get a style of their own, a muted row; the others return nothing.
        if (!m_assets[std::size_t(row)].isDisposed())
            return std::nullopt;
        GridRowStyle muted;
        muted.muted = true;
        return muted;
    }
    QString tooltip(int row, int column) const override
    {
        return column == 8 ? disposalText(m_assets[std::size_t(row)]) : QString();
    }
    // The status in its own colour, as the list's chip shows it.
    bool paintCell(QPainter* painter, const QRect& rect, int row, int column) const override
    {
        // False means nothing was drawn here; true, below, that the cell has been painted. Only
        // the status column is drawn by hand.
        if (column != 8)
            return false;
        const QString& status = m_assets[std::size_t(row)].status;
        QFont font = painter->font();
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(toneText(assetStatusTone(status)));
        // The text is inset by 6 pixels on the left and right, so a cell 120 wide leaves 108 for
        // the status.
        painter->drawText(rect.adjusted(6, 0, -6, 0), int(Qt::AlignLeft | Qt::AlignVCenter),
                          assetStatusText(status));
        return true;
    }
    const FixedAsset& asset(int row) const { return m_assets[std::size_t(row)]; }

private:
    std::vector<FixedAsset> m_assets;
};

// The service's refusal says why by its "status" field first; any other failure as the action
// words it.
QString statusMessageOf(const ActionResult& outcome)
{
    // The refusal is empty when the failure is not an ApiException, and the field list then stays
    // empty too, which leads to the action's general message. With several messages on the field,
    // only the first is shown.
    const std::optional<ApiException> refusal = outcome.failureAs<ApiException>();
    const QStringList status = refusal ? refusal->fieldMessages(u"status"_s) : QStringList();
    return status.isEmpty() ? outcome.message : status.first();
}

} // namespace

// Sets up the query, the header, the results area and the shortcuts, and starts the first load at
// the end. A caller that passes no clock gets the system's current date; one that passes a clock
// decides what today is for the dialogs.
FixedAssetsView::FixedAssetsView(ApiClient& api, Company company, std::function<void()> onChanged, Clock today,
                                 QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_onChanged(std::move(onChanged)),
      m_today(today ? std::move(today) : Clock([] { return QDate::currentDate(); }))
{
    setObjectName(u"FixedAssetsView"_s);
    // Read from the member, because the company parameter has already been moved from at this
    // point.
    const DossierToken token = m_company.token();
    // The fetch captures the client and a copy of the token but not this, so a request still under
    // way does not reach into the view.
    m_query = new LiveQuery<std::vector<FixedAsset>>(
        [&api = m_api, token]() -> QCoro::Task<std::vector<FixedAsset>> {
            co_return co_await api.reports().fixedAssets(token);
        },
        {}, this);

    auto* column = new QVBoxLayout(this);
    const int margin = Spacing::page();
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(Spacing::gap());

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(Strings::of(u"assets.title"_s));
    title->setObjectName(u"assetsTitle"_s);
    QFont titleFont = TextStyles::font(TextStyle::titleLarge);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    auto* refresh = new QToolButton;
    refresh->setObjectName(u"assetsRefresh"_s);
    refresh->setIcon(makeIcon(icon::refresh, PaletteRole::inkMuted));
    refresh->setToolTip(Shortcuts::tip(Strings::of(u"common.refresh"_s), u"refresh"_s));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, &FixedAssetsView::reload);
    header->addWidget(refresh);
    m_periodButton = makeButton(u"assetsBookPeriod"_s, ButtonVariant::Outlined);
    m_periodButton->setText(Strings::of(u"assets.book_period"_s));
    m_periodButton->setIcon(makeIcon(icon::eventRepeat, PaletteRole::accent));
    connect(m_periodButton, &QPushButton::clicked, this,
            [this] { start([this] { return bookPeriod(); }, u"fixed assets period"_s); });
    header->addWidget(m_periodButton);
    const QString newText = Strings::of(u"assets.new"_s);
    auto* add = new PrimaryButton(
        newText, [this] { start([this] { return create(); }, u"fixed assets create"_s); },
        makeIcon(icon::add, PaletteRole::onAccent));
    add->setObjectName(u"assetsNew"_s);
    add->setToolTip(Shortcuts::tip(newText, u"create"_s));
    header->addWidget(add);
    column->addLayout(header);

    // The two callbacks are the ways back into this class: buildList makes the widget for loaded
    // assets, and the second one asks for a new load.
    auto* results = new LiveResults<std::vector<FixedAsset>>(
        m_query, [this](const std::vector<FixedAsset>& assets) { return buildList(assets); }, [this] { reload(); });
    results->setObjectName(u"assetsResults"_s);
    column->addWidget(results, 1);
    // The card, the rows and an unfolded schedule take their grounds and texts in style sheets: a
    // theme chosen while the register is open makes them again from the assets already there.
    connect(
        &ThemeHub::instance(), &ThemeHub::changed, results, [results] { results->remake(); }, Qt::QueuedConnection);

    // The shortcuts call the same functions as the header's buttons, so a change to reload or
    // create covers both.
    m_shortcuts = new ShortcutScope(
        this, {{u"refresh"_s, [this] { reload(); }},
               {u"create"_s, [this] { start([this] { return create(); }, u"fixed assets create"_s); }}});
    // Comes last, so that the widgets that show the outcome exist before the first load starts.
    m_query->run();
}

// Disposes of the query while this object's members are still there; QWidget deletes its children
// only later, after the members have been destroyed.
FixedAssetsView::~FixedAssetsView() { m_query->dispose(); }

// The common way from a click or shortcut into a coroutine. It checks that the view still exists
// just before the action begins; it cannot help once the action is suspended, so each action that
// awaits keeps a QPointer of its own.
void FixedAssetsView::start(std::function<QCoro::Task<void>()> action, const QString& what)
{
    QPointer<FixedAssetsView> self(this);
    launch(
        [self, action = std::move(action)]() -> QCoro::Task<void> {
            if (self)
                co_await action();
        },
        what);
}

// Closes an open schedule dialog first, then loads again. The flag is not cleared here:
// openSchedule does that when its awaited dialog returns.
void FixedAssetsView::reload()
{
    // A change made from an open schedule closes it: the reloaded asset is another record.
    if (Navigator* navigator = Navigator::of(this); navigator && m_scheduleOpen)
        navigator->pop();
    m_query->run();
}

// Keeps the folding state as an asset id and redraws from the loaded value, so unfolding a row
// costs no request. An id also survives a reload, where a row number or a pointer into the old
// list would not.
void FixedAssetsView::toggle(std::int64_t assetId)
{
    m_expanded = toggledAsset(m_expanded, assetId);
    refill();
}

// Called when a period booking starts or ends, and again whenever the list or grid is built, so
// the button follows the flag in either mode.
void FixedAssetsView::updateHeader() { m_periodButton->setEnabled(!m_periodRunning); }

// Chooses between the empty notice, the grid and the list. The preference is read on each call, so
// a changed setting shows the next time the results are built.
QWidget* FixedAssetsView::buildList(const std::vector<FixedAsset>& assets)
{
    if (assets.empty()) {
        auto* empty =
            styledLabel(Strings::of(u"assets.empty"_s), TextStyle::bodyMedium,
                        {.tone = TextTone::muted, .align = Qt::AlignHCenter | Qt::AlignVCenter});
        empty->setObjectName(u"assetsEmpty"_s);
        return empty;
    }
    if (AppPreferences::instance().current().gridMode)
        return buildGrid(assets);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"assetsList"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    body->setObjectName(u"assetsCard"_s);
    body->setAttribute(Qt::WA_StyledBackground);
    applyStyle(body, {StyleRule(u"QWidget#assetsCard"_s)
                          .background(Palette::current().surface())
                          .border(Palette::current().border())
                          .radius(12)});
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    scroll->setWidget(body);
    // Must be set before refill, which fills whatever layout m_rows points to and returns at once
    // when there is none. Refill also reads the assets from the query and not from the argument,
    // so the query must already hold its value here.
    m_rows = rows;
    refill();
    return scroll;
}

QWidget* FixedAssetsView::buildGrid(const std::vector<FixedAsset>& assets)
{
    // Marks that no list is on screen: toggles and busy changes still call refill, which then
    // returns without doing anything.
    m_rows = nullptr;
    auto* grid = new DataGrid;
    grid->setObjectName(u"assetsGrid"_s);
    grid->setGridId(u"fixed_assets"_s);
    // Wraps GridColumn::titled so that the total flag can be given in the same line; it is off
    // unless asked for, and only cost and net value ask for it.
    const auto column = [](const QString& key, const QString& label, GridColumnKind kind, double width,
                           bool total = false) {
        GridColumn c = GridColumn::titled(key, label, kind, width);
        c.total = total;
        return c;
    };
    // The order here fixes the column numbers that AssetGridRows answers to, from 0 for the name
    // to 8 for the status.
    grid->setColumns({column(u"name"_s, u"grid.col.name"_s, GridColumnKind::text, 240),
                      column(u"reference"_s, u"grid.col.reference"_s, GridColumnKind::text, 110),
                      column(u"category"_s, u"grid.col.category"_s, GridColumnKind::text, 150),
                      column(u"date"_s, u"grid.col.date"_s, GridColumnKind::date, 92),
                      column(u"cost"_s, u"grid.col.cost"_s, GridColumnKind::amount, 120, true),
                      column(u"years"_s, u"grid.col.years"_s, GridColumnKind::number, 64),
                      column(u"method"_s, u"grid.col.method"_s, GridColumnKind::text, 110),
                      column(u"net_value"_s, u"grid.col.net_value"_s, GridColumnKind::amount, 120, true),
                      column(u"status"_s, u"grid.col.status"_s, GridColumnKind::status, 120)});
    auto rows = std::make_shared<AssetGridRows>(assets);
    grid->setRows(rows);
    grid->setActionsWidth(36);
    // Shares ownership of the rows, so the row number is looked up in the same snapshot the grid
    // shows. The asset is copied out because the dialog may stay open after the grid has been
    // replaced.
    const auto open = [this, rows](int row) {
        const FixedAsset asset = rows->asset(row);
        start([this, asset] { return openSchedule(asset); }, u"fixed asset schedule"_s);
    };
    grid->callbacks().onOpen = open;
    // The row's icon runs the same function as opening the row, so both lead to one schedule
    // dialog.
    grid->callbacks().actions = [open](int row) {
        GridRowAction action;
        action.icon = makeIcon(icon::openInNew, PaletteRole::inkMuted);
        action.tooltip = Strings::of(u"grid.open"_s);
        action.trigger = [open, row] { open(row); };
        return QList<GridRowAction>{action};
    };
    updateHeader();
    return grid;
}

// Shows the schedule in a dialog, for the grid, where rows do not unfold. It takes the asset by
// value because the coroutine stays suspended while the dialog is open. A second call during that
// time returns at once.
QCoro::Task<void> FixedAssetsView::openSchedule(FixedAsset asset)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator || m_scheduleOpen)
        co_return;
    QPointer<FixedAssetsView> self(this);
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(u"assetScheduleDialog"_s);
    auto* content = new QWidget;
    content->setMaximumWidth(900);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    auto* name = new ElidedLabel(asset.name);
    name->setFont(TextStyles::font(TextStyle::titleMedium));
    head->addWidget(name, 1);
    head->addWidget(statusChip(asset.status));
    auto* close = new QToolButton;
    close->setObjectName(u"assetScheduleClose"_s);
    close->setAutoRaise(true);
    close->setIcon(makeIcon(icon::close, PaletteRole::inkMuted));
    // Finishes without an answer; the result is not read, since the dialog only displays and its
    // buttons start their own actions.
    connect(close, &QToolButton::clicked, dialog, [dialog] { dialog->finish(std::nullopt); });
    head->addWidget(close);
    column->addLayout(head);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(schedule(asset));
    column->addWidget(scroll, 1);
    dialog->setContent(content);
    // Set before the wait, so that a reload started from a button inside the dialog knows there is
    // a route to pop.
    m_scheduleOpen = true;
    DialogOptions options;
    options.name = u"fixed-asset-schedule"_s;
    co_await navigator->showDialog(dialog, options);
    // The wait ends when the dialog closes, which may also be because the window went away; the
    // flag is touched only if the view is still there.
    if (self)
        m_scheduleOpen = false;
}

// Clears the list and builds it again from the loaded assets: heading, visible rows, the unfolded
// schedule and the button for more. It returns early in grid mode, where m_rows is null, and
// before a first load has brought a value.
void FixedAssetsView::refill()
{
    if (!m_rows || !m_query->value())
        return;
    // takeAt hands over the layout item, so it must be deleted here. Deleting it does not delete
    // its widget, which is why the widget is dealt with separately; the closing stretch is an item
    // with no widget at all.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // The tapped row may be the one going: it leaves once its click has been handled.
        if (QWidget* w = item->widget()) {
            // Hidden at once because deleteLater waits for the event loop; until then the old row
            // would still be visible among the new ones.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    auto* head = new QWidget;
    auto* line = new QHBoxLayout(head);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(8);
    // A width of 0 goes with a stretch factor, for the name and the category. They share the spare
    // width 4 to 2, as in row: of 600 spare pixels the name gets about 400 and the category 200.
    const auto headCell = [&](const QString& key, int width, Qt::Alignment align, int stretch = 0) {
        auto* label =
            styledLabel(Strings::of(key), TextStyle::labelSmall,
                        {.tone = TextTone::muted, .align = align | Qt::AlignVCenter, .width = width});
        line->addWidget(label, stretch);
    };
    headCell(u"assets.col_name"_s, 0, Qt::AlignLeft, 4);
    headCell(u"assets.col_category"_s, 0, Qt::AlignLeft, 2);
    headCell(u"assets.col_date"_s, kDateWidth, Qt::AlignLeft);
    headCell(u"assets.col_cost"_s, kCostWidth, Qt::AlignRight);
    headCell(u"assets.col_years"_s, kLifeWidth, Qt::AlignRight);
    headCell(u"assets.col_method"_s, kMethodWidth, Qt::AlignLeft);
    headCell(u"assets.col_net_value"_s, kCostWidth, Qt::AlignRight);
    line->addSpacing(kGap);
    headCell(u"assets.col_status"_s, kStatusWidth, Qt::AlignLeft);
    line->addSpacing(kFoldWidth);
    m_rows->addWidget(head);
    m_rows->addWidget(new Hairline);
    const std::vector<FixedAsset>& assets = *m_query->value();
    // Only this many rows are built. The rest is counted for the button: with 120 assets and 50
    // shown, it is told that 70 are left.
    const int shown = m_paging.shown(int(assets.size()));
    for (int i = 0; i < shown; ++i) {
        const FixedAsset& asset = assets[std::size_t(i)];
        m_rows->addWidget(row(asset));
        // With nothing unfolded the optional is empty and equals no id. An unfolded asset beyond
        // the shown rows gets no schedule until paging reaches it.
        if (m_expanded == asset.id)
            m_rows->addWidget(schedule(asset));
        m_rows->addWidget(new Hairline);
    }
    QPushButton* more = makeShowMoreButton(u"assetsMore"_s, nullptr);
    // Raises the page count and redraws everything, which also replaces this very button; refill
    // defers its deletion until the click is over.
    connect(more, &QPushButton::clicked, this, [this] {
        m_paging.more();
        refill();
    });
    m_rows->addWidget(more, 0, Qt::AlignHCenter);
    showRowsLeft(more, int(assets.size()) - shown);
    m_rows->addStretch(1);
    updateHeader();
    qCDebug(lcUi).noquote() << "fixed assets shown" << m_query->value()->size() << "unfolded"
                            << (m_expanded ? QString::number(*m_expanded) : u"none"_s);
}

// Builds one list line, with the same margins, spacing and stretch factors as the heading in
// refill.
QWidget* FixedAssetsView::row(const FixedAsset& asset)
{
    // The click handler keeps the id and not the reference, because the asset it refers to goes
    // away when a reload replaces the list.
    const std::int64_t id = asset.id;
    auto* row = new TapRow([this, id] { toggle(id); });
    row->setObjectName(u"assetRow-%1"_s.arg(id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(8);

    auto* nameBox = new QWidget;
    auto* names = new QVBoxLayout(nameBox);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    auto* name = new ElidedLabel(asset.name);
    name->setFont(TextStyles::font(TextStyle::bodyMedium));
    names->addWidget(name);
    // The small second line joins the parts that exist with a dot: a reference and a known source
    // give both, one of them alone gives no dot, and neither gives an empty label.
    QStringList second;
    if (asset.reference && !asset.reference->isEmpty())
        second << *asset.reference;
    if (asset.source == u"brevalund")
        second << Strings::of(u"assets.source_brevalund"_s);
    names->addWidget(styledLabel(second.join(u" · "_s), TextStyle::bodySmall,
                                 {.tone = TextTone::muted, .align = Qt::AlignLeft | Qt::AlignVCenter}));
    line->addWidget(nameBox, 4);
    line->addWidget(styledLabel(assetCategoryText(asset.category), TextStyle::bodySmall,
                                {.align = Qt::AlignLeft | Qt::AlignVCenter}),
                    2);
    line->addWidget(styledLabel(dateFormat().format(asset.acquisitionDate), TextStyle::amount,
                                {.align = Qt::AlignLeft | Qt::AlignVCenter, .width = kDateWidth}));
    line->addWidget(styledLabel(shownAmount(asset.acquisitionCost.toDecimal()), TextStyle::amount,
                                {.align = Qt::AlignRight | Qt::AlignVCenter, .width = kCostWidth}));
    line->addWidget(styledLabel(
        Strings::plural(u"assets.years"_s, asset.usefulLifeYears, {{u"n"_s, QString::number(asset.usefulLifeYears)}}),
        TextStyle::amount, {.align = Qt::AlignRight | Qt::AlignVCenter, .width = kLifeWidth}));
    line->addWidget(styledLabel(assetMethodText(asset.method), TextStyle::bodySmall,
                                {.align = Qt::AlignLeft | Qt::AlignVCenter, .width = kMethodWidth}));
    auto* net =
        styledLabel(shownAmount(asset.netBookValue()), TextStyle::amount,
                    {.weight = QFont::DemiBold, .align = Qt::AlignRight | Qt::AlignVCenter, .width = kCostWidth});
    net->setObjectName(u"assetNetValue"_s);
    line->addWidget(net);
    line->addSpacing(kGap);
    // The fixed box keeps the status column's width the same in every row, while the stretch
    // behind the chip lets the chip be as narrow as its own text.
    auto* statusBox = new QWidget;
    statusBox->setFixedWidth(kStatusWidth);
    auto* statusLine = new QHBoxLayout(statusBox);
    statusLine->setContentsMargins(0, 0, 0, 0);
    auto* chip = statusChip(asset.status);
    chip->setToolTip(disposalText(asset));
    statusLine->addWidget(chip);
    statusLine->addStretch(1);
    line->addWidget(statusBox);
    auto* fold = new QLabel;
    fold->setFixedWidth(kFoldWidth);
    // The arrow is chosen when the row is built, so it changes because toggle calls refill, not by
    // itself.
    fold->setPixmap(
        makeIcon(m_expanded == id ? icon::expandLess : icon::expandMore, PaletteRole::inkMuted).pixmap(18, 18));
    line->addWidget(fold);
    return row;
}

// Builds the schedule panel for both places that show it: under an unfolded row and inside the
// schedule dialog. The caller takes ownership by placing it in a layout or scroll area. Its
// buttons capture copies of the asset and line, so they do not depend on the reference passed in.
QWidget* FixedAssetsView::schedule(const FixedAsset& asset)
{
    // Read once while building, so a panel shows the busy state of that moment; a change becomes
    // visible when the panel is built again.
    const bool busy = m_busy == asset.id;
    const Palette& palette = Palette::current();
    auto* panel = new QWidget;
    panel->setObjectName(u"assetSchedule-%1"_s.arg(asset.id));
    panel->setAttribute(Qt::WA_StyledBackground);
    // The rule names the panel by its object name, so the ground applies to the panel and not to
    // the labels in it. The name must therefore be set before this line.
    applyStyle(panel, {StyleRule(u"QWidget#"_s + panel->objectName()).background(palette.surfaceAlt())});
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16 + kScheduleIndent, 10, 16, 12);
    column->setSpacing(6);

    // A dash stands for an account that is missing and for one whose number is empty.
    const auto number = [](const std::optional<AccountRef>& account) {
        return account && !account->number.isEmpty() ? account->number : u"-"_s;
    };
    column->addWidget(styledLabel(
        Strings::of(u"assets.accounts"_s, {{u"asset"_s, number(asset.assetAccount)},
                                           {u"dep"_s, number(asset.depreciationAccount)},
                                           {u"exp"_s, number(asset.expenseAccount)}}),
        TextStyle::bodySmall, {.tone = TextTone::muted, .align = Qt::AlignLeft | Qt::AlignVCenter}));

    auto* actions = new QHBoxLayout;
    const QString disposed = disposalText(asset);
    if (!disposed.isEmpty()) {
        const QColor slate = toneColour(Tone::slate);
        auto* pill = new QLabel(disposed);
        pill->setObjectName(u"assetDisposedPill"_s);
        QFont font = TextStyles::font(TextStyle::bodySmall);
        font.setWeight(QFont::DemiBold);
        pill->setFont(font);
        applyStyle(pill, {StyleRule()
                              .color(toneText(Tone::slate))
                              .background(tinted(slate, 0.12))
                              .radius(8)
                              .padding(u"4px 10px"_s)});
        actions->addWidget(pill);
    }
    actions->addStretch(1);
    // A disposed asset offers no second disposal; the pill with date and price takes that place
    // when a disposal date is known.
    if (!asset.isDisposed()) {
        auto* dispose = makeButton(u"assetDispose"_s, ButtonVariant::Text);
        const QColor amber = toneText(Tone::amber);
        dispose->setText(Strings::of(u"assets.dispose"_s));
        dispose->setIcon(makeIcon(icon::exitToApp, amber));
        setTextColour(dispose, amber);
        dispose->setEnabled(!busy);
        // The button is called dispose like the method, so the call needs this-> to reach the
        // method and not the local pointer.
        connect(dispose, &QPushButton::clicked, this,
                [this, asset] { start([this, asset] { return this->dispose(asset); }, u"fixed asset disposal"_s); });
        actions->addWidget(dispose);
    }
    column->addLayout(actions);

    // The heading and the lines below are separate layouts; they line up because both use zero
    // spacing, the same widths and the same gap before the status.
    auto* head = new QHBoxLayout;
    head->setSpacing(0);
    head->addWidget(styledLabel(
        Strings::of(u"assets.sched_year"_s), TextStyle::labelSmall,
        {.tone = TextTone::muted, .align = Qt::AlignLeft | Qt::AlignVCenter, .width = kSchedYear}));
    head->addWidget(styledLabel(
        Strings::of(u"assets.start_date"_s) + u" → "_s, TextStyle::labelSmall,
        {.tone = TextTone::muted, .align = Qt::AlignLeft | Qt::AlignVCenter, .width = kSchedPeriod}));
    head->addWidget(styledLabel(
        Strings::of(u"assets.sched_amount"_s), TextStyle::labelSmall,
        {.tone = TextTone::muted, .align = Qt::AlignRight | Qt::AlignVCenter, .width = kSchedAmount}));
    head->addWidget(styledLabel(
        Strings::of(u"assets.sched_cumulative"_s), TextStyle::labelSmall,
        {.tone = TextTone::muted, .align = Qt::AlignRight | Qt::AlignVCenter, .width = kSchedAmount}));
    head->addWidget(styledLabel(Strings::of(u"assets.sched_remaining"_s), TextStyle::labelSmall,
                                {.tone = TextTone::muted,
                                 .align = Qt::AlignRight | Qt::AlignVCenter,
                                 .width = kSchedRemaining}));
    head->addSpacing(kSchedGap);
    head->addWidget(styledLabel(Strings::of(u"assets.sched_status"_s), TextStyle::labelSmall,
                                {.tone = TextTone::muted, .align = Qt::AlignLeft | Qt::AlignVCenter}),
                    1);
    column->addLayout(head);
    column->addWidget(new Hairline);

    for (const DepreciationLine& entry : asset.lines) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(styledLabel(QString::number(entry.year), TextStyle::amount,
                                    {.align = Qt::AlignLeft | Qt::AlignVCenter, .width = kSchedYear}));
        line->addWidget(
            styledLabel(dateFormat().format(entry.periodStart) + u" → "_s + dateFormat().format(entry.periodEnd),
                        TextStyle::bodySmall, {.align = Qt::AlignLeft | Qt::AlignVCenter, .width = kSchedPeriod}));
        line->addWidget(styledLabel(shownAmount(entry.amount.toDecimal()), TextStyle::amount,
                                    {.align = Qt::AlignRight | Qt::AlignVCenter, .width = kSchedAmount}));
        line->addWidget(styledLabel(shownAmount(entry.cumulativeAmount.toDecimal()), TextStyle::amount,
                                    {.align = Qt::AlignRight | Qt::AlignVCenter, .width = kSchedAmount}));
        line->addWidget(styledLabel(shownAmount(entry.remainingValue.toDecimal()), TextStyle::amount,
                                    {.align = Qt::AlignRight | Qt::AlignVCenter, .width = kSchedRemaining}));
        line->addSpacing(kSchedGap);
        // A partly booked line shows figures in place of a fixed word: with 400 booked of a yearly
        // 1000, both amounts go into the text. Other statuses use their plain wording.
        const QString statusText =
            entry.status == u"partial"
                ? Strings::of(u"assets.sched.partial"_s, {{u"booked"_s, shownAmount(entry.bookedAmount.toDecimal())},
                                                          {u"total"_s, shownAmount(entry.amount.toDecimal())}})
                : lineStatusText(entry.status);
        auto* status = styledLabel(statusText, TextStyle::bodySmall, {.align = Qt::AlignLeft | Qt::AlignVCenter});
        status->setObjectName(u"scheduleStatus-%1"_s.arg(entry.year));
        // A status without a tone of its own is written muted; one that has a tone gets the
        // readable mix from toneText.
        if (const auto tone = lineStatusTone(entry.status))
            setTextColour(status, toneText(*tone));
        else
            setTextTone(status, TextTone::muted);
        line->addWidget(status, 1);
        // The rule decides from the asset, the line and the company's fiscal years whether this
        // year can be booked, so a line may have no button at all.
        if (offersYearBooking(asset, entry, m_company.fiscalYears)) {
            auto* book = makeButton(u"assetBookYear-%1"_s.arg(entry.year), ButtonVariant::Text);
            book->setText(Strings::of(u"assets.book_year"_s, {{u"year"_s, QString::number(entry.year)}}));
            book->setIcon(makeIcon(icon::check, PaletteRole::accent));
            book->setEnabled(!busy);
            connect(book, &QPushButton::clicked, this, [this, asset, entry] {
                start([this, asset, entry] { return bookYear(asset, entry); }, u"fixed asset year"_s);
            });
            line->addWidget(book);
        }
        column->addLayout(line);
    }
    return panel;
}

// Makes the switch that runAction works while a request for this asset runs. Turning it on redraws
// the list, so the asset's buttons are built disabled. Turning it off only clears the mark:
// bookYear and dispose redraw or reload afterwards, once they know the outcome.
BusySwitch FixedAssetsView::assetBusy(std::int64_t assetId)
{
    return [this, assetId](bool on) {
        m_busy = on ? std::optional(assetId) : std::nullopt;
        if (on)
            refill();
    };
}

// A refused action leaves the asset as it was; one whose answer could not be read may have
// booked: the books are told and the list is read again.
void FixedAssetsView::settleUnsure(const ActionResult& outcome)
{
    if (!outcome.unsure()) {
        refill();
        return;
    }
    // The callback belongs to the owner and may lead to this view being removed, so reload is
    // reached only if the view is still there.
    QPointer<FixedAssetsView> self(this);
    m_onChanged();
    if (self)
        reload();
}

// The dialog sends the asset itself and handles refusals; only a created asset leads to a new load
// here. The clock is asked on each opening, so a register left open past midnight offers the new
// day.
QCoro::Task<void> FixedAssetsView::create()
{
    QPointer<FixedAssetsView> self(this);
    const bool created = co_await showNewFixedAssetDialog(this, m_api, m_company.token(), m_today());
    if (self && created)
        reload();
}

// Books one schedule line for one asset. Both parameters are copies, since the reload that
// follows, or one started elsewhere, replaces the records they came from.
QCoro::Task<void> FixedAssetsView::bookYear(FixedAsset asset, DepreciationLine line)
{
    // The service is given the id of the fiscal year, not the line's year number. When no fiscal
    // year matches, the coroutine ends without a request or a message.
    const auto year = fiscalYearFor(m_company.fiscalYears, int(line.year));
    if (!year)
        co_return;
    QPointer<FixedAssetsView> self(this);
    const DossierToken token = m_company.token();
    const std::int64_t assetId = asset.id;
    const std::int64_t yearId = year->id;
    BusySwitch busy = assetBusy(assetId);
    // Captures this function's locals by reference. That holds because the coroutine stays
    // suspended at the next await, with its locals alive, until runAction has finished with the
    // step.
    ActionStep step = [&]() -> QCoro::Task<void> {
        co_await m_api.bookkeeping().bookDepreciation(token, assetId, yearId);
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    // A plain refusal gets a neutral bar and a redraw, which enables the buttons again. An unsure
    // outcome gets the error colour and, through settleUnsure, a new load, as the booking may have
    // been made.
    if (!outcome.done()) {
        MessageBar::show(this, outcome.message, outcome.unsure() ? kErrorBarColour : kNeutralBarColour, kSnackTime);
        settleUnsure(outcome);
        co_return;
    }
    MessageBar::show(this, Strings::of(u"assets.booked_snack"_s, {{u"year"_s, QString::number(line.year)}}),
                     kSavedBarColour, kSnackTime);
    m_onChanged();
    if (self)
        reload();
}

// Books a chosen period for all assets: the dialog collects the year and period, then one request
// is sent. Unlike the actions on a single asset it uses m_periodRunning, so only the header's
// button is disabled.
QCoro::Task<void> FixedAssetsView::bookPeriod()
{
    // The dialog needs at least one open year, so with none it is not opened; nor is it while a
    // period booking is running.
    const std::vector<FiscalYear> years = bookableYears(m_company.fiscalYears);
    if (years.empty() || m_periodRunning)
        co_return;
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<FixedAssetsView> self(this);
    auto* dialog = new PeriodBookingDialog(years, m_today());
    // Fetched before the dialog is shown, because the dialog may already be gone when the wait
    // ends; the shared pointer keeps the choice alive.
    const std::shared_ptr<const PeriodChoice> chosen = dialog->choice();
    DialogOptions options;
    options.name = u"period-depreciation"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // No answer means the dialog was dismissed, and false that it was not confirmed; in both cases
    // nothing is sent.
    if (!self || !answer || !answer->toBool())
        co_return;
    const PeriodChoice choice = *chosen;
    const DossierToken token = m_company.token();
    // Stays empty until the service's answer has been received and read, so it also tells below
    // whether there is an answer to report.
    std::optional<PeriodBookingResult> result;
    BusySwitch busy = [this](bool on) {
        m_periodRunning = on;
        updateHeader();
    };
    ActionStep step = [&]() -> QCoro::Task<void> {
        result = co_await m_api.bookkeeping().bookDepreciationPeriod(token, choice.year.id, choice.number);
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    if (!result) {
        MessageBar::show(this, statusMessageOf(outcome), kErrorBarColour, kSnackTime);
        // After a plain refusal nothing has changed and the list stays. When the answer is unsure,
        // entries may exist, so the owner is told and the list is loaded again.
        if (outcome.unsure()) {
            m_onChanged();
            if (self)
                reload();
        }
        co_return;
    }
    // An answer without an entry means there was nothing to book for the period. The owner is not
    // told, since the books have not changed, but the list is still loaded again below.
    if (!result->entry) {
        MessageBar::show(this, Strings::of(u"assets.book_period_nothing"_s, {{u"period"_s, result->period}}),
                         kNeutralBarColour, kSnackTime);
    } else {
        MessageBar::show(this,
                         Strings::of(u"assets.book_period_done"_s,
                                     {{u"period"_s, result->period}, {u"ref"_s, result->entry->reference}}),
                         kSavedBarColour, kSnackTime);
        m_onChanged();
    }
    if (self)
        reload();
}

// Asks for the date, label and price of a disposal, sends them, and reports the reference of the
// resulting entry. It works from the list and from the schedule dialog alike; in the latter case
// the closing reload also closes that dialog.
QCoro::Task<void> FixedAssetsView::dispose(FixedAsset asset)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<FixedAssetsView> self(this);
    auto* dialog = new DisposalDialog(asset, m_today());
    const std::shared_ptr<const std::optional<DisposalChoice>> chosen = dialog->choice();
    DialogOptions options;
    options.name = u"fixed-asset-disposal"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // A confirmed answer is not enough: the shared choice must also have been filled in, which the
    // next line depends on.
    if (!self || !answer || !answer->toBool() || !chosen->has_value())
        co_return;
    // The first star follows the shared pointer and the second opens the optional. The copy lives
    // in this coroutine, so the step can refer to it throughout the request.
    const DisposalChoice choice = **chosen;
    const DossierToken token = m_company.token();
    const std::int64_t assetId = asset.id;
    std::optional<DisposalResult> result;
    BusySwitch busy = assetBusy(assetId);
    ActionStep step = [&]() -> QCoro::Task<void> {
        result = co_await m_api.reports().disposeFixedAsset(token, assetId, choice.date, choice.label, choice.price);
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    // Without a result the message prefers the service's own words about the status. settleUnsure
    // then either redraws the list with its buttons enabled or, if the disposal may have gone
    // through, loads it again.
    if (!result) {
        MessageBar::show(this, statusMessageOf(outcome), kErrorBarColour, kSnackTime);
        settleUnsure(outcome);
        co_return;
    }
    MessageBar::show(
        this, Strings::of(u"assets.disposed_done"_s, {{u"name"_s, asset.name}, {u"ref"_s, result->entry.reference}}),
        kSavedBarColour, kSnackTime);
    // The owner hears of the change before the reload, and as its callback may remove this view,
    // the pointer is tested once more.
    m_onChanged();
    if (self)
        reload();
}

} // namespace kv
