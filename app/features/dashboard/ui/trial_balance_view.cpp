#include "features/dashboard/ui/trial_balance_view.h"
#include "features/dashboard/ui/shown_amount.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "features/dashboard/logic/trial_balance_figures.h"
#include "kit/controls/kpi_card.h"
#include "kit/controls/live_results.h"
#include "kit/controls/small_controls.h"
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

} // namespace

TrialBalanceView::TrialBalanceView(ApiClient& api, Company company, FiscalYear fiscalYear, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_year(std::move(fiscalYear))
{
    setObjectName(u"TrialBalanceView"_s);
    const QString token = m_company.publicToken;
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
    m_query->run();
}

TrialBalanceView::~TrialBalanceView() { m_query->dispose(); }

QWidget* TrialBalanceView::buildPage(const TrialBalance& balance)
{
    const Palette& palette = Palette::current();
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
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    int row = 0;
    for (const auto& line : balance.lines) {
        const Decimal amount = line.balance.toDecimal();
        table->setItem(row, 0, cell(line.number, true));
        table->item(row, 0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table->setItem(row, 1, cell(line.label, false));
        table->setItem(row, 2, cell(shownAmount(line.debit.toDecimal()), true));
        table->setItem(row, 3, cell(shownAmount(line.credit.toDecimal()), true));
        table->setItem(row, 4, cell(shownAmount(debitBalance(amount), true), true));
        table->setItem(row, 5, cell(shownAmount(creditBalance(amount), true), true));
        ++row;
    }
    auto* status = cell(Strings::of(balance.isBalanced ? u"balance.totals_balanced"_s : u"balance.totals_unbalanced"_s),
                        false, true);
    if (!balance.isBalanced)
        status->setForeground(toneColour(Tone::red));
    table->setItem(row, 0, cell({}, false));
    table->setItem(row, 1, status);
    table->setItem(row, 2, cell(shownAmount(balance.debit.toDecimal()), true, true));
    table->setItem(row, 3, cell(shownAmount(balance.credit.toDecimal()), true, true));
    table->setItem(row, 4, cell({}, false));
    table->setItem(row, 5, cell({}, false));
    for (int c = 0; c < 6; ++c)
        table->item(row, c)->setBackground(palette.surfaceAlt());
    table->resizeColumnsToContents();
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    column->addWidget(table, 1);
    return page;
}

} // namespace kv
