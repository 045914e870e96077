/*
 * Shows a party's amounts per period, fetched for one year and one mode per panel. A choice in a
 * field changes the panel's state and starts a load; the load asks the service, stores totals or a
 * failure, and a redraw copies the whole state into the widgets. A request counter ties each
 * answer to the choice that asked for it, so late answers are dropped. The tab only places three
 * such panels next to each other; they share no state.
 */
#include "features/third_parties/ui/third_party_totals_tab.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include "features/third_parties/logic/third_party_ledger_rules.h"
#include "features/third_parties/ui/third_party_sheet_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/select_field.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/third_parties.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/preferences.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The order here is the order of the grid's rows, and redraw() relies on it to find a period's
// labels by index. Period 0 is the opening and 99 the closing; 1 to 12 are the periods between.
constexpr int kPeriods[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99};

} // namespace

ThirdPartyTotalsPanel::ThirdPartyTotalsPanel(ApiClient& api, DossierToken companyToken, std::int64_t partyId,
                                             std::vector<FiscalYear> years, std::optional<FiscalYear> initialYear,
                                             QWidget* parent)
    : QWidget(parent), m_api(api), m_token(std::move(companyToken)), m_partyId(partyId), m_years(std::move(years)),
      m_year(std::move(initialYear))
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(Spacing::tight);
    const auto caption = [&](const QString& key) {
        auto* label = styledLabel(QString(), TextStyles::labelSmall(), {.parent = this});
        label->setText(Strings::of(key));
        setTextTone(label, TextTone::muted);
        column->addWidget(label);
    };
    caption(u"tp_totals.mode"_s);
    m_modeField = new SelectField(this);
    m_modeField->setObjectName(u"tpTotalsMode"_s);
    QList<SelectItem> modes;
    // Each word serves three ends: the item's value, the last part of its text's key, and the mode
    // sent with the request.
    for (const QString& mode : {u"balance"_s, u"debit"_s, u"credit"_s})
        modes << SelectItem{mode, Strings::of(u"tp_totals.mode."_s + mode), {}};
    m_modeField->setItems(modes);
    m_modeField->setValue(m_mode);
    connect(m_modeField, &SelectField::changeRequested, this,
            [this](const QVariant& v) { chooseMode(v.isNull() ? u"balance"_s : v.toString()); });
    column->addWidget(m_modeField);
    caption(u"tp_totals.year"_s);
    m_yearField = new SelectField(this);
    m_yearField->setObjectName(u"tpTotalsYear"_s);
    // The first item carries a null value, which the handler below turns into no year at all; the
    // other items carry the year's id.
    QList<SelectItem> yearItems{SelectItem{QVariant(), Strings::of(u"tp_totals.no_selection"_s), {}}};
    for (const FiscalYear& y : m_years)
        yearItems << SelectItem{QVariant::fromValue<qlonglong>(y.id), y.code, {}};
    m_yearField->setItems(yearItems);
    connect(m_yearField, &SelectField::changeRequested, this,
            [this](const QVariant& v) { chooseYear(v.isNull() ? std::nullopt : std::optional(v.toLongLong())); });
    column->addWidget(m_yearField);
    m_progress = new QProgressBar(this);
    // An empty range makes Qt draw a busy bar without a percentage, as the progress of a request
    // is unknown.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    column->addWidget(m_progress);
    m_message = styledLabel(QString(), TextStyles::bodySmall(), {.name = u"tpTotalsMessage"_s, .parent = this});
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    m_rows = new QWidget(this);
    auto* grid = new QGridLayout(m_rows);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    for (const int period : kPeriods) {
        auto* label = styledLabel(QString(), TextStyles::bodySmall(),
                                  {.name = u"tpTotalsLabel_"_s + QString::number(period), .parent = m_rows});
        auto* amount = styledLabel(QString(), TextStyles::amount(),
                                   {.name = u"tpTotalsAmount_"_s + QString::number(period), .parent = m_rows});
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (period == 0 || period == 99)
            setTextTone(label, TextTone::muted);
        grid->addWidget(label, row, 0);
        grid->addWidget(amount, row, 1);
        // One pair per entry of kPeriods, added in the same order: the pair at index 13 belongs to
        // period 99, not to a period 13.
        m_periodRows.emplace_back(label, amount);
        ++row;
    }
    auto* rule = new QFrame(m_rows);
    rule->setFrameShape(QFrame::HLine);
    // The line spans both columns under the periods: they take rows 0 to 13, the line row 14 and
    // the total row 15.
    grid->addWidget(rule, row++, 0, 1, 2);
    auto* totalLabel = styledLabel(QString(), TextStyles::labelMedium(), {.parent = m_rows});
    QFont bold = totalLabel->font();
    bold.setBold(true);
    totalLabel->setFont(bold);
    totalLabel->setText(Strings::of(u"tp_totals.total"_s));
    grid->addWidget(totalLabel, row, 0);
    m_total = styledLabel(QString(), TextStyles::amount(), {.name = u"tpTotalsTotal"_s, .parent = m_rows});
    QFont boldAmount = m_total->font();
    boldAmount.setBold(true);
    m_total->setFont(boldAmount);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_total, row, 1);
    column->addWidget(m_rows);
    column->addStretch(1);
    // This stays last: the coroutine runs at once up to its first await and calls redraw() on the
    // way, which touches the widgets made above.
    launch(load(), u"third party totals"_s);
}

// An id that is not among the panel's years ends as no selection, just like an empty one, and the
// load then shows the hint instead of the rows.
void ThirdPartyTotalsPanel::chooseYear(std::optional<std::int64_t> yearId)
{
    m_year.reset();
    for (const FiscalYear& y : m_years)
        if (yearId == y.id)
            m_year = y;
    launch(load(), u"third party totals"_s);
}

void ThirdPartyTotalsPanel::chooseMode(const QString& mode)
{
    m_mode = mode;
    launch(load(), u"third party totals"_s);
}

// A label that came with the totals goes first, but an empty one counts as absent: period 99 with
// an empty label reads as the closing text. Periods 1 to 12 fall back to a month worked out from
// the start of the year, or to nothing without a year.
QString ThirdPartyTotalsPanel::periodLabel(int period) const
{
    if (m_totals)
        for (const auto& [number, label] : m_totals->labelsByPeriod)
            if (number == period && !label.isEmpty())
                return label;
    if (period == 0)
        return Strings::of(u"tp_totals.opening"_s);
    if (period == 99)
        return Strings::of(u"tp_totals.closing"_s);
    return m_year ? ledgerMonthText(fiscalPeriodMonth(m_year->startsOn.date(), period)) : QString();
}

QCoro::Task<void> ThirdPartyTotalsPanel::load()
{
    if (!m_year) {
        // Overtakes whatever request is still on its way.
        ++m_seq;
        m_totals.reset();
        m_error.clear();
        m_loading = false;
        redraw();
        co_return;
    }
    // The panel can be destroyed while the request runs, so after the await this pointer is tested
    // before any member is read.
    QPointer<ThirdPartyTotalsPanel> self(this);
    // Every load takes a new number. If the mode changes while load 4 waits, load 5 starts; the
    // answer to 4 then finds m_seq at 5 and is dropped, whether it succeeded or failed.
    const quint64 seq = ++m_seq;
    m_loading = true;
    m_error.clear();
    // The earlier totals are not cleared, so their amounts stay on display with the busy bar until
    // the answer comes.
    redraw();
    std::optional<ThirdPartyTotals> answer;
    QString failure;
    try {
        answer = co_await m_api.thirdParties().thirdPartyTotals(m_token, m_partyId, m_year->id, m_mode);
    } catch (const std::exception& e) {
        // The failure is only noted here and stored after the check below, so an overtaken request
        // cannot put its error over a newer result.
        failure = failureText(e);
    }
    if (!self || seq != m_seq)
        co_return;
    // After a failure the answer is empty, which also drops the earlier totals. m_year still holds
    // its value for the log line, since any change of year would have raised m_seq.
    m_totals = std::move(answer);
    m_error = failure;
    m_loading = false;
    redraw();
    qCDebug(lcUi).noquote() << "thirdPartySheet totals" << objectName() << "year" << m_year->id
                            << (m_totals ? "ready" : "failed");
}

void ThirdPartyTotalsPanel::redraw()
{
    m_modeField->setValue(m_mode);
    m_yearField->setValue(m_year ? QVariant::fromValue<qlonglong>(m_year->id) : QVariant());
    m_progress->setVisible(m_loading);
    // An error goes before the hint about a missing year, and either one hides the whole grid,
    // total included.
    if (!m_error.isEmpty() || !m_year) {
        m_message->setText(!m_error.isEmpty() ? m_error : Strings::of(u"tp_totals.no_selection_hint"_s));
        setTextTone(m_message, !m_error.isEmpty() ? TextTone::fixedRed : TextTone::muted);
        m_message->show();
        m_rows->hide();
        return;
    }
    m_message->hide();
    m_rows->show();
    for (std::size_t i = 0; i < std::size(kPeriods); ++i) {
        const int period = kPeriods[i];
        // A period that the answer leaves out keeps this default amount, as do all periods until
        // the first answer is in.
        Decimal amount;
        if (m_totals)
            for (const auto& [number, value] : m_totals->amountsByPeriod)
                if (number == period)
                    amount = value;
        m_periodRows[i].first->setText(periodLabel(period));
        m_periodRows[i].second->setText(partyAmount(amount, true));
        // The labels are reused from load to load, so the red of a negative amount has to be taken
        // off again: -12.50 in one year followed by 40.00 in the next would otherwise stay red.
        if (amount.sign() < 0)
            setTextColour(m_periodRows[i].second, toneColour(Tone::red));
        else
            clearStyle(m_periodRows[i].second); // the ink of the theme in force
    }
    const Decimal total = m_totals ? m_totals->total : Decimal();
    m_total->setText(partyAmount(total, true));
    if (total.sign() < 0)
        setTextColour(m_total, toneColour(Tone::red));
    else
        clearStyle(m_total);
}

ThirdPartyTotalsTab::ThirdPartyTotalsTab(ApiClient& api, DossierToken companyToken, const ThirdParty& party,
                                         const std::vector<FiscalYear>& fiscalYears, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"tpTotalsTab"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::gap());
    const std::vector<FiscalYear> years = totalsYears(fiscalYears);
    for (int i = 0; i < 3; ++i) {
        // Only the first panel starts with a year and so sends a request right away; the other two
        // show the hint until a year is picked.
        auto* panel = new ThirdPartyTotalsPanel(api, companyToken, party.id, years,
                                                i == 0 ? totalsDefaultYear(years) : std::nullopt, this);
        panel->setObjectName(u"tpTotalsPanel"_s + QString::number(i));
        row->addWidget(panel, 1);
        // The tab owns the panels as their Qt parent; this list only gives access by position.
        m_panels.push_back(panel);
    }
}

} // namespace kv
