/*
 * Builds the firm-wide screen: a bar with a back button over a tabbed view of five panes, for
 * deadlines, the VAT batch, anti-money-laundering records, atypical operations and the letter
 * template. Each pane puts a FiduLoader in its layout, which runs a load function and hands the
 * answer to a builder that makes the pane's widgets. What must outlast a reload, such as ticks or
 * typed settings, is held by the pane and not by those widgets. Saves and downloads run as
 * coroutines that check the pane is still there before touching it after a wait.
 */
#include "features/fiduciary/ui/firm_fidu_screen.h"

#include <QCheckBox>
#include <QDate>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "features/fiduciary/logic/fidu_readers.h"
#include "features/fiduciary/logic/obligations_rules.h"
#include "features/fiduciary/logic/vat_batch_rules.h"
#include "features/fiduciary/ui/deadline_table.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "features/workspace/logic/dossier_opener.h"
#include "features/workspace/logic/workspace_rules.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/official_notices.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "models/firm.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/fidu.h"
#include "services/endpoints/vat.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kTemplateLines = 14;

// Closes the route that holds `page`, and not simply the topmost one. A route already done is left
// alone, so a second press on the back button while the first is being carried out closes nothing
// more, and at depth 1 the page stays, since closing it would leave nothing to return to.
void leaveFirmScreen(QWidget* page)
{
    Navigator* nav = Navigator::of(page);
    Route* own = nav ? nav->routeOf(page) : nullptr;
    if (own && !own->isDone() && own->kind() == RouteKind::page && nav->depth() > 1)
        own->close();
}

} // namespace

FirmFiduScreen::FirmFiduScreen(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"FirmFiduScreen"_s);
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(Spacing::gap(), 0, Spacing::page(), 0);
    auto* back = new QToolButton;
    back->setObjectName(u"back"_s);
    back->setAutoRaise(true);
    back->setIcon(makeIcon(u"arrow_back", PaletteRole::ink));
    back->setToolTip(Strings::of(u"dbar.back"_s));
    connect(back, &QToolButton::clicked, this, [this] { leaveFirmScreen(this); });
    row->addWidget(back);
    auto* title = weightedLabel(styledLabel(Strings::of(u"fd.firm.title"_s), TextStyle::titleLarge), QFont::Bold);
    row->addWidget(title);
    row->addStretch(1);

    // The factories below run later, each time a tab is opened, so they capture the client as a
    // pointer and copy the scope and the firm. The client must therefore outlive this screen. The
    // batch factory asks for the date when it runs: a screen left open overnight starts a newly
    // opened batch from the new day.
    ApiClient* client = &api;
    std::vector<FiduTab> tabs{
        {u"deadlines"_s, Strings::of(u"fd.firm.tab.deadlines"_s), u"event"_s,
         [client, scope, firm] { return new FirmDeadlinesPane(*client, scope, firm); }},
        {u"batch"_s, Strings::of(u"fd.firm.tab.batch"_s), u"layers"_s,
         [client, firm] { return new VatBatchPane(*client, firm, QDate::currentDate()); }},
        {u"aml"_s, Strings::of(u"fd.firm.tab.aml"_s), u"policy"_s,
         [client, scope, firm] { return new FirmAmlPane(*client, firm, Session::zoneOf(scope.session())); }},
        {u"atypical"_s, Strings::of(u"fd.firm.tab.atypical"_s), u"flag"_s,
         [client, scope, firm] { return new AtypicalPane(*client, firm, Session::zoneOf(scope.session())); }},
        {u"letter"_s, Strings::of(u"fd.firm.tab.letter"_s), u"description"_s,
         [client, firm] { return new LetterTemplatePane(*client, firm); }},
    };
    m_tabs = new FiduTabbedView(Strings::of(u"fd.firm.title"_s), Strings::of(u"fd.firm.subtitle"_s), std::move(tabs));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(bar));
    column->addWidget(m_tabs, 1);
}

// ---- deadlines ----------------------------------------------------------------------------------

FirmDeadlinesPane::FirmDeadlinesPane(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(std::move(scope)), m_firm(std::move(firm)), m_days(kFirmDeadlineWindow)
{
    setObjectName(u"fiduFirmDeadlinesPane"_s);
    QList<std::pair<QVariant, QString>> windows;
    // The number of days is both the value reported on a pick and the {n} of the label, so 30
    // would be stored as 30 and shown inside the translated text.
    for (int days : firmDeadlineWindows())
        windows.append({days, Strings::of(u"fd.firm.days"_s).replace(u"{n}"_s, QString::number(days))});
    auto* select = fiduSelect(u"fiduFirmDays"_s, windows, m_days, [this](const QVariant& v) {
        if (v.isValid() && !v.isNull())
            chooseDays(v.toInt());
    });
    auto* body = new QWidget;
    m_area = fiduColumn(body);
    auto* column = fiduPaneColumn(this);
    column->addWidget(new FiduSection(u"event", Strings::of(u"fd.firm.deadlines_title"_s),
                                      Strings::of(u"fd.firm.deadlines_subtitle"_s), {select}, body));
    column->addStretch(1);
    // Comes last because it fills m_area, which is made above.
    reload();
}

// Picking the window already shown fetches nothing; another one is stored first, since reload
// reads m_days.
void FirmDeadlinesPane::chooseDays(int days)
{
    if (days == m_days)
        return;
    m_days = days;
    reload();
}

// Replaces the loader with a new one for the current window. The firm, the window and the time
// zone are copied into the functions, so a fetch keeps the values it was started with even if the
// user picks another window meanwhile. The answer of a loader that has been removed is not shown.
void FirmDeadlinesPane::reload()
{
    clearLayout(m_area);
    ApiClient* client = &m_api;
    const QString firm = m_firm;
    const int days = m_days;
    const QString zone = Session::zoneOf(m_scope.session());
    QPointer<FirmDeadlinesPane> self(this);
    m_area->addWidget(new FiduLoader(
        u"fiduFirmDeadlines"_s,
        [client, firm, days]() -> QCoro::Task<Json> { co_return co_await client->fidu().fdFirmDeadlines(firm, days); },
        [self, zone](const Json& answer, std::function<void()>) -> QWidget* {
            const Json map = fdMap(answer);
            const Json* rows = json::at(map, "deadlines");
            // An answer without a "deadlines" entry gives an empty table, not a failure. The table
            // calls back with the token of a dossier, and the weak pointer makes that call do
            // nothing once the pane is gone.
            return new DeadlineTable(
                rows ? fdList(*rows) : std::vector<Json>(), true,
                [self](QString token) {
                    if (self)
                        launch(self->openDossier(std::move(token)), u"fidu open dossier"_s);
                },
                zone);
        }));
}

// Opens the dossier of a deadline straight on its obligations tab. An empty token, or a registry
// in which no feature provides a DossierOpener, ends it without a message. The token is taken by
// value and moved on, since the table that reported it may be replaced while the opening is
// awaited.
QCoro::Task<void> FirmDeadlinesPane::openDossier(QString token)
{
    if (token.isEmpty())
        co_return;
    const auto* opener = FeatureRegistry::find<DossierOpener>(this);
    if (!opener)
        co_return;
    qCDebug(lcUi).noquote() << "fidu firm deadline opens a dossier";
    DossierOpening opening{.dossier = DossierToken{std::move(token)},
                           .tab = workspace::tab_id::obligations.toString(),
                           .search = std::nullopt};
    co_await opener->open(this, m_api, m_scope, std::move(opening));
}

// ---- VAT batch ----------------------------------------------------------------------------------

namespace {

// The status of the service's refusal `failure` is, 0 when it gave none; none for any other failure.
std::optional<int> refusal(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& refused) {
        // A refusal without a status still returns a filled optional, holding 0. Callers that only
        // test whether there is a value count it as a refusal, while those that compare the
        // status, as AtypicalPane does with 403, do not.
        return refused.statusCode.value_or(0);
    } catch (...) {
        return std::nullopt;
    }
}

// Reads the VAT years of `tokens` one after the other, taking the next dossier not yet asked;
// a few of these run side by side. A year that cannot be read stays none.
QCoro::Task<void> readVatYears(ApiClient* api, std::vector<QString> tokens, int year,
                               std::shared_ptr<std::vector<std::optional<VatYear>>> years,
                               std::shared_ptr<std::size_t> next)
{
    // The shared counter is the queue. Nothing is awaited between the test and the increment, so
    // on the one thread these readers share no two of them take the same dossier. With five
    // dossiers and two readers, they start on 0 and 1, and whichever ends first goes on with 2.
    while (*next < tokens.size()) {
        const std::size_t i = (*next)++;
        // The failure is caught per dossier, so one that cannot be read leaves its own slot empty
        // and the reader goes on with the next. Let out of here, it would fail the whole list in
        // loadBatch.
        try {
            VatYear read = co_await api->vat().vatYear(DossierToken{tokens[i]}, year);
            (*years)[i] = std::move(read);
        } catch (...) {
            (*years)[i] = std::nullopt;
        }
    }
}

// The firm's dossiers with their return of `period`, in the firm's order, once all are read.
QCoro::Task<Json> loadBatch(ApiClient* api, QString firm, int year, int period)
{
    // A failure to read the firm itself is not caught: it leaves through the task and the loader
    // shows it with its retry. Only the years that follow are allowed to fail singly.
    const Firm record = co_await api->companies().firm(firm);
    std::vector<QString> tokens;
    for (const FirmCompany& c : record.companies)
        tokens.push_back(c.publicToken);
    // One slot per dossier, at the index of its token. Readers may finish in a different order,
    // yet the results stay in the firm's order. Both shared objects are owned jointly by the
    // readers and this function, so they last as long as one of them runs.
    auto years = std::make_shared<std::vector<std::optional<VatYear>>>(tokens.size());
    auto next = std::make_shared<std::size_t>(0);
    std::vector<QCoro::Task<void>> readers;
    // A QCoro task starts running when it is called, so this loop already sends the first
    // requests. The smaller of the limit and the number of dossiers is used: two dossiers start at
    // most two readers, and a firm without dossiers starts none and ends with an empty list.
    for (std::size_t i = 0; i < std::min<std::size_t>(kBatchReadsInFlight, tokens.size()); ++i)
        readers.push_back(readVatYears(api, tokens, year, years, next));
    // Waits for the readers in turn, whichever ends first; after the loop each slot has been read
    // or left empty.
    for (QCoro::Task<void>& reader : readers)
        co_await std::move(reader);
    const QString language = AppLocale::instance().code.value();
    const NumberFormatStyle style = AppPreferences::instance().state.value().numberFormat;
    Json lines = Json::array();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // `tokens` was filled from record.companies in order, so index i means the same dossier in
        // both and in `years`. The lines travel as JSON because the loader's answer is a Json;
        // VatBatchPane::list turns them back, with the state stored as its integer value, so the
        // two sides must use the same keys.
        const BatchLine line = batchLine(tokens[i], record.companies[i].name, (*years)[i], period, style, language);
        lines.push_back(Json{{"token", json::toUtf8(line.token)},
                             {"name", json::toUtf8(line.name)},
                             {"state", int(line.state)},
                             {"id", line.declarationId},
                             {"subtitle", json::toUtf8(line.subtitle)}});
    }
    Json loaded = Json::object();
    loaded["lines"] = std::move(lines);
    co_return loaded;
}

} // namespace

VatBatchPane::VatBatchPane(ApiClient& api, QString firm, QDate today, QWidget* parent)
    : QWidget(parent), m_api(api), m_firm(std::move(firm))
{
    setObjectName(u"fiduVatBatchPane"_s);
    // The year and the period proposed both follow from `today`, and must be set before the
    // selects below, which show them as their first values.
    const VatBatchStart start = vatBatchStart(today);
    m_year = start.year;
    m_period = start.period;
    auto* body = new QWidget;
    auto* column = fiduColumn(body);
    column->setSpacing(8);
    column->addWidget(new BetaOfficialBanner(Strings::of(u"fd.batch.beta"_s)));
    auto* row = new QWidget;
    auto* flow = new FlowLayout(12, row);
    QList<std::pair<QVariant, QString>> years;
    for (int y : vatBatchYears(today))
        years.append({y, QString::number(y)});
    // Each select passes its own new value with the other's current one, read from the member at
    // the time of the pick and not when the select was made.
    m_yearSelect = fiduSelect(u"fiduBatchYear"_s, years, m_year, [this](const QVariant& v) {
        if (v.isValid() && !v.isNull())
            choose(v.toInt(), m_period);
    });
    flow->addWidget(m_yearSelect);
    QList<std::pair<QVariant, QString>> periods;
    for (int n = 1; n <= 12; ++n)
        periods.append({n, Strings::of(u"fd.batch.period"_s).replace(u"{n}"_s, QString::number(n))});
    m_periodSelect = fiduSelect(u"fiduBatchPeriod"_s, periods, m_period, [this](const QVariant& v) {
        if (v.isValid() && !v.isNull())
            choose(m_year, v.toInt());
    });
    flow->addWidget(m_periodSelect);
    m_reference = new QLineEdit;
    m_reference->setObjectName(u"fiduBatchReference"_s);
    m_reference->setPlaceholderText(Strings::of(u"fd.batch.reference"_s));
    m_reference->setMaxLength(14);
    m_reference->setFixedWidth(220);
    flow->addWidget(m_reference);
    column->addWidget(row);
    column->addWidget(styledLabel(Strings::of(u"fd.batch.period_hint"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted}));
    auto* listHolder = new QWidget;
    m_area = fiduColumn(listHolder);
    column->addWidget(listHolder);
    m_generate = fiduButton(u"batch-generate"_s, u"fd.batch.generate"_s, u"download", ButtonVariant::Filled);
    connect(m_generate, &QPushButton::clicked, this, [this] { launch(generate(), u"fidu vat batch"_s); });
    column->addWidget(m_generate, 0, Qt::AlignLeft);
    column->addWidget(styledLabel(Strings::of(u"fd.batch.mandate_hint"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted}));
    auto* pane = fiduPaneColumn(this);
    pane->addWidget(
        new FiduSection(u"layers", Strings::of(u"fd.batch.title"_s), Strings::of(u"fd.batch.subtitle"_s), {}, body));
    pane->addStretch(1);
    // Needs m_generate, as the reload after it needs m_area, so both calls stand after the widgets
    // are made. This one replaces the raw {n} of the button's label by 0 and turns the button off.
    applyCount();
    reload();
}

// Takes a new year and period together, whichever of the two selects was used, and brings both
// selects, the ticks, the button and the list in line with them.
void VatBatchPane::choose(int year, int period)
{
    m_year = year;
    m_period = period;
    m_yearSelect->setValue(year);
    m_periodSelect->setValue(period);
    // The ticks are ids of declarations from the period shown until now. Kept, they would go into
    // the next consignment although their lines are no longer on screen.
    m_selected.clear();
    applyCount();
    reload();
}

// Must follow each change of m_selected or m_busy, since the button does not watch them itself.
// With three ticked returns the label carries 3 and the button is on; during a download it keeps
// the 3 but is off, and with none ticked it is off as well.
void VatBatchPane::applyCount()
{
    m_generate->setText(Strings::of(u"fd.batch.generate"_s).replace(u"{n}"_s, QString::number(m_selected.size())));
    m_generate->setEnabled(!m_busy && !m_selected.empty());
}

// Reads the lines again for the current year and period. m_selected is left alone here, so the
// ticks outlive a retry: the new model asks the pane which ids are ticked. Only choose empties
// them.
void VatBatchPane::reload()
{
    clearLayout(m_area);
    // Both pointers lead to the list just cleared away; they are set again by list once the new
    // answer is there.
    m_list = nullptr;
    m_lines = nullptr;
    ApiClient* client = &m_api;
    const QString firm = m_firm;
    const int year = m_year;
    const int period = m_period;
    // The load function holds copies and may run on without the pane. The builder may use `this`
    // directly, because the loader is a descendant of the pane and shows no answer once it is
    // gone.
    m_area->addWidget(new FiduLoader(
        u"fiduVatBatch"_s, [client, firm, year, period] { return loadBatch(client, firm, year, period); },
        [this](const Json& answer, std::function<void()>) { return list(answer); }));
}

namespace {

constexpr int kBatchTick = 18;
// A longer list keeps the height of this many rows and scrolls within: 20 lines show 14 at a time,
// while 3 lines take the height of 3.
constexpr int kBatchRowsShown = 14;

// Draws each batch line as the list shows it: the tick, the dossier's name over what its return
// says (red when its year could not be read, muted when it cannot be ticked) and, on a line
// that could not be read, a retry at its end. A press on a line ticks it; the retry, or Space
// or Enter on that line, reads the list again.
class BatchLineDelegate : public QStyledItemDelegate {
public:
    BatchLineDelegate(VatBatchLines* lines, std::function<void()> retry, QObject* parent)
        : QStyledItemDelegate(parent), m_lines(lines), m_retry(std::move(retry))
    {
    }

    // The same height for each line, which the view relies on through setUniformItemSizes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), rowHeight()};
    }

    // The two text heights plus 12, which paint spends as 5 above the name, 2 between the texts
    // and 5 below. With fonts 18 and 15 high a row is 45. The list's fixed height is computed from
    // the same function, so a change in paint's spacing belongs here too.
    static int rowHeight()
    {
        return QFontMetrics(TextStyles::font(TextStyle::bodyMedium)).height()
               + QFontMetrics(TextStyles::font(TextStyle::bodySmall)).height() + 12;
    }

    // Where a line's retry stands, at the right end of `row`.
    static QRect retryRect(const QRect& row)
    {
        // The width is the label's plus 46: 8 before the icon, 16 for it, 6 between and 16 left
        // over at the end. paint and editorEvent both call this with the row drawn in by 4 on each
        // side, which keeps the button seen and the area that reacts the same. A label 40 wide
        // gives 86.
        const QFontMetrics metrics(TextStyles::font(TextStyle::labelLarge));
        const int width = metrics.horizontalAdvance(Strings::of(u"common.retry"_s)) + 16 + 6 + 24;
        return {row.right() - width - 4, row.center().y() - 15, width, 30};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const BatchLine& line = m_lines->line(index.row());
        const Palette& palette = Palette::current();
        const bool selectable = line.state == BatchLineState::selectable;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The line with the keyboard is tinted more strongly, and this is tested first, so a line
        // that is both focused and under the mouse shows the focus.
        if (option.state & QStyle::State_HasFocus)
            p->fillRect(option.rect, withAlpha(palette.accent(), 0.12));
        else if (option.state & QStyle::State_MouseOver)
            p->fillRect(option.rect, withAlpha(palette.accent(), 0.05));
        const QRect r = option.rect.adjusted(4, 0, -4, 0);
        QStyleOptionButton tick;
        tick.rect = QRect(r.left(), r.top() + 6, kBatchTick, kBatchTick);
        tick.state = QStyle::State_Active;
        if (selectable)
            tick.state |= QStyle::State_Enabled;
        tick.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        // The tick box is drawn by the style of the list itself, with its palette, so it matches
        // real check boxes on the screen. A line that cannot be ticked keeps an unticked box in
        // disabled colours.
        tick.palette = option.widget ? option.widget->palette() : option.palette;
        if (!selectable)
            tick.palette.setCurrentColorGroup(QPalette::Disabled);
        const QWidget* view = option.widget;
        (view ? view->style() : QApplication::style())->drawPrimitive(QStyle::PE_IndicatorCheckBox, &tick, p, view);
        const int left = tick.rect.right() + 10;
        const bool unread = line.state == BatchLineState::unread;
        // On an unread line the texts end 8 before the retry, so a long name is cut with an
        // ellipsis and does not run beneath it.
        const int right = unread ? retryRect(r).left() - 8 : r.right();
        const QFont body = TextStyles::font(TextStyle::bodyMedium);
        const QFont small = TextStyles::font(TextStyle::bodySmall);
        int y = r.top() + 5;
        // Draws one text and moves `y` below it, so the order of the two calls is the order on
        // screen.
        const auto text = [&](const QString& shown, const QFont& font, const QColor& colour) {
            const QFontMetrics metrics(font);
            p->setFont(font);
            p->setPen(colour);
            p->drawText(QRect(left, y, right - left, metrics.height()), int(Qt::AlignLeft | Qt::AlignVCenter),
                        metrics.elidedText(shown, Qt::ElideRight, right - left));
            y += metrics.height() + 2;
        };
        text(line.name, body, palette.ink());
        text(line.subtitle, small,
             unread ? toneColour(Tone::red) : (selectable ? palette.ink() : palette.inkMuted()));
        if (unread) {
            const QRect retry = retryRect(r);
            const QFont label = TextStyles::font(TextStyle::labelLarge);
            drawIcon(*p, QRectF(retry.left() + 8, retry.center().y() - 8, 16, 16), u"refresh", PaletteRole::accent);
            p->setFont(label);
            p->setPen(palette.accent());
            p->drawText(retry.adjusted(30, 0, -4, 0), int(Qt::AlignLeft | Qt::AlignVCenter),
                        Strings::of(u"common.retry"_s));
        }
        p->restore();
    }

    // Called by the view for the events of a line; true means the event was used here. A press on
    // the mouse button is ignored and its release acts. Enter is not handled here but arrives
    // through the view's activated signal, which VatBatchPane::list connects.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const BatchLine& line = m_lines->line(index.row());
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            // Only the retry itself reacts to the mouse on an unread line, whereas a ready return
            // can be ticked with a release anywhere on its row.
            if (line.state == BatchLineState::unread) {
                if (!retryRect(option.rect.adjusted(4, 0, -4, 0)).contains(mouse->position().toPoint()))
                    return false;
            }
        } else {
            return false;
        }
        if (line.state == BatchLineState::unread) {
            // Asked once the event is over: the list it came through goes with the reload.
            QMetaObject::invokeMethod(this, [retry = m_retry] { retry(); }, Qt::QueuedConnection);
            return true;
        }
        if (line.state != BatchLineState::selectable)
            return false;
        // The new state is the opposite of the one the model reports now, so a second press
        // unticks. The change goes through setData, which tells the pane and has the row redrawn;
        // the delegate stores nothing.
        const bool on = index.data(Qt::CheckStateRole).toInt() != Qt::Checked;
        return model->setData(index, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

private:
    static QColor withAlpha(QColor colour, double alpha)
    {
        colour.setAlphaF(alpha);
        return colour;
    }

    VatBatchLines* m_lines;
    std::function<void()> m_retry;
};

} // namespace

// The model keeps the lines but not the ticks. `ticked` asks the owner whether an id is ticked and
// `tick` reports a change, so there is one record of the choice, the pane's m_selected, and a
// model made after a retry shows it at once.
VatBatchLines::VatBatchLines(std::vector<BatchLine> lines, std::function<bool(std::int64_t)> ticked,
                             std::function<void(std::int64_t, bool)> tick, QObject* parent)
    : QAbstractListModel(parent), m_lines(std::move(lines)), m_ticked(std::move(ticked)), m_tick(std::move(tick))
{
}

// The row of the first line with this token, or -1 when none has it.
int VatBatchLines::rowOf(const QString& token) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].token == token)
            return int(i);
    return -1;
}

// Qt asks for the children of a line too; a flat list must answer 0 there, or each line would seem
// to contain the list again.
int VatBatchLines::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

// Serves the roles a view or a screen reader asks for. The delegate takes its texts from the line
// itself and only the check state from here.
QVariant VatBatchLines::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const BatchLine& line = m_lines[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString(line.name + u" · "_s + line.subtitle);
    case Qt::CheckStateRole:
        // The state is tested before the id, so a line that cannot be ticked is reported unticked
        // without asking the owner about its id.
        return line.state == BatchLineState::selectable && m_ticked(line.declarationId) ? Qt::Checked
                                                                                         : Qt::Unchecked;
    case Qt::ToolTipRole:
        return line.state == BatchLineState::unread ? Strings::of(u"common.retry"_s) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags VatBatchLines::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every line takes the keyboard (an unread one for its retry); only a ready return ticks.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_lines[std::size_t(index.row())].state == BatchLineState::selectable)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// The one way a tick changes, for mouse and keyboard alike. False is returned, and nothing
// reported, for another role, an invalid index or a line whose return is not ready, so the owner
// never hears of an id that cannot be ticked.
bool VatBatchLines::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.row() >= rowCount())
        return false;
    const BatchLine& line = m_lines[std::size_t(index.row())];
    if (line.state != BatchLineState::selectable)
        return false;
    // The owner is told before the view: on dataChanged the view reads the check state again
    // through m_ticked, and must find the new one.
    m_tick(line.declarationId, value.toInt() == Qt::Checked);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

// The loader's builder for the batch: it turns loadBatch's JSON back into lines, puts them in a
// model and shows them in a list view. The model and the delegate are children of the view and go
// with it at the next reload. Their callbacks hold the pane weakly, so a late one does nothing.
QWidget* VatBatchPane::list(const Json& answer)
{
    std::vector<BatchLine> read;
    for (const Json& line : fdListAt(answer, "lines"))
        read.push_back(BatchLine{.token = fdText(line, "token"),
                                 .name = fdText(line, "name"),
                                 .state = BatchLineState(json::int_(json::at(line, "state"))),
                                 .declarationId = json::int_(json::at(line, "id")),
                                 .subtitle = fdText(line, "subtitle")});
    const int count = int(read.size());
    qCDebug(lcUi).noquote() << "fidu batch lines" << count << "selectable"
                            << std::count_if(read.begin(), read.end(), [](const BatchLine& line) {
                                   return line.state == BatchLineState::selectable;
                               });
    auto* view = new QListView;
    view->setObjectName(u"fiduBatchLines"_s);
    QPointer<VatBatchPane> self(this);
    auto* model = new VatBatchLines(
        std::move(read),
        [self](std::int64_t id) {
            return self && std::find(self->m_selected.begin(), self->m_selected.end(), id) != self->m_selected.end();
        },
        [self](std::int64_t id, bool on) {
            if (!self)
                return;
            tickBatch(self->m_selected, id, on);
            self->applyCount();
            qCDebug(lcUi).noquote() << "fidu batch ticked" << self->m_selected.size();
        },
        view);
    view->setModel(model);
    // The keyboard enters the list on its first line.
    if (count > 0)
        view->setCurrentIndex(model->index(0));
    view->setItemDelegate(new BatchLineDelegate(
        model,
        [self] {
            if (self)
                self->reload();
        },
        view));
    view->setUniformItemSizes(true);
    // Ticks are the only choice a user makes here, so the view's own selection is off; the current
    // line still moves with the keyboard.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setFrameShape(QFrame::NoFrame);
    // Without tracking, mouse moves arrive only with a button held, and paint's hover tint would
    // not follow the pointer.
    view->setMouseTracking(true);
    view->viewport()->setAutoFillBackground(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Enter on a line that could not be read asks again, as its retry does.
    connect(view, &QAbstractItemView::activated, this, [self, model](const QModelIndex& index) {
        if (self && index.isValid() && model->line(index.row()).state == BatchLineState::unread)
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self)
                        self->reload();
                },
                Qt::QueuedConnection);
    });
    // A short list takes its own height; a long one scrolls within.
    view->setFixedHeight(std::min(count, kBatchRowsShown) * BatchLineDelegate::rowHeight() + 2 * view->frameWidth()
                         + 2);
    m_list = view;
    m_lines = model;
    return view;
}

// Sends the ticked returns as one consignment and offers the file that comes back for saving.
// While it runs the button is off, and an error from the request or from the saving is kept until
// the pane's state has been put right, then told.
QCoro::Task<void> VatBatchPane::generate()
{
    if (m_busy || m_selected.empty())
        co_return;
    QPointer<VatBatchPane> self(this);
    // Made before the button is turned off: it has to note where the keyboard is while the button
    // still has it. It goes when the coroutine ends, after the button is on again and can take the
    // keyboard back.
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    applyCount();
    // A copy, because the list stays usable during the request: a tick, or another period, would
    // change m_selected while these ids are being sent.
    const std::vector<std::int64_t> ids = m_selected;
    const QString reference = m_reference->text().trimmed();
    std::exception_ptr failure;
    try {
        DownloadedFile file = co_await m_api.fidu().fdFirmVatConsignment(m_firm, ids, reference);
        // If the pane went while the file was on its way, the file is dropped and no save dialog
        // appears.
        if (self)
            co_await saveOfficialFile(self, file.fileName, file.bytes);
    } catch (...) {
        failure = std::current_exception();
    }
    // After the waits the pane may be destroyed, and then none of its members may be touched, not
    // even to reset m_busy.
    if (!self)
        co_return;
    m_busy = false;
    applyCount();
    if (failure)
        fiduError(this, failure);
}

// ---- anti-money-laundering records --------------------------------------------------------------

FirmAmlPane::FirmAmlPane(ApiClient& api, QString firm, QString zone, QWidget* parent)
    : QWidget(parent), m_api(api), m_firm(std::move(firm)), m_zone(std::move(zone))
{
    setObjectName(u"fiduFirmAmlPane"_s);
    auto* holder = new QWidget;
    m_area = fiduColumn(holder);
    auto* column = fiduPaneColumn(this);
    column->addWidget(holder);
    column->addStretch(1);
    reload();
}

// Reads the profile, the members and the firm-wide assessment anew. m_form and m_content are not
// cleared, so what the user typed but has not saved is shown again by the new body.
void FirmAmlPane::reload()
{
    clearLayout(m_area);
    // These lists lead to fields and buttons of the body being cleared; body fills them again, and
    // stale entries would otherwise pile up with each reload.
    m_fields.clear();
    m_saves.clear();
    ApiClient* client = &m_api;
    const QString firm = m_firm;
    m_area->addWidget(new FiduLoader(
        u"fiduFirmAml"_s,
        [client, firm]() -> QCoro::Task<Json> {
            // One after the other; an assessment the service withholds is no failure.
            Json profile = co_await client->fidu().fdFirmRaw(firm);
            const Firm record = co_await client->companies().firm(firm);
            Json members = Json::array();
            for (const FirmMember& m : record.members)
                members.push_back(Json{{"id", m.id}, {"name", json::toUtf8(m.name)}});
            Json assessment = nullptr;
            std::exception_ptr failure;
            try {
                assessment = co_await client->fidu().fdFirmGlobalAssessment(firm);
            } catch (...) {
                failure = std::current_exception();
            }
            // The service's refusal is no assessment; anything else fails the load, with a retry.
            if (failure && !refusal(failure))
                std::rethrow_exception(failure);
            // From here on a null assessment means the service withheld it, and body shows a
            // notice in place of the report and leaves the assessment card out. The profile and
            // the members are still shown, so a user without access to the one can work with the
            // other.
            if (failure)
                assessment = nullptr;
            Json loaded = Json::object();
            loaded["profile"] = std::move(profile);
            loaded["members"] = std::move(members);
            loaded["assessment"] = std::move(assessment);
            co_return loaded;
        },
        [this](const Json& loaded, std::function<void()>) { return body(loaded); }));
}

// The loader's builder: makes the settings card, the annual report card and, when there is an
// assessment, the card to edit it. It is run again on each reload, so its widgets take their
// values from m_form and m_content and write each change back there.
QWidget* FirmAmlPane::body(const Json& loaded)
{
    const Json profile = fdMapAt(loaded, "profile");
    const Json* assessmentValue = json::at(loaded, "assessment");
    const bool hasAssessment = assessmentValue && assessmentValue->is_object();
    const Json assessment = hasAssessment ? *assessmentValue : Json::object();
    const std::vector<Json> versions = fdListAt(assessment, "data");
    // Only the first answer fills the form. A reload after a saved assessment would otherwise
    // overwrite settings typed in the other card and not saved yet. The first entry of the list is
    // taken as the current version, and a firm without versions starts with an empty text.
    if (!m_filled) {
        m_filled = true;
        m_form = firmAmlForm(profile);
        if (!versions.empty() && m_content.isEmpty())
            m_content = fdText(versions.front(), "content");
    }
    auto* holder = new QWidget;
    auto* column = fiduPaneColumn(holder);
    column->setContentsMargins(0, 0, 0, 0);

    // The organisation.
    auto* settingsBody = new QWidget;
    auto* settings = fiduColumn(settingsBody);
    settings->setSpacing(8);
    // A profile that comes without the settings belongs to a user who may not manage them: a
    // notice takes the place of the form, and no save button for it is made.
    if (json::absent(json::at(profile, "compliance_settings"))) {
        auto* notice = styledLabel(Strings::of(u"fd.firm_aml.managers_only"_s), TextStyle::bodySmall,
                                   {.wrap = true, .tone = TextTone::muted});
        notice->setObjectName(u"fiduManagersOnly"_s);
        settings->addWidget(notice);
    } else {
        settings->addWidget(
            weightedLabel(styledLabel(Strings::of(u"fd.firm_aml.amlco"_s), TextStyle::bodyMedium), QFont::DemiBold));
        auto* chips = new QWidget;
        auto* flow = new FlowLayout(8, chips);
        for (const Json& member : fdListAt(loaded, "members")) {
            const qint64 id = json::int_(json::at(member, "id"));
            auto* chip = new QCheckBox(fdText(member, "name"));
            chip->setObjectName(u"fiduAmlco_"_s + QString::number(id));
            // Set before the signal is connected, so showing the stored choice does not count as a
            // change by the user.
            chip->setChecked(m_form.amlco.contains(id));
            connect(chip, &QCheckBox::toggled, this, [this, id](bool on) {
                // Removing first and adding after keeps each id in the list at most once, even if
                // it was stored twice. Ids for which no chip is shown are not touched.
                m_form.amlco.removeAll(id);
                if (on)
                    m_form.amlco << id;
            });
            flow->addWidget(chip);
        }
        settings->addWidget(chips);
        auto* counts = new QWidget;
        auto* countsFlow = new FlowLayout(12, counts);
        // Each count field is bound to the string of m_form it edits. The pointers lead into the
        // pane's own member and stay valid as long as the pane, which is also the receiver of the
        // connection. The key names the field in m_fields, where saveSettings looks up the ones to
        // mark.
        for (const auto& [key, text] :
             {std::pair{u"ubo_months"_s, &m_form.uboMonths}, std::pair{u"retention_years"_s, &m_form.retentionYears}}) {
            auto* field = new QLineEdit(*text);
            field->setObjectName(u"fiduFirmAml_"_s + key);
            field->setFixedWidth(240);
            connect(field, &QLineEdit::textChanged, this, [text](const QString& typed) { *text = typed; });
            m_fields.insert(key, field);
            auto* box = new QWidget;
            auto* boxColumn = fiduColumn(box);
            boxColumn->setSpacing(2);
            boxColumn->addWidget(styledLabel(Strings::of(u"fd.firm_aml."_s + key), TextStyle::bodySmall,
                                             {.wrap = true, .tone = TextTone::muted}));
            boxColumn->addWidget(field);
            countsFlow->addWidget(box);
        }
        settings->addWidget(counts);
        m_refusal = fiduRefusal(u"fiduFirmAmlRefusal"_s, u"fd.firm_aml.whole_number"_s);
        settings->addWidget(m_refusal);
        auto* save = fiduButton(u"fiduFirmAmlSave"_s, u"common.save"_s, u"save", ButtonVariant::Filled);
        connect(save, &QPushButton::clicked, this, [this] { launch(saveSettings(), u"fidu firm aml save"_s); });
        m_saves << save;
        settings->addWidget(save, 0, Qt::AlignLeft);
    }
    column->addWidget(new FiduSection(u"admin_panel_settings", Strings::of(u"fd.firm_aml.settings_title"_s),
                                      Strings::of(u"fd.firm_aml.settings_subtitle"_s), {}, settingsBody));

    // The officer's annual report.
    const Json report = fdMapAt(assessment, "annual_report");
    const QString year = fdText(report, "year");
    auto* reportBody = new QWidget;
    auto* rows = fiduColumn(reportBody);
    rows->setSpacing(0);
    if (!hasAssessment) {
        auto* notice = styledLabel(Strings::of(u"fd.firm_aml.admin_only"_s), TextStyle::bodySmall,
                                   {.wrap = true, .tone = TextTone::muted});
        notice->setObjectName(u"fiduAdminOnly"_s);
        rows->addWidget(notice);
    } else {
        // A figure the report lacks is shown as 0, so each row has a value even when a report is
        // empty.
        const auto count = [](const Json& map, std::string_view key) {
            const QString text = fdText(map, key);
            return text.isEmpty() ? u"0"_s : text;
        };
        rows->addWidget(new FiduKv(Strings::of(u"fd.firm_aml.clients"_s), count(report, "clients"), true));
        const Json levels = fdMapAt(report, "by_level");
        for (const char* level : {"low", "medium", "high", "not_assessed"})
            rows->addWidget(
                new FiduKv(Strings::of(u"fd.firm_aml.level."_s + QString::fromLatin1(level)), count(levels, level)));
        for (const auto& [key, label] :
             {std::pair{"identification_incomplete", u"fd.firm_aml.identification_incomplete"_s},
              std::pair{"reviews_done", u"fd.firm_aml.reviews_done"_s},
              std::pair{"reviews_overdue", u"fd.firm_aml.reviews_overdue"_s},
              std::pair{"atypical_reports", u"fd.firm_aml.atypical"_s},
              std::pair{"ctif_reports", u"fd.firm_aml.ctif"_s}})
            rows->addWidget(new FiduKv(Strings::of(label), count(report, key)));
        auto* beta = styledLabel(Strings::of(u"fd.firm_aml.report_beta"_s), TextStyle::bodySmall,
                                 {.wrap = true, .tone = TextTone::muted});
        setTextColour(beta, toneColour(Tone::amber));
        rows->addWidget(beta);
    }
    column->addWidget(
        new FiduSection(u"summarize",
                        Strings::of(u"fd.firm_aml.report_title"_s)
                            .replace(u"{year}"_s, year.isEmpty() ? QString::number(QDate::currentDate().year()) : year),
                        Strings::of(u"fd.firm_aml.report_subtitle"_s), {}, reportBody));

    // The firm-wide assessment, in versions.
    if (hasAssessment) {
        // `when` points into this copy, so it must stay alive until the date is formatted. The
        // approval date is preferred and the creation date stands in for a version not approved
        // yet; without versions the date is a dash.
        const Json current = versions.empty() ? Json::object() : versions.front();
        const Json* when = json::at(current, "approved_at");
        if (json::absent(when))
            when = json::at(current, "created_at");
        const QString date = versions.empty() ? u"-"_s : fdDate(when, AppLocale::instance().code.value(), m_zone);
        auto* globalBody = new QWidget;
        auto* global = fiduColumn(globalBody);
        global->setSpacing(6);
        global->addWidget(styledLabel(Strings::of(u"fd.firm_aml.global_content"_s), TextStyle::bodySmall,
                                      {.wrap = true, .tone = TextTone::muted}));
        auto* editor = new QPlainTextEdit(m_content);
        editor->setObjectName(u"fiduFirmAmlAssessment"_s);
        editor->setTabChangesFocus(true);
        editor->setFixedHeight(editor->fontMetrics().lineSpacing() * 8);
        // Each edit is kept in the pane at once, so the text is there for the save and for a body
        // made anew.
        connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] { m_content = editor->toPlainText(); });
        m_assessment = editor;
        global->addWidget(editor);
        auto* save = fiduButton(u"fiduFirmAmlAssessmentSave"_s, u"fd.firm_aml.global_save"_s, u"edit_note",
                                ButtonVariant::Filled);
        connect(save, &QPushButton::clicked, this,
                [this] { launch(saveAssessment(), u"fidu firm assessment save"_s); });
        m_saves << save;
        global->addWidget(save, 0, Qt::AlignLeft);
        column->addWidget(
            new FiduSection(u"policy", Strings::of(u"fd.firm_aml.global_title"_s),
                            Strings::plural(u"fd.firm_aml.global_subtitle"_s, qint64(versions.size()),
                                            {{u"n"_s, QString::number(versions.size())}, {u"date"_s, date}}),
                            {}, globalBody));
    }
    // The new buttons start enabled, so a body built while a save is still running has to turn
    // them off here.
    applySaving();
    return holder;
}

// One flag covers both saves: while either runs, both buttons are off. The entries are weak
// pointers, as a body cleared by a reload takes its buttons along.
void FirmAmlPane::applySaving()
{
    for (const QPointer<QPushButton>& save : std::as_const(m_saves))
        if (save)
            save->setEnabled(!m_saving);
}

// Checks the typed settings, marks what does not read, and sends the form only when all of it
// does. Nothing is reloaded afterwards, since the form already shows what was saved.
QCoro::Task<void> FirmAmlPane::saveSettings()
{
    if (m_saving)
        co_return;
    const FormBody body = firmAmlBody(m_form);
    // Runs over all the fields and not just the faulty ones, so a field corrected since the last
    // try loses its mark. If only "ubo_months" is invalid, it is marked, "retention_years" is
    // unmarked, the note appears and nothing is sent.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        if (it.value())
            markInvalid(it.value(), body.invalid.contains(it.key()));
    if (m_refusal)
        m_refusal->setVisible(!body.ok());
    if (!body.ok())
        co_return;
    QPointer<FirmAmlPane> self(this);
    const FiduKeepFocus keepFocus(this);
    m_saving = true;
    applySaving();
    std::function<QCoro::Task<Json>()> request = [api = &m_api, firm = m_firm, fields = body.body] {
        return api->fidu().fdFirmUpdate(firm, fields);
    };
    const std::optional<Json> answer = co_await fiduAsk(this, std::move(request));
    // An empty answer alone would not do as a test, since it stands for a failed request as well
    // as for a pane that went. After a failure the pane is still there, and its buttons must come
    // back.
    if (!self)
        co_return;
    m_saving = false;
    applySaving();
    if (answer)
        fiduDone(this, Strings::of(u"fd.firm_aml.saved"_s));
}

// Saves the text as a new version of the assessment. Text of spaces alone counts as empty and is
// not sent, without a message.
QCoro::Task<void> FirmAmlPane::saveAssessment()
{
    const QString content = m_content.trimmed();
    if (content.isEmpty() || m_saving)
        co_return;
    QPointer<FirmAmlPane> self(this);
    const FiduKeepFocus keepFocus(this);
    m_saving = true;
    applySaving();
    std::function<QCoro::Task<Json>()> request = [api = &m_api, firm = m_firm, content] {
        return api->fidu().fdFirmGlobalAssessmentSave(firm, content);
    };
    const std::optional<Json> answer = co_await fiduAsk(this, std::move(request));
    if (!self)
        co_return;
    m_saving = false;
    applySaving();
    if (!answer)
        co_return;
    fiduDone(this, Strings::of(u"fd.firm_aml.version_saved"_s).replace(u"{v}"_s, fdText(fdMap(*answer), "version")));
    // Fetches again so that the card's subtitle counts the new version and shows its date.
    // m_saving is already false by now, so the buttons of the new body come up enabled.
    reload();
}

// ---- atypical operations ------------------------------------------------------------------------

AtypicalPane::AtypicalPane(ApiClient& api, QString firm, QString zone, QWidget* parent)
    : QWidget(parent), m_api(api), m_firm(std::move(firm)), m_zone(std::move(zone))
{
    setObjectName(u"fiduAtypicalPane"_s);
    auto* holder = new QWidget;
    m_area = fiduColumn(holder);
    auto* column = fiduPaneColumn(this);
    column->addWidget(new FiduSection(u"flag", Strings::of(u"fd.atypical.title"_s),
                                      Strings::of(u"fd.atypical.subtitle"_s), {}, holder));
    column->addStretch(1);
    reload();
}

// Loads the register and turns a refusal with status 403 into an answer. For a 500, or a failure
// that is no refusal at all and so reads as 0, the status differs from 403 and the exception is
// thrown on to the loader.
void AtypicalPane::reload()
{
    clearLayout(m_area);
    ApiClient* client = &m_api;
    const QString firm = m_firm;
    m_area->addWidget(new FiduLoader(
        u"fiduAtypical"_s,
        [client, firm]() -> QCoro::Task<Json> {
            // A register the service withholds (403) is a notice, not a failure.
            std::optional<Json> register_;
            std::exception_ptr failure;
            try {
                Json answer = co_await client->fidu().fdFirmAtypical(firm);
                register_ = std::move(answer);
            } catch (...) {
                failure = std::current_exception();
            }
            // Any other failure is the loader's, with its retry.
            if (failure && refusal(failure).value_or(0) != 403)
                std::rethrow_exception(failure);
            Json loaded = Json::object();
            // Null stands for a withheld register. One that is merely empty stays an object, and
            // body then shows the empty note together with the form, not the notice.
            loaded["register"] = register_ ? std::move(*register_) : Json(nullptr);
            co_return loaded;
        },
        [this](const Json& answer, std::function<void()>) { return body(answer); }));
}

// The loader's builder: either the notice alone, or the recorded operations with the form for a
// new one below. The text fields are made empty each time, which clears them after a record was
// added; the chosen decision is kept in m_decision and shown again.
QWidget* AtypicalPane::body(const Json& answer)
{
    const Json* registerValue = json::at(answer, "register");
    if (!registerValue || !registerValue->is_object()) {
        auto* notice = styledLabel(Strings::of(u"fd.atypical.amlco_only"_s), TextStyle::bodySmall,
                                   {.wrap = true, .tone = TextTone::muted});
        notice->setObjectName(u"fiduAmlcoOnly"_s);
        return notice;
    }
    auto* holder = new QWidget;
    auto* column = fiduColumn(holder);
    column->setSpacing(8);
    const std::vector<Json> operations = fdListAt(*registerValue, "data");
    if (operations.empty())
        column->addWidget(styledLabel(Strings::of(u"fd.atypical.empty"_s), TextStyle::bodySmall,
                                      {.wrap = true, .tone = TextTone::muted}));
    const QString language = AppLocale::instance().code.value();
    for (const Json& operation : operations) {
        auto* row = new QWidget;
        row->setObjectName(u"fiduAtypicalRow"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto* mark = new QLabel;
        mark->setPixmap(makeIcon(u"flag", toneColour(Tone::amber)).pixmap(16, 16));
        line->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QWidget;
        auto* textColumn = fiduColumn(texts);
        textColumn->setSpacing(0);
        auto* description = styledLabel(fdText(operation, "description"), TextStyle::bodyMedium);
        // Plain text, so that characters like < in a recorded description are shown as typed and
        // not read as markup by the label.
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        textColumn->addWidget(description);
        QString decision = fdText(operation, "decision");
        // An operation recorded without a decision is shown as pending.
        if (decision.isEmpty())
            decision = u"pending"_s;
        QString second = fdDate(json::at(operation, "created_at"), language, m_zone) + u" · "_s
                         + fdCodeLabel(u"fd.atypical.decision."_s, decision);
        if (const QString reference = fdText(operation, "ctif_reference"); !reference.isEmpty())
            second += u" · "_s + reference;
        auto* sub = styledLabel(second, TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted});
        sub->setTextFormat(Qt::PlainText);
        textColumn->addWidget(sub);
        line->addWidget(texts, 1);
        column->addWidget(row);
    }
    // Makes a text box `count` lines high: with a line spacing of 16, three lines give 62. Tab
    // moves on to the next field and does not type a tab character, so the form can be walked
    // through with the keyboard.
    const auto lines = [](const QString& name, int count) {
        auto* edit = new QPlainTextEdit;
        edit->setObjectName(name);
        edit->setTabChangesFocus(true);
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * count + 14);
        return edit;
    };
    m_description = lines(u"fiduAtypicalDescription"_s, 2);
    m_analysis = lines(u"fiduAtypicalAnalysis"_s, 3);
    column->addWidget(styledLabel(Strings::of(u"fd.atypical.description"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted}));
    column->addWidget(m_description);
    column->addWidget(styledLabel(Strings::of(u"fd.atypical.analysis"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted}));
    column->addWidget(m_analysis);
    auto* row = new QWidget;
    auto* flow = new FlowLayout(12, row);
    QList<std::pair<QVariant, QString>> decisions;
    for (const QString& d : atypicalDecisions())
        decisions.append({d, Strings::of(u"fd.atypical.decision."_s + d)});
    // An empty value is ignored, so m_decision keeps the last decision picked.
    flow->addWidget(fiduSelect(u"fiduAtypicalDecision"_s, decisions, m_decision, [this](const QVariant& v) {
        if (!v.toString().isEmpty())
            m_decision = v.toString();
    }));
    auto* reference = new QLineEdit;
    reference->setObjectName(u"fiduAtypicalReference"_s);
    reference->setPlaceholderText(Strings::of(u"fd.atypical.ctif_reference"_s));
    reference->setFixedWidth(220);
    m_reference = reference;
    flow->addWidget(reference);
    auto* add = fiduButton(u"fiduAtypicalAdd"_s, u"fd.atypical.add"_s, u"add", ButtonVariant::Filled);
    // A body built while an entry is still being recorded must not offer the button again before
    // that entry is done.
    add->setEnabled(!m_creating);
    connect(add, &QPushButton::clicked, this, [this] { launch(create(), u"fidu atypical"_s); });
    m_add = add;
    flow->addWidget(add);
    column->addWidget(row);
    column->addWidget(styledLabel(Strings::of(u"fd.atypical.notice"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted}));
    return holder;
}

QCoro::Task<void> AtypicalPane::create()
{
    // A legal register: a second press while the first is recorded records nothing.
    if (m_creating || !m_description)
        co_return;
    // The body is put together before the wait, from the fields as they are at the press. When
    // atypicalBody finds the input unfit it returns none, and nothing is sent or changed.
    const std::optional<Json> body =
        atypicalBody(m_description->toPlainText(), m_analysis ? m_analysis->toPlainText() : QString(), m_decision,
                     m_reference ? m_reference->text() : QString());
    if (!body)
        co_return;
    QPointer<AtypicalPane> self(this);
    const FiduKeepFocus keepFocus(this);
    // Set before the first wait, so a press that comes in while the request runs meets the flag
    // above.
    m_creating = true;
    if (m_add)
        m_add->setEnabled(false);
    std::function<QCoro::Task<Json>()> request = [api = &m_api, firm = m_firm, record = *body] {
        return api->fidu().fdFirmAtypicalCreate(firm, record);
    };
    const std::optional<Json> answer = co_await fiduAsk(this, std::move(request));
    if (!self)
        co_return;
    m_creating = false;
    if (m_add)
        m_add->setEnabled(true);
    // After a failure the body is not rebuilt, so the typed description and analysis stay for
    // another try.
    if (!answer)
        co_return;
    fiduDone(this, Strings::of(u"fd.atypical.saved"_s));
    // Shows the new entry in the list and replaces the form with an empty one.
    reload();
}

// ---- letter template ----------------------------------------------------------------------------

LetterTemplatePane::LetterTemplatePane(ApiClient& api, QString firm, QWidget* parent)
    : QWidget(parent), m_api(api), m_firm(std::move(firm))
{
    setObjectName(u"fiduLetterTemplatePane"_s);
    ApiClient* client = &m_api;
    const QString token = m_firm;
    auto* body = new QWidget;
    auto* inner = fiduColumn(body);
    // The template is fetched once, when the pane is made; a save does not fetch it again. Inside
    // the builder `this->body` is needed, because the local widget `body` hides the method of that
    // name.
    inner->addWidget(new FiduLoader(
        u"fiduLetterTemplate"_s,
        [client, token]() -> QCoro::Task<Json> { co_return co_await client->fidu().fdFirmRaw(token); },
        [this](const Json& profile, std::function<void()>) { return this->body(fdMap(profile)); }));
    auto* column = fiduPaneColumn(this);
    column->addWidget(new FiduSection(u"description", Strings::of(u"fd.letter_tpl.title"_s),
                                      Strings::of(u"fd.letter_tpl.subtitle"_s), {}, body));
    column->addStretch(1);
}

// Makes the editor from the firm's profile, or only a notice when the profile has no settings. In
// that case m_editor is not set and save has nothing to send.
QWidget* LetterTemplatePane::body(const Json& profile)
{
    const Json* settings = json::at(profile, "compliance_settings");
    if (json::absent(settings)) {
        auto* notice = styledLabel(Strings::of(u"fd.firm_aml.managers_only"_s), TextStyle::bodySmall,
                                   {.wrap = true, .tone = TextTone::muted});
        notice->setObjectName(u"fiduManagersOnly"_s);
        return notice;
    }
    auto* holder = new QWidget;
    auto* column = fiduColumn(holder);
    column->setSpacing(6);
    auto* caption = styledLabel(Strings::of(u"fd.letter_tpl.content"_s), TextStyle::labelMedium);
    column->addWidget(caption);
    auto* editor = new QPlainTextEdit;
    editor->setObjectName(u"fiduLetterTemplateText"_s);
    editor->setTabChangesFocus(true);
    // Shown only while the editor is empty and not part of its text: a firm without a template of
    // its own sees the default here, but a save then sends an empty text, not the default.
    editor->setPlaceholderText(Strings::of(u"fd.letter_tpl.default"_s));
    editor->setFixedHeight(editor->fontMetrics().lineSpacing() * kTemplateLines);
    if (!m_filled) {
        m_filled = true;
        editor->setPlainText(fdText(fdMapAt(fdMap(*settings), "engagement_letter"), "template"));
    }
    m_editor = editor;
    column->addWidget(editor);
    column->addWidget(styledLabel(Strings::of(u"fd.letter_tpl.placeholders"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted}));
    auto* save = fiduButton(u"fiduLetterTemplateSave"_s, u"common.save"_s, u"save", ButtonVariant::Filled);
    connect(save, &QPushButton::clicked, this, [this] { launch(this->save(), u"fidu letter template"_s); });
    column->addWidget(save, 0, Qt::AlignLeft);
    return holder;
}

QCoro::Task<void> LetterTemplatePane::save()
{
    if (!m_editor)
        co_return;
    // The text is read now, at the press, and travels with the request; typing on while it is
    // under way does not change what is saved.
    std::function<QCoro::Task<Json>()> request = [api = &m_api, firm = m_firm,
                                                  body = letterTemplateBody(m_editor->toPlainText())] {
        return api->fidu().fdFirmUpdate(firm, body);
    };
    const std::optional<Json> answer = co_await fiduAsk(this, std::move(request));
    // An answer is returned only while the pane is there, so past this line `this` may be used
    // without a weak pointer of its own. A failed request has already been told by fiduAsk, and
    // the typed text stays in the editor.
    if (!answer)
        co_return;
    fiduDone(this, Strings::of(u"fd.letter_tpl.saved"_s));
    qCDebug(lcUi) << "fidu letter template saved";
}

} // namespace kv
