/*
 * Fetches one year of payroll for a company and rebuilds the area under the title row from the
 * answer: a spinner, an error, a notice, or a scrolled list of totals, payslips and documents. A
 * change of year and a refresh both go through reload, which numbers each load so that an
 * overtaken answer is dropped. The last good answer is kept, so a resize can lay it out again
 * without a new request. Opening a PDF runs beside this as its own coroutine, and the key of the
 * marked document is a member, so rebuilt buttons can take the busy mark again.
 */
#include "features/integrations/ui/partner/brevalund_payroll_view.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/integrations/ui/partner/partner_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/document_preview.h"
#include "kit/fields/select_field.h"
#include "kit/fields/select_field_model.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/integrations.h"
#include "shell/shortcut_dispatcher.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::partner;

namespace {

// Minimum widths in pixels of the payslip table's columns; the employee column has none and takes
// the space left over.
constexpr int kPeriodWidth = 120;
constexpr int kAmountWidth = 104;
constexpr int kOpenWidth = 130;
constexpr auto kPayrollBarTime = std::chrono::seconds(4);

// Formats with the number format and language in force at the call. The labels hold plain text, so
// a changed preference shows only once the body is built again. No currency is added here; the
// totals append it themselves.
QString money(Decimal value)
{
    return formatAmount(value, AppPreferences::instance().current().numberFormat, AppLocale::instance().code.value());
}

// The style rule names the card's object name because QLabel is itself a QFrame: a bare QFrame
// selector would draw the border and background around the labels inside too. The name is captured
// by value since the theme callback outlives this call.
QFrame* sectionCard(const QString& name, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    followTheme(card, [card, name] {
        const Palette& pal = Palette::current();
        applyStyle(card,
                   {StyleRule(u"QFrame#"_s + name).background(pal.surface()).border(pal.border()).radius(Radii::card)});
    });
    return card;
}

} // namespace

BrevalundPayrollView::BrevalundPayrollView(ApiClient& api, Company company, int currentYear, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_currentYear(currentYear), m_year(currentYear)
{
    setObjectName(u"BrevalundPayrollView"_s);
    m_column = new QVBoxLayout(this);
    const int page = Spacing::page();
    m_column->setContentsMargins(page, page, page, page);
    m_column->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(
        styledLabel(Strings::of(u"rqpay.title"_s), TextStyle::titleSmall, {.weight = QFont::DemiBold, .parent = this}),
        1);
    auto* again = new QToolButton(this);
    again->setObjectName(u"payrollRefresh"_s);
    again->setAutoRaise(true);
    again->setIcon(makeIcon(icon::refresh, PaletteRole::inkMuted));
    again->setToolTip(Strings::of(u"common.refresh"_s));
    connect(again, &QToolButton::clicked, this, &BrevalundPayrollView::reload);
    titleRow->addWidget(again);
    titleRow->addSpacing(8);
    m_years = new SelectField(this);
    m_years->setObjectName(u"payrollYear"_s);
    m_years->setMinimumWidth(110);
    QList<SelectItem> items;
    for (int year : payrollYears(m_currentYear))
        items.append(SelectItem{year, QString::number(year), {}});
    // The items and the starting value are set before the signal is connected, so filling the
    // field cannot start a load; the one at the end of the constructor is the first.
    m_years->setItems(items);
    m_years->setValue(m_year);
    connect(m_years, &SelectField::changeRequested, this, [this](const QVariant& value) {
        // A null value would convert to 0 and ask for the year 0, so it is ignored.
        if (!value.isNull())
            setYear(value.toInt());
    });
    titleRow->addWidget(m_years);
    m_column->addLayout(titleRow);
    auto* subtitle =
        styledLabel(Strings::of(u"rqpay.subtitle"_s), TextStyle::bodySmall, {.tone = TextTone::muted, .parent = this});
    subtitle->setWordWrap(true);
    m_column->addWidget(subtitle);
    new ShortcutScope(this, {{u"refresh"_s, [self = QPointer(this)] {
                                  if (self)
                                      self->reload();
                              }}});
    // Has to come last: showBody puts the spinner into m_column, which must exist by then, below
    // the title row and the subtitle.
    reload();
}

// Makes the number held by a running load stale, the same test that drops a load overtaken by a
// newer one.
BrevalundPayrollView::~BrevalundPayrollView() { ++m_generation; }

// Choosing the year already shown does nothing; the refresh button is the way to fetch it again.
// m_year changes before the field is set, so a change signal coming back from the field with the
// same year would end at the first test.
void BrevalundPayrollView::setYear(int year)
{
    if (year == m_year)
        return;
    m_year = year;
    m_years->setValue(year);
    reload();
}

// Starts a load that replaces any running one. The older request is not cancelled, its answer is
// just ignored: after two quick changes of year with numbers 2 and 3, the load holding 2 finds
// m_generation at 3 and leaves without touching the view.
void BrevalundPayrollView::reload()
{
    const std::uint64_t generation = ++m_generation;
    // While this is set, resizeEvent leaves the body alone; m_payroll still holds the previous
    // answer, which would otherwise replace the spinner.
    m_loading = true;
    auto* waiting = new QWidget;
    auto* centre = new QVBoxLayout(waiting);
    auto* ring = new Spinner(28, waiting);
    ring->setObjectName(u"payrollLoading"_s);
    centre->addWidget(ring, 0, Qt::AlignCenter);
    showBody(waiting);
    // Launched after the spinner is in place, because a QCoro task runs at once up to its first
    // suspension: a result available immediately would otherwise be covered by the spinner.
    launch(load(generation), u"payroll load"_s);
}

// Replaces what stands under the title row and takes over the new widget through the layout. At
// most one body is current, and m_body points to it.
void BrevalundPayrollView::showBody(QWidget* body)
{
    if (m_body) {
        // Out of sight at once: it goes when the event loop is back.
        m_column->removeWidget(m_body);
        m_body->hide();
        // Deletion is deferred because the call can come from inside the old body: the retry of an
        // ErrorMessage leads through reload to here while that widget is still handling the click.
        m_body->deleteLater();
    }
    m_body = body;
    m_column->addWidget(body, 1);
}

// Runs for one generation number. What the request needs is copied into locals before the wait,
// since the view may be destroyed, or its year changed, by the time the answer arrives.
QCoro::Task<void> BrevalundPayrollView::load(std::uint64_t generation)
{
    QPointer<BrevalundPayrollView> self(this);
    ApiClientIntegrations* integrations = &m_api.integrations();
    const DossierToken token = m_company.token();
    const int year = m_year;
    std::optional<Payroll> read;
    QString failure;
    try {
        const Json answer = co_await integrations->brevalundPayroll(token, year);
        // Reading the answer sits inside the try as well, so an answer that makes the reader throw
        // ends in the same error message as a failed request.
        read = readPayroll(answer);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The pointer is tested first, as m_generation belongs to the view and can't be read once it
    // is gone. A stale load also leaves m_loading set, because the newer load is still running.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    // On failure this empties the kept answer, so a later resize cannot put an old year in place
    // of the error message.
    m_payroll = read;
    if (!read) {
        showBody(new ErrorMessage(failure, [self] {
            if (self)
                self->reload();
        }));
        co_return;
    }
    showAnswer(*read);
}

// Builds the button for one PDF. Its name lets openButton find it, and its openingKey property
// lets refreshButtons tell it from other buttons. The result is the RequiresConnection wrapper, so
// the wrapper is what goes into a layout, while the button itself has to be searched for.
QWidget* BrevalundPayrollView::openButtonFor(const QString& kind, std::int64_t id, const QString& title,
                                             QWidget* parent)
{
    auto* button = makeButton(u"open_"_s + openingKey(kind, id), ButtonVariant::Text);
    button->setText(Strings::of(u"rqpay.open_pdf"_s));
    button->setIcon(makeIcon(icon::pictureAsPdf, PaletteRole::accent));
    button->setProperty("openingKey", openingKey(kind, id));
    // The lambda holds copies, and open takes its strings by value, so the coroutine keeps them
    // even if the button is deleted with its body during the fetch.
    connect(button, &QPushButton::clicked, this,
            [this, kind, id, title] { launch(open(kind, id, title), u"payroll document"_s); });
    return new RequiresConnection(button, parent);
}

// Searches the current body rather than the whole view: a replaced body stays a child until the
// event loop deletes it and may hold a button of the same name. Gives nullptr for a payslip
// without a PDF or one not listed.
QPushButton* BrevalundPayrollView::openButton(const QString& kind, std::int64_t id) const
{
    return m_body ? m_body->findChild<QPushButton*>(u"open_"_s + openingKey(kind, id)) : nullptr;
}

// Sets every open button of the current body from m_opening: busy where the key matches, idle
// elsewhere. With m_opening empty this resets them all. Buttons without the property are passed
// over.
void BrevalundPayrollView::refreshButtons()
{
    if (!m_body)
        return;
    for (QPushButton* button : m_body->findChildren<QPushButton*>())
        if (const QVariant key = button->property("openingKey"); key.isValid())
            partner_ui::showBusy(button, key.toString() == m_opening,
                                 makeIcon(icon::pictureAsPdf, PaletteRole::accent));
}

// Wide layout: one grid for headers and payslips, so the columns line up. Seven columns have a
// header; the eighth holds the open button, which is why the separators span eight.
QWidget* BrevalundPayrollView::payslipTable(const Payroll& payroll, QWidget* parent)
{
    QFrame* card = sectionCard(u"payslipCard"_s, parent);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    const QString headers[] = {u"rqpay.col_employee"_s, u"rqpay.col_period"_s,      u"rqpay.col_gross"_s,
                               u"rqpay.col_onss"_s,     u"rqpay.col_withholding"_s, u"rqpay.col_net"_s,
                               u"rqpay.col_cost"_s};
    for (int c = 0; c < 7; ++c) {
        QLabel* head =
            styledLabel(Strings::of(headers[c]), TextStyle::labelMedium, {.tone = TextTone::muted, .parent = card});
        if (c >= 2)
            head->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(head, 0, c);
    }
    grid->addWidget(new Hairline(card), 1, 0, 1, 8);
    // Row 0 holds the headers and row 1 the line under them. Each payslip after the first is
    // preceded by a separator row, so payslips land on rows 2, 4, 6 and so on.
    int r = 2;
    int shown = 0;
    for (const Payslip& p : payroll.official) {
        // Counts before comparing: the 600th payslip is still listed and the 601st ends the loop.
        // The totals come from the answer itself, so this limit does not change them.
        if (++shown > kMostRows)
            break;
        if (shown > 1)
            grid->addWidget(new Hairline(card), r++, 0, 1, 8);
        auto* who = new QWidget(card);
        auto* whoColumn = new QVBoxLayout(who);
        whoColumn->setContentsMargins(0, 0, 0, 0);
        whoColumn->setSpacing(1);
        whoColumn->addWidget(styledLabel(p.employee, TextStyle::bodyMedium, {.parent = who}));
        QStringList under;
        if (!p.secretariat.isEmpty())
            under << p.secretariat;
        // Only a payslip that states its days gets this part. The number goes through money to
        // follow the user's number format, though it is not an amount.
        if (p.daysWorked)
            under << Strings::of(u"rqpay.days"_s, {{u"days"_s, money(*p.daysWorked)}});
        if (!under.isEmpty())
            whoColumn->addWidget(
                styledLabel(under.join(u" · "_s), TextStyle::bodySmall, {.tone = TextTone::muted, .parent = who}));
        grid->addWidget(who, r, 0);
        grid->addWidget(styledLabel(monthName(p.month) + u' ' + p.year, TextStyle::bodyMedium, {.parent = card}), r, 1);
        grid->addWidget(styledLabel(money(p.gross), TextStyle::amount,
                                    {.align = Qt::AlignRight | Qt::AlignVCenter, .parent = card}),
                        r, 2);
        auto* onss =
            styledLabel(money(p.onss), TextStyle::amount, {.align = Qt::AlignRight | Qt::AlignVCenter, .parent = card});
        onss->setObjectName(u"payslipOnss"_s);
        grid->addWidget(onss, r, 3);
        grid->addWidget(styledLabel(money(p.withholding), TextStyle::amount,
                                    {.align = Qt::AlignRight | Qt::AlignVCenter, .parent = card}),
                        r, 4);
        grid->addWidget(
            styledLabel(money(p.net), TextStyle::amount,
                        {.weight = QFont::DemiBold, .align = Qt::AlignRight | Qt::AlignVCenter, .parent = card}),
            r, 5);
        grid->addWidget(styledLabel(money(p.employerCost), TextStyle::amount,
                                    {.align = Qt::AlignRight | Qt::AlignVCenter, .parent = card}),
                        r, 6);
        // Without a PDF the cell stays empty; the column keeps its minimum width, so the amounts
        // stay where they are.
        if (p.hasPdf)
            grid->addWidget(openButtonFor(u"payslip"_s, p.id, payslipTitle(p), card), r, 7, Qt::AlignRight);
        ++r;
    }
    grid->setColumnStretch(0, 3);
    grid->setColumnMinimumWidth(1, kPeriodWidth);
    for (int c = 2; c < 7; ++c)
        grid->setColumnMinimumWidth(c, kAmountWidth);
    grid->setColumnMinimumWidth(7, kOpenWidth);
    return card;
}

// Narrow layout of the same payslips, with the same card name, row limit and open buttons as the
// table. The figures are folded into one summary line that may wrap, while the title is shortened
// to fit.
QWidget* BrevalundPayrollView::payslipTiles(const Payroll& payroll, QWidget* parent)
{
    QFrame* card = sectionCard(u"payslipCard"_s, parent);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 4, 12, 4);
    rows->setSpacing(0);
    int shown = 0;
    for (const Payslip& p : payroll.official) {
        if (++shown > kMostRows)
            break;
        if (shown > 1)
            rows->addWidget(new Hairline(card));
        auto* tile = new QWidget(card);
        tile->setObjectName(u"payslipTile"_s);
        auto* line = new QHBoxLayout(tile);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* title = new ElidedLabel(payslipTitle(p), tile);
        title->setFont(TextStyles::font(TextStyle::bodyMedium));
        texts->addWidget(title);
        QLabel* summary =
            styledLabel(payslipSummary(p), TextStyle::bodySmall, {.tone = TextTone::muted, .parent = tile});
        summary->setObjectName(u"payslipSummary"_s);
        summary->setWordWrap(true);
        texts->addWidget(summary);
        line->addLayout(texts, 1);
        if (p.hasPdf)
            line->addWidget(openButtonFor(u"payslip"_s, p.id, payslipTitle(p), tile));
        rows->addWidget(tile);
    }
    return card;
}

// Rebuilds the list only when the width crosses the phone limit, not on every step of a drag.
// During a load or after a failure only m_phone is updated, and the next answer picks its layout
// itself.
void BrevalundPayrollView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool phone = Responsive::isPhone(this);
    if (phone == m_phone)
        return;
    m_phone = phone;
    if (m_payroll && !m_loading)
        showAnswer(*m_payroll);
}

// Builds the whole body anew from an answer, on arrival and on a change of layout, so the list
// starts at the top again. The argument is only read, which lets resizeEvent pass the kept answer
// directly.
void BrevalundPayrollView::showAnswer(const Payroll& payroll)
{
    m_phone = Responsive::isPhone(this);
    // Tested before emptiness, so a dossier without a link gets its own notice instead of being
    // told that the year has no payroll.
    if (!payroll.linked) {
        showBody(partner_ui::notice(icon::linkOff, Strings::of(u"rqpay.not_linked"_s)));
        return;
    }
    if (payroll.empty()) {
        showBody(
            partner_ui::notice(icon::receipt, Strings::of(u"rqpay.empty"_s, {{u"year"_s, QString::number(m_year)}})));
        return;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"payrollList"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PayrollTotals& t = payroll.totals;
    const QString eur = u" EUR"_s;
    column->addWidget(new KpiRow(
        {partner_ui::kpi(
             Strings::of(u"rqpay.total_gross"_s), money(t.gross) + eur,
             Strings::plural(u"rqpay.payslip_count"_s, t.payslips, {{u"count"_s, QString::number(t.payslips)}})),
         partner_ui::kpi(Strings::of(u"rqpay.total_onss"_s), money(t.onssEmployee + t.onssEmployer) + eur,
                         Strings::of(u"rqpay.onss_split"_s,
                                     {{u"employee"_s, money(t.onssEmployee)}, {u"employer"_s, money(t.onssEmployer)}})),
         partner_ui::kpi(Strings::of(u"rqpay.total_withholding"_s), money(t.withholding) + eur),
         partner_ui::kpi(Strings::of(u"rqpay.total_net"_s), money(t.net) + eur),
         partner_ui::kpi(Strings::of(u"rqpay.total_cost"_s), money(t.employerCost) + eur,
                         Strings::of(u"rqpay.cost_hint"_s))},
        210, 8));
    if (payroll.internalCount > 0) {
        auto* note = new QWidget(list);
        note->setObjectName(u"payrollHidden"_s);
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(0, 8, 0, 0);
        row->setSpacing(6);
        auto* mark = new QLabel(note);
        setIconPixmap(mark, icon::infoOutline, PaletteRole::inkMuted, 16);
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* words = styledLabel(Strings::plural(u"rqpay.estimates_hidden"_s, payroll.internalCount,
                                                  {{u"count"_s, QString::number(payroll.internalCount)}}),
                                  TextStyle::bodySmall, {.tone = TextTone::muted, .parent = note});
        words->setObjectName(u"payrollHiddenText"_s);
        words->setWordWrap(true);
        row->addWidget(words, 1);
        column->addWidget(note);
    }
    column->addSpacing(16);
    column->addWidget(styledLabel(Strings::of(u"rqpay.payslips"_s), TextStyle::titleSmall,
                                  {.weight = QFont::DemiBold, .parent = list}));
    column->addSpacing(6);
    // An answer that is not empty as a whole may still lack payslips or documents, so each section
    // has its own line for that case.
    if (payroll.official.empty()) {
        auto* none = styledLabel(Strings::of(u"rqpay.no_payslip"_s), TextStyle::bodySmall, {.parent = list});
        none->setObjectName(u"noPayslip"_s);
        column->addWidget(none);
    } else {
        column->addWidget(m_phone ? payslipTiles(payroll, list) : payslipTable(payroll, list));
    }
    column->addSpacing(16);
    column->addWidget(styledLabel(Strings::of(u"rqpay.employer_docs"_s), TextStyle::titleSmall,
                                  {.weight = QFont::DemiBold, .parent = list}));
    column->addSpacing(6);
    if (payroll.documents.empty()) {
        auto* none = styledLabel(Strings::of(u"rqpay.no_employer_doc"_s), TextStyle::bodySmall, {.parent = list});
        none->setObjectName(u"noEmployerDoc"_s);
        column->addWidget(none);
    } else {
        QFrame* card = sectionCard(u"employerCard"_s, list);
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(12, 4, 12, 4);
        rows->setSpacing(0);
        int shown = 0;
        for (const EmployerDocument& d : payroll.documents) {
            if (++shown > kMostRows)
                break;
            if (shown > 1)
                rows->addWidget(new Hairline(card));
            auto* tile = new QWidget(card);
            tile->setObjectName(u"employerDocument"_s);
            auto* line = new QHBoxLayout(tile);
            line->setContentsMargins(0, 6, 0, 6);
            line->setSpacing(10);
            auto* mark = new QLabel(tile);
            setIconPixmap(mark, icon::description, PaletteRole::inkMuted, 20);
            line->addWidget(mark);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            texts->addWidget(styledLabel(d.title, TextStyle::bodyMedium, {.parent = tile}));
            QStringList under;
            if (const QString period = documentPeriod(d); !period.isEmpty())
                under << period;
            // Added to every document, so the second line is never blank even when the document
            // has no period.
            under << Strings::of(u"rqpay.employer_only"_s);
            texts->addWidget(
                styledLabel(under.join(u" · "_s), TextStyle::bodySmall, {.tone = TextTone::muted, .parent = tile}));
            line->addLayout(texts, 1);
            // Unlike payslips, documents have no test for a PDF: each listed one gets a button.
            // The kind "company" keeps its key apart from that of a payslip with the same id.
            line->addWidget(openButtonFor(u"company"_s, d.id, d.title, tile));
            rows->addWidget(tile);
        }
        column->addWidget(card);
    }
    // Takes up the spare height, so a short list stays at the top instead of being spread over the
    // window.
    column->addStretch(1);
    scroll->setWidget(list);
    showBody(scroll);
    // New buttons start idle, yet a document may still be opening when the body is rebuilt, so the
    // mark is put back. It must follow showBody, because the search runs in m_body.
    refreshButtons();
}

// Fetches one PDF into memory and previews it. It is not bound to m_generation: changing the year
// during the fetch does not stop the preview from appearing.
QCoro::Task<void> BrevalundPayrollView::open(QString kind, std::int64_t id, QString title)
{
    const QString key = openingKey(kind, id);
    // A second click on the marked document is ignored. Another document is accepted and takes the
    // mark over.
    if (m_opening == key)
        co_return;
    QPointer<BrevalundPayrollView> self(this);
    m_opening = key;
    refreshButtons();
    ApiClientIntegrations* integrations = &m_api.integrations();
    const DossierToken token = m_company.token();
    // Stays empty when the fetch fails; the preview is then skipped, and the code after it still
    // clears the mark so the button can be used again.
    std::optional<QByteArray> bytes;
    try {
        QByteArray read = co_await integrations->brevalundPayrollFile(token, kind, id);
        bytes = std::move(read);
    } catch (const std::exception& e) {
        if (self)
            MessageBar::show(self, failureText(e), kErrorBarColour, kPayrollBarTime);
    }
    if (!self)
        co_return;
    if (bytes) {
        // The mark stays until the preview closes: the document is open meanwhile.
        QString fileName = payrollFileName(kind, id);
        std::optional<QString> subtitle = Strings::of(u"rqpay.read_only"_s);
        co_await showDocumentPreviewBytes(self, std::move(*bytes), std::move(fileName), title, std::move(subtitle));
        // The view may have gone while the preview was open, so the pointer is tested again before
        // the members are touched.
        if (!self)
            co_return;
    }
    // Whichever fetch ends first clears the mark, as only one document is marked at a time.
    m_opening.clear();
    refreshButtons();
}

} // namespace kv
