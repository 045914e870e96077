/*
 * Shows a company's key figures for a chosen period, with to-do chips, a monthly chart and the top
 * customers and suppliers. The header and period chips are made once, while the body is rebuilt
 * from the JSON answer of a live query. Choosing a period stores it, refreshes the header and runs
 * the query again; `fetch` reads the stored period at that moment, so state must be set before a
 * run. Cards and chips lead to other tabs through the callback given at construction. The chart
 * type is shared by the whole program and changes without a new request.
 */
#include "features/dashboard/ui/dashboard_view.h"
#include "features/dashboard/ui/surface_card.h"
#include "features/dashboard/ui/shown_amount.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "features/dashboard/ui/kpi_card.h"
#include "features/dashboard/ui/monthly_chart.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/live_results.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/date_range_picker.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/reports.h"
#include "shell/shortcut_dispatcher.h"
#include "shell/shortcut_table.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/theme_catalogue.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace dashboard;

namespace {

// One chart type for every dashboard of the running program; it outlives the tab.
MonthlyChart::Kind gChartKind = MonthlyChart::Kind::bars;

constexpr int kKpiMinWidth = 240;
constexpr int kKpiSpacing = 12;
constexpr int kChartHeight = 220;
// The lists stand side by side only above this width: at exactly 900 they are still stacked.
constexpr int kSideBySideWidth = 900;
constexpr int kTopBarHeight = 5;
constexpr int kChipGap = 8;

// The chosen chip or chart type stands out in the accent's soft tint.
void markable(QAbstractButton* button)
{
    const Palette& palette = Palette::current();
    // The selector is the button's own class name, so one helper serves the period chips
    // (`QPushButton`) and the chart switches (`QToolButton`). The `:checked` rule shows only on
    // buttons made checkable. Colours are read from the palette at the time of the call.
    const QString type = QString::fromLatin1(button->metaObject()->className());
    applyStyle(button, {StyleRule(type)
                            .background(palette.surface())
                            .border(palette.border())
                            .radius(Radii::control)
                            .padding(u"5px 12px"_s),
                        StyleRule(type + u":checked"_s)
                            .background(palette.accentSoft())
                            .border(palette.accent())
                            .color(palette.accent())
                            .fontWeight(600)});
}

// Taps on a key-figure card open the tab behind it.
class TapFilter : public QObject {
public:
    // The target is also the filter's parent, so the filter is deleted with the card and callers
    // need not keep a pointer to it.
    TapFilter(QWidget* target, std::function<void()> tap) : QObject(target), m_tap(std::move(tap))
    {
        target->installEventFilter(this);
        target->setCursor(Qt::PointingHandCursor);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            m_tap();
        // False lets the event travel on, so the card still handles it as usual.
        return false;
    }

private:
    std::function<void()> m_tap;
};

// Two lists side by side on a wide screen, one above the other otherwise.
class TopListsRow : public QWidget {
public:
    TopListsRow(QWidget* first, QWidget* second)
    {
        // Starts stacked; the direction is settled by the first resize. Equal stretch gives both
        // lists the same share of the width once they stand side by side.
        m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(kKpiSpacing);
        m_layout->addWidget(first, 1);
        m_layout->addWidget(second, 1);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        m_layout->setDirection(width() > kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        QWidget::resizeEvent(event);
    }

private:
    QBoxLayout* m_layout;
};

// Builds one ranked list as a card: a heading with a button that calls `seeAll`, then a name, an
// amount and a thin bar for each row. The rows are shown in the order given; nothing is sorted
// here.
QWidget* topList(const QString& name, const QString& title, const Json& rows, const QColor& colour,
                 const std::function<void()>& seeAll)
{
    auto* box = surfaceCard(name);
    auto* column = new QVBoxLayout(box);
    const int pad = Spacing::card();
    column->setContentsMargins(pad, pad, pad, pad);
    auto* header = new QHBoxLayout;
    auto* heading = styledLabel(title, TextStyle::titleSmall);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    header->addWidget(heading, 1);
    auto* more = new QPushButton(Strings::of(u"dash.see_all"_s));
    more->setObjectName(name + u"SeeAll"_s);
    more->setFlat(true);
    // `box` is the connection's context, so the link ends with the card. The connection keeps its
    // own copy of `seeAll`, which therefore may be a temporary at the caller.
    QObject::connect(more, &QPushButton::clicked, box, seeAll);
    header->addWidget(more);
    column->addLayout(header);
    if (rows.empty()) {
        column->addWidget(styledLabel(Strings::of(u"dash.top_empty"_s), TextStyle::bodySmall,
                                      {.tone = TextTone::muted}));
        return box;
    }
    // The largest amount has to be known before the first bar is drawn, hence a pass of its own.
    // Each list has its own scale, so bar lengths compare rows within a list, not customers with
    // suppliers.
    Decimal scale;
    for (const auto& row : rows)
        scale = std::max(scale, readDecimal(row.value("amount", Json())));
    for (const auto& row : rows) {
        const Decimal amount = readDecimal(row.value("amount", Json()));
        auto* line = new QHBoxLayout;
        auto* partyName = styledLabel(readText(row.value("name", Json())), TextStyle::bodyMedium);
        line->addWidget(partyName, 1);
        line->addWidget(styledLabel(shownAmount(amount), TextStyle::amount));
        column->addLayout(line);
        auto* bar = new QProgressBar;
        bar->setTextVisible(false);
        bar->setRange(0, 1000);
        bar->setFixedHeight(kTopBarHeight);
        // The bar counts in thousandths: a share of 0.25 gives 250, and 0.3337 gives 333.7,
        // rounded to 334. The clamp keeps the value inside the bar's range of 0 to 1000, since
        // QProgressBar ignores a value outside it.
        bar->setValue(int(std::lround(std::clamp(shareOfScale(amount, scale), 0.0, 1.0) * 1000)));
        applyStyle(bar, {StyleRule(u"QProgressBar"_s).noBorder().background(Palette::current().surfaceAlt()).radius(2),
                         StyleRule(u"QProgressBar::chunk"_s).background(colour).radius(2)});
        column->addWidget(bar);
    }
    return box;
}

} // namespace

DashboardView::DashboardView(ApiClient& api, Company company, FiscalYear fiscalYear, OpenTab openTab, Now now,
                             QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_year(std::move(fiscalYear)),
      m_openTab(std::move(openTab)), m_now(std::move(now))
{
    setObjectName(u"DashboardView"_s);
    // The query calls `fetch` anew at each run, so it picks up the period in force then and needs
    // no arguments.
    m_query = new LiveQuery<Json>([this] { return fetch(); }, {}, this);

    auto* column = new QVBoxLayout(this);
    const int margin = Spacing::page() + 8;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(Spacing::gap());

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = styledLabel(Strings::of(u"dash.title"_s), TextStyle::headlineSmall);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    titles->addWidget(title);
    m_subtitle = styledLabel({}, TextStyle::bodyMedium, {.tone = TextTone::muted});
    m_subtitle->setObjectName(u"dashSubtitle"_s);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    auto* refresh = new QToolButton;
    refresh->setObjectName(u"dashRefresh"_s);
    refresh->setIcon(makeIcon(u"refresh"_s, PaletteRole::inkMuted));
    refresh->setToolTip(Shortcuts::tip(Strings::of(u"common.refresh"_s), u"refresh"_s));
    connect(refresh, &QToolButton::clicked, this, [this] { m_query->run(); });
    header->addWidget(refresh, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* chips = new QWidget;
    auto* flow = new FlowLayout(kChipGap, chips);
    const struct {
        DashPeriod period;
        QString key;
    } periods[] = {{DashPeriod::week, u"dash.period_7d"_s},       {DashPeriod::month, u"dash.period_1m"_s},
                   {DashPeriod::halfYear, u"dash.period_6m"_s},   {DashPeriod::year, u"dash.period_1y"_s},
                   {DashPeriod::fiscalYear, u"dash.period_fy"_s}, {DashPeriod::all, u"dash.period_all"_s},
                   {DashPeriod::custom, u"dash.period_custom"_s}};
    for (const auto& p : periods) {
        auto* chip = new QPushButton(Strings::of(p.key, {{u"fy"_s, m_year.code}}));
        chip->setObjectName(u"dash-period-"_s + periodName(p.period));
        chip->setCheckable(true);
        // The period travels with the chip as a property, from which `refreshHeader` reads it back
        // to decide which chip is lit.
        chip->setProperty("period", int(p.period));
        markable(chip);
        if (p.period == DashPeriod::custom)
            chip->setIcon(makeIcon(u"date_range"_s, PaletteRole::inkMuted));
        const DashPeriod period = p.period;
        connect(chip, &QPushButton::clicked, this, [this, period] {
            if (period == DashPeriod::custom)
                launch(pickCustom(), u"dashboard custom range"_s);
            else
                setPeriod(period);
            // A checkable button flips its own mark on a click, before this handler runs, and the
            // chips are in no exclusive group. The marks are therefore set again from `m_period`:
            // otherwise a click on the chosen chip would leave it unlit, as `setPeriod` returns
            // early there, and Custom would light up beside the old choice while its picker is
            // open.
            refreshHeader();
        });
        flow->addWidget(chip);
        m_chips << chip;
    }
    column->addWidget(chips);

    // The first callback turns an answer into the body, the second runs the query again on the
    // results widget's request.
    auto* results = new LiveResults<Json>(
        m_query, [this](const Json& answer) { return buildBody(answer); }, [this] { m_query->run(); });
    results->setObjectName(u"dashResults"_s);
    column->addWidget(results, 1);

    new ShortcutScope(this, ShortcutHandlers{{u"refresh"_s, [this] { m_query->run(); }}});
    refreshHeader();
    // The first run comes last, when the results widget exists and the header already names the
    // period being loaded.
    m_query->run();
}

// The query is a child object, deleted by the base class only after this class's own members are
// gone. Disposing of it here happens while the company, year and period that `fetch` reads still
// exist.
DashboardView::~DashboardView() { m_query->dispose(); }

// Null until an answer has been laid out. A switch of type or a new answer replaces the chart, so
// callers should ask again and not keep the pointer.
MonthlyChart* DashboardView::chart() const { return findChild<MonthlyChart*>(); }

std::optional<DateRange> DashboardView::currentRange() const
{
    // Worked out from the clock at each call, so a view left open overnight uses the new day at
    // its next refresh. `m_custom` is passed along whatever the period is.
    return periodRange(m_period, nowFrom(m_now).date(), m_custom);
}

QCoro::Task<Json> DashboardView::fetch()
{
    const auto range = currentRange();
    // Both stay empty when the period has no range. Otherwise they are local midnights: 1 to 31
    // March goes out as 1 March 00:00 and 31 March 00:00. "All" is told to the service by a flag
    // of its own.
    std::optional<QDateTime> from, to;
    if (range) {
        from = QDateTime(range->start, QTime(0, 0));
        to = QDateTime(range->end, QTime(0, 0));
    }
    co_return co_await m_api.reports().dashboard(m_company.token(), m_year.id, m_period == DashPeriod::all, from, to);
}

void DashboardView::setPeriod(DashPeriod period)
{
    // Choosing the current period again costs no request. Custom is exempt because its dates can
    // change while the period stays the same: going from a custom March to a custom April must
    // still reload.
    if (period == m_period && period != DashPeriod::custom)
        return;
    m_period = period;
    refreshHeader();
    m_query->run();
}

QCoro::Task<void> DashboardView::pickCustom()
{
    // The view may be closed while the picker is open. After the wait `self` has to be checked
    // before any member is touched.
    QPointer<DashboardView> self(this);
    // The picker opens on the last custom range, else on the range now shown, else on the whole
    // fiscal year, which is the case left when the current period has no range.
    std::optional<DateRange> initial = m_custom ? m_custom : currentRange();
    if (!initial)
        initial = DateRange{m_year.startsOn.date(), m_year.endsOn.date()};
    const QDate first(2000, 1, 1);
    // Dates can be picked up to the end of next year: on any day of 2030 the last one is 31
    // December 2031.
    const QDate last(nowFrom(m_now).date().year() + 1, 12, 31);
    const std::optional<DateRange> picked =
        co_await showDateRangePicker(this, initial, m_company.vatRegime, first, last);
    if (!self)
        co_return;
    if (picked) {
        // Must be stored before `setPeriod`, which refreshes the header and starts the query, both
        // of which read it. A cancelled picker skips this and leaves the former range and period
        // in force.
        m_custom = picked;
        setPeriod(DashPeriod::custom);
    }
    refreshHeader();
}

// Brings the subtitle, the chips' marks and the custom chip's text in line with the stored period.
// It can be called at any time and starts no request: `setChecked` does not emit `clicked`, so the
// chip handlers are not set off.
void DashboardView::refreshHeader()
{
    m_subtitle->setText(subtitle(m_period, m_year.code, currentRange()));
    for (auto* chip : std::as_const(m_chips)) {
        const auto period = DashPeriod(chip->property("period").toInt());
        chip->setChecked(period == m_period);
        // The chip shows its dates only while the custom period is in force. With another period
        // it returns to the general label, though `m_custom` is kept for the next opening of the
        // picker.
        if (period == DashPeriod::custom)
            chip->setText(m_period == DashPeriod::custom && m_custom ? customChipLabel(*m_custom)
                                                                     : Strings::of(u"dash.period_custom"_s));
    }
}

// Lays out a whole new page for each answer and changes nothing in the old one. A missing key is
// read as a null value through the `read...` helpers. The result has no parent yet; the caller
// places it.
QWidget* DashboardView::buildBody(const Json& answer)
{
    const Palette& palette = Palette::current();
    const Json kpis = readObject(answer.value("kpis", Json()));
    const Json vat = readObject(answer.value("vat", Json()));
    const auto kpi = [&](const char* key) { return readDecimal(kpis.value(key, Json())); };
    const auto count = [&](const char* key) { return readWhole(kpis.value(key, Json())); };
    // Returns a handler that outlives this call, so it holds `this` and the tab's name by value.
    // The helpers above capture by reference and may be used only while the page is being built.
    // Without an `m_openTab` callback a click does nothing.
    const auto open = [this](const QString& tab) {
        return [this, tab] {
            if (m_openTab)
                m_openTab(tab);
        };
    };

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());

    // To-dos.
    auto* todos = new QWidget;
    auto* todoFlow = new FlowLayout(kChipGap, todos);
    // Adds one chip to the flow. An empty `tab` makes it purely informative, with no click
    // handler.
    const auto todo = [&](const QString& name, const QString& text, const QColor& colour, const QString& tab) {
        auto* chip = new QPushButton(text);
        chip->setObjectName(name);
        QColor tint = colour;
        // An alpha of 28 out of 255 is a tint of about 11 %. The same 28 goes into the ink
        // calculation below; change both together, or the text colour is chosen for a background
        // that is not the one shown.
        tint.setAlpha(28);
        // The tone's own shade when it reads on its tint over the page, else a deeper one.
        const QColor ink = readableOnTint(colour, 28.0 / 255.0, Palette::current().background());
        applyStyle(chip, {StyleRule(u"QPushButton"_s)
                              .color(ink)
                              .background(tint)
                              .border(colour)
                              .radius(Radii::control)
                              .padding(u"4px 10px"_s)
                              .fontWeight(600)});
        if (!tab.isEmpty())
            connect(chip, &QPushButton::clicked, page, open(tab));
        todoFlow->addWidget(chip);
    };
    // The chips stay in place at a count of zero and only change colour: 0 documents shows the
    // success tone, 1 or more the warning tone. The bank chip follows the same rule with blue.
    const std::int64_t documents = count("documents_to_validate");
    const std::int64_t bank = count("bank_to_match");
    todo(u"dashTodoDocuments"_s, Strings::plural(u"dash.todo_documents"_s, documents, {{u"n"_s, QString::number(documents)}}),
         documents < 1 ? palette.success() : palette.warning(), u"documents"_s);
    todo(u"dashTodoBank"_s, Strings::plural(u"dash.todo_bank"_s, bank, {{u"n"_s, QString::number(bank)}}),
         bank < 1 ? palette.success() : toneColour(Tone::blue), u"bank"_s);
    const std::int64_t entries = count("entries_count");
    todo(u"dashTodoEntries"_s, Strings::plural(u"dash.entries_count"_s, entries, {{u"n"_s, QString::number(entries)}}),
         palette.inkMuted(), u"entries"_s);
    if (answer.value("source", Json()) == "documents")
        todo(u"dashSourceDocuments"_s, Strings::of(u"dash.source_documents"_s), palette.inkMuted(), {});
    column->addWidget(todos);

    // Key figures.
    const bool vatEmpty = vat.empty();
    // VAT has three cases. No VAT data gives the neutral label and "-". An amount due of 120 gives
    // the due label, 120 and the warning tone. An amount due of 0 with a refund of 45 gives the
    // refund label, 45 and the success tone; zero on both sides also lands in this last case.
    const bool vatDue = readDecimal(vat.value("amount_due", Json())) > Decimal{};
    const QString vatLabel = readText(vat.value("label", Json()));
    const Decimal result = kpi("result");
    // Makes a card and, when a tab is named, a tap that opens it. Revenue and expenses name none,
    // so they get neither the tap nor the hand cursor.
    const auto kpiCard = [&](const QString& name, const QString& label, const QString& value, const QColor& colour,
                             const QString& tab) -> QWidget* {
        auto* figure = new KpiCard(label.toUpper(), value, {}, colour);
        figure->setObjectName(name);
        if (!tab.isEmpty())
            new TapFilter(figure, open(tab));
        return figure;
    };
    column->addWidget(new KpiRow(
        {kpiCard(u"dashKpiRevenue"_s, Strings::of(u"dash.kpi_revenue"_s), shownAmount(kpi("revenue")),
                 palette.success(), {}),
         kpiCard(u"dashKpiExpenses"_s, Strings::of(u"dash.kpi_expenses"_s), shownAmount(kpi("expenses")),
                 palette.error(), {}),
         kpiCard(u"dashKpiVat"_s,
                 vatEmpty
                     ? Strings::of(u"dash.kpi_vat"_s)
                     : Strings::of(vatDue ? u"dash.kpi_vat_due"_s : u"dash.kpi_vat_refund"_s, {{u"label"_s, vatLabel}}),
                 vatEmpty ? u"-"_s
                          : shownAmount(readDecimal(vat.value(vatDue ? "amount_due" : "amount_refund", Json()))),
                 vatDue ? palette.warning() : palette.success(), u"vat"_s),
         kpiCard(u"dashKpiBank"_s, Strings::of(u"dash.kpi_bank"_s), shownAmount(kpi("bank_balance")),
                 toneColour(Tone::blue), u"bank"_s)},
        kKpiMinWidth, kKpiSpacing, 4));
    // A result of exactly zero counts as good and takes the success colour; a loss takes the
    // warning colour.
    column->addWidget(
        new KpiRow({kpiCard(u"dashKpiResult"_s, Strings::of(u"dash.kpi_result"_s), shownAmount(result),
                            result >= Decimal{} ? palette.success() : palette.warning(), u"annual_accounts"_s),
                    kpiCard(u"dashKpiCustomers"_s, Strings::of(u"dash.kpi_customers_open"_s),
                            shownAmount(kpi("customers_open")), palette.accent(), u"third_parties"_s),
                    kpiCard(u"dashKpiSuppliers"_s, Strings::of(u"dash.kpi_suppliers_open"_s),
                            shownAmount(kpi("suppliers_open")), palette.accent(), u"third_parties"_s)},
                   kKpiMinWidth, kKpiSpacing, 3));

    // The monthly chart.
    QStringList months;
    // Filled in step with `months`: the same index must mean the same month in both, so an entry
    // is added to the two together.
    std::vector<MonthFigures> figures;
    for (const auto& month : readObjects(answer.value("monthly", Json()))) {
        months << readText(month.value("month", Json()));
        figures.push_back({readDecimal(month.value("revenue", Json())), readDecimal(month.value("expenses", Json()))});
    }
    auto* chartCard = surfaceCard(u"dashChartCard"_s);
    auto* chartColumn = new QVBoxLayout(chartCard);
    const int pad = Spacing::card();
    chartColumn->setContentsMargins(pad, pad, pad, pad);
    auto* chartHeader = new QHBoxLayout;
    auto* chartTitle = styledLabel(Strings::of(u"dash.chart_title"_s), TextStyle::titleSmall);
    chartHeader->addWidget(chartTitle);
    chartHeader->addSpacing(kKpiSpacing);
    // The legend's colours must match those handed to `MonthlyChart` below: success for revenue,
    // accent for expenses.
    for (const auto& [key, colour] : {std::pair{u"dash.legend_revenue"_s, palette.success()},
                                      std::pair{u"dash.legend_expenses"_s, palette.accent()}}) {
        auto* dot = new QLabel;
        dot->setFixedSize(10, 10);
        applyStyle(dot, {StyleRule(u"QLabel"_s).background(colour).radius(3)});
        chartHeader->addWidget(dot);
        chartHeader->addWidget(styledLabel(Strings::of(key), TextStyle::labelMedium, {.tone = TextTone::muted}));
    }
    chartHeader->addStretch(1);
    // The chart has a layout of its own, so a change of type replaces the chart alone and leaves
    // the header and its switches untouched.
    auto* chartSlot = new QVBoxLayout;
    const QString period = periodName(m_period);
    // Captures by value because the switches call it long after this method has returned;
    // `palette` is copied too, though it is a reference here. `gChartKind` is a global and is read
    // at each call, so the latest choice counts.
    const auto showChart = [chartSlot, months, figures, palette, period] {
        clearLayout(chartSlot);
        auto* chart = new MonthlyChart(gChartKind, months, figures, palette.success(), palette.accent());
        chart->setObjectName(u"dashChart"_s);
        chart->setFixedHeight(kChartHeight);
        chartSlot->addWidget(chart);
        qCDebug(lcUi).noquote() << "dashboard shown" << period
                                << (gChartKind == MonthlyChart::Kind::bars ? "bars" : "area") << "months"
                                << months.size();
    };
    QList<QToolButton*> switches;
    for (const auto& [name, kind, icon, tip] :
         {std::tuple{u"dash-chart-bars"_s, MonthlyChart::Kind::bars, u"bar_chart"_s, u"dash.chart_bars"_s},
          std::tuple{u"dash-chart-area"_s, MonthlyChart::Kind::area, u"show_chart"_s, u"dash.chart_area"_s}}) {
        auto* button = new QToolButton;
        button->setObjectName(name);
        button->setCheckable(true);
        button->setChecked(kind == gChartKind);
        markable(button);
        button->setIcon(makeIcon(icon, PaletteRole::ink));
        button->setToolTip(Strings::of(tip));
        switches << button;
        chartHeader->addWidget(button);
    }
    // Connected in a second loop because each handler copies `switches` and uses both entries.
    // Within the first loop the bars button would copy a list of one, and `switches[1]` would be
    // out of range.
    for (auto* button : switches) {
        const auto kind = button == switches[0] ? MonthlyChart::Kind::bars : MonthlyChart::Kind::area;
        connect(button, &QToolButton::clicked, chartCard, [switches, kind, showChart] {
            // Must be set before `showChart`, which reads it. Both marks are then set outright, so
            // clicking the active type does not leave it unlit.
            gChartKind = kind;
            switches[0]->setChecked(kind == MonthlyChart::Kind::bars);
            switches[1]->setChecked(kind == MonthlyChart::Kind::area);
            showChart();
        });
    }
    chartColumn->addLayout(chartHeader);
    chartColumn->addLayout(chartSlot);
    // The first drawing, with the type last chosen in any dashboard; later ones come from the
    // switches.
    showChart();
    column->addWidget(chartCard);

    // Top parties.
    column->addWidget(new TopListsRow(
        topList(u"dashTopCustomers"_s, Strings::of(u"dash.top_customers"_s),
                topRows(answer.value("top_customers", Json())), palette.success(), open(u"third_parties"_s)),
        topList(u"dashTopSuppliers"_s, Strings::of(u"dash.top_suppliers"_s),
                topRows(answer.value("top_suppliers", Json())), palette.accent(), open(u"third_parties"_s))));
    // Takes up the spare height on a tall window, so the cards stay together at the top.
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page follow the width of the viewport, which is what makes the chips wrap and the
    // top lists change between side by side and stacked. `setWidget` hands the page to the scroll
    // area, so it is deleted with it.
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    return scroll;
}

} // namespace kv
