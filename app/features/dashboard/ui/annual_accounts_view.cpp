/*
 * Shows one fiscal year's annual accounts in four tabs: statements, balance by period, year end
 * and consistency. Three live queries feed it; their answers go to buildStatements, buildPeriods
 * and buildConsistency, which make a fresh page from an answer. The year-end tab has no query of
 * its own: refreshYearEnd rebuilds it when the statements change, and has the whole year's result
 * read separately if an earlier date is chosen. Exports, closing and dialogs are coroutines that
 * may outlast the view, so they watch it through a QPointer. m_exporting, m_asking and m_closing
 * keep such work from starting twice.
 */
#include "features/dashboard/ui/annual_accounts_view.h"
#include "features/dashboard/ui/surface_card.h"
#include "features/dashboard/ui/shown_amount.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "features/dashboard/logic/annual_accounts_rules.h"
#include "features/dashboard/logic/year_end_rules.h"
#include "features/dashboard/ui/kpi_card.h"
#include "features/third_parties/logic/third_party_entries.h"
#include "features/vat/logic/biztax_entry.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/journal_chip.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/exports/annual_accounts_export_bar.h"
#include "kit/exports/export_parts.h"
#include "kit/fields/date_picker.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/quick_open.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/offline_hub.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/exports.h"
#include "services/endpoints/reports.h"
#include "shell/export_actions.h"
#include "shell/feature_registry.h"
#include "shell/mail_report_door.h"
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

namespace {

constexpr int kAsOfWidth = 210;
constexpr int kCurrentResultWidth = 260;
// A ceiling rather than a fixed width: buildPeriods lets a narrower label column keep its own
// size.
constexpr int kPeriodLabelWidth = 220;
constexpr int kOutsideWidth = 640;
constexpr int kOutsideHeight = 460;
constexpr int kAmountColumn = 110;
constexpr int kStagger = 40; // ms between the statements' cards
constexpr int kCheckIcon = 28;

// Equal stretches above and below hold the child in the middle of whatever height the box gets.
// The box has no parent yet; the caller hands it to a layout or container, which adopts it.
QWidget* centred(QWidget* child)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// A resizable page follows the viewport's width, so its wrapping labels rewrap and StatementCards
// gets the resize events it arranges itself by. The scroll area takes ownership of the page.
QScrollArea* scrolling(QWidget* page)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

// A tab's title: an "&" in the text is a letter, not a shortcut mark.
QString tabText(const QString& key) { return Strings::of(key).replace(u'&', u"&&"_s); }

// Zero counts as a profit, matching the profit or loss caption in refreshYearEnd.
QColor signColour(Decimal value) { return toneColour(value >= Decimal{} ? Tone::green : Tone::red); }

// The amount as the statements show it: blank when there is none, or when zero if asked.
QString statementAmount(const std::optional<JsonNumber>& value, bool blankIfZero)
{
    if (!value)
        return {};
    return shownAmount(value->toDecimal(), blankIfZero);
}

// Two cards side by side from 980 wide, else one above the other in the narrow order.
class StatementCards : public QWidget {
public:
    // The cards are placed once here, in the wide order, so they become children of this widget
    // before the first resize event decides on the real width.
    StatementCards(QWidget* assets, QWidget* liabilities, QWidget* income, QWidget* result)
        : m_assets(assets), m_liabilities(liabilities), m_income(income), m_result(result)
    {
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(Spacing::gap());
        arrange(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        arrange(width() >= annual::kTwoColumnWidth);
        QWidget::resizeEvent(event);
    }

private:
    void arrange(bool wide)
    {
        // Resize events arrive in quick succession while a window is dragged; the grid is rebuilt
        // only when the width crosses the threshold. m_arranged starts empty, so the constructor's
        // call passes.
        if (m_arranged && *m_arranged == wide)
            return;
        m_arranged = wide;
        // removeWidget takes a card out of the grid without deleting it or changing its parent, so
        // the same four cards can be placed again.
        for (QWidget* w : {m_assets, m_liabilities, m_income, m_result})
            m_grid->removeWidget(w);
        // Stretch belongs to the grid and outlives the widgets: left at 1 from the wide layout,
        // columns 1 to 3 would keep three quarters of the width empty in the narrow one.
        for (int c = 0; c < 4; ++c)
            m_grid->setColumnStretch(c, 0);
        if (wide) {
            // Four equal columns let the rows split differently: 2 + 2 for assets and liabilities,
            // 3 + 1 for income and result. The result card is aligned to the top so that it is not
            // stretched to the income card's height.
            m_grid->addWidget(m_assets, 0, 0, 1, 2);
            m_grid->addWidget(m_liabilities, 0, 2, 1, 2);
            m_grid->addWidget(m_income, 1, 0, 1, 3);
            m_grid->addWidget(m_result, 1, 3, 1, 1, Qt::AlignTop);
            for (int c = 0; c < 4; ++c)
                m_grid->setColumnStretch(c, 1);
        } else {
            m_grid->addWidget(m_assets, 0, 0);
            m_grid->addWidget(m_liabilities, 1, 0);
            m_grid->addWidget(m_result, 2, 0);
            m_grid->addWidget(m_income, 3, 0);
            m_grid->setColumnStretch(0, 1);
        }
    }

    QWidget* m_assets;
    QWidget* m_liabilities;
    QWidget* m_income;
    QWidget* m_result;
    QGridLayout* m_grid = nullptr;
    // Empty until the first arrange; afterwards whether the wide layout is in place.
    std::optional<bool> m_arranged;
};

// A card that reacts to a click as a whole (the check cards with somewhere to go), and to
// Return or Space once Tab has reached it, with a ring saying so.
class ClickableCard : public QFrame {
public:
    explicit ClickableCard(std::function<void()> action) : m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QFrame::mouseReleaseEvent(event);
        // A press that is dragged off the card and released outside it does nothing.
        if (m_action && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (m_action && event->modifiers() == Qt::NoModifier &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
            // The event stops here once the action has run. Passed to QFrame it would be ignored,
            // and Qt would then offer the same key to the parent widget.
            m_action();
            return;
        }
        QFrame::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QFrame::focusInEvent(event);
        // paintEvent draws the ring from hasFocus(), so a change of focus has to repaint the card.
        update();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QFrame::focusOutEvent(event);
        update();
    }

    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::current().accent(), 2));
        painter.setBrush(Qt::NoBrush);
        // A pen 2 wide straddles its path by 1 on either side; the inset of 1 keeps the ring
        // inside the card instead of clipped at its edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radii::card, Radii::card);
    }

private:
    std::function<void()> m_action;
};

} // namespace

// Without `actions` the exports use the ones exportActions makes for this client and hub. The
// queries and coroutines hold the client by address, so it must outlive the view and any request
// still running.
AnnualAccountsView::AnnualAccountsView(ApiClient& api, Company company, FiscalYear fiscalYear, YearClosed onYearClosed,
                                       OfflineHub* hub, std::optional<ExportActions> actions, QWidget* parent,
                                       QString zone)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_year(std::move(fiscalYear)),
      m_onYearClosed(std::move(onYearClosed)), m_hub(hub),
      m_actions(actions ? std::move(*actions) : exportActions(api, hub)), m_zone(std::move(zone))
{
    setObjectName(u"AnnualAccountsView"_s);
    const DossierToken token = m_company.token();
    const std::int64_t year = m_year.id;
    QPointer<AnnualAccountsView> self(this);
    m_statements = new LiveQuery<FinancialStatements>(
        [&api = m_api, token, year, self]() -> QCoro::Task<FinancialStatements> {
            // Read at every run, not when the query is made: setAsOf changes m_asOf and reruns
            // this same query. No date asks for the whole year.
            const std::optional<QDate> to = self ? self->m_asOf : std::nullopt;
            co_return co_await api.reports().financialStatements(token, year, to);
        },
        {}, this);
    // Periods and consistency take no date, so a change of the as-of date leaves them alone.
    m_periods = new LiveQuery<PeriodBalance>(
        [&api = m_api, token, year]() -> QCoro::Task<PeriodBalance> {
            co_return co_await api.reports().balanceByPeriod(token, year);
        },
        {}, this);
    m_consistency = new LiveQuery<ConsistencyReport>(
        [&api = m_api, token, year]() -> QCoro::Task<ConsistencyReport> {
            co_return co_await api.reports().consistency(token, year);
        },
        {}, this);

    auto* column = new QVBoxLayout(this);
    const int margin = Spacing::page();
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(Spacing::gap());
    column->addWidget(buildHeader());

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(u"annualTabs"_s);
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->tabBar()->setExpanding(false);
    // The builder makes a whole new page from an answer instead of updating the old one. Whatever
    // must carry over from page to page, such as the chosen date or the running export, lives in
    // the view's members.
    auto* statementsTab = new LiveResults<FinancialStatements>(
        m_statements, [this](const FinancialStatements& s) { return buildStatements(s); },
        [this] { m_statements->run(); });
    statementsTab->setObjectName(u"annualStatements"_s);
    auto* periodsTab = new LiveResults<PeriodBalance>(
        m_periods, [this](const PeriodBalance& b) { return buildPeriods(b); }, [this] { m_periods->run(); });
    periodsTab->setObjectName(u"annualPeriods"_s);
    // A plain widget, not LiveResults: this tab combines the statements' answer with a separately
    // read result and the closing's progress, and refreshYearEnd fills its column.
    m_yearEndTab = new QWidget;
    m_yearEndTab->setObjectName(u"annualYearEnd"_s);
    m_yearEndColumn = new QVBoxLayout(m_yearEndTab);
    m_yearEndColumn->setContentsMargins(0, 0, 0, 0);
    auto* consistencyTab = new LiveResults<ConsistencyReport>(
        m_consistency, [this](const ConsistencyReport& r) { return buildConsistency(r); },
        [this] { m_consistency->run(); });
    consistencyTab->setObjectName(u"annualConsistency"_s);
    m_tabs->addTab(statementsTab, tabText(u"annual.tab_statements"_s));
    m_tabs->addTab(periodsTab, tabText(u"annual.tab_periods"_s));
    m_tabs->addTab(m_yearEndTab, tabText(u"annual.tab_year_end"_s));
    m_tabs->addTab(consistencyTab, tabText(u"annual.tab_consistency"_s));
    column->addWidget(m_tabs, 1);
    // Connected after the tabs are added, since adding the first one already emits currentChanged.
    // The names follow the order of the addTab calls above and have to move with them.
    connect(m_tabs, &QTabWidget::currentChanged, this, [](int index) {
        static const char* const names[] = {"statements", "periods", "year_end", "consistency"};
        if (index >= 0 && index < 4)
            qCDebug(lcUi).noquote() << "annual accounts tab" << names[index];
    });
    qCDebug(lcUi).noquote() << "annual accounts year" << m_year.code << (m_year.isClosed ? "closed" : "open");

    // Connected before the queries run, so that no answer is missed. The direct call fills the tab
    // before there is anything to quote; it needs m_yearEndColumn, made above.
    connect(m_statements, &LiveQueryBase::changed, this, [this] { refreshYearEnd(); });
    refreshYearEnd();

    m_statements->run();
    m_periods->run();
    m_consistency->run();
    loadCatalog();
}

// The queries are child objects, which Qt deletes after this destructor has run and the view's own
// members are gone, while their handlers reach into those members. They are disposed of here,
// while the view is still whole.
AnnualAccountsView::~AnnualAccountsView()
{
    m_statements->dispose();
    m_periods->dispose();
    m_consistency->dispose();
}

// Fetches the export catalogue once, without holding up the rest of the view: the bar and buttons
// are already on screen and usable, and are made again when the answer arrives.
void AnnualAccountsView::loadCatalog()
{
    QPointer<AnnualAccountsView> self(this);
    ApiClient* api = &m_api;
    const DossierToken token = m_company.token();
    launch(
        [self, api, token]() -> QCoro::Task<void> {
            try {
                ExportCatalog catalog = co_await api->exports().exportCatalog(token);
                // The view may have closed during the wait; `self` is then null and the catalogue
                // is dropped.
                if (!self)
                    co_return;
                self->m_catalog = std::move(catalog);
                // The formats are read while the bar and buttons are built, so both have to be
                // made again. Export buttons on pages built later pick up m_catalog by themselves.
                self->refreshExportBar();
                self->refreshExportButtons();
            } catch (...) {
                // The buttons keep their fall-back formats.
            }
        },
        u"annual accounts catalogue"_s);
}

QWidget* AnnualAccountsView::buildHeader()
{
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());
    auto* row = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(Spacing::tight);
    auto* title = styledLabel(Strings::of(u"annual.title"_s, {{u"code"_s, m_year.code}}), TextStyle::titleLarge,
                              {.weight = QFont::DemiBold});
    title->setObjectName(u"annualTitle"_s);
    titles->addWidget(title);
    auto* scheme = styledLabel(Strings::of(u"annual.scheme"_s, {{u"scheme"_s, m_company.countryPack}}),
                               TextStyle::bodySmall, {.tone = TextTone::muted});
    scheme->setObjectName(u"annualScheme"_s);
    titles->addWidget(scheme);
    row->addLayout(titles);
    row->addStretch(1);
    if (m_company.isBelgian()) {
        auto* biztax = new QPushButton(Strings::of(u"bz.open"_s));
        biztax->setObjectName(u"annual-biztax"_s);
        biztax->setToolTip(Strings::of(u"bz.open_hint"_s));
        setButtonVariant(biztax, ButtonVariant::Outlined);
        connect(biztax, &QPushButton::clicked, this, [this] {
            // The preparation page lives with the VAT returns; without it the button does nothing.
            if (const auto* entry = FeatureRegistry::find<BiztaxEntry>(this); entry && entry->open)
                launch(entry->open(this, m_api, m_company, m_year), u"annual accounts biztax"_s);
        });
        row->addWidget(biztax);
    }
    auto* mail = new QPushButton(Strings::of(u"mailrep.entry_annual"_s));
    mail->setObjectName(u"annualMail"_s);
    setButtonVariant(mail, ButtonVariant::Outlined);
    connect(mail, &QPushButton::clicked, this, [this] {
        MailReportRequest request{.company = m_company, .reportTemplate = u"annual_accounts"_s};
        request.params = Json{{"fiscal_year_id", m_year.id}};
        launch(showMailReportDialog(this, m_api, std::move(request)), u"annual accounts mail"_s);
    });
    row->addWidget(mail);
    column->addLayout(row);

    auto* barCard = surfaceCard(u"annualExportCard"_s);
    auto* barColumn = new QVBoxLayout(barCard);
    const int pad = Spacing::card();
    barColumn->setContentsMargins(pad, pad, pad, pad);
    // Set before refreshExportBar is called, which does nothing without a holder.
    m_exportBarHolder = barColumn;
    column->addWidget(barCard);
    refreshExportBar();
    return header;
}

// The bar takes its options when constructed, so new formats mean a new bar in the same holder.
// Runs from buildHeader with whatever m_catalog holds then, and again when loadCatalog gets its
// answer.
void AnnualAccountsView::refreshExportBar()
{
    if (!m_exportBarHolder)
        return;
    clearLayout(m_exportBarHolder);
    AnnualAccountsExportBar::Options options;
    options.company = m_company.token();
    options.fiscalYearId = m_year.id;
    options.fiscalYearCode = m_year.code;
    options.yearEnd = m_year.endsOn.date();
    options.formats = annual::annualAccountsFormats(m_catalog);
    options.schemes = {u"micro"_s, u"abbreviated"_s};
    options.showHeader = false;
    auto* bar = new AnnualAccountsExportBar(options, m_actions);
    bar->setObjectName(u"annual-export-"_s + QString::number(m_year.id));
    m_exportBarHolder->addWidget(bar);
}

// ---- Statements ---------------------------------------------------------------------------------

QWidget* AnnualAccountsView::buildStatements(const FinancialStatements& statements)
{
    // Palette, date format and m_asOf are read as the page is built, so a later change shows with
    // the next rebuild.
    const Palette& palette = Palette::current();
    const DateFormat dates = dateFormat();
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, Spacing::gap(), 0, 0);
    column->setSpacing(Spacing::gap());

    auto* top = new QWidget;
    auto* flow = new FlowLayout(16, top, 10);
    auto* asOfBox = new QWidget;
    asOfBox->setFixedWidth(kAsOfWidth);
    auto* asOfColumn = new QVBoxLayout(asOfBox);
    asOfColumn->setContentsMargins(0, 0, 0, 0);
    asOfColumn->setSpacing(Spacing::tight);
    asOfColumn->addWidget(
        styledLabel(Strings::of(u"annual.as_of"_s), TextStyle::labelMedium, {.tone = TextTone::muted}));
    auto* asOfRow = new QHBoxLayout;
    auto* asOf = new QPushButton(dates.format(m_asOf.value_or(m_year.endsOn.date())));
    asOf->setObjectName(u"annualAsOf"_s);
    asOf->setFont(TextStyles::font(TextStyle::amount));
    setButtonVariant(asOf, ButtonVariant::Outlined);
    // The calendar icon marks the untouched year end; once a date is chosen, the clear button
    // below takes its place.
    if (!m_asOf)
        asOf->setIcon(makeIcon(icon::calendarToday, PaletteRole::inkMuted));
    connect(asOf, &QPushButton::clicked, this, [this] {
        // The picker stays open for as long as the user likes, so the coroutine holds the view by
        // QPointer and looks again after the wait. No date picked leaves the current one.
        QPointer<AnnualAccountsView> self(this);
        launch(
            [self]() -> QCoro::Task<void> {
                if (!self)
                    co_return;
                DatePickerOptions options;
                // The statements belong to this fiscal year, so the picker is given its first and
                // last day as bounds.
                options.firstDate = self->m_year.startsOn.date();
                options.fiscalYearStart = self->m_year.startsOn.date();
                options.lastDate = self->m_year.endsOn.date();
                const std::optional<QDate> shown = self->m_asOf.value_or(self->m_year.endsOn.date());
                const std::optional<QDate> picked = co_await showDatePicker(self, shown, options);
                // Picking the year's last day still sets m_asOf, although it is the date shown by
                // default: the clear button appears, and the year-end tab no longer takes its
                // result from these statements.
                if (self && picked)
                    self->setAsOf(*picked);
            },
            u"annual as-of date"_s);
    });
    asOfRow->addWidget(asOf, 1);
    if (m_asOf) {
        auto* clear = new QToolButton;
        clear->setObjectName(u"annualAsOfClear"_s);
        clear->setIcon(makeIcon(icon::close, PaletteRole::inkMuted));
        clear->setToolTip(Strings::of(u"annual.as_of_clear"_s));
        clear->setAutoRaise(true);
        connect(clear, &QToolButton::clicked, this, [this] { setAsOf(std::nullopt); });
        asOfRow->addWidget(clear);
    }
    asOfColumn->addLayout(asOfRow);
    flow->addWidget(asOfBox);
    const QColor balancedColour = toneColour(statements.isBalanced ? Tone::green : Tone::red);
    auto* badge = new StatusBadge(Strings::of(statements.isBalanced ? u"annual.balanced"_s : u"annual.unbalanced"_s),
                                  balancedColour,
                                  makeIcon(statements.isBalanced ? icon::checkCircle : icon::error, balancedColour));
    badge->setObjectName(u"annualBalanced"_s);
    flow->addWidget(badge);
    column->addWidget(top);

    auto* noteRow = new QHBoxLayout;
    auto* note =
        styledLabel(annual::yearsNote(statements, m_year, dates), TextStyle::bodySmall, {.tone = TextTone::muted});
    note->setObjectName(u"annualYearsNote"_s);
    note->setWordWrap(true);
    noteRow->addWidget(note, 1);
    noteRow->addWidget(exportButton(u"financial-statements"_s));
    column->addLayout(noteRow);
    qCDebug(lcUi).noquote() << "annual statements shown to"
                            << (m_asOf ? m_asOf->toString(Qt::ISODate) : u"year"_s)
                            << (statements.isBalanced ? "balanced" : "unbalanced");

    // Fills columns 2 and 3, this year and the year before. A long heading wraps to two lines at
    // most, the height limit cutting the rest; the tooltip holds it in full.
    const auto headers = [&](QGridLayout* grid, int row) {
        const QStringList texts = annual::amountHeaders(m_year.code, statements.previousFiscalYearCode);
        for (int i = 0; i < 2; ++i) {
            auto* header = styledLabel(texts[i], TextStyle::labelMedium,
                                       {.tone = TextTone::muted, .weight = QFont::DemiBold});
            header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            header->setWordWrap(true);
            header->setMaximumHeight(header->fontMetrics().lineSpacing() * 2 + 2);
            header->setToolTip(texts[i]);
            grid->addWidget(header, row, 2 + i);
        }
    };
    // Frames a statement card: grid column 0 is for the code, 1 for the label (it takes the spare
    // width), 2 and 3 for the amounts. Rows 0 and 1 hold the headings and a rule, so callers start
    // at row 2. The grid comes back through the reference and belongs to the card.
    const auto cardFrame = [&](const QString& name, const QString& title, QGridLayout*& grid) {
        auto* card = surfaceCard(name);
        auto* inner = new QVBoxLayout(card);
        const int pad = Spacing::card();
        inner->setContentsMargins(pad, pad, pad, pad);
        inner->addWidget(styledLabel(title, TextStyle::titleSmall, {.weight = QFont::Bold}));
        grid = new QGridLayout;
        grid->setHorizontalSpacing(Spacing::gap());
        grid->setVerticalSpacing(Spacing::tight);
        grid->setColumnStretch(1, 1);
        grid->setColumnMinimumWidth(2, kAmountColumn);
        grid->setColumnMinimumWidth(3, kAmountColumn);
        inner->addLayout(grid);
        inner->addStretch(1);
        headers(grid, 0);
        grid->addWidget(new Hairline, 1, 0, 1, 4);
        return card;
    };
    // `muted` wins over `colour`: a muted amount ignores a colour passed with it.
    const auto amountLabel = [&](const QString& text, bool bold, bool muted, std::optional<QColor> colour = {}) {
        auto* label = styledLabel(text, TextStyle::amount,
                                  {.colour = muted ? std::optional(palette.inkMuted()) : colour,
                                   .weight = bold ? QFont::Bold : QFont::Normal});
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    // Assets and liabilities share this card: lines, a rule, then the total. The total label's
    // object name is the card's name plus "Total", as in "annualAssetsTotal".
    const auto sheetCard = [&](const QString& name, const QString& title, const std::vector<StatementLine>& lines,
                               const QString& totalKey, const JsonNumber& total,
                               const std::optional<JsonNumber>& previousTotal) {
        QGridLayout* grid = nullptr;
        auto* card = cardFrame(name, title, grid);
        int row = 2;
        for (const StatementLine& line : lines) {
            // A group after the first line gets a thin empty row above it; row++ uses up that row,
            // so the group itself lands on the next. A group at row 2 stands right under the
            // headings and needs none.
            if (line.group && row > 2)
                grid->setRowMinimumHeight(row++, Spacing::tight);
            grid->addWidget(styledLabel(line.code, TextStyle::labelSmall, {.tone = TextTone::muted}), row, 0);
            auto* label =
                styledLabel(line.label, TextStyle::bodyMedium, {.weight = line.group ? QFont::Bold : QFont::Normal});
            label->setWordWrap(true);
            if (!line.group)
                label->setIndent(Spacing::gap());
            grid->addWidget(label, row, 1);
            // Lines ask for a zero to be left blank, while the totals below do not, so a balance
            // sheet of zeros still ends in a figure.
            grid->addWidget(amountLabel(statementAmount(line.amount, true), line.group, false), row, 2);
            grid->addWidget(amountLabel(statementAmount(line.previousAmount, true), line.group, true), row, 3);
            ++row;
        }
        grid->addWidget(new Hairline, row++, 0, 1, 4);
        grid->addWidget(styledLabel(Strings::of(totalKey), TextStyle::bodyLarge, {.weight = QFont::Bold}), row, 0, 1,
                        2);
        auto* totalLabel = amountLabel(shownAmount(total.toDecimal()), true, false);
        totalLabel->setObjectName(name + u"Total"_s);
        grid->addWidget(totalLabel, row, 2);
        // No previous year leaves the cell empty instead of showing 0, which would read as a real
        // total.
        grid->addWidget(amountLabel(previousTotal ? shownAmount(previousTotal->toDecimal()) : QString(), true, true),
                        row, 3);
        return card;
    };
    QWidget* assets = sheetCard(u"annualAssets"_s, Strings::of(u"annual.assets"_s), statements.assets(),
                                u"annual.total_assets"_s, statements.totalAssets, statements.previousTotalAssets);
    QWidget* liabilities =
        sheetCard(u"annualLiabilities"_s, Strings::of(u"annual.liabilities"_s), statements.liabilities(),
                  u"annual.total_liabilities"_s, statements.totalLiabilities, statements.previousTotalLiabilities);

    QGridLayout* incomeGrid = nullptr;
    QWidget* income = cardFrame(u"annualIncome"_s, Strings::of(u"annual.income_statement"_s), incomeGrid);
    int row = 2;
    for (const StatementLine& line : statements.incomeStatement) {
        const annual::IncomeLineLook look = annual::incomeLineLook(line);
        // The band goes into the row first and spans the four columns; the labels added afterwards
        // share its cells and, created later, are painted on top of it. Adding it last would hide
        // them.
        if (look.subtotal) {
            auto* band = new QFrame;
            band->setObjectName(u"annualSubtotalBand"_s);
            applyStyle(
                band,
                {StyleRule(u"QFrame#annualSubtotalBand"_s).background(palette.surfaceAlt()).radius(Radii::badge)});
            incomeGrid->addWidget(band, row, 0, 1, 4);
        }
        incomeGrid->addWidget(styledLabel(line.code, TextStyle::labelSmall, {.tone = TextTone::muted}), row, 0);
        auto* label = styledLabel(line.label, TextStyle::bodyMedium,
                                  {.colour = look.detail ? std::optional(palette.inkMuted()) : std::nullopt,
                                   .weight = look.detail ? QFont::Normal : QFont::DemiBold});
        label->setWordWrap(true);
        label->setIndent(look.detail ? Spacing::gap() * 2 : Spacing::tight);
        incomeGrid->addWidget(label, row, 1);
        // look.negative picks red or green for a subtotal; other lines keep the default colour.
        // The previous year's amount stays muted either way.
        auto* amount = amountLabel(look.amount ? shownAmount(*look.amount) : QString(), look.subtotal, false,
                                   look.subtotal ? std::optional(toneColour(look.negative ? Tone::red : Tone::green))
                                                 : std::nullopt);
        incomeGrid->addWidget(amount, row, 2);
        incomeGrid->addWidget(amountLabel(look.previous ? shownAmount(*look.previous) : QString(), look.subtotal, true),
                              row, 3);
        // A subtotal's row is made taller than its label, so the band shows above and below the
        // text.
        if (look.subtotal)
            incomeGrid->setRowMinimumHeight(row, label->sizeHint().height() + Spacing::gap());
        ++row;
    }

    const Decimal result = statements.result.toDecimal();
    // A missing previous result goes to the caption as no value, which keeps it apart from a
    // previous result of 0.
    auto* resultCard =
        new KpiCard(Strings::of(u"annual.result"_s), shownAmount(result),
                    annual::resultCaption(result,
                                          statements.previousResult
                                              ? std::optional(shownAmount(statements.previousResult->toDecimal()))
                                              : std::nullopt,
                                          statements.previousFiscalYearCode.value_or(QString())),
                    signColour(result));
    resultCard->setObjectName(u"annualResult"_s);

    // The cards come in one after the other, as the dashboard's do.
    column->addWidget(new StatementCards(new FadeSlideIn(assets), new FadeSlideIn(liabilities, kStagger),
                                         new FadeSlideIn(income, kStagger * 2),
                                         new FadeSlideIn(resultCard, kStagger * 3)));
    column->addStretch(1);
    return scrolling(page);
}

// Reads the whole year's result for the year-end card while the statements on screen stop at an
// earlier date. refreshYearEnd starts it, and it ends by calling refreshYearEnd again, which then
// finds the answer in m_yearResult.
QCoro::Task<void> AnnualAccountsView::readYearResult()
{
    // Set before the first wait, so a refresh that happens meanwhile does not send a second
    // request.
    m_yearResultReading = true; // its end rebuilds the card
    QPointer<AnnualAccountsView> self(this);
    ApiClient* api = &m_api;
    const DossierToken token = m_company.token();
    const std::int64_t year = m_year.id;
    std::optional<Decimal> result;
    try {
        // Called without a date, which asks for the full year.
        FinancialStatements whole = co_await api->reports().financialStatements(token, year);
        result = whole.result.toDecimal();
    } catch (const std::exception&) {
        // Quoted as unknown, as the closing's question does.
    }
    if (!self)
        co_return;
    self->m_yearResult = result;
    // True after a failure as well: the refresh below would otherwise find nothing read, start
    // another request and, with the service down, repeat that without end.
    self->m_yearResultRead = true;
    self->m_yearResultReading = false;
    self->refreshYearEnd();
}

// The date is stored before the run, because the query reads m_asOf as it starts. m_yearResult
// needs no reset: it is the whole year's figure and does not depend on the date.
void AnnualAccountsView::setAsOf(std::optional<QDate> date)
{
    m_asOf = date;
    m_statements->run();
}

// ---- Balance by period --------------------------------------------------------------------------

QWidget* AnnualAccountsView::buildPeriods(const PeriodBalance& balance)
{
    // No accounts means no table and no export button, just a message in the middle of the tab.
    if (balance.accounts.empty()) {
        auto* empty = styledLabel(Strings::of(u"annual.periods_empty"_s), TextStyle::bodyMedium,
                                  {.tone = TextTone::muted});
        empty->setObjectName(u"annualPeriodsEmpty"_s);
        return centred(empty);
    }
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, Spacing::gap(), 0, 0);
    column->setSpacing(Spacing::gap());
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(exportButton(u"balance-by-period"_s));
    column->addLayout(top);
    qCDebug(lcUi).noquote() << "annual periods shown" << balance.accounts.size() << "accounts"
                            << balance.periods.size() << "periods";

    auto* card = surfaceCard(u"annualPeriodsCard"_s);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(1, 1, 1, 1);
    // The columns are account number, label, the periods, then the total: 12 periods make 15
    // columns, with the periods at 2 to 13 and the total at 14.
    const int periodCount = int(balance.periods.size());
    auto* table = new QTableWidget(int(balance.accounts.size()), periodCount + 3);
    table->setObjectName(u"annualPeriodsTable"_s);
    table->setFrameShape(QFrame::NoFrame);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Nothing to pick in it: Tab goes on to the next control instead of from cell to cell.
    table->setTabKeyNavigation(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont headingFont = TextStyles::font(TextStyle::labelMedium);
    headingFont.setWeight(QFont::DemiBold);
    table->horizontalHeader()->setFont(headingFont);
    const auto heading = [&](int at, const QString& text, bool numeric, const QIcon& glyph = {}) {
        auto* item = new QTableWidgetItem(glyph, text);
        item->setTextAlignment((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        table->setHorizontalHeaderItem(at, item);
    };
    heading(0, Strings::of(u"annual.col_account"_s), false);
    heading(1, Strings::of(u"annual.col_label"_s), false);
    for (int p = 0; p < periodCount; ++p) {
        const Period& period = balance.periods[std::size_t(p)];
        heading(2 + p, annual::periodHeading(period), true,
                period.isLocked ? makeIcon(icon::lock, PaletteRole::inkMuted) : QIcon());
    }
    heading(periodCount + 2, Strings::of(u"annual.col_total"_s), true);
    const auto cell = [](const QString& text, bool numeric, bool semiBold = false) {
        auto* item = new QTableWidgetItem(text);
        QFont font = TextStyles::font(numeric ? TextStyle::amount : TextStyle::bodyMedium);
        if (semiBold)
            font.setWeight(QFont::DemiBold);
        item->setFont(font);
        item->setTextAlignment((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        return item;
    };
    int row = 0;
    for (const PeriodBalanceRow& account : balance.accounts) {
        // Asked for as numeric to get the amounts' font, then aligned left again: an account
        // number is read from its first digit.
        auto* number = cell(account.number, true);
        number->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table->setItem(row, 0, number);
        auto* label = cell(account.label, false);
        label->setToolTip(account.label);
        table->setItem(row, 1, label);
        for (int p = 0; p < periodCount; ++p) {
            const std::size_t at = std::size_t(p);
            // An account with fewer amounts than the table has periods gets blank cells for the
            // rest instead of a read past the end of its list.
            const QString value =
                at < account.periods.size() ? shownAmount(account.periods[at].toDecimal(), true) : QString();
            table->setItem(row, 2 + p, cell(value, true));
        }
        table->setItem(row, periodCount + 2, cell(shownAmount(account.total.toDecimal(), true), true, true));
        ++row;
    }
    // Sizing needs the filled cells, so it comes last; the label column is then cut back to
    // kPeriodLabelWidth at most. Labels that no longer fit are elided and remain readable in the
    // tooltip set above.
    table->resizeColumnsToContents();
    table->setColumnWidth(1, std::min(table->columnWidth(1), kPeriodLabelWidth));
    table->setTextElideMode(Qt::ElideRight);
    inner->addWidget(table);
    column->addWidget(card, 1);
    return page;
}

// ---- Exports ------------------------------------------------------------------------------------

QWidget* AnnualAccountsView::exportButton(const QString& code)
{
    // The holder is what stays: it carries its export code as a property, and fillExportButton
    // empties and refills it as an export starts and ends or the catalogue arrives.
    // m_exportButtons does not own it; it goes with its page.
    auto* holder = new QWidget;
    holder->setObjectName(u"annualExport-"_s + code);
    holder->setProperty("exportCode", code);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::tight);
    m_exportButtons.append(holder);
    fillExportButton(holder);
    return holder;
}

void AnnualAccountsView::fillExportButton(QWidget* holder)
{
    // The cast relies on exportButton, which gives the holder a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(holder->layout());
    clearLayout(row);
    const QString code = holder->property("exportCode").toString();
    const QStringList formats = annual::formatsOf(m_catalog, code);
    const QString chosen = annual::defaultFormat(formats);
    // True for the button whose own export is running; the others keep their text and are merely
    // disabled below, because one export runs at a time.
    const bool busy = annual::exportBusy(m_exporting, code);
    if (busy) {
        row->addWidget(new ExportBusyIcon);
    }
    auto* button = new QPushButton(
        busy ? Strings::of(u"exports.downloading"_s)
             : Strings::of(u"exports.download_format"_s, {{u"format"_s, exportFormatLabel(chosen, true)}}));
    button->setObjectName(u"annualExportButton"_s);
    setButtonVariant(button, ButtonVariant::Outlined);
    if (!busy)
        button->setIcon(makeIcon(exportFormatIcon(chosen), PaletteRole::accent));
    button->setEnabled(!m_exporting);
    // Code and format are captured by value, so the click exports what the button's text promised
    // when it was made.
    connect(button, &QPushButton::clicked, this,
            [this, code, chosen] { launch(exportFile(code, chosen), u"annual export"_s); });
    row->addWidget(button);
    // A single format is already on the main button, and a menu of one would add nothing.
    if (formats.size() >= 2) {
        auto* more = new QToolButton;
        more->setObjectName(u"annualExportFormats"_s);
        more->setIcon(makeIcon(icon::expandMore, PaletteRole::ink));
        more->setToolTip(Strings::of(u"exports.choose_format"_s));
        more->setPopupMode(QToolButton::InstantPopup);
        hideMenuIndicator(more);
        more->setEnabled(!m_exporting);
        auto* menu = new QMenu(more);
        for (const QString& format : formats) {
            QAction* action =
                menu->addAction(makeIcon(exportFormatIcon(format), PaletteRole::ink), exportFormatLabel(format));
            action->setObjectName(format);
            connect(action, &QAction::triggered, this,
                    [this, code, format] { launch(exportFile(code, format), u"annual export"_s); });
        }
        more->setMenu(menu);
        row->addWidget(more);
    }
}

void AnnualAccountsView::refreshExportButtons()
{
    // Holders whose page was deleted have become null. They leave the list first, because the code
    // below dereferences the pointers unchecked.
    m_exportButtons.removeAll(nullptr);
    // An export makes the buttons again as it starts and as it ends: the keyboard stays on the
    // one it pressed. While the export runs they refuse it, and the place waits for the end,
    // unless the keyboard went elsewhere meanwhile. The old button lets go first, or hiding it
    // would hand the keyboard to whatever follows it in the window.
    QWidget* focused = QApplication::focusWidget();
    const bool onAButton = focused
                           && std::any_of(m_exportButtons.begin(), m_exportButtons.end(),
                                          [&](const QPointer<QWidget>& h) { return h->isAncestorOf(focused); });
    // Recorded while the pressed button still exists and has the focus: clearFocus and
    // fillExportButton below take both away.
    FocusPath place = m_exportFocus.capture(this);
    if (focused && !onAButton)
        place = {};
    if (onAButton)
        focused->clearFocus();
    for (const QPointer<QWidget>& holder : m_exportButtons) {
        fillExportButton(holder);
        showAddedNow(holder->layout());
    }
    m_exportFocus.restore(std::move(place), this);
}

QCoro::Task<void> AnnualAccountsView::exportFile(QString code, QString format)
{
    // One export at a time for the whole view, whichever button or menu entry asked.
    if (m_exporting)
        co_return;
    QPointer<AnnualAccountsView> self(this);
    // Set before the buttons are refilled, since fillExportButton takes the busy look and the
    // disabled state from it. The colon joins code and format into one mark.
    m_exporting = code + u':' + format;
    refreshExportButtons();
    ExportRequest request;
    request.company = m_company.token();
    request.code = code;
    request.label = code;
    request.fiscalYearId = m_year.id;
    request.to = annual::exportTo(code, m_asOf);
    std::exception_ptr failure;
    try {
        co_await m_actions.download(this, std::move(request), format, false);
    } catch (...) {
        // Kept until the buttons are back: rethrowing straight away would skip the reset below and
        // leave the exports disabled. launch then gets the error.
        failure = std::current_exception();
    }
    if (self) {
        self->m_exporting.reset();
        self->refreshExportButtons();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// ---- Year end -----------------------------------------------------------------------------------

void AnnualAccountsView::refreshYearEnd()
{
    // The intro card is taken out before the old body goes, or it would be deleted with it and
    // have to be made and faded in again. deleteLater leaves the old widgets standing until the
    // event loop runs again, in case one of them is still handling an event.
    if (m_yearEndBody) {
        if (m_yearEndIntro)
            m_yearEndIntro->setParent(nullptr);
        m_yearEndColumn->removeWidget(m_yearEndBody);
        m_yearEndBody->deleteLater();
    }
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, Spacing::gap(), 0, 0);
    column->setSpacing(Spacing::gap());

    if (!m_yearEndIntro) {
        auto* intro = surfaceCard(u"annualYearEndIntro"_s);
        auto* introColumn = new QVBoxLayout(intro);
        const int pad = Spacing::card();
        introColumn->setContentsMargins(pad, pad, pad, pad);
        introColumn->setSpacing(Spacing::tight * 2);
        auto* heading =
            styledLabel(Strings::of(u"annual.year_end_intro"_s), TextStyle::bodyLarge, {.weight = QFont::DemiBold});
        heading->setWordWrap(true);
        introColumn->addWidget(heading);
        for (const auto& key : {u"annual.year_end_step1"_s, u"annual.year_end_step2"_s, u"annual.year_end_step3"_s}) {
            auto* step = styledLabel(Strings::of(key), TextStyle::bodyMedium, {.tone = TextTone::muted});
            step->setWordWrap(true);
            introColumn->addWidget(step);
        }
        m_yearEndIntro = new FadeSlideIn(intro);
        m_yearEndIntro->setObjectName(u"annualYearEndIntroFade"_s);
    }
    column->addWidget(m_yearEndIntro);
    // setParent(nullptr) has hidden the card, and putting it in a layout does not show it again.
    m_yearEndIntro->show();

    // The card quotes the whole year's result, as the closing does: the statements stand for it
    // only while they show the whole year.
    const bool statementsAnswered =
        !m_statements->loading() && (m_statements->value() || m_statements->error());
    // Without a chosen date the statements on screen are the whole year's, so their result is kept
    // and saves a request should a date be picked later.
    if (!m_asOf && statementsAnswered && m_statements->value()) {
        m_yearResult = m_statements->value()->result.toDecimal();
        m_yearResultRead = true;
    }
    // With a date chosen and nothing read yet, the result is fetched once; m_yearResultReading
    // covers the refreshes until it arrives.
    if (m_asOf && !m_yearResultRead && !m_yearResultReading)
        launch(readYearResult(), u"year result"_s);
    // Waiting and unknown look different: before an answer the card shows "…", after a failed read
    // the "-" of closingResultText, otherwise the amount.
    const bool answered = m_asOf ? m_yearResultRead : statementsAnswered;
    const std::optional<Decimal> result = answered ? m_yearResult : std::nullopt;
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::gap());
    const NumberFormatStyle style = AppPreferences::instance().state.value().numberFormat;
    const QString language = AppLocale::instance().code.value();
    const QString value = answered ? closingResultText(result, style, language) : u"…"_s;
    const Decimal shown = result.value_or(Decimal{});
    auto* current = new KpiCard(Strings::of(u"annual.current_result"_s), value,
                                Strings::of(shown >= Decimal{} ? u"annual.profit"_s : u"annual.loss"_s),
                                result ? std::optional(signColour(shown)) : std::nullopt);
    current->setObjectName(u"annualCurrentResult"_s);
    current->setFixedWidth(kCurrentResultWidth);
    row->addWidget(current, 0, Qt::AlignTop);

    auto* closingColumn = new QVBoxLayout;
    closingColumn->setSpacing(Spacing::tight * 2);
    auto* button = new PrimaryButton(Strings::of(u"annual.year_end_button"_s, {{u"code"_s, m_year.code}}), {},
                                     makeIcon(m_closing ? icon::hourglassEmpty : icon::lock, PaletteRole::onAccent));
    button->setObjectName(u"annualCloseYear"_s);
    // The action first: giving one enables the button.
    button->setAction([this] { launch(closeYear(), u"year end"_s); });
    // The button goes by the same `answered` as the card, so closing is not offered while the
    // result still reads "…".
    button->setEnabled(closingAvailable(m_year, m_closing, answered));
    closingColumn->addWidget(button, 0, Qt::AlignLeft);
    if (m_year.isClosed) {
        auto* closed =
            styledLabel(closedLine(m_year, dateFormat(), m_zone), TextStyle::bodySmall, {.tone = TextTone::muted});
        closed->setObjectName(u"annualClosedOn"_s);
        closingColumn->addWidget(closed);
    }
    closingColumn->addStretch(1);
    row->addLayout(closingColumn, 1);
    column->addLayout(row);
    column->addStretch(1);

    m_yearEndBody = scrolling(page);
    m_yearEndColumn->addWidget(m_yearEndBody);
    qCDebug(lcUi).noquote() << "annual year end" << m_year.code << "closing"
                            << (button->isEnabled() ? "offered" : "unavailable");
}

// Closes the fiscal year in three stages: find the whole year's result, ask the user with that
// figure in the text, then send the request. m_asking is set from the press to the answer,
// m_closing from the confirmation to the service's reply; either one turns a second press away.
QCoro::Task<void> AnnualAccountsView::closeYear()
{
    if (m_closing || m_asking || m_year.isClosed)
        co_return;
    QPointer<AnnualAccountsView> self(this);
    // One question at a time: the whole year's figures may still be on their way.
    m_asking = true;
    // Releases m_asking on the paths that leave the question. A path that forgets it would block
    // the closing for as long as this view lives.
    const auto answered = [self] {
        if (self)
            self->m_asking = false;
    };
    ApiClient* api = &m_api;
    const DossierToken token = m_company.token();
    // Copied, because the request and the message below go on after waits during which the view,
    // and m_year with it, may go away.
    const FiscalYear year = m_year;
    // The quote is the whole year's: the statements shown serve when no earlier date is chosen;
    // otherwise, or when they failed, the year is read again for the closing.
    std::optional<Decimal> result;
    // A result already read for the card comes first, so question and card quote the same figure.
    // The last resort is a read of its own, and its failure leaves the result empty: the question
    // is still asked, with "-" in it.
    if (m_yearResult) {
        result = m_yearResult;
    } else if (!m_asOf && m_statements->value()) {
        result = m_statements->value()->result.toDecimal();
    } else {
        try {
            FinancialStatements whole = co_await api->reports().financialStatements(token, year.id);
            result = whole.result.toDecimal();
        } catch (...) {
            // Quoted as unknown.
        }
        if (!self)
            co_return;
    }
    Navigator* navigator = Navigator::of(this);
    // Without a navigator the question cannot be shown, and nothing is closed without it.
    if (!navigator) {
        answered();
        co_return;
    }
    const QString title = Strings::of(u"annual.year_end_button"_s, {{u"code"_s, year.code}});
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"annualCloseConfirm"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(icon::taskAlt, PaletteRole::ink));
    dialog->setTitle(title);
    const QString quoted = closingResultText(result, AppPreferences::instance().state.value().numberFormat,
                                             AppLocale::instance().code.value());
    dialog->setContentText(Strings::of(u"annual.year_end_confirm"_s, {{u"code"_s, year.code}, {u"result"_s, quoted}}));
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(title, u"confirm"_s, true, true);
    DialogOptions options;
    options.name = u"annualCloseConfirm"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    answered();
    // Only an explicit true confirms. No answer at all, or a value of another type, counts as a
    // no, since the closing cannot be undone.
    const bool yes = answer && answer->typeId() == QMetaType::Bool && answer->toBool();
    if (!yes || !self || self->m_closing)
        co_return;
    // Refreshing with m_closing set disables the button and gives it the hourglass.
    self->m_closing = true;
    self->refreshYearEnd();
    std::exception_ptr other;
    try {
        YearEndResult done = co_await api->reports().yearEnd(token, year.id);
        if (self) {
            MessageBar::show(self, closingDoneText(year.code, done), kSavedBarColour, kSaveMessageTime);
            // Cleared before the refresh, which reads it for the button's state and icon.
            self->m_closing = false;
            self->refreshYearEnd();
            qCDebug(lcUi).noquote() << "annual year closed" << year.code << "next" << done.nextFiscalYear.code;
            // Last in the branch: the callback receives the next fiscal year, and nothing here
            // uses the view after it.
            if (self->m_onYearClosed)
                self->m_onYearClosed(done.nextFiscalYear);
        }
        co_return;
    } catch (const ApiException& e) {
        // An ApiException is told to the user and ends here; other exceptions are kept in `other`
        // and passed on once m_closing is released, so the button does not stay blocked.
        if (self)
            MessageBar::show(self, e.userText(), kErrorBarColour, kSaveMessageTime);
    } catch (...) {
        other = std::current_exception();
    }
    if (self) {
        self->m_closing = false;
        self->refreshYearEnd();
    }
    if (other)
        std::rethrow_exception(other);
}

// ---- Consistency --------------------------------------------------------------------------------

QWidget* AnnualAccountsView::buildConsistency(const ConsistencyReport& report)
{
    const Palette& palette = Palette::current();
    const DateFormat dates = dateFormat();
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, Spacing::gap(), 0, 0);
    column->setSpacing(Spacing::gap());

    auto* status = new QHBoxLayout;
    // The badge goes by the service's own isConsistent, while the cards below take their verdicts
    // from consistencyChecks; the two read different fields of the report.
    const QColor verdict = toneColour(report.isConsistent ? Tone::green : Tone::amber);
    auto* badge = new StatusBadge(Strings::of(report.isConsistent ? u"annual.consistent"_s : u"annual.inconsistent"_s,
                                              {{u"code"_s, report.fiscalYear}}),
                                  verdict, makeIcon(report.isConsistent ? icon::verified : icon::warning, verdict));
    badge->setObjectName(u"annualVerdict"_s);
    status->addWidget(badge);
    status->addStretch(1);
    auto* refresh = new QToolButton;
    refresh->setObjectName(u"annualConsistencyRefresh"_s);
    refresh->setIcon(makeIcon(icon::refresh, PaletteRole::ink));
    refresh->setToolTip(Strings::of(u"common.refresh"_s));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [this] { m_consistency->run(); });
    status->addWidget(refresh);
    column->addLayout(status);

    const auto padded = [](QFrame* card) {
        auto* inner = new QVBoxLayout(card);
        const int pad = Spacing::card();
        inner->setContentsMargins(pad, pad, pad, pad);
        inner->setSpacing(Spacing::tight * 2);
        return inner;
    };
    // A failed numbering or periods check is followed by a second card with its findings. The
    // dates check keeps its entries behind a click, because the report gives their number and the
    // entries have to be fetched.
    for (const ConsistencyCheck& check : consistencyChecks(report)) {
        const QString name = u"annualCheck-"_s + checkName(check.kind);
        QFrame* card = nullptr;
        // A card with nowhere to go stays a plain frame, so it takes neither the hand cursor nor a
        // stop in the Tab order.
        if (check.opensList)
            card = new ClickableCard([this] { launch(showOutsideEntries(), u"entries outside the year"_s); });
        else
            card = new QFrame;
        card->setObjectName(name);
        // The rule selects by object name because QLabel is a QFrame too: a plain QFrame rule
        // would put background and border around the labels inside as well.
        applyStyle(card, {StyleRule(u"QFrame#"_s + name)
                              .background(palette.surface())
                              .border(palette.border())
                              .radius(Radii::card)});
        card->setProperty("passes", check.passes);
        auto* row = new QHBoxLayout(card);
        const int pad = Spacing::card();
        row->setContentsMargins(pad, pad, pad, pad);
        row->setSpacing(Spacing::gap());
        const QColor tone = toneColour(check.passes ? Tone::green : Tone::amber);
        auto* glyph = new QLabel;
        const int size = kCheckIcon;
        glyph->setPixmap(makeIcon(check.passes ? icon::checkCircle : icon::warning, tone).pixmap(size, size));
        row->addWidget(glyph, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(Spacing::tight);
        texts->addWidget(styledLabel(check.title, TextStyle::bodyLarge, {.weight = QFont::DemiBold}));
        auto* text = styledLabel(check.text, TextStyle::bodySmall, {.tone = TextTone::muted});
        text->setObjectName(name + u"-text"_s);
        texts->addWidget(text);
        row->addLayout(texts, 1);
        if (check.opensList) {
            auto* see = styledLabel(Strings::of(u"ent.see"_s), TextStyle::labelLarge,
                                    {.colour = palette.accent(), .weight = QFont::DemiBold});
            see->setObjectName(u"annualSee"_s);
            row->addWidget(see);
            auto* chevron = new QLabel;
            setIconPixmap(chevron, icon::chevronRight, PaletteRole::accent, IconSizes::menu);
            row->addWidget(chevron);
        }
        column->addWidget(card);
        if (check.passes)
            continue;
        if (check.kind == CheckKind::numbering) {
            auto* detail = surfaceCard(name + u"-detail"_s);
            auto* inner = padded(detail);
            for (const NumberingGap& gap : report.missingNumbers) {
                auto* line = new QHBoxLayout;
                line->addWidget(new JournalChip(gap.journal, QString()));
                auto* text = styledLabel(gapDetail(gap), TextStyle::bodyMedium);
                text->setObjectName(u"annualGap"_s);
                text->setWordWrap(true);
                line->addWidget(text, 1);
                inner->addLayout(line);
            }
            column->addWidget(detail);
        } else if (check.kind == CheckKind::periods) {
            auto* detail = surfaceCard(name + u"-detail"_s);
            auto* inner = padded(detail);
            // 130 mismatches give 100 rows and a closing line for the other 30;
            // mismatchesNotListed uses the same limit, so the two add up.
            const std::size_t listed = std::min(report.periodMismatches.size(), kMismatchesShown);
            for (std::size_t i = 0; i < listed; ++i) {
                const PeriodMismatch& mismatch = report.periodMismatches[i];
                // Copied for the click, which comes when `report` and its mismatches may be gone.
                const std::int64_t entryId = mismatch.entryId;
                auto* item = new ClickableCard([this, entryId] { launch(openEntry(entryId), u"mismatched entry"_s); });
                item->setObjectName(u"annualMismatch"_s);
                auto* line = new QHBoxLayout(item);
                line->setContentsMargins(0, Spacing::tight, 0, Spacing::tight);
                auto* glyph = new QLabel;
                glyph->setPixmap(makeIcon(icon::eventBusy, tone).pixmap(IconSizes::barAction, IconSizes::barAction));
                line->addWidget(glyph);
                auto* texts = new QVBoxLayout;
                texts->setSpacing(0);
                texts->addWidget(styledLabel(mismatch.reference, TextStyle::amount));
                auto* sub =
                    styledLabel(mismatchDetail(mismatch, dates), TextStyle::bodySmall, {.tone = TextTone::muted});
                sub->setObjectName(u"annualMismatchDetail"_s);
                texts->addWidget(sub);
                line->addLayout(texts, 1);
                auto* chevron = new QLabel;
                setIconPixmap(chevron, icon::chevronRight, PaletteRole::inkMuted, IconSizes::menu);
                line->addWidget(chevron);
                inner->addWidget(item);
                if (i == 0)
                    tracePlace(item, u"annual first mismatch"_s);
            }
            if (const QString more = mismatchesNotListed(report.periodMismatches.size()); !more.isEmpty()) {
                auto* rest = styledLabel(more, TextStyle::bodySmall, {.tone = TextTone::muted});
                rest->setObjectName(u"annualMismatchMore"_s);
                inner->addWidget(rest);
            }
            column->addWidget(detail);
        }
    }
    column->addStretch(1);
    qCDebug(lcUi).noquote() << "annual consistency shown" << (report.isConsistent ? "consistent" : "inconsistent")
                            << "gaps" << report.missingNumbers.size() << "mismatches"
                            << report.periodMismatches.size();
    return scrolling(page);
}

QCoro::Task<void> AnnualAccountsView::openEntry(std::int64_t entryId)
{
    // The zoom comes from the feature registry when one is registered there; otherwise an empty
    // maker is passed on.
    const EntryZoom* provided = FeatureRegistry::find<EntryZoom>(this);
    MakeEntryZoom zoom = provided ? provided->make : MakeEntryZoom();
    ApiClient* api = &m_api;
    const DossierToken token = m_company.token();
    // The caller has the entry's id, so opening it means reading the full entry; the lambda holds
    // copies and not the view.
    ReadRecord<JournalEntry> read = [api, token, entryId]() { return api->bookkeeping().entry(token, entryId); };
    co_await openEntryById(this, token, std::move(read), std::move(zoom));
}

// ---- Entries dated outside the year -------------------------------------------------------------

QCoro::Task<void> AnnualAccountsView::showOutsideEntries()
{
    // The dialog opens with a spinner; a second coroutine fetches the entries and swaps them in
    // through fillOutsideList. Neither waits for the other, so the user can close the dialog while
    // the requests are under way.
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<AnnualAccountsView> self(this);
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"annualOutsideEntries"_s);
    dialog->setTitle(Strings::of(u"annual.check_dates"_s));
    auto* content = new QWidget;
    content->setObjectName(u"annualOutsideList"_s);
    // Fixed, so the content keeps its size when the spinner gives way to a message or to a long
    // list, which scrolls.
    content->setFixedSize(kOutsideWidth, kOutsideHeight);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(centred(new Spinner));
    dialog->setContent(content);
    dialog->addAnswer(Strings::of(u"common.close"_s), u"close"_s, false, QVariant());

    ApiClient* api = &m_api;
    const DossierToken token = m_company.token();
    const std::int64_t yearId = m_year.id;
    const OutsideWindows windows = outsideWindows(m_year);
    // The content goes away with the dialog, so the fetching coroutine holds it weakly.
    QPointer<QWidget> shown(content);
    launch(
        [api, token, yearId, windows, shown, self]() -> QCoro::Task<void> {
            // Each filter sets one bound and leaves the other side open, so two requests cover
            // what lies on both sides of the year.
            EntryFilter before;
            before.to = windows.beforeTo;
            EntryFilter after;
            after.from = windows.afterFrom;
            // Both pages are asked for at once; the list reads those before the year first.
            QCoro::Task<std::vector<JournalEntry>> early =
                api->bookkeeping().entries(token, true, yearId, u"date"_s, before);
            QCoro::Task<std::vector<JournalEntry>> late =
                api->bookkeeping().entries(token, true, yearId, u"date"_s, after);
            std::vector<JournalEntry> entries;
            std::optional<QString> failure;
            // Cuts a longer answer to kOutsideEntriesPerSide, so the dialog holds at most 200
            // rows.
            const auto firstPage = [](std::vector<JournalEntry> page) {
                if (page.size() > kOutsideEntriesPerSide)
                    page.resize(kOutsideEntriesPerSide);
                return page;
            };
            // The two waits have a try block each, so a failure of the first does not abandon the
            // second request.
            try {
                entries = firstPage(co_await std::move(early));
            } catch (const std::exception& e) {
                failure = failureText(e);
            }
            try {
                std::vector<JournalEntry> later = firstPage(co_await std::move(late));
                entries.insert(entries.end(), later.begin(), later.end());
            } catch (const std::exception& e) {
                // The first failure is the one reported. fillOutsideList then shows that message
                // alone, even if the other side did answer: half a list would look complete.
                if (!failure)
                    failure = failureText(e);
            }
            // Both are needed: `shown` for the place to fill, and the view for fillOutsideList and
            // the rows' click actions.
            if (!shown || !self)
                co_return;
            self->fillOutsideList(shown, entries, failure);
        },
        u"entries outside the year"_s);
    DialogOptions options;
    options.name = u"annualOutsideEntries"_s;
    co_await navigator->showDialog(dialog, options);
}

void AnnualAccountsView::fillOutsideList(QWidget* content, const std::vector<JournalEntry>& entries,
                                         const std::optional<QString>& failure)
{
    const Palette& palette = Palette::current();
    // The cast relies on showOutsideEntries having given the content a QVBoxLayout; clearing it
    // removes the spinner.
    auto* column = static_cast<QVBoxLayout*>(content->layout());
    clearLayout(column);
    // A failure takes precedence over whatever entries came with it and is told in red; no entries
    // at all is a plain muted remark.
    if (failure || entries.empty()) {
        auto* text = styledLabel(failure.value_or(Strings::of(u"ent.none"_s)), TextStyle::bodyMedium,
                                 {.colour = failure ? toneColour(Tone::red) : palette.inkMuted()});
        text->setObjectName(u"annualOutsideMessage"_s);
        text->setWordWrap(true);
        column->addWidget(centred(text));
        return;
    }
    const DateFormat dates = dateFormat();
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    bool first = true;
    for (const JournalEntry& entry : entries) {
        // Lines go between the rows and none above the first, so three entries have two.
        if (!first)
            rows->addWidget(new Hairline);
        first = false;
        // The row keeps its own copy of the entry, since the list lives in the coroutine that
        // called this and ends with it.
        auto* row = new ClickableCard([this, entry] {
            QPointer<AnnualAccountsView> self(this);
            const EntryZoom* provided = FeatureRegistry::find<EntryZoom>(this);
            MakeEntryZoom zoom = provided ? provided->make : MakeEntryZoom();
            // The entry is already at hand, so the read hands out a copy instead of asking the
            // service again.
            ReadRecord<JournalEntry> read = [entry]() -> QCoro::Task<JournalEntry> { co_return JournalEntry(entry); };
            launch(openEntryById(this, m_company.token(), std::move(read), std::move(zoom)), u"outside entry"_s);
        });
        row->setObjectName(u"annualOutsideRow"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(Spacing::tight, Spacing::tight * 2, Spacing::tight, Spacing::tight * 2);
        line->addWidget(new JournalChip(entry.journal.code, entry.journal.type));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* label = new ElidedLabel(entry.label);
        label->setFont(TextStyles::font(TextStyle::bodyMedium));
        texts->addWidget(label);
        texts->addWidget(
            styledLabel(annual::outsideEntryLine(entry, dates), TextStyle::bodySmall, {.tone = TextTone::muted}));
        line->addLayout(texts, 1);
        line->addWidget(styledLabel(shownAmount(entry.total()), TextStyle::amount));
        auto* chevron = new QLabel;
        setIconPixmap(chevron, icon::chevronRight, PaletteRole::inkMuted, IconSizes::menu);
        line->addWidget(chevron);
        rows->addWidget(row);
    }
    // Takes up the height left over, so a few rows stay together at the top.
    rows->addStretch(1);
    column->addWidget(scrolling(list));
}

} // namespace kv
