/*
 * Shows a company's stock at Brevalund on a chosen date, with filters, totals and a CSV export. A
 * change of date, costing method or warehouse runs through its setter, refreshFilters() and
 * reload(); load() then fetches the answer, applyAnswer() reads it into m_inventory and the row
 * model, and showAnswer() builds the body. The search works on the rows already fetched and sends
 * no request. m_generation marks the newest request, so a late answer cannot replace a newer one,
 * though its list of warehouses is still used.
 */
#include "features/integrations/ui/partner/brevalund_inventory_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/integrations/ui/partner/inventory_rows.h"
#include "features/integrations/ui/partner/partner_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/date_picker.h"
#include "kit/fields/select_field.h"
#include "kit/fields/select_field_model.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/integrations.h"
#include "shell/shortcut_dispatcher.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::partner;

namespace {

constexpr int kSearchWidth = 240;
constexpr auto kInventoryBarTime = std::chrono::seconds(4);

QString dateLabel(QDate date) { return dateFormat().format(date); }

} // namespace

BrevalundInventoryView::BrevalundInventoryView(ApiClient& api, Company company, QDate today, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company))
{
    setObjectName(u"BrevalundInventoryView"_s);
    // Reads m_company, because the company parameter has been moved from by now.
    m_date = defaultValuationDate(m_company, today);
    // One model for the life of the view. The table or tile list that shows it is rebuilt with
    // each body, so it must not belong to either.
    m_rows = new InventoryRows(this);
    m_column = new QVBoxLayout(this);
    const int page = Spacing::page();
    m_column->setContentsMargins(page, page, page, page);
    m_column->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(
        styledLabel(Strings::of(u"rqinv.title"_s), TextStyle::titleSmall, {.weight = QFont::DemiBold, .parent = this}),
        1);
    auto* again = new QToolButton(this);
    again->setObjectName(u"inventoryRefresh"_s);
    again->setAutoRaise(true);
    again->setIcon(makeIcon(icon::refresh, PaletteRole::inkMuted));
    again->setToolTip(Strings::of(u"common.refresh"_s));
    connect(again, &QToolButton::clicked, this, &BrevalundInventoryView::reload);
    titleRow->addWidget(again);
    m_column->addLayout(titleRow);
    auto* subtitle =
        styledLabel(Strings::of(u"rqinv.subtitle"_s), TextStyle::bodySmall, {.tone = TextTone::muted, .parent = this});
    subtitle->setWordWrap(true);
    m_column->addWidget(subtitle);

    auto* filters = new QWidget(this);
    auto* flow = new FlowLayout(8, filters, 8);
    flow->setContentsMargins(0, 4, 0, 4);
    m_dateButton = makeButton(u"inventoryDate"_s, ButtonVariant::Outlined, filters);
    m_dateButton->setIcon(makeIcon(icon::calendarToday, PaletteRole::accent));
    connect(m_dateButton, &QPushButton::clicked, this, [this] { launch(pickDate(), u"inventory date"_s); });
    flow->addWidget(m_dateButton);
    m_warehouseField = new SelectField(filters);
    m_warehouseField->setObjectName(u"inventoryWarehouse"_s);
    m_warehouseField->setMinimumWidth(200);
    // A null value is the "all warehouses" entry that refreshFilters() puts first; it becomes
    // nullopt, and the request then names no warehouse.
    connect(m_warehouseField, &SelectField::changeRequested, this, [this](const QVariant& value) {
        setWarehouse(value.isNull() ? std::nullopt : std::optional<std::int64_t>(value.toLongLong()));
    });
    flow->addWidget(m_warehouseField);
    m_search = new QLineEdit(filters);
    m_search->setObjectName(u"inventorySearch"_s);
    m_search->setFixedWidth(kSearchWidth);
    m_search->setPlaceholderText(Strings::of(u"rqinv.search"_s));
    m_search->addAction(makeIcon(icon::search, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    // The model keeps the text even when there is nothing to draw yet. The body is rebuilt rather
    // than just refiltered, because the notice for no match has to come and go with the row count.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_rows->setSearch(text);
        if (m_inventory && m_inventory->linked)
            showAnswer();
    });
    flow->addWidget(m_search);
    // Made without a parent, as RequiresConnection wraps it and is what goes into the flow.
    m_export = makeButton(u"inventoryExport"_s, ButtonVariant::Outlined);
    m_export->setText(Strings::of(u"rqinv.export_csv"_s));
    m_export->setIcon(makeIcon(icon::download, PaletteRole::accent));
    connect(m_export, &QPushButton::clicked, this, [this] { launch(exportCsv(), u"inventory export"_s); });
    flow->addWidget(new RequiresConnection(m_export, filters));
    m_column->addWidget(filters);

    m_methods = new SegmentedControl(this);
    m_methods->setObjectName(u"inventoryMethod"_s);
    m_methods->setGroupLabel(Strings::of(u"rqinv.title"_s));
    // The segment values are the very strings that setMethod() stores and the requests send, so
    // they must not be translated or renamed like the labels.
    m_methods->setSegments({{u"wac"_s, Strings::of(u"rqinv.method_wac"_s), {}, {}, {}},
                            {u"last"_s, Strings::of(u"rqinv.method_last"_s), {}, {}, {}}});
    m_methods->setValue(m_method);
    connect(m_methods, &SegmentedControl::changeRequested, this,
            [this](const QVariant& value) { setMethod(value.toString()); });
    m_column->addWidget(m_methods);

    // The refresh shortcut does the same as the button in the title row.
    new ShortcutScope(this, {{u"refresh"_s, [self = QPointer(this)] {
                                  if (self)
                                      self->reload();
                              }}});
    // Filters first: they need the widgets built above, and reload() needs m_column complete so
    // that the body lands at the bottom.
    refreshFilters();
    reload();
}

// Outdates a load still under way before the base class clears the QPointer it holds.
BrevalundInventoryView::~BrevalundInventoryView() { ++m_generation; }

// Writes the view's state into the controls, never the other way round. The setters and the export
// call it after changing a member, so that the controls show what the next request will use.
void BrevalundInventoryView::refreshFilters()
{
    m_dateButton->setText(Strings::of(u"rqinv.date"_s, {{u"date"_s, dateLabel(m_date)}}));
    // With one warehouse or none there is nothing to choose, so the field shows from two upwards.
    m_warehouseField->setVisible(m_warehouses.size() >= 2);
    QList<SelectItem> items{SelectItem{QVariant(), Strings::of(u"rqinv.all_warehouses"_s), {}}};
    for (const WarehouseChoice& choice : m_warehouses)
        items.append(SelectItem{QVariant::fromValue<qlonglong>(choice.id), choice.label, {}});
    m_warehouseField->setItems(items);
    // The id is stored as qlonglong both here and in the items: std::int64_t is a different type
    // on some platforms, and the QVariants would then differ in type.
    m_warehouseField->setValue(m_warehouse ? QVariant::fromValue<qlonglong>(*m_warehouse) : QVariant());
    m_methods->setValue(m_method);
    partner_ui::showBusy(m_export, m_exporting, makeIcon(icon::download, PaletteRole::accent));
}

// An invalid date is ignored. The date already set is not: choosing it again loads afresh, unlike
// the method and the warehouse.
void BrevalundInventoryView::setValuationDate(QDate date)
{
    if (!date.isValid())
        return;
    m_date = date;
    refreshFilters();
    reload();
}

void BrevalundInventoryView::setMethod(const QString& method)
{
    // Choosing the current method again must not throw away the answer on screen for an identical
    // request.
    if (method == m_method)
        return;
    m_method = method;
    refreshFilters();
    reload();
}

void BrevalundInventoryView::setWarehouse(std::optional<std::int64_t> warehouse)
{
    if (warehouse == m_warehouse)
        return;
    m_warehouse = warehouse;
    refreshFilters();
    reload();
}

// Starts a request with the current filters and makes any earlier one stale. The spinner goes up
// before the launch, since a QCoro task runs at once until it first suspends and might otherwise
// finish before the spinner covers its result.
void BrevalundInventoryView::reload()
{
    const std::uint64_t generation = ++m_generation;
    m_loading = true;
    auto* waiting = new QWidget;
    auto* centre = new QVBoxLayout(waiting);
    auto* ring = new Spinner(28, waiting);
    ring->setObjectName(u"inventoryLoading"_s);
    centre->addWidget(ring, 0, Qt::AlignCenter);
    showBody(waiting);
    launch(load(generation), u"inventory load"_s);
}

// Takes over a body without a parent and puts it below the filters.
void BrevalundInventoryView::showBody(QWidget* body)
{
    if (m_body) {
        // Out of sight at once: it goes when the event loop is back.
        m_column->removeWidget(m_body);
        m_body->hide();
        // Not a plain delete: the retry of an ErrorMessage comes through here while that very
        // widget is the body, and it must outlive its own callback.
        m_body->deleteLater();
    }
    m_body = body;
    m_column->addWidget(body, 1);
}

QCoro::Task<void> BrevalundInventoryView::load(std::uint64_t generation)
{
    // The filters are copied before the await: the request keeps the values it was started with,
    // whatever the user changes meanwhile, and the view itself may be gone when the answer comes.
    QPointer<BrevalundInventoryView> self(this);
    ApiClientIntegrations* integrations = &m_api.integrations();
    const DossierToken token = m_company.token();
    const QDate date = m_date;
    const QString method = m_method;
    const std::optional<QString> warehouse =
        m_warehouse ? std::optional<QString>(QString::number(*m_warehouse)) : std::nullopt;
    // Either the answer or the failure's text is set after the try, and the code below branches on
    // which.
    std::optional<Json> answer;
    QString failure;
    try {
        Json read = co_await integrations->brevalundInventory(token, date, method, warehouse);
        answer = std::move(read);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (answer) {
        // If request 3 is answered after request 4 has started, 3 is not equal to 4: its rows are
        // dropped and only its warehouses are kept.
        if (generation == m_generation) {
            applyAnswer(*answer);
            co_return;
        }
        // Even a superseded answer brings its warehouses: they are the shop's, whatever the filter.
        try {
            std::vector<WarehouseChoice> choices = warehouseChoices(*answer);
            if (!choices.empty()) {
                m_warehouses = std::move(choices);
                refreshFilters();
            }
        } catch (const std::exception&) {
            // An unreadable list of a superseded answer changes nothing.
        }
        co_return;
    }
    // The failure of an outdated request is not reported; the newer one brings its own result and
    // still owns m_loading.
    if (generation != m_generation)
        co_return;
    m_loading = false;
    // Without this a resize across the phone limit would draw the former answer over the error;
    // with no inventory showAnswer() returns before it touches the body.
    m_inventory.reset();
    showBody(new ErrorMessage(failure, [self] {
        if (self)
            self->reload();
    }));
}

// Takes an answer as the current one, whichever request it came from, and leaves either its rows
// or an error with a retry on screen.
void BrevalundInventoryView::applyAnswer(const Json& answer)
{
    // Outdates whatever request is still out, so that its answer cannot replace this one later.
    ++m_generation;
    m_loading = false;
    std::shared_ptr<Inventory> read;
    std::vector<WarehouseChoice> choices;
    QString failure;
    try {
        // Read before the inventory, so that a readable list of warehouses is kept even when
        // readInventory() throws.
        choices = warehouseChoices(answer);
        read = std::make_shared<Inventory>(readInventory(answer));
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // An answer without warehouses leaves the known ones in place, and with them the user's means
    // of switching back.
    if (!choices.empty()) {
        m_warehouses = std::move(choices);
        refreshFilters();
    }
    if (!read) {
        m_inventory.reset();
        QPointer<BrevalundInventoryView> self(this);
        showBody(new ErrorMessage(failure, [self] {
            if (self)
                self->reload();
        }));
        return;
    }
    m_inventory = read;
    // The model shares the inventory through the shared_ptr. The flag is true when no single
    // warehouse is chosen.
    m_rows->setInventory(m_inventory, !m_warehouse);
    // Must come before showAnswer(), which asks the model's row count to tell an empty search
    // result from rows to show.
    m_rows->setSearch(m_search->text());
    showAnswer();
}

void BrevalundInventoryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool phone = Responsive::isPhone(this);
    // Only crossing the phone limit matters; rebuilding the body at each step of a resize would
    // also lose the scroll position each time.
    if (phone == m_phone)
        return;
    m_phone = phone;
    m_search->setVisible(!phone);
    // During a load the spinner stays; applyAnswer() will build the body for the new width anyway.
    if (!m_loading)
        showAnswer();
}

// Builds the whole body anew from m_inventory and the model, for an answer, a changed search or a
// changed layout. With no inventory it leaves the present body, such as an error, where it is.
void BrevalundInventoryView::showAnswer()
{
    m_phone = Responsive::isPhone(this);
    m_search->setVisible(!m_phone);
    if (!m_inventory)
        return;
    const Inventory& inventory = *m_inventory;
    if (!inventory.linked) {
        showBody(partner_ui::notice(icon::linkOff, Strings::of(u"rqinv.not_linked"_s)));
        return;
    }
    const Palette& pal = Palette::current();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString value = amountText(inventory.totalValue) + u' ' + inventory.currency;
    // The figures come from the inventory, not from the model, so a search narrows the rows below
    // but not these totals. A missing product count shows as 0.
    column->addWidget(
        new KpiRow({partner_ui::kpi(Strings::of(u"rqinv.total_products"_s),
                                    QString::number(static_cast<qint64>(inventory.products.value_or(0)))),
                    partner_ui::kpi(Strings::of(u"rqinv.total_value"_s), value,
                                    Strings::of(inventory.lastCost ? u"rqinv.method_last"_s : u"rqinv.method_wac"_s)),
                    partner_ui::kpi(Strings::of(u"rqinv.total_quantity"_s), quantityText(inventory.totalQuantity))},
                   200, 8));
    // Adds nothing for a count of zero, not even the spacing, so a stock without such lines goes
    // straight from the figures to the rows.
    const auto warning = [&](const QString& key, std::int64_t count, const QString& name) {
        if (count <= 0)
            return;
        column->addSpacing(8);
        column->addWidget(partner_ui::warningBox(
            name, Strings::plural(key, count, {{u"count"_s, QString::number(count)}}), pal.warning(), body));
    };
    warning(u"rqinv.warn_negative"_s, inventory.negativeLines, u"warnNegative"_s);
    warning(u"rqinv.warn_no_cost"_s, inventory.noCostLines, u"warnNoCost"_s);
    column->addSpacing(10);
    // Two kinds of empty: no lines in the answer at all for this date, or lines that the search
    // hides. With 40 lines and a search matching none, the second notice appears.
    if (inventory.lines.empty()) {
        column->addWidget(
            partner_ui::notice(icon::inventory, Strings::of(u"rqinv.empty"_s, {{u"date"_s, dateLabel(m_date)}})), 1);
    } else if (m_rows->rowCount() == 0) {
        column->addWidget(partner_ui::notice(icon::searchOff, Strings::of(u"rqinv.no_match"_s)), 1);
    } else if (m_phone) {
        // Tiles painted as they scroll into view, as the table's rows are.
        auto* tiles = new QListView(body);
        tiles->setObjectName(u"inventoryTiles"_s);
        tiles->setModel(m_rows);
        tiles->setModelColumn(InventoryRows::product);
        // A Qt view does not take ownership of its delegate, so the parent given here is what
        // deletes it along with the list.
        tiles->setItemDelegate(new InventoryTileDelegate(tiles));
        tiles->setSelectionMode(QAbstractItemView::NoSelection);
        tiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Every tile keeps room for a name on two lines: one height, so thousands lay out at once.
        tiles->setUniformItemSizes(true);
        tiles->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        tiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        followTheme(tiles, [tiles] {
            const Palette& pal = Palette::current();
            applyStyle(tiles, {StyleRule(u"QListView#inventoryTiles"_s)
                                   .background(pal.surface())
                                   .border(pal.border())
                                   .radius(Radii::card)});
        });
        column->addWidget(tiles, 1);
    } else {
        auto* table = new QTableView(body);
        table->setObjectName(u"inventoryTable"_s);
        // Comes before the header calls below, because the sections they size exist only once the
        // model is set.
        table->setModel(m_rows);
        table->setItemDelegateForColumn(InventoryRows::product, new ProductCellDelegate(table));
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setShowGrid(false);
        table->setWordWrap(false);
        table->setMouseTracking(true);
        table->verticalHeader()->hide();
        table->verticalHeader()->setDefaultSectionSize(44);
        // With fixed heights the view need not measure the contents of the rows, however many
        // there are.
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        QHeaderView* header = table->horizontalHeader();
        header->setHighlightSections(false);
        header->setSectionResizeMode(QHeaderView::Fixed);
        // These widths add up to 752, which leaves 248 of a 1000-pixel viewport to the product
        // column. Inside the loop, column is the section's number and hides the layout of that
        // name.
        const std::pair<int, int> widths[] = {{InventoryRows::reference, 120}, {InventoryRows::quantity, 90},
                                              {InventoryRows::unitCost, 140},  {InventoryRows::value, 120},
                                              {InventoryRows::source, 142},    {InventoryRows::category, 140}};
        for (const auto& [column, width] : widths)
            header->resizeSection(column, width);
        // After the call that fixes all sections, which would otherwise overwrite this mode.
        header->setSectionResizeMode(InventoryRows::product, QHeaderView::Stretch);
        followTheme(table, [table] {
            const Palette& pal = Palette::current();
            applyStyle(table, {StyleRule(u"QTableView#inventoryTable"_s)
                                   .background(pal.surface())
                                   .border(pal.border())
                                   .radius(Radii::card)});
        });
        column->addWidget(table, 1);
    }
    showBody(body);
}

// Cancelling the picker changes nothing; a picked date goes through setValuationDate() and so
// reloads.
QCoro::Task<void> BrevalundInventoryView::pickDate()
{
    QPointer<BrevalundInventoryView> self(this);
    DatePickerOptions options;
    options.firstDate = QDate(2000, 1, 1);
    // The picker is given today as its last day, so a future valuation is not on offer.
    options.lastDate = QDate::currentDate();
    const std::optional<QDate> picked = co_await showDatePicker(this, m_date, options);
    if (self && picked)
        self->setValuationDate(*picked);
}

// Downloads the CSV for the date, method and warehouse set at the click and offers it for saving.
// The search text is not part of the request, so the file is not narrowed by it.
QCoro::Task<void> BrevalundInventoryView::exportCsv()
{
    // Guards against a second run while the first is still downloading or waiting in the save
    // step.
    if (m_exporting)
        co_return;
    QPointer<BrevalundInventoryView> self(this);
    m_exporting = true;
    // Shows the button busy before the first await.
    refreshFilters();
    ApiClientIntegrations* integrations = &m_api.integrations();
    const DossierToken token = m_company.token();
    const QDate date = m_date;
    const QString method = m_method;
    const std::optional<QString> warehouse =
        m_warehouse ? std::optional<QString>(QString::number(*m_warehouse)) : std::nullopt;
    try {
        DownloadedFile file = co_await integrations->downloadBrevalundInventoryCsv(token, date, method, warehouse);
        // Left meanwhile: nothing is offered for saving.
        if (self) {
            const bool saved = co_await saveFileWithFeedback(self, file.fileName, file.bytes);
            (void)saved;
        }
    } catch (const ApiException& e) {
        // Failures of the service appear as a message bar, anything else as a save error. Both
        // need the view as their context, so they are dropped once it is gone.
        if (self)
            MessageBar::show(self, failureText(e), kErrorBarColour, kInventoryBarTime);
    } catch (const std::exception&) {
        if (self)
            showSaveError(self, std::current_exception());
    }
    // Checked again, because the view can also be closed during the save itself.
    if (!self)
        co_return;
    // Reached after a save, a cancelled save and a reported failure alike, so the button comes
    // back in each case.
    m_exporting = false;
    refreshFilters();
}

} // namespace kv
