/*
 * Loads one fiscal year's trial balance and shows key figures above the account lines, which
 * appear as a plain table or as a data grid depending on the user's setting. The constructor wires
 * the query to a results widget, which calls buildPage with the loaded balance. buildPage makes
 * the figures and an empty list container, keeps a copy of the balance and calls fillList.
 * fillList can then run again on its own when the setting changes, working from that copy, so the
 * container and the copy must both be set before it is called.
 */
#include "features/dashboard/ui/trial_balance_view.h"
#include "features/dashboard/ui/shown_amount.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "features/dashboard/logic/trial_balance_figures.h"
#include "features/dashboard/ui/kpi_card.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/live_results.h"
#include "kit/controls/small_controls.h"
#include "kit/grid/data_grid.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/reports.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace dashboard;

namespace {

constexpr int kFigureMinWidth = 200;
constexpr int kFigureSpacing = 12;

// Enabled is the only flag, so a cell can be neither selected nor edited. The number switch picks
// both the figure font and right alignment. The table that receives the item through setItem owns
// it.
QTableWidgetItem* cell(const QString& text, bool number, bool bold = false)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    QFont font = TextStyles::font(number ? TextStyle::amount : TextStyle::bodyMedium);
    font.setBold(bold);
    item->setFont(font);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The lines as the data grid reads them: account, label, the two movements and the two
// balance sides, in the columns' order below.
class TrialBalanceRows : public GridRows {
public:
    // The lines are held by value, so the grid's rows do not depend on how long the view keeps its
    // own balance.
    explicit TrialBalanceRows(std::vector<TrialBalanceLine> lines) : m_lines(std::move(lines)) {}
    int count() const override { return int(m_lines.size()); }
    GridValue value(int row, int column) const override
    {
        const TrialBalanceLine& line = m_lines[std::size_t(row)];
        // The indexes must follow the order given to setColumns in buildGrid. Columns 4 and 5 are
        // both derived from the line's one balance, and 5 is reached through the default branch.
        switch (column) {
        case 0:
            return line.number;
        case 1:
            return line.label;
        case 2:
            return line.debit.toDecimal();
        case 3:
            return line.credit.toDecimal();
        case 4:
            return debitBalance(line.balance.toDecimal());
        default:
            return creditBalance(line.balance.toDecimal());
        }
    }
    // Amounts as the table writes them; a zero balance side stays blank.
    std::optional<QString> text(int row, int column) const override
    {
        // The account and label columns have no text of their own here. They must return before
        // the std::get below, which throws when the value does not hold a Decimal.
        if (column < 2)
            return std::nullopt;
        const GridValue shown = value(row, column);
        // Zero movements in columns 2 and 3 are written out; blanking starts at column 4.
        return shownAmount(std::get<Decimal>(shown), column >= 4);
    }
    // Names the row by its account rather than by its position in the list.
    QString key(int row) const override { return QString::number(m_lines[std::size_t(row)].accountId); }

private:
    std::vector<TrialBalanceLine> m_lines;
};

} // namespace

TrialBalanceView::TrialBalanceView(ApiClient& api, Company company, FiscalYear fiscalYear, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_year(std::move(fiscalYear))
{
    setObjectName(u"TrialBalanceView"_s);
    // The token and the year's id are copied out so that the loader captures them by value and
    // does not refer to the view. The client is captured by reference and has to outlive the
    // query.
    const DossierToken token = m_company.token();
    const std::int64_t year = m_year.id;
    m_query = new LiveQuery<TrialBalance>(
        [&api = m_api, token, year]() -> QCoro::Task<TrialBalance> {
            co_return co_await api.reports().trialBalance(token, year);
        },
        {}, this);
    auto* column = new QVBoxLayout(this);
    const int margin = Spacing::page();
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(Spacing::gap());
    auto* title = new QLabel(Strings::of(u"balance.title"_s, {{u"code"_s, m_year.code}}));
    title->setObjectName(u"balanceTitle"_s);
    QFont semiBold = TextStyles::font(TextStyle::titleLarge);
    semiBold.setWeight(QFont::DemiBold);
    title->setFont(semiBold);
    column->addWidget(title);
    // A failed load offers no retry here: leaving and reopening the tab tries again.
    auto* results =
        new LiveResults<TrialBalance>(m_query, [this](const TrialBalance& balance) { return buildPage(balance); });
    results->setObjectName(u"balanceResults"_s);
    column->addWidget(results, 1);
    // Switching the grid mode in the settings changes the form without a new request.
    AppPreferences::instance().state.listen(this, [this](const AppPreferencesState& state) {
        if (m_list && state.gridMode != m_gridForm)
            fillList();
    });
    // Started last, once the results widget and the settings listener are in place.
    m_query->run();
}

// Disposed of here, while the view's members and child widgets still exist; Qt deletes the
// children only afterwards, in the base class's destructor.
TrialBalanceView::~TrialBalanceView() { m_query->dispose(); }

// Turns a loaded balance into a new page and points m_list and m_shown at it, so later calls of
// fillList work on this page and no longer on an earlier one.
QWidget* TrialBalanceView::buildPage(const TrialBalance& balance)
{
    const std::vector<AmountLine> lines = amountLines(balance.lines);
    const TrialBalanceFigures figures = trialBalanceFigures(lines, balance.result.toDecimal(), m_company.countryPack);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());

    const auto figure = [](const QString& name, const QString& label, Decimal value, const QString& caption,
                           std::optional<QColor> colour = std::nullopt) -> QWidget* {
        auto* card = new KpiCard(label, shownAmount(value), caption, colour);
        card->setObjectName(name);
        return card;
    };
    // Zero falls on the first side of both tests: a result of 0 is captioned as a profit in green,
    // and a VAT figure of 0 as payable in amber. A result of -500 is a loss in red, and a VAT
    // figure of -300 is recoverable in green.
    const bool profit = figures.result >= Decimal{};
    const bool payable = figures.vat >= Decimal{};
    column->addWidget(new KpiRow(
        {figure(u"balanceResult"_s, Strings::of(u"balance.result"_s), figures.result,
                Strings::of(profit ? u"balance.profit"_s : u"balance.loss"_s),
                toneColour(profit ? Tone::green : Tone::red)),
         figure(u"balanceCash"_s, Strings::of(u"balance.cash"_s), figures.cash, Strings::of(u"balance.cash_sub"_s)),
         figure(u"balanceCustomers"_s, Strings::of(u"balance.customers"_s), figures.customers,
                Strings::of(u"balance.customers_sub"_s)),
         figure(u"balanceSuppliers"_s, Strings::of(u"balance.suppliers"_s), figures.suppliers,
                Strings::of(u"balance.suppliers_sub"_s)),
         figure(u"balanceVat"_s, Strings::of(u"balance.vat"_s), figures.vat,
                Strings::of(payable ? u"balance.vat_payable"_s : u"balance.vat_recoverable"_s),
                toneColour(payable ? Tone::amber : Tone::green))},
        kFigureMinWidth, kFigureSpacing));

    auto* list = new QWidget;
    // Left empty here and filled by fillList, which finds this layout again through the widget and
    // casts it to QVBoxLayout; another kind of layout would break that cast.
    auto* slot = new QVBoxLayout(list);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(Spacing::tight * 2);
    column->addWidget(list, 1);
    m_list = list;
    // A copy, because the balance comes in by reference and is needed again when the grid mode
    // changes.
    m_shown = balance;
    fillList();
    return page;
}

// Replaces whatever the container holds with the form the setting asks for. Needs m_list and
// m_shown to be set; the key figures above are not touched.
void TrialBalanceView::fillList()
{
    auto* slot = static_cast<QVBoxLayout*>(m_list->layout());
    clearLayout(slot);
    // Remembered as the form on screen, which the settings listener compares with the new state.
    m_gridForm = AppPreferences::instance().current().gridMode;
    if (m_gridForm) {
        slot->addWidget(buildGrid(*m_shown), 1);
        // The grid's totals row holds the sums; the service's balance check is said below it.
        const QColor colour = toneColour(m_shown->isBalanced ? Tone::green : Tone::red);
        auto* status = new QWidget;
        status->setObjectName(u"balanceGridStatus"_s);
        auto* row = new QHBoxLayout(status);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Spacing::tight * 2);
        auto* glyph = new QLabel;
        // The icon changes along with the colour, so the outcome can be told without seeing the
        // colour.
        glyph->setPixmap(makeIcon(m_shown->isBalanced ? icon::checkCircle : icon::warning, colour)
                             .pixmap(IconSizes::menu, IconSizes::menu));
        row->addWidget(glyph);
        auto* text = new QLabel(Strings::of(m_shown->isBalanced ? u"balance.totals_balanced"_s
                                                                : u"balance.totals_unbalanced"_s));
        text->setObjectName(u"balanceGridStatusText"_s);
        text->setTextFormat(Qt::PlainText);
        text->setFont(TextStyles::font(TextStyle::labelLarge));
        applyStyle(text, {StyleRule(u"QLabel"_s).color(colour)});
        row->addWidget(text);
        row->addStretch(1);
        slot->addWidget(status);
    } else {
        slot->addWidget(buildTable(*m_shown), 1);
    }
    // Logs the number of lines, the balance flag and the form, but no account or amount.
    qCDebug(lcUi).noquote() << "trial balance shown" << m_shown->lines.size() << "lines"
                            << (m_shown->isBalanced ? "balanced" : "unbalanced") << (m_gridForm ? "grid" : "table");
}

// The rows take their own copy of the lines. Amounts reach the grid as decimals through value(),
// while their written form comes from text().
QWidget* TrialBalanceView::buildGrid(const TrialBalance& balance) const
{
    auto* grid = new DataGrid;
    grid->setObjectName(u"balanceGrid"_s);
    grid->setGridId(u"trial_balance"_s);
    const auto column = [](const QString& key, const QString& label, GridColumnKind kind, double width,
                           bool total = false) {
        GridColumn c = GridColumn::titled(key, label, kind, width);
        c.total = total;
        return c;
    };
    // The account number in the amounts' figures, read from the left like a text.
    GridColumn account = column(u"account"_s, u"grid.col.account"_s, GridColumnKind::number, 90);
    account.align = GridAlign::left;
    // This order is the index order of TrialBalanceRows: debit_balance, the fifth, is column 4
    // there. The four amount columns are flagged for a total, the account and the label are not.
    grid->setColumns({account,
                      column(u"label"_s, u"grid.col.account_label"_s, GridColumnKind::text, 320),
                      column(u"debit"_s, u"grid.col.debit"_s, GridColumnKind::amount, 120, true),
                      column(u"credit"_s, u"grid.col.credit"_s, GridColumnKind::amount, 120, true),
                      column(u"debit_balance"_s, u"grid.col.debit_balance"_s, GridColumnKind::amount, 120, true),
                      column(u"credit_balance"_s, u"grid.col.credit_balance"_s, GridColumnKind::amount, 120, true)});
    grid->setRows(std::make_shared<TrialBalanceRows>(balance.lines));
    return grid;
}

// Writes a row for each line and one more for the totals, which come from the balance as delivered
// and are not added up here. With 90 lines the table has 91 rows, and with none it has the totals
// row alone.
QWidget* TrialBalanceView::buildTable(const TrialBalance& balance) const
{
    const Palette& palette = Palette::current();
    auto* table = new QTableWidget(int(balance.lines.size()) + 1, 6);
    table->setObjectName(u"balanceTable"_s);
    table->setHorizontalHeaderLabels({Strings::of(u"balance.col_account"_s), Strings::of(u"balance.col_label"_s),
                                      Strings::of(u"balance.col_debit"_s), Strings::of(u"balance.col_credit"_s),
                                      Strings::of(u"balance.col_debit_balance"_s),
                                      Strings::of(u"balance.col_credit_balance"_s)});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setShowGrid(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Nothing to pick in it: Tab goes on to the next control instead of from cell to cell.
    table->setTabKeyNavigation(false);
    // The label column takes the width that the others leave.
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    int row = 0;
    for (const auto& line : balance.lines) {
        const Decimal amount = line.balance.toDecimal();
        table->setItem(row, 0, cell(line.number, true));
        // Account numbers use the figure font but read from the left, so the right alignment set
        // by cell() is overridden.
        table->item(row, 0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table->setItem(row, 1, cell(line.label, false));
        table->setItem(row, 2, cell(shownAmount(line.debit.toDecimal()), true));
        table->setItem(row, 3, cell(shownAmount(line.credit.toDecimal()), true));
        table->setItem(row, 4, cell(shownAmount(debitBalance(amount), true), true));
        table->setItem(row, 5, cell(shownAmount(creditBalance(amount), true), true));
        ++row;
    }
    // After the loop the row index equals the number of lines, which is the extra last row. The
    // balance check is spelled out in its label cell, in red only when the totals do not agree.
    auto* status = cell(Strings::of(balance.isBalanced ? u"balance.totals_balanced"_s : u"balance.totals_unbalanced"_s),
                        false, true);
    if (!balance.isBalanced)
        status->setForeground(toneColour(Tone::red));
    // Cells without text still get an item: the loop below calls item() on all six columns, and
    // that returns null where none was set.
    table->setItem(row, 0, cell({}, false));
    table->setItem(row, 1, status);
    table->setItem(row, 2, cell(shownAmount(balance.debit.toDecimal()), true, true));
    table->setItem(row, 3, cell(shownAmount(balance.credit.toDecimal()), true, true));
    table->setItem(row, 4, cell({}, false));
    table->setItem(row, 5, cell({}, false));
    for (int c = 0; c < 6; ++c)
        table->item(row, c)->setBackground(palette.surfaceAlt());
    // Measures the cells' contents, so it has to come after all rows are filled.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    return table;
}

} // namespace kv
