/*
 * Shows the periods of one fiscal year in a dialog, with a lock switch for each period and a
 * button that closes or reopens the whole year. The dialog works on its own copy of the year and
 * its periods: each change sets a busy or pending mark, awaits the bookkeeping endpoint, merges
 * the answer into that copy and clears the mark. The widgets hold no state of their own, so
 * refresh must follow every change of a member; it rewrites the texts and rebuilds the rows.
 * showFiscalYearDialog waits on the navigator and passes on the result that the close button sets.
 */
#include "features/workspace/ui/fiscal_year_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/kv_switch.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bookkeeping.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/formats.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kListMaxHeight = 380;
constexpr int kNumberWidth = 36;
constexpr int kDatesWidth = 190;
constexpr int kDatesFontSize = 12;
constexpr int kPendingBoxWidth = 40;
constexpr int kPendingBoxHeight = 20;
constexpr int kYearRowGap = 10;
constexpr int kRowPadV = 8;
constexpr int kIconSize = 18;
constexpr int kScrollBarRoom = 14;

// An invalid date gives an empty text, so a period without a start shows only the arrow and its
// end.
QString formatDay(const QDateTime& value) { return value.isValid() ? dateFormat().format(value) : QString(); }

// The zone decides the day: 23:30 UTC on 31 December is already 1 January in Paris. Pattern and
// locale follow the language in force at the call, so a refresh after a language change gives the
// new form. A missing or invalid time gives an empty text.
QString closedOn(const std::optional<QDateTime>& at, const QString& zone)
{
    if (!at || !at->isValid())
        return {};
    const QString language = AppLocale::instance().code.value();
    return UserDateFormat(datePatternFor(language), QLocale(intlTagFor(language)), zone).format(*at);
}

// The list's scroller: as tall as its rows up to the cap, then it scrolls.
class PeriodScroller : public QScrollArea {
public:
    explicit PeriodScroller(QWidget* rows, QWidget* parent = nullptr) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        // The rows are stretched to the viewport's width, which is why no horizontal scroll bar is
        // needed.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(rows);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        // QScrollArea::setWidget turns background filling on for the widget it takes, so this rule
        // is what keeps the rows transparent. It finds them by the object name periodRows;
        // renaming that object brings the filled background back.
        applyStyle(this,
                   {StyleRule(u"QScrollArea, QScrollArea > QWidget > QWidget#periodRows"_s).transparentBackground()});
        // The rows' wish changes after they are shown; the scroller's own wish follows it.
        rows->installEventFilter(this);
    }
    // Rows that wish for 200 pixels get 200, rows that wish for 600 get 380 and scroll. The width
    // ignores the rows, so a long label cannot widen the dialog.
    QSize sizeHint() const override
    {
        const QSize rows = widget() ? widget()->sizeHint() : QSize();
        return {Widths::fiscalYearDialog, std::min(rows.height(), kListMaxHeight)};
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A layout posts LayoutRequest to its widget when its contents change size. Without this
        // call the column around the scroller would keep the height it asked for earlier. The
        // event is only observed and still goes to the base class.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
    // A list of one 40 pixel row may not shrink below 40; a longer one may be squeezed down to 60
    // and then scrolls.
    QSize minimumSizeHint() const override { return {Widths::fiscalYearDialog, std::min(sizeHint().height(), 60)}; }
};

// A confirmation in the kit's alert dialog: true only from its confirming button.
QCoro::Task<bool> confirm(Navigator* navigator, const QString& title, const QString& text)
{
    // With no navigator the question cannot be asked, and that counts as a refusal.
    if (!navigator)
        co_return false;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"fiscalYearConfirm"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(icon::taskAlt, PaletteRole::accent));
    dialog->setTitle(title);
    dialog->setContentText(text);
    auto* cancel = new QPushButton(Strings::of(u"common.cancel"_s));
    cancel->setObjectName(u"cancel"_s);
    setButtonVariant(cancel, ButtonVariant::Text);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(false); });
    // The confirming button repeats the title, so it names the action it starts.
    auto* ok = new QPushButton(title);
    ok->setObjectName(u"confirm"_s);
    setButtonVariant(ok, ButtonVariant::Filled);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    dialog->addAction(cancel);
    dialog->addAction(ok);
    DialogOptions options;
    options.name = u"fiscal-year-confirm"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // Only a real bool counts. The type is tested before the value because QVariant::toBool would
    // also turn a nonzero number or most texts into true.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

} // namespace

namespace fiscalyears {

// Two digits are the least, not the most: 100 stays "100".
QString periodNumber(std::int64_t number) { return u"%1"_s.arg(number, 2, 10, QLatin1Char('0')); }

// Works on its own copy, so the caller's list stays as it was until the result is assigned to it.
// An answer whose id is not in the list changes nothing and is not appended.
std::vector<Period> replacePeriod(std::vector<Period> periods, const Period& answer)
{
    for (Period& p : periods)
        if (p.id == answer.id)
            p = answer;
    return periods;
}

} // namespace fiscalyears

// The periods are copied from m_year and not from the parameter, which has been moved from by
// then. This relies on m_year being declared before m_periods in the class, since members are
// initialized in that order. The body only builds and connects the widgets; their texts, icons and
// rows come from refresh.
FiscalYearDialog::FiscalYearDialog(ApiClient& api, Company company, FiscalYear fiscalYear, QString zone,
                                   QWidget* parent)
    : WideAlertDialog(parent), m_api(api), m_zone(std::move(zone)), m_company(std::move(company)),
      m_year(std::move(fiscalYear)), m_periods(m_year.periods)
{
    setObjectName(u"fiscalYearDialog"_s);
    setTone(DialogTone::neutral);

    auto* content = new QWidget;
    content->setFixedWidth(Widths::fiscalYearDialog);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_closedNote = new ToneLabel(&kit::warningTone, content);
    m_closedNote->setObjectName(u"closedNote"_s);
    QFont noteFont = TextStyles::bodySmall();
    noteFont.setWeight(QFont::DemiBold);
    m_closedNote->setFont(noteFont);
    column->addWidget(m_closedNote);

    m_empty = new ToneLabel([] { return Palette::current().inkMuted(); }, content);
    m_empty->setObjectName(u"periodsEmpty"_s);
    m_empty->setFont(TextStyles::bodySmall());
    column->addWidget(m_empty);

    // Created without a parent because the scroller takes ownership of it through setWidget.
    m_rows = new QWidget;
    m_rows->setObjectName(u"periodRows"_s);
    m_rows->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rows);
    // Room on the right for the scroll bar, which floats over the rows.
    m_rowsLayout->setContentsMargins(0, 0, kScrollBarRoom, 0);
    m_rowsLayout->setSpacing(0);
    m_list = new PeriodScroller(m_rows, content);
    m_list->setObjectName(u"periodList"_s);
    column->addWidget(m_list);

    m_errorLabel = new ToneLabel(&kit::errorTone, content);
    m_errorLabel->setObjectName(u"error"_s);
    m_errorLabel->setFont(kit::font(13, 500));
    column->addWidget(m_errorLabel);
    setContent(content);

    // Actions at both ends of one line as wide as the content.
    auto* actions = new QWidget;
    actions->setObjectName(u"fiscalYearActions"_s);
    actions->setFixedWidth(Widths::fiscalYearDialog);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    m_yearButton = new QPushButton(actions);
    m_yearButton->setObjectName(u"closeOrReopen"_s);
    setButtonVariant(m_yearButton, ButtonVariant::Text);
    m_yearButton->setIconSize(QSize(kIconSize, kIconSize));
    connect(m_yearButton, &QPushButton::clicked, this,
            [this] { launch([this]() -> QCoro::Task<void> { co_await closeOrReopen(); }, u"fiscal year close"_s); });
    row->addWidget(m_yearButton);
    row->addStretch(1);
    m_close = new QPushButton(actions);
    m_close->setObjectName(u"close"_s);
    setButtonVariant(m_close, ButtonVariant::Filled);
    // The flag is read at the click, not when the connection is made, so it covers every change
    // since the dialog opened.
    connect(m_close, &QPushButton::clicked, this, [this] { finish(m_changed); });
    row->addWidget(m_close);
    addAction(actions);

    // The year button's icon and style rule hold a colour worked out in refresh, so a new theme
    // needs the whole refresh and not just a repaint.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &FiscalYearDialog::refresh);
    AppLocale::instance().code.listen(this, [this](const QString&) { refresh(); });
}

// Brings every widget in line with the members. The row widgets are replaced on each call, so no
// pointer to one of them may be kept across it.
void FiscalYearDialog::refresh()
{
    const QString code = m_year.code;
    updateIcon(m_year.isClosed ? icon::lock : icon::lockOpen);
    updateTitle(Strings::of(u"company.periods_title"_s, {{u"code"_s, code}}));

    m_closedNote->showText(
        m_year.isClosed ? Strings::of(u"company.year_closed_note"_s, {{u"date"_s, closedOn(m_year.closedAt, m_zone)}})
                        : QString());
    m_empty->showText(m_periods.empty() ? Strings::of(u"company.periods_empty"_s) : QString());
    m_list->setVisible(!m_periods.empty());
    m_errorLabel->showText(m_error.value_or(QString()));

    // The button shows the action and the title icon the state, so their locks are opposites: a
    // closed year has a closed lock in the title and an open lock on the button.
    const bool reopen = m_year.isClosed;
    const QColor tone = reopen ? kit::infoTone() : kit::warningTone();
    m_yearButton->setText(Strings::of(reopen ? u"company.reopen_year"_s : u"company.close_year"_s));
    m_yearButton->setIcon(makeIcon(reopen ? icon::lockOpen : icon::lock, tone));
    applyStyle(m_yearButton, {StyleRule(u"QPushButton"_s).color(tone)});
    m_yearButton->setEnabled(!m_busy);
    m_close->setText(Strings::of(u"common.close"_s));
    rebuildRows();
}

void FiscalYearDialog::rebuildRows()
{
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A rebuild can start from a switch inside one of these rows, whose signal is then
            // still being delivered. The row is therefore hidden at once and deleted only when
            // control is back in the event loop; a direct delete would destroy the sender during
            // its own signal.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the layout item over to the caller. Deleting it does not delete the widget,
        // which the lines above deal with.
        delete item;
    }
    // In a closed year, or while the year itself is being changed, the switches still show their
    // state but cannot be used.
    const bool switchesOn = !m_year.isClosed && !m_busy;
    QFont amount = TextStyles::amount();
    QFont dates = amount;
    dates.setPixelSize(kDatesFontSize);
    QFont status = TextStyles::labelSmall();
    status.setWeight(QFont::DemiBold);
    for (size_t i = 0; i < m_periods.size(); ++i) {
        const Period period = m_periods[i];
        // The line goes above each row but the first, so three periods get two lines.
        if (i > 0)
            m_rowsLayout->addWidget(new Hairline(m_rows));
        auto* row = new QWidget(m_rows);
        // The names of the parts inside a row, such as "lock" and "status", repeat in each row, so
        // a lookup has to start from the row, for instance period_42.
        row->setObjectName(u"period_"_s + QString::number(period.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, kRowPadV, 0, kRowPadV);
        line->setSpacing(kYearRowGap);

        auto* number = new ToneLabel([] { return Palette::current().inkMuted(); }, row);
        number->setObjectName(u"number"_s);
        number->setWordWrap(false);
        number->setFont(amount);
        number->setText(fiscalyears::periodNumber(period.number));
        number->setFixedWidth(kNumberWidth);
        line->addWidget(number);

        auto* label = new QLabel(period.label, row);
        label->setObjectName(u"label"_s);
        // QLabel would otherwise guess the format from the content; as plain text, a label that
        // holds tags is shown as written.
        label->setTextFormat(Qt::PlainText);
        label->setFont(TextStyles::bodyMedium());
        label->setMinimumWidth(0);
        // An ignored size wish lets a long label be cut. With the usual policy it would push the
        // dates, the status and the switch out of the row.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(label, 1);

        auto* range = new QLabel(formatDay(period.startsOn) + u" → "_s + formatDay(period.endsOn), row);
        range->setObjectName(u"dates"_s);
        range->setTextFormat(Qt::PlainText);
        range->setFont(dates);
        range->setFixedWidth(kDatesWidth);
        line->addWidget(range);

        auto* state = new ToneLabel(period.isLocked ? &kit::warningTone : &kit::successTone, row);
        state->setObjectName(u"status"_s);
        state->setWordWrap(false);
        state->setFont(status);
        state->setText(Strings::of(period.isLocked ? u"company.period_locked"_s : u"company.period_open"_s));
        line->addWidget(state);

        // This cell is 44 pixels wide whether it holds the ring or the switch, so the other
        // columns do not move when a change starts or ends.
        auto* end = new QWidget(row);
        end->setFixedWidth(kPendingBoxWidth + 4);
        auto* endLine = new QHBoxLayout(end);
        endLine->setContentsMargins(0, 0, 0, 0);
        // An empty m_pending equals no id, so with no change running every row gets its switch.
        if (m_pending == period.id) {
            auto* box = new QWidget(end);
            box->setObjectName(u"pending"_s);
            box->setFixedSize(kPendingBoxWidth, kPendingBoxHeight);
            auto* ring = new ProgressRing(14, box);
            // The box has no layout, so the ring is centred by hand: (40 - 14) / 2 = 13 from the
            // left and (20 - 14) / 2 = 3 from the top.
            ring->move((kPendingBoxWidth - 14) / 2, (kPendingBoxHeight - 14) / 2);
            endLine->addWidget(box, 0, Qt::AlignCenter);
        } else {
            auto* toggle = new KvSwitch(end);
            toggle->setObjectName(u"lock"_s);
            toggle->setValue(period.isLocked);
            toggle->setInteractive(switchesOn);
            toggle->setAccessibleName(period.label);
            // The period is captured by value, because m_periods may be replaced while this row
            // still exists.
            connect(toggle, &KvSwitch::toggleRequested, this, [this, period](bool wanted) {
                launch([this, period, wanted]() -> QCoro::Task<void> { co_await togglePeriod(period, wanted); },
                       u"period lock"_s);
            });
            endLine->addWidget(toggle, 0, Qt::AlignCenter);
        }
        line->addWidget(end);
        m_rowsLayout->addWidget(row);
    }
    // Sizes are renewed from the inside out: the rows first, then the scroller whose hint reads
    // them, then the dialog around it.
    m_rows->adjustSize();
    m_list->updateGeometry();
    updateGeometry();
}

QCoro::Task<void> FiscalYearDialog::closeOrReopen()
{
    if (m_busy)
        co_return;
    // Fixed before the question is asked, so the request does what the user confirmed.
    const bool reopen = m_year.isClosed;
    // The dialog can be dismissed and deleted during either await. The pointer is then null, and
    // the coroutine has to leave without touching a member.
    QPointer<FiscalYearDialog> self(this);
    const QString title = Strings::of(reopen ? u"company.reopen_year"_s : u"company.close_year"_s);
    const QString text = Strings::of(reopen ? u"company.reopen_year_confirm"_s : u"company.close_year_confirm"_s,
                                     {{u"code"_s, m_year.code}});
    const bool confirmed = co_await confirm(Navigator::of(this), title, text);
    if (!confirmed || !self)
        co_return;
    // Set only after the confirmation, so a cancelled question leaves the dialog and any earlier
    // error as they were.
    m_busy = true;
    m_error.reset();
    refresh();
    const DossierToken token = m_company.token();
    const std::int64_t id = m_year.id;
    std::optional<FiscalYear> answer;
    std::optional<QString> failure;
    // Exceptions are caught here because the code below must run to clear m_busy; one that got out
    // would leave the button and the switches disabled. The message of an ApiException is shown in
    // the dialog, others go to the log.
    try {
        ApiClientBookkeeping& books = m_api.bookkeeping();
        answer = co_await books.closeFiscalYear(token, id, reopen);
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        qWarning("fiscal year close: %s", e.what());
    }
    if (!self)
        co_return;
    if (answer) {
        std::vector<Period> kept = m_periods;
        m_year = *answer;
        // An answer without periods keeps the list already shown.
        m_periods = m_year.periods.empty() ? std::move(kept) : m_year.periods;
        // Never taken back: closing a year and then reopening it still counts as a change.
        m_changed = true;
    }
    if (failure)
        m_error = failure;
    m_busy = false;
    refresh();
    qCDebug(lcUi).noquote() << "fiscal year dialog" << m_year.code << (m_year.isClosed ? "closed" : "open")
                            << (failure ? "refused" : "answered");
}

// Changes one period without asking first. A refusal needs no undo: m_periods is altered only by
// an answer, so the final refresh builds the switch in its former position. The period comes by
// value and so lives in the coroutine's frame for as long as the request runs.
QCoro::Task<void> FiscalYearDialog::togglePeriod(Period period, bool locked)
{
    QPointer<FiscalYearDialog> self(this);
    m_pending = period.id;
    m_error.reset();
    refresh();
    const DossierToken token = m_company.token();
    const std::int64_t yearId = m_year.id;
    std::optional<Period> answer;
    std::optional<QString> failure;
    try {
        ApiClientBookkeeping& books = m_api.bookkeeping();
        answer = co_await books.updatePeriod(token, yearId, period.id, locked);
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        qWarning("period lock: %s", e.what());
    }
    if (!self)
        co_return;
    if (answer) {
        // From here on m_periods is newer than the periods inside m_year, so the current list has
        // to be read from m_periods.
        m_periods = fiscalyears::replacePeriod(m_periods, *answer);
        m_changed = true;
    }
    if (failure)
        m_error = failure;
    // Only one period carries the mark; the end of any change clears it.
    m_pending.reset();
    refresh();
}

QCoro::Task<std::optional<bool>> showFiscalYearDialog(QWidget* context, ApiClient& api, Company company,
                                                      FiscalYear fiscalYear, QString zone)
{
    Navigator* navigator = Navigator::of(context);
    // A context without a navigator gives the same empty answer as a dismissal, so a caller cannot
    // tell the two apart.
    if (!navigator)
        co_return std::nullopt;
    auto* dialog = new FiscalYearDialog(api, std::move(company), std::move(fiscalYear), std::move(zone));
    DialogOptions options;
    options.name = u"fiscal-year"_s;
    const std::optional<QVariant> result = co_await navigator->showDialog(dialog, options);
    if (!result || result->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return result->toBool();
}

} // namespace kv
