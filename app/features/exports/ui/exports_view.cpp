/*
 * Builds the exports page as a disposable widget tree from a little state: the catalogue, the
 * chosen period, the group filter, the entered parameters and the set of running action keys. A
 * filter or an option chosen on the page writes that state and calls rebuild, which makes the
 * whole page again, while the start and end of a row's export go through remakeFor, which swaps
 * that row alone where it can. Actions that show as busy pass through run, which drops a key
 * already running. The view may be destroyed while a request is in flight, so coroutines and slots
 * hold it by QPointer and test it after waiting.
 */
#include "features/exports/ui/exports_view.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "features/company_data/logic/dossier_import_entry.h"
#include "features/documents/logic/send_documents_entry.h"
#include "features/exports/logic/export_jobs.h"
#include "features/exports/ui/sync_folder_controls.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/exports/annual_accounts_export_bar.h"
#include "kit/exports/export_parts.h"
#include "kit/fields/date_range_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/tour_anchor.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "local_export/local_export.h"
#include "offline/offline_hub.h"
#include "services/api_client.h"
#include "services/endpoints/exports.h"
#include "services/endpoints/reports.h"
#include "session/session.h"
#include "shell/export_actions.h"
#include "shell/feature_registry.h"
#include "shell/shortcut_dispatcher.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Widths of the view, in pixels, from which a row and the banner put their buttons beside the
// texts instead of below. layoutStepAt folds both tests into one number: 700 gives 0, 760 gives 1
// (banner wide, rows stacked) and 820 gives 3. The makers test the same constants, so a new
// threshold has to enter layoutStepAt too, or crossing it will not make the page again.
constexpr int kWideRow = 820;
constexpr int kWideBanner = 720;
constexpr int kSelectWidth = 200;
constexpr int kDateWidth = 220;
constexpr int kTextWidth = 150;
constexpr int kHintWidth = 460;
constexpr int kIndent = 28;
// The group filter's value for the software section. It shares m_group with the catalogue's group
// names but is no group of the catalogue, so it is tested apart wherever m_group is read, and a
// catalogue group must not take the same name.
const QString kSoftware = u"software"_s;
// Busy keys of the two page-wide actions. A row's keys have the form code:format or code:preview,
// so an export code equal to one of these would be taken by remakeFor for a page-wide action.
const QString kDossierKey = u"full-dossier"_s;
const QString kWingsKey = u"wings-pack"_s;

// A missing text shows as the key coming back unchanged, which is how it is told here. The empty
// result lets a caller fall back: labelOf goes on to the raw code, and makeRow leaves the
// description out.
std::optional<QString> known(const QString& key)
{
    const QString text = Strings::of(key);
    return text == key ? std::nullopt : std::optional(text);
}

// The map is built at the first call and kept. A group it does not know gets the dataset icon, so
// a new group in the catalogue still has a header.
QString groupIcon(const QString& group)
{
    static const QMap<QString, QString> icons{
        {u"books"_s, u"menu_book"_s},      {u"statements"_s, u"assessment"_s},          {u"vat"_s, u"percent"_s},
        {u"third_parties"_s, u"people"_s}, {u"assets"_s, u"precision_manufacturing"_s}, {u"data"_s, u"dataset"_s}};
    return icons.value(group, u"dataset"_s);
}

// Keyed by the export's code in the catalogue. A code without an entry gets the plain file icon
// instead of an empty label.
QString exportIcon(const QString& code)
{
    static const QMap<QString, QString> icons{
        {u"journals"_s, u"menu_book"_s},
        {u"purchases"_s, u"shopping_bag"_s},
        {u"sales"_s, u"sell"_s},
        {u"financial"_s, u"account_balance"_s},
        {u"miscellaneous"_s, u"swap_horiz"_s},
        {u"general-ledger"_s, u"library_books"_s},
        {u"trial-balance"_s, u"balance"_s},
        {u"balance-by-period"_s, u"calendar_month"_s},
        {u"financial-statements"_s, u"assessment"_s},
        {u"annual-accounts"_s, u"account_balance"_s},
        {u"customer-balance"_s, u"person"_s},
        {u"supplier-balance"_s, u"storefront"_s},
        {u"aged-customers"_s, u"hourglass_bottom"_s},
        {u"aged-suppliers"_s, u"hourglass_top"_s},
        {u"third-party-ledger"_s, u"contact_page"_s},
        {u"accounts"_s, u"account_tree"_s},
        {u"third-parties"_s, u"people"_s},
        {u"vat-summary"_s, u"percent"_s},
        {u"customer-listing"_s, u"list"_s},
        {u"intracom-listing"_s, u"public"_s},
        {u"vat-declaration"_s, u"receipt_long"_s},
        {u"fixed-assets"_s, u"precision_manufacturing"_s},
        {u"documents"_s, u"description"_s},
        {u"audit-trail"_s, u"history"_s},
    };
    return icons.value(code, u"insert_drive_file"_s);
}

// A block of the page named `name`, its column without margins.
QWidget* block(const QString& name, QVBoxLayout*& column)
{
    // Made without a parent: the caller has to add it to a layout, which adopts it, or delete it.
    // The column belongs to the widget and is handed back through the reference.
    auto* widget = new QWidget;
    widget->setObjectName(name);
    column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    return widget;
}

// Declared ahead because sectionHeader calls it before its definition.
QLabel* iconLabel(const QString& icon, PaletteRole role, int size, QWidget* parent);

// A section's header: its icon, its title and a rule over the rest of the line.
QHBoxLayout* sectionHeader(const QString& icon, const QString& title, QWidget* parent)
{
    // The layout comes back unowned and takes its place in the section through addLayout, while
    // its labels and rule already belong to `parent`.
    auto* header = new QHBoxLayout;
    header->addWidget(iconLabel(icon, PaletteRole::accent, 18, parent));
    header->addWidget(textLabel(title, {.weight = QFont::DemiBold, .parent = parent}));
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    header->addWidget(rule, 1);
    return header;
}

// The pixmap is drawn once, in the role's colour at the time of the call. A label whose role
// depends on state, such as a row's period mark, changes colour by being made again.
QLabel* iconLabel(const QString& icon, PaletteRole role, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(makeIcon(icon, role).pixmap(size, size));
    return label;
}

QFrame* card(const QString& name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

// The language is read at each call, so the dates follow the interface language once the page has
// been rebuilt.
QString dateText(QDate date)
{
    const QString language = AppLocale::instance().code.value();
    return QLocale(intlTagFor(language)).toString(date, datePatternFor(language));
}

// The mailable formats of an export, in its order.
QStringList mailFormats(const ExportDefinition& definition)
{
    // Formats xlsx, json, pdf give xlsx, pdf. An empty result makes makeRow leave out the mail
    // button, and a single format makes that button send at once, without a menu.
    QStringList out;
    for (const QString& format : definition.formats)
        if (format == u"pdf" || format == u"xlsx" || format == u"csv")
            out << format;
    return out;
}

} // namespace

// Shows the page at once, with a spinner in the catalogue's place, and then starts the load whose
// end builds it again. m_scroll has to exist before the first rebuild, which reads its scroll bar
// and replaces its widget.
ExportsView::ExportsView(ApiClient& api, Company company, FiscalYear fiscalYear, Scope scope, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_fiscalYear(std::move(fiscalYear)),
      m_scope(std::move(scope))
{
    setObjectName(u"ExportsView"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"exportsScroll"_s);
    // The scroll area is where the keyboard waits while a control is being made again. The filter
    // tells the view when the focus reaches or leaves it, see eventFilter.
    m_scroll->installEventFilter(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scroll);
    // The full dossier answers the screen's `export` key, except while it is being made.
    QPointer<ExportsView> self(this);
    new ShortcutScope(this, {{u"export"_s, [self] {
                                  if (self && !self->m_busy.contains(kDossierKey))
                                      self->downloadDossier(false);
                              }}});
    launch(FileSaver::instance().load(), u"exports save preferences"_s);
    rebuild();
    // The page is made in the interface language: a change makes it again where it stands.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &ExportsView::rebuild);
    launch(loadCatalog(), u"exports catalogue"_s);
}

ExportsView::~ExportsView() = default;

// A set of actions given with the scope replaces the standard one. Otherwise the set is made at
// each call from the hub as it stands then, and that hub may be null.
ExportActions ExportsView::actions() const
{
    if (m_scope.actions)
        return *m_scope.actions;
    return exportActions(m_api, m_scope.hub.data());
}

// Fetches the catalogue and ends in a rebuild, whether it succeeded or not. The error message's
// retry calls it again, so two loads can overlap.
QCoro::Task<void> ExportsView::loadCatalog()
{
    QPointer<ExportsView> self(this);
    // Each load takes a number, and only the latest may write its result. If load 1 is still
    // waiting when a retry becomes load 2, the answer to load 1 finds 1 against 2 and is dropped.
    const int generation = ++m_generation;
    m_catalog.reset();
    m_catalogError.reset();
    // The exception is carried out of the handler so that the one test after the wait covers
    // success and failure alike, before a member is touched.
    std::exception_ptr failure;
    std::optional<ExportCatalog> loaded;
    try {
        loaded = co_await m_api.exports().exportCatalog(m_company.token());
    } catch (...) {
        failure = std::current_exception();
    }
    // The order matters: m_generation may be read only once self is known to be alive.
    if (!self || generation != m_generation)
        co_return;
    // Any failure comes this way, a refusal by the service as well as a lost connection. What
    // decides between the device's catalogue and an error message is whether the hub can export
    // locally.
    if (failure) {
        // Offline, the device offers what it can make itself.
        if (localExportAvailable(m_scope.hub.data()))
            loaded = exports_rules::deviceCatalog(AppLocale::instance().code.value());
        else
            m_catalogError = describeSaveError(failure);
    }
    // When an error was recorded, `loaded` is still empty, so the catalogue stays unset beside it.
    // makeCatalogArea tests the error first for that reason: otherwise a failed load would look
    // like one still running.
    m_catalog = std::move(loaded);
    qCDebug(lcUi).noquote() << "exports catalogue" << (m_catalog ? m_catalog->definitions.size() : 0)
                            << (failure ? (m_catalog ? "device" : "failed") : "service");
    rebuild();
}

// No period means the whole fiscal year. Requests then carry no dates, while downloadWings puts in
// the year's own first and last day.
void ExportsView::setPeriod(std::optional<exports_rules::Period> period)
{
    m_period = period;
    rebuild();
}

// No group means all of them, the software section included.
void ExportsView::setGroup(std::optional<QString> group)
{
    m_group = std::move(group);
    rebuild();
}

// Values are kept by export and then by parameter, so two exports with a parameter of the same
// name do not share it. Nothing is redrawn here: a text field calls this at each keystroke and
// would lose its cursor, so whoever needs the page to follow calls rebuild afterwards.
void ExportsView::setParam(const QString& code, const QString& param, const QString& value)
{
    m_params[code][param] = value;
}

// Runs an action under a key and shows it as busy meanwhile. A second call with a running key is
// dropped without a word, which covers a click that arrives before the buttons are disabled.
// journals:pdf and journals:xlsx are different keys, and it is makeRow that disables the whole row
// for either of them.
void ExportsView::run(const QString& key, std::function<QCoro::Task<void>()> action)
{
    if (m_busy.contains(key))
        return;
    // The key goes in before the row is made again, because makeRow and makeBanner read m_busy to
    // choose their texts and enabled states.
    m_busy.insert(key);
    remakeFor(key);
    QPointer<ExportsView> self(this);
    // A coroutine lambda reads its captures from the closure object, not from its own frame, so
    // the closure has to live until the coroutine has ended.
    launch(
        [self, key, action = std::move(action)]() -> QCoro::Task<void> {
            std::exception_ptr failure;
            try {
                co_await action();
            } catch (...) {
                failure = std::current_exception();
            }
            // The key is released on success and on failure alike, and before the redraw;
            // otherwise the row would stay disabled. The failure is passed on to launch only after
            // that.
            if (self) {
                self->m_busy.remove(key);
                self->remakeFor(key);
            }
            if (failure)
                std::rethrow_exception(failure);
        },
        u"export action "_s + key);
}

// The label served with the catalogue comes first, then the translated text for the code, then the
// code itself. An export journals without a label looks up exports.type.journals and, failing
// that, is shown as "journals".
QString ExportsView::labelOf(const ExportDefinition& definition) const
{
    if (!definition.label.isEmpty())
        return definition.label;
    return known(u"exports.type."_s + definition.code).value_or(definition.code);
}

// Takes a copy of the period and parameters as they stand at the click, so that a filter changed
// during the export does not alter a request under way. Dates are set only for a dated export with
// a chosen period; otherwise from and to stay unset.
ExportRequest ExportsView::requestOf(const ExportDefinition& definition) const
{
    ExportRequest request;
    request.company = m_company.token();
    request.code = definition.code;
    request.label = labelOf(definition);
    request.fiscalYearId = m_fiscalYear.id;
    if (definition.dated && m_period) {
        request.from = m_period->from;
        request.to = m_period->to;
    }
    request.params = exports_rules::requestParams(m_params, definition);
    return request;
}

// The dates appear under the same condition as in requestOf, so the subtitle does not announce a
// period that the request leaves out. Change the two together.
QString ExportsView::subtitleOf(const ExportDefinition& definition) const
{
    QString out = Strings::of(u"company.fiscal_year"_s, {{u"code"_s, m_fiscalYear.code}});
    if (definition.dated && m_period)
        out += u" · "_s + dateText(m_period->from) + u" → "_s + dateText(m_period->to);
    return out;
}

// True means that the caller must stop: the user has then been told which parameter is wrong. Text
// fields store what is typed even when it cannot be read, so this test stands at the head of
// download, preview and sendByMail.
bool ExportsView::refusesUnreadable(const ExportDefinition& definition)
{
    const std::optional<ExportParam> wrong = exports_rules::unreadableParam(m_params, definition);
    if (!wrong)
        return false;
    qCDebug(lcUi).noquote() << "export" << definition.code << "not sent: unreadable" << wrong->code;
    MessageBar::show(
        this, Strings::of(u"exports.param_unreadable"_s, {{u"label"_s, exports_rules::paramLabel(*wrong, &known)}}),
        kErrorBarColour, kSaveMessageTime);
    return true;
}

// Chooses between two roads. With a job list and a reachable service the file is ordered as a
// background job; when the device must make it, the service is out of reach or there is no job
// list, actions.download delivers it directly. The direct road goes through run and marks the row
// as busy, the job road does not.
void ExportsView::download(const ExportDefinition& definition, const QString& format, bool forceLocal)
{
    if (refusesUnreadable(definition))
        return;
    QPointer<ExportsView> self(this);
    const ExportRequest request = requestOf(definition);
    // Without a hub nothing reports the connection, and the service is taken as reachable.
    const bool reachable = !m_scope.hub || m_scope.hub->isOnline();
    // Holds copies of all it needs, because it may run long after this method has returned, once a
    // job has failed to start. `definition` and `format` are references that may be gone by then.
    // The request is the one taken at the click, so both roads ask for the same file.
    const auto direct = [self, request, format, forceLocal, code = definition.code] {
        if (!self)
            return;
        const ExportActions actions = self->actions();
        self->run(code + u':' + format, [self, actions, request, format, forceLocal]() -> QCoro::Task<void> {
            if (self && actions.download)
                co_await actions.download(self, request, format, forceLocal);
        });
    };
    if (forceLocal || !reachable || !m_scope.jobs) {
        direct();
        return;
    }
    const Json body =
        exports_rules::exportJobBody(definition, request.label, format, m_fiscalYear.id, m_period, request.params);
    launch(
        [jobs = m_scope.jobs, company = m_company.token(), body, direct]() -> QCoro::Task<void> {
            // Stays false both when there is no job list to call and when start throws, so that
            // the two cases share the fallback below. Once start has returned the direct road must
            // not run too, or the user would get the file twice.
            bool started = false;
            try {
                if (jobs) {
                    co_await jobs->start(company, body);
                    started = true;
                }
            } catch (...) {
                // Not told: the same file comes by the direct road.
            }
            if (!started)
                direct();
        },
        u"export job"_s);
}

// The request and the subtitle are taken together, before the action runs, so the preview's
// heading matches its content. The key code:preview is told apart from the format keys, and
// makeRow uses that to show which of the two buttons is working.
void ExportsView::preview(const ExportDefinition& definition)
{
    if (refusesUnreadable(definition))
        return;
    QPointer<ExportsView> self(this);
    const ExportActions actions = this->actions();
    run(definition.code + u":preview"_s,
        [self, actions, request = requestOf(definition), subtitle = subtitleOf(definition)]() -> QCoro::Task<void> {
            if (self && actions.preview)
                co_await actions.preview(self, request, subtitle);
        });
}

// Tries up to three roads in order: a background job, the scope's own direct action, then
// exportDossierAndSave with a call to the service. Unlike a row's download, it holds its busy key
// on each of them, the job's start included. forceLocal skips the job and is handed on to the
// direct roads.
void ExportsView::downloadDossier(bool forceLocal)
{
    QPointer<ExportsView> self(this);
    run(kDossierKey, [self, forceLocal]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        const bool reachable = !self->m_scope.hub || self->m_scope.hub->isOnline();
        if (!forceLocal && reachable && self->m_scope.jobs) {
            try {
                const DossierToken company = self->m_company.token();
                Json body = exports_rules::dossierJobBody(Strings::of(u"xj.dossier"_s), self->m_fiscalYear.id);
                co_await self->m_scope.jobs->start(company, std::move(body));
                // Leaving here on success is what keeps the direct road for the failures: an
                // exception from start falls through to the code below.
                co_return;
            } catch (...) {
                // The archive comes by the direct road.
            }
        }
        // Tested again because the view may have been closed while the job's start was awaited.
        if (!self)
            co_return;
        if (self->m_scope.dossierDirect) {
            co_await self->m_scope.dossierDirect(self, forceLocal);
            co_return;
        }
        // Copied out of the view so that the call below depends on none of its members: it may
        // still be running after the view is gone. The client itself has to outlive the request.
        ApiClient* api = &self->m_api;
        const DossierToken token = self->m_company.token();
        const std::int64_t year = self->m_fiscalYear.id;
        ServerExportCall server = [api, token, year]() -> QCoro::Task<DownloadedFile> {
            DownloadedFile file = co_await api->exports().downloadFullDossier(token, year);
            co_return file;
        };
        OfflineHub* hub = self->m_scope.hub.data();
        co_await exportDossierAndSave(self, hub, token, year, forceLocal, std::move(server));
    });
}

// The pack always covers a span of dates: the chosen period, or the first and last day of the
// fiscal year. Both are read before the action starts, so a later change of the filter does not
// reach it. There is no job and no local road here.
void ExportsView::downloadWings()
{
    QPointer<ExportsView> self(this);
    const QDate from = m_period ? m_period->from : m_fiscalYear.startsOn.date();
    const QDate to = m_period ? m_period->to : m_fiscalYear.endsOn.date();
    run(kWingsKey, [self, api = &m_api, token = m_company.token(), from, to]() -> QCoro::Task<void> {
        // The window is remembered apart from the view, so that a failure can still be shown when
        // the user has left the page but the window is open.
        QPointer<QWidget> where(self ? self->window() : nullptr);
        try {
            const std::optional<QDate> start = from;
            const std::optional<QDate> end = to;
            const DownloadedFile file = co_await api->exports().downloadWingsExport(token, start, end);
            // An answer without a file name is saved under a fixed one.
            const QString name = file.fileName.isEmpty() ? u"wings-export.zip"_s : file.fileName;
            if (self)
                co_await saveFileWithFeedback(self, name, file.bytes);
        } catch (...) {
            // The error is told here and goes no further: run sees a normal end, frees the key and
            // passes nothing on to launch.
            if (where)
                showSaveError(where, std::current_exception());
        }
    });
}

// No file is made here. The export is described as JSON and handed to the mail feature, together
// with the item's name and a subject. The fields follow requestOf, so the mail asks for the same
// period and parameters as a download would.
void ExportsView::sendByMail(const ExportDefinition& definition, const QString& format)
{
    if (refusesUnreadable(definition))
        return;
    const ExportRequest request = requestOf(definition);
    Json description{
        {"type", json::toUtf8(definition.code)}, {"format", json::toUtf8(format)}, {"fiscal_year_id", m_fiscalYear.id}};
    // Dates go out in ISO form, such as 2024-03-31, whatever the interface language; dateText is
    // for the screen. An unset bound is left out of the description, not sent as null.
    if (request.from)
        description["from"] = json::toUtf8(request.from->toString(Qt::ISODate));
    if (request.to)
        description["to"] = json::toUtf8(request.to->toString(Qt::ISODate));
    // The key is left out altogether when no parameter has a value.
    if (!request.params.isEmpty()) {
        Json params = Json::object();
        for (const auto& [name, value] : request.params)
            params[json::toUtf8(name)] = json::toUtf8(value);
        description["params"] = std::move(params);
    }
    const QString label = labelOf(definition);
    const QStringList items{label + u" ("_s + exportFormatLabel(format, true) + u')'};
    const QString subject = label + u" · "_s + subtitleOf(definition);
    QPointer<ExportsView> self(this);
    launch(
        [self, items, subject, description]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            // The mail feature is looked up at the moment of use, so this view does not depend on
            // its being registered. Without it the user gets a neutral message.
            const auto* entry = FeatureRegistry::find<SendDocumentsEntry>(self);
            if (!entry) {
                MessageBar::show(self, Strings::of(u"exports.not_available"_s), kNeutralBarColour, kSaveMessageTime);
                co_return;
            }
            co_await entry->sendExport(self, self->m_api, self->m_scope.session.data(), self->m_company, items, subject,
                                       description);
        },
        u"mail an export"_s);
}

// ---- building --------------------------------------------------------------------------------

int ExportsView::layoutStepAt(int width) { return (width >= kWideRow ? 2 : 0) + (width >= kWideBanner ? 1 : 0); }

void ExportsView::resizeEvent(QResizeEvent* event)
{
    // layoutStepAt does not give a negative number, so a negative step means that no page has been
    // built and there is nothing to lay out again.
    QWidget::resizeEvent(event);
    // A row or the banner laid out for another width would overflow the window, or leave its
    // actions off screen: crossing a step builds the page again, once the resizing settles.
    if (m_layoutStep < 0 || layoutStepAt(width()) == m_layoutStep || m_relayoutPending)
        return;
    // A burst of resize events asks for one rebuild: those that follow before the timer fires find
    // the flag set and return.
    m_relayoutPending = true;
    QTimer::singleShot(0, this, [this] {
        // Lowered before the rebuild, so that a resize during it can ask for another. The width is
        // then tested again: a window that went from 830 to 810 and back to 825 needs nothing.
        // With `this` as its context the timer is void once the view is destroyed.
        m_relayoutPending = false;
        if (layoutStepAt(width()) != m_layoutStep)
            rebuild();
    });
}

// Hands the keyboard back to a control that could not take it when the page was made. Focus coming
// to the scroll area tries the held place again, and a failed try keeps it for later. Events
// during a rebuild are left out, since rebuild itself moves the focus here. Nothing is consumed:
// the event goes on to the base class.
bool ExportsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll && !m_rebuilding && !m_heldFocus.isEmpty()) {
        if (event->type() == QEvent::FocusIn) {
            // The place is given up only when the control has taken the keyboard; a button that is
            // still disabled stays remembered.
            if (m_heldFocus.restore(m_scroll))
                m_heldFocus = {};
        } else if (event->type() == QEvent::FocusOut) {
            // The person moved on (Tab, a click): the place they left is theirs no longer.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Other reasons keep the place. When a dialog takes the window's focus, for instance,
            // the user has not left the control and expects to be back on it afterwards.
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason
                || reason == Qt::ShortcutFocusReason)
                m_heldFocus = {};
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Makes the whole page again from the members. The new page is complete before the old one is
// taken down, so what must be carried over by hand is the scroll position and the keyboard's
// place. It may be called from a signal of a control on the very page it replaces.
void ExportsView::rebuild()
{
    // Whoever works from the keyboard keeps their place in the page made anew: the control they
    // acted on (a row's formats, a filter) takes the keyboard again, instead of the window's
    // first control. The scroll area holds the keyboard while the old page goes (Qt would hand
    // it to the window's next control), and for as long as the control refuses it (a busy row's
    // buttons): the place comes back with the page made once the export has ended, or when the
    // keyboard comes back to the scroll area (from the export's progress dialog).
    FocusPath place = FocusPath::capture(m_scroll);
    const bool inPage = !place.isEmpty();
    if (!inPage)
        place = m_heldFocus;
    // Tells whether the keyboard is this page's to move: it was in the page or waiting on the
    // scroll area. If the user is typing elsewhere in the window, a catalogue that arrives late
    // must not pull the focus away.
    const bool parked = inPage || QApplication::focusWidget() == m_scroll;
    // Remembers the step this page is made for. resizeEvent compares against it, and remakeFor
    // swaps single rows only while it still holds.
    m_layoutStep = layoutStepAt(width());
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto* page = new QWidget;
    page->setObjectName(u"exportsPage"_s);
    m_page = new QVBoxLayout(page);
    const int gap = Spacing::gap();
    const int margin = Spacing::page();
    m_page->setContentsMargins(margin, margin, margin, margin);
    m_page->setSpacing(gap);
    m_page->addWidget(makeHeader());
    m_page->addSpacing(4);
    m_banner = makeBanner();
    m_page->addWidget(m_banner);
    m_page->addSpacing(4);
    m_page->addWidget(makeFilters());
    m_page->addSpacing(8);
    m_area = makeCatalogArea();
    m_page->addWidget(m_area);
    m_page->addStretch(1);
    // Raised around the swap because moving the focus and removing the old page send focus events
    // to the scroll area, which eventFilter would otherwise take for the user's doing and act on
    // the held place.
    m_rebuilding = true;
    if (inPage)
        m_scroll->setFocus(Qt::OtherFocusReason);
    // Taken out first, because setWidget would delete the old page on the spot, and the control
    // whose signal led here may belong to it. takeWidget hands over the ownership, so the page has
    // to be disposed of here.
    discardWidget(m_scroll->takeWidget());
    m_scroll->setWidget(page);
    // The bar clamps the value to its range, so a shorter page ends up at its own bottom.
    m_scroll->verticalScrollBar()->setValue(scrolled);
    m_rebuilding = false;
    // A place that cannot be restored, such as a button disabled while its export runs, is held
    // for the next rebuild or for eventFilter. A success clears it, so that it cannot move the
    // focus a second time.
    if (parked && !place.isEmpty()) {
        if (place.restore(m_scroll))
            m_heldFocus = {};
        else
            m_heldFocus = std::move(place);
    }
    // Sent last, when the new page is in place and the focus settled. A swap of single rows in
    // remakeFor does not send it.
    Q_EMIT rebuilt();
}

void ExportsView::remakeFor(const QString& key)
{
    // A row's export or preview changes its row only: the page made anew at its start and its
    // end styled every control of the catalogue again, twice per export, for one row's buttons.
    // The dossier and the software packs show their state in the banner and their card, and a
    // page laid out for another width is made whole.
    const QString code = key.section(u':', 0, 0);
    // The part of the key before the first colon names the row: journals:xlsx and journals:preview
    // both give journals. The definition stays null, which leads to a full rebuild, for the
    // page-wide keys, for a code the catalogue does not hold and for a changed layout step.
    const ExportDefinition* definition = nullptr;
    if (m_catalog && key != kDossierKey && key != kWingsKey && layoutStepAt(width()) == m_layoutStep)
        for (const ExportDefinition& each : m_catalog->definitions)
            if (each.code == code) {
                definition = &each;
                break;
            }
    QWidget* page = m_scroll->widget();
    QList<QWidget*> rows;
    // Finds rows by the object name that makeRow gives them, so the two must agree. Nothing is
    // found when the group filter hides the export, and the page is then made whole.
    if (definition && page)
        rows = page->findChildren<QWidget*>(u"exportRow_"_s + code);
    // Each row has to stand in its parent's layout, because the swap below works through it.
    // all_of is true for an empty list, which is why emptiness is tested separately.
    const bool inLayouts = std::all_of(rows.begin(), rows.end(), [](const QWidget* row) {
        return row->parentWidget() && row->parentWidget()->layout();
    });
    if (rows.isEmpty() || !inLayouts) {
        rebuild();
        return;
    }
    // The keyboard's place as the page's rebuild keeps it: the scroll area holds the keyboard
    // while a row holding it goes, and for as long as the row made again refuses it.
    FocusPath place = FocusPath::capture(m_scroll);
    const bool inPage = !place.isEmpty();
    if (!inPage)
        place = m_heldFocus;
    const bool parked = inPage || QApplication::focusWidget() == m_scroll;
    const int scrolled = m_scroll->verticalScrollBar()->value();
    bool whole = false;
    m_rebuilding = true;
    for (QWidget* row : rows) {
        // The focus is moved only for the row that holds it. A control elsewhere on the page keeps
        // the keyboard while another row's export starts or ends.
        if (inPage && row->isAncestorOf(QApplication::focusWidget()))
            m_scroll->setFocus(Qt::OtherFocusReason);
        // `definition` points into m_catalog, so the catalogue must not be replaced before this
        // loop has ended.
        QWidget* made = makeRow(*definition);
        QLayout* list = row->parentWidget()->layout();
        QLayoutItem* was = list->replaceWidget(row, made);
        // replaceWidget returns null when the old row is not in the layout. The new row then has
        // no owner and is deleted here, and the whole page is made after the loop instead.
        if (!was) {
            delete made;
            whole = true;
            continue;
        }
        // The returned layout item is the caller's to delete. Deleting it does not delete the old
        // row, which is disposed of separately.
        delete was;
        // A child given to a parent already on screen starts hidden. It is shown now, ahead of the
        // focus being restored into it.
        made->show();
        discardWidget(row);
        // Made last, the row would be reached by Tab after the page's last control.
        stackAsLaidOut(list);
    }
    m_scroll->verticalScrollBar()->setValue(scrolled);
    m_rebuilding = false;
    // Left until the loop is done and m_rebuilding is lowered, since rebuild manages that flag,
    // the scroll position and the focus itself.
    if (whole) {
        rebuild();
        return;
    }
    if (parked && !place.isEmpty()) {
        if (place.restore(m_scroll))
            m_heldFocus = {};
        else
            m_heldFocus = std::move(place);
    }
}

QWidget* ExportsView::makeHeader()
{
    QVBoxLayout* column = nullptr;
    QWidget* header = block(u"exportsHeader"_s, column);
    auto* line = new QWidget(header);
    auto* flow = new FlowLayout(12, line, 6);
    auto* title = textLabel(Strings::of(u"exports.title"_s), {.parent = line});
    title->setObjectName(u"exportsTitle"_s);
    QFont big = title->font();
    big.setWeight(QFont::Bold);
    // pixelSize is -1 for a font set in points, so a fixed 20 is used then. A font of 14 pixels
    // becomes 20.
    big.setPixelSize(big.pixelSize() > 0 ? big.pixelSize() + 6 : 20);
    title->setFont(big);
    flow->addWidget(title);
    // The one fact behind the badge's text, colour and icon and behind the hint below: a closed
    // year's figures are final, an open year's provisional.
    const bool closed = m_fiscalYear.isClosed;
    auto* badge = new StatusBadge(
        Strings::of(closed ? u"exports.status_final"_s : u"exports.status_provisional"_s),
        closed ? PaletteRole::success : PaletteRole::warning,
        makeIcon(closed ? u"lock" : u"edit", closed ? PaletteRole::success : PaletteRole::warning), false, line);
    badge->setObjectName(u"exportsStatus"_s);
    flow->addWidget(badge);
    auto* range =
        textLabel(Strings::of(u"exports.fiscal_year_range"_s, {{u"code"_s, m_fiscalYear.code},
                                                               {u"from"_s, dateText(m_fiscalYear.startsOn.date())},
                                                               {u"to"_s, dateText(m_fiscalYear.endsOn.date())}}),
                  {.parent = line});
    setTextTone(range, TextTone::muted);
    flow->addWidget(range);
    column->addWidget(line);
    auto* hint = textLabel(Strings::of(closed ? u"exports.status_final_hint"_s : u"exports.status_provisional_hint"_s),
                           {.parent = header});
    hint->setWordWrap(true);
    setTextTone(hint, TextTone::muted);
    column->addWidget(hint);
    return header;
}

QWidget* ExportsView::makeBanner()
{
    QFrame* banner = card(u"exportsDossierBanner"_s, nullptr);
    // The guided tour points at the full dossier by this id.
    setTourAnchor(banner, u"tour2.exports.full"_s);
    // Measured on the view, not on the banner, which has no width of its own yet, and with the
    // threshold that layoutStepAt uses.
    const bool wide = width() >= kWideBanner;
    auto* outer = new QVBoxLayout(banner);
    auto* top = new QHBoxLayout;
    top->addWidget(iconLabel(u"archive"_s, PaletteRole::accent, 28, banner), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = textLabel(Strings::of(u"exports.dossier_title"_s) + u" · "_s
                                + Strings::of(u"company.fiscal_year"_s, {{u"code"_s, m_fiscalYear.code}}),
                            {.weight = QFont::DemiBold, .parent = banner});
    title->setObjectName(u"exportsDossierTitle"_s);
    texts->addWidget(title);
    auto* desc = textLabel(Strings::of(u"exports.dossier_desc"_s), {.parent = banner});
    desc->setWordWrap(true);
    setTextTone(desc, TextTone::muted);
    texts->addWidget(desc);
    auto* chips = new QWidget(banner);
    auto* chipFlow = new FlowLayout(6, chips, 6);
    // A fixed list, independent of the catalogue. Each name needs a text under
    // exports.dossier_item.
    for (const char* item : {"books", "statements", "vat", "third_parties", "assets", "data", "coda", "manifest"}) {
        auto* one = new QWidget(chips);
        auto* row = new QHBoxLayout(one);
        row->setContentsMargins(6, 2, 6, 2);
        row->setSpacing(4);
        row->addWidget(iconLabel(u"check"_s, PaletteRole::success, 14, one));
        row->addWidget(textLabel(Strings::of(u"exports.dossier_item."_s + QString::fromLatin1(item)), {.parent = one}));
        chipFlow->addWidget(one);
    }
    texts->addWidget(chips);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    // Both dossier buttons go through downloadDossier and so share this one key: while either is
    // at work, both are disabled.
    const bool busy = m_busy.contains(kDossierKey);
    QPointer<ExportsView> self(this);
    auto* main = new PrimaryButton(
        Strings::of(busy ? u"exports.dossier_preparing"_s : u"exports.dossier_button"_s),
        [self] {
            if (self)
                self->downloadDossier(false);
        },
        makeIcon(u"download", PaletteRole::onAccent), banner);
    main->setObjectName(u"exportsDossierButton"_s);
    main->setToolTip(Strings::of(u"exports.dossier_button"_s));
    main->setEnabled(!busy);
    buttons->addWidget(main);
    // The second button calls downloadDossier(true), which skips the background job. It is there
    // only if the device can export by itself.
    if (localExportAvailable(m_scope.hub.data())) {
        QPushButton* local = makeButton(u"exportsDossierLocal"_s, ButtonVariant::Outlined, banner);
        local->setText(Strings::of(u"lx.dossier_local"_s));
        local->setIcon(makeIcon(u"phonelink_lock", PaletteRole::accent));
        local->setToolTip(Strings::of(u"lx.dossier_local_hint"_s));
        local->setEnabled(!busy);
        connect(local, &QPushButton::clicked, this, [self] {
            if (self)
                self->downloadDossier(true);
        });
        buttons->addWidget(local);
    }
    if (wide) {
        top->addLayout(buttons);
        outer->addLayout(top);
    } else {
        outer->addLayout(top);
        outer->addLayout(buttons);
    }
    if (busy)
        showButtonBusy(main, true, QIcon());
    return banner;
}

QWidget* ExportsView::makeFilters()
{
    QVBoxLayout* column = nullptr;
    QWidget* filters = block(u"exportsFilters"_s, column);
    auto* first = new QWidget(filters);
    auto* flow = new FlowLayout(12, first, 8);
    auto* period = new DateRangeButton(first);
    period->setObjectName(u"exportsPeriod"_s);
    period->setClearable(true);
    // An empty regime is passed as "not known" and not as a regime with an empty name.
    period->setVatRegime(m_company.vatRegime.isEmpty() ? std::nullopt : std::optional(m_company.vatRegime));
    if (m_period)
        period->setRange(DateRange{m_period->from, m_period->to});
    else
        period->setPlaceholder(Strings::of(u"flt.fiscal_year"_s, {{u"code"_s, m_fiscalYear.code}}));
    // Shows the dates that really apply: with no period chosen, the first and last day of the
    // fiscal year stand in the tooltip, while the button names the year.
    period->setTooltipText(m_period ? dateText(m_period->from) + u" → "_s + dateText(m_period->to)
                                    : dateText(m_fiscalYear.startsOn.date()) + u" → "_s
                                          + dateText(m_fiscalYear.endsOn.date()));
    // Holds the client and the token but not the view, so it can finish after the page has been
    // replaced. A failure gives an empty list instead of an exception, and the user can still
    // choose a range.
    period->setBucketLoader([api = &m_api, token = m_company.token()]() -> QCoro::Task<QList<PeriodBucket>> {
        QList<PeriodBucket> out;
        try {
            const QString source = u"entries"_s;
            const std::vector<PeriodBucket> buckets = co_await api->reports().periodBuckets(token, source);
            out = QList<PeriodBucket>(buckets.begin(), buckets.end());
        } catch (...) {
            out.clear();
        }
        co_return out;
    });
    QPointer<ExportsView> self(this);
    // Clearing the button arrives as an empty range and goes back to the whole fiscal year.
    // setPeriod rebuilds the page, which replaces the very button that sent this signal.
    connect(period, &DateRangeButton::changeRequested, this, [self](std::optional<DateRange> range) {
        if (!self)
            return;
        if (range)
            self->setPeriod(exports_rules::Period{range->start, range->end});
        else
            self->setPeriod(std::nullopt);
    });
    flow->addWidget(period);
    auto* hint = textLabel(Strings::of(u"flt2.exports_period_hint"_s), {.parent = first});
    hint->setWordWrap(true);
    hint->setMaximumWidth(kHintWidth);
    setTextTone(hint, TextTone::muted);
    flow->addWidget(hint);
    // Without a session the page counts as outside the demo and offers the import.
    const bool demo = m_scope.session && m_scope.session->demo().active.value();
    if (!demo) {
        QPushButton* import = makeButton(u"exportsImport"_s, ButtonVariant::Outlined, first);
        import->setText(Strings::of(u"imp.button"_s));
        import->setIcon(makeIcon(u"upload", PaletteRole::accent));
        connect(import, &QPushButton::clicked, this, [self] {
            if (!self)
                return;
            launch(
                [self]() -> QCoro::Task<void> {
                    // Looked up at the click, like the mail feature. The view is tested first,
                    // since the lookup starts from it, and again before the message, because a
                    // null entry can also mean that the view is gone.
                    const auto* entry = self ? FeatureRegistry::find<DossierImportEntry>(self) : nullptr;
                    if (!entry) {
                        if (self)
                            MessageBar::show(self, Strings::of(u"exports.not_available"_s), kNeutralBarColour,
                                             kSaveMessageTime);
                        co_return;
                    }
                    co_await entry->show(self, self->m_api, self->m_company);
                },
                u"dossier import"_s);
        });
        flow->addWidget(import);
    }
    column->addWidget(first);
    // Always saving in one folder, or asked every time.
    auto* second = new QWidget(filters);
    second->setObjectName(u"exportsAlwaysRow"_s);
    auto* row = new QHBoxLayout(second);
    row->setContentsMargins(0, 0, 0, 0);
    auto* toggle = new KvSwitch(second);
    toggle->setObjectName(u"exportsAlwaysSwitch"_s);
    // The saver is one shared instance, which is why the slots below may hold it by reference
    // although they outlast this method.
    FileSaver& saver = FileSaver::instance();
    toggle->setValue(saver.alwaysDownloads.value());
    connect(toggle, &KvSwitch::toggleRequested, this,
            [&saver](bool on) { launch(saver.setAlwaysDownloads(on), u"always save"_s); });
    // The switch asks the saver for a change, and this signal sets it to what the saver then
    // holds, including changes made elsewhere. With the switch as context the connection ends when
    // the page is replaced; otherwise each rebuild would leave one behind pointing at a deleted
    // switch.
    connect(&saver.alwaysDownloads, &NotifierBase::changed, toggle,
            [toggle, &saver] { toggle->setValue(saver.alwaysDownloads.value()); });
    row->addWidget(toggle);
    row->addWidget(textLabel(Strings::of(u"exports.always_folder"_s), {.parent = second}));
    if (saver.alwaysDownloads.value()) {
        row->addWidget(new SyncFolderControls(SyncFolderControls::Form::plain, second));
    } else {
        auto* off = textLabel(Strings::of(u"exports.always_downloads_hint"_s), {.parent = second});
        setTextTone(off, TextTone::muted);
        row->addWidget(off);
    }
    row->addStretch(1);
    column->addWidget(second);
    return filters;
}

// Shows one of four states, tested in this order: the load's error, the spinner while there is no
// catalogue, the empty message, and the listing. The first three return early, so everything below
// them may rely on a catalogue with at least one export.
QWidget* ExportsView::makeCatalogArea()
{
    QVBoxLayout* column = nullptr;
    QWidget* area = block(u"exportsCatalog"_s, column);
    QPointer<ExportsView> self(this);
    if (m_catalogError) {
        auto* error = new ErrorMessage(
            *m_catalogError,
            [self] {
                if (self)
                    launch(self->loadCatalog(), u"exports catalogue"_s);
            },
            area);
        error->setObjectName(u"exportsCatalogError"_s);
        column->addWidget(error);
        return area;
    }
    if (!m_catalog) {
        column->addWidget(centredSpinner(area));
        return area;
    }
    if (m_catalog->definitions.empty()) {
        auto* empty = textLabel(Strings::of(u"exports.catalog_empty"_s), {.parent = area});
        empty->setObjectName(u"exportsCatalogEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        return area;
    }
    // Groups with at least one export, in the fixed order of exports_rules::groups. The filter
    // offers these, while `listed` narrows them to the chosen one.
    QStringList present;
    for (const QString& group : exports_rules::groups())
        if (!m_catalog->inGroup(group).empty())
            present << group;
    QStringList listed;
    for (const QString& group : present)
        if (!m_group || *m_group == group)
            listed << group;
    const bool software = !m_group || *m_group == kSoftware;
    if (m_catalog->legacy) {
        auto* notice = new QWidget(area);
        auto* line = new QHBoxLayout(notice);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(iconLabel(u"info_outline"_s, PaletteRole::inkMuted, 16, notice));
        auto* text = textLabel(Strings::of(u"exports.legacy_notice"_s), {.parent = notice});
        text->setObjectName(u"exportsLegacyNotice"_s);
        line->addWidget(text, 1);
        column->addWidget(notice);
    }
    auto* filter = new SegmentedControl(area);
    filter->setObjectName(u"exportsGroupFilter"_s);
    filter->setGroupLabel(Strings::of(u"flt2.group"_s));
    // Never wider than the page: segments that do not fit go on to a further row.
    filter->setWrapping(true);
    QList<Segment> segments;
    // The count is one above the catalogue's because the software section adds its single pack: 24
    // exports show as 25. The null value stands for "all", as an empty m_group does.
    segments.append(
        Segment{QVariant(), Strings::of(u"common.all"_s), {}, QString::number(m_catalog->definitions.size() + 1), {}});
    for (const QString& group : present)
        segments.append(Segment{group,
                                Strings::of(u"exports.group."_s + group),
                                makeIcon(groupIcon(group), PaletteRole::inkMuted),
                                QString::number(m_catalog->inGroup(group).size()),
                                {}});
    segments.append(Segment{kSoftware,
                            Strings::of(u"flt2.software_title"_s),
                            makeIcon(u"import_export", PaletteRole::inkMuted),
                            u"1"_s,
                            {}});
    filter->setSegments(segments);
    // A chosen group may be missing from a catalogue loaded since. The filter then falls back to
    // "all", while the area below says that the group has no exports.
    const bool selectable = !m_group || *m_group == kSoftware || present.contains(*m_group);
    filter->setValue(selectable && m_group ? QVariant(*m_group) : QVariant());
    connect(filter, &SegmentedControl::changeRequested, this, [self](const QVariant& value) {
        if (self)
            self->setGroup(value.isNull() ? std::nullopt : std::optional(value.toString()));
    });
    column->addWidget(filter, 0, Qt::AlignLeft);
    if (listed.isEmpty() && !software) {
        auto* none = textLabel(Strings::of(u"flt2.no_exports_in_group"_s), {.parent = area});
        none->setObjectName(u"exportsNoneInGroup"_s);
        setTextTone(none, TextTone::muted);
        column->addWidget(none);
    }
    if (!m_group || *m_group != kSoftware)
        for (const QString& group : listed)
            column->addWidget(makeGroup(group));
    if (software)
        column->addWidget(makeSoftware());
    return area;
}

// Needs a loaded catalogue, which makeCatalogArea has made sure of. The annual accounts get a card
// of their own at the top, and the other exports share one card below it.
QWidget* ExportsView::makeGroup(const QString& group)
{
    QVBoxLayout* column = nullptr;
    QWidget* section = block(u"exportsGroup_"_s + group, column);
    column->addLayout(sectionHeader(groupIcon(group), Strings::of(u"exports.group."_s + group), section));
    const std::vector<ExportDefinition> definitions = m_catalog->inGroup(group);
    std::optional<ExportDefinition> annual;
    for (const ExportDefinition& definition : definitions)
        if (definition.code == u"annual-accounts")
            annual = definition;
    if (annual) {
        QFrame* holder = card(u"exportsAnnualCard"_s, section);
        auto* inside = new QVBoxLayout(holder);
        // The bar gets its formats and schemes from the catalogue and its dates from the fiscal
        // year. The period chosen in the filter is not passed on.
        AnnualAccountsExportBar::Options options;
        options.company = m_company.token();
        options.fiscalYearId = m_fiscalYear.id;
        options.fiscalYearCode = m_fiscalYear.code;
        options.yearEnd = m_fiscalYear.endsOn.date();
        options.formats = annual->formats;
        options.schemes = exports_rules::schemesOf(*annual);
        options.showHeader = true;
        inside->addWidget(new AnnualAccountsExportBar(options, actions(), holder));
        column->addWidget(holder);
    }
    // Made with the first ordinary row, so a group that holds nothing but the annual accounts
    // shows no empty card. A divider goes before each row except the first: three rows have two.
    QFrame* rows = nullptr;
    QVBoxLayout* list = nullptr;
    for (const ExportDefinition& definition : definitions) {
        if (definition.code == u"annual-accounts")
            continue;
        if (!rows) {
            rows = card(u"exportsRows"_s, section);
            list = new QVBoxLayout(rows);
        } else {
            auto* divider = new QFrame(rows);
            divider->setFrameShape(QFrame::HLine);
            list->addWidget(divider);
        }
        list->addWidget(makeRow(definition));
    }
    if (rows)
        column->addWidget(rows);
    return section;
}

// Makes one export's row from the current state, for makeGroup and again for remakeFor. It comes
// back without a parent, and the caller's layout adopts it. Its look depends on m_busy, m_period,
// m_params and the view's width, so a change to one of these shows only once the row is made
// again.
QWidget* ExportsView::makeRow(const ExportDefinition& definition)
{
    auto* row = new QWidget;
    // remakeFor finds the row by this exact name.
    row->setObjectName(u"exportRow_"_s + definition.code);
    const QString format = definition.defaultFormat();
    const bool previewBusy = m_busy.contains(definition.code + u":preview"_s);
    // One running format is enough: with journals:csv under way, the download button shows the
    // work even though it stands for another format.
    bool downloadBusy = false;
    for (const QString& offered : definition.formats)
        downloadBusy = downloadBusy || m_busy.contains(definition.code + u':' + offered);
    // A preview and a download of the same export exclude each other: either disables every button
    // of the row.
    const bool rowBusy = previewBusy || downloadBusy;
    const bool wide = width() >= kWideRow;
    auto* outer = new QVBoxLayout(row);
    outer->setContentsMargins(0, 4, 0, 4);
    auto* top = new QHBoxLayout;
    top->addWidget(iconLabel(exportIcon(definition.code), PaletteRole::accent, 20, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* titleLine = new QHBoxLayout;
    auto* title = textLabel(labelOf(definition), {.weight = QFont::DemiBold, .parent = row});
    title->setObjectName(u"exportRowLabel"_s);
    titleLine->addWidget(title);
    if (definition.dated) {
        auto* mark = iconLabel(u"event"_s, m_period ? PaletteRole::accent : PaletteRole::inkMuted, 14, row);
        mark->setObjectName(u"exportRowDated"_s);
        mark->setToolTip(Strings::of(u"exports.period_applies"_s));
        titleLine->addWidget(mark);
    }
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    // The served description comes first, then the translated one. With neither, the line is left
    // out instead of showing a raw key.
    const std::optional<QString> description = !definition.description.isEmpty()
                                                   ? std::optional(definition.description)
                                                   : known(u"exports.desc."_s + definition.code);
    if (description) {
        auto* desc = textLabel(*description, {.parent = row});
        desc->setObjectName(u"exportRowDescription"_s);
        desc->setWordWrap(true);
        setTextTone(desc, TextTone::muted);
        texts->addWidget(desc);
    }
    if (!definition.params.empty()) {
        auto* fields = new QWidget(row);
        auto* fieldFlow = new FlowLayout(8, fields, 6);
        for (const ExportParam& param : definition.params)
            fieldFlow->addWidget(makeParamField(definition, param));
        texts->addWidget(fields);
    }
    top->addLayout(texts, 1);
    auto* tail = new QWidget(row);
    auto* tailFlow = new QHBoxLayout(tail);
    tailFlow->setContentsMargins(0, 0, 0, 0);
    QStringList shortLabels;
    for (const QString& offered : definition.formats)
        shortLabels << exportFormatLabel(offered, true).toUpper();
    tailFlow->addWidget(
        textLabel(shortLabels.join(u" · "_s),
                  {.name = u"exportFormatChip"_s, .tone = TextTone::muted, .weight = QFont::DemiBold, .parent = tail}));
    QPointer<ExportsView> self(this);
    if (definition.hasPdf()) {
        QPushButton* preview = makeButton(u"exportRowPreview"_s, ButtonVariant::Outlined, tail);
        preview->setText(Strings::of(u"exports.preview"_s));
        preview->setEnabled(!rowBusy);
        // The slots copy the definition. A reference into the catalogue would dangle once
        // loadCatalog has replaced it.
        connect(preview, &QPushButton::clicked, this, [self, definition] {
            if (self)
                self->preview(definition);
        });
        tailFlow->addWidget(preview);
        showButtonBusy(preview, previewBusy, makeIcon(u"visibility", PaletteRole::accent));
    }
    QPushButton* download = makeButton(u"exportRowDownload"_s, ButtonVariant::Tonal, tail);
    download->setText(
        downloadBusy ? Strings::of(u"exports.downloading"_s)
                     : Strings::of(u"exports.download_format"_s, {{u"format"_s, exportFormatLabel(format, true)}}));
    download->setEnabled(!rowBusy);
    connect(download, &QPushButton::clicked, this, [self, definition, format] {
        if (self)
            self->download(definition, format);
    });
    tailFlow->addWidget(download);
    showButtonBusy(download, downloadBusy, makeIcon(exportFormatIcon(format), PaletteRole::accent));
    const bool local = localExportAvailable(m_scope.hub.data());
    // A single format still gets the menu when the device can export, since there is then a choice
    // between two ways of making it.
    if (definition.formats.size() > 1 || local) {
        auto* more = new QToolButton(tail);
        more->setObjectName(u"exportRowFormats"_s);
        more->setIcon(makeIcon(u"arrow_drop_down", PaletteRole::inkMuted));
        more->setToolTip(Strings::of(u"exports.choose_format"_s));
        more->setPopupMode(QToolButton::InstantPopup);
        hideMenuIndicator(more);
        more->setEnabled(!rowBusy);
        auto* menu = new QMenu(more);
        for (const QString& offered : definition.formats) {
            QAction* action =
                menu->addAction(makeIcon(exportFormatIcon(offered), PaletteRole::inkMuted), exportFormatLabel(offered));
            action->setObjectName(u"exportFormat_"_s + offered);
            connect(action, &QAction::triggered, this, [self, definition, offered] {
                if (self)
                    self->download(definition, offered);
            });
        }
        if (local) {
            menu->addSeparator();
            // The same formats again, with forceLocal set, so download takes the direct road
            // whatever the connection.
            for (const QString& offered : definition.formats) {
                QAction* action =
                    menu->addAction(makeIcon(u"phonelink_lock", PaletteRole::inkMuted),
                                    Strings::of(u"lx.menu.local"_s, {{u"format"_s, exportFormatLabel(offered, true)}}));
                action->setObjectName(u"exportFormatLocal_"_s + offered);
                action->setToolTip(Strings::of(u"lx.menu.local_hint"_s));
                connect(action, &QAction::triggered, this, [self, definition, offered] {
                    if (self)
                        self->download(definition, offered, true);
                });
            }
        }
        // The keyboard's walk through the formats, for those who follow the screen in the trace.
        connect(menu, &QMenu::hovered, this, [code = definition.code](QAction* action) {
            qCDebug(lcUi).noquote() << "exports format" << code << action->objectName();
        });
        // Said once the menu is up (queued past its showing), so that the keys sent after it
        // reach the menu: opened from the keyboard it highlights nothing, and so hovers nothing.
        connect(menu, &QMenu::aboutToShow, menu, [menu, code = definition.code] {
            QTimer::singleShot(0, menu, [code] { qCDebug(lcUi).noquote() << "exports formats shown" << code; });
        });
        more->setMenu(menu);
        tailFlow->addWidget(more);
    }
    const QStringList mailable = mailFormats(definition);
    if (!mailable.isEmpty()) {
        auto* mail = new QToolButton;
        mail->setObjectName(u"exportRowMail"_s);
        mail->setIcon(makeIcon(u"outgoing_mail", PaletteRole::inkMuted));
        mail->setToolTip(Strings::of(u"mail.send_by_email"_s));
        mail->setEnabled(!rowBusy);
        // With one mailable format a click sends it at once, since a menu of one entry would only
        // add a step.
        if (mailable.size() == 1) {
            connect(mail, &QToolButton::clicked, this, [self, definition, only = mailable.front()] {
                if (self)
                    self->sendByMail(definition, only);
            });
        } else {
            mail->setPopupMode(QToolButton::InstantPopup);
            hideMenuIndicator(mail);
            auto* menu = new QMenu(mail);
            for (const QString& offered : mailable) {
                QAction* action = menu->addAction(
                    makeIcon(exportFormatIcon(offered), PaletteRole::inkMuted),
                    Strings::of(u"mail.send_format_by_email"_s, {{u"format"_s, exportFormatLabel(offered, true)}}));
                action->setObjectName(u"exportMail_"_s + offered);
                connect(action, &QAction::triggered, this, [self, definition, offered] {
                    if (self)
                        self->sendByMail(definition, offered);
                });
            }
            mail->setMenu(menu);
        }
        // The mail button is wrapped because mailing goes through the service. The download button
        // is not: download itself turns to the direct road when the hub reports no connection.
        tailFlow->addWidget(new RequiresConnection(mail, tail));
    }
    // On a narrow page the actions go under the texts, indented past the icon, so that they stay
    // within the window.
    if (wide) {
        top->addWidget(tail, 0, Qt::AlignTop);
        outer->addLayout(top);
    } else {
        outer->addLayout(top);
        auto* below = new QHBoxLayout;
        below->addSpacing(kIndent);
        below->addWidget(tail, 1);
        outer->addLayout(below);
    }
    return row;
}

// Chooses the control by the parameter's kind and fills it from the stored values. Segments,
// select and date go through `choose`, which rebuilds the page; text stores its value alone, so
// that the field being typed in survives.
QWidget* ExportsView::makeParamField(const ExportDefinition& definition, const ExportParam& param)
{
    const QString code = definition.code;
    const QString label = exports_rules::paramLabel(param, &known);
    const QString fieldLabel = param.required ? label : Strings::of(u"exports.param_optional"_s, {{u"label"_s, label}});
    const std::optional<QString> value = exports_rules::paramValue(m_params, code, param);
    // Captures by reference, which is fine because it is used only while this method runs.
    // `choose` lives on in the connections and therefore holds copies.
    const auto optionLabel = [&](const QString& option) {
        return exports_rules::optionLabel(param, option, m_company.journals, &known);
    };
    QPointer<ExportsView> self(this);
    // A chosen option or date is kept and the row shows it.
    const auto choose = [self, code, name = param.code](const QVariant& chosen) {
        if (!self)
            return;
        // Stored before the rebuild, which reads the value back. A cleared choice or date arrives
        // as a null value and is kept as an empty string.
        self->setParam(code, name, chosen.toString());
        self->rebuild();
    };
    QVBoxLayout* column = nullptr;
    QWidget* holder = block(u"exportParam_"_s + param.code, column);
    column->setSpacing(2);
    switch (exports_rules::paramKind(param)) {
    case exports_rules::ParamKind::segments: {
        column->addWidget(textLabel(label, {.parent = holder}));
        auto* segments = new SegmentedControl(holder);
        segments->setObjectName(u"exportParamSegments"_s);
        segments->setGroupLabel(label);
        QList<Segment> list;
        for (const QString& option : param.options)
            list.append(Segment{option, optionLabel(option), {}, std::nullopt, {}});
        segments->setSegments(list);
        // One segment has to be on, so a missing or outdated value shows the first option, without
        // writing it to m_params. front needs at least one option, so the segments kind must not
        // be given to a parameter without any.
        segments->setValue(value && param.options.contains(*value) ? *value : param.options.front());
        connect(segments, &SegmentedControl::changeRequested, this, choose);
        column->addWidget(segments);
        break;
    }
    case exports_rules::ParamKind::select: {
        column->addWidget(textLabel(label, {.parent = holder}));
        auto* select = new SelectField(holder);
        select->setObjectName(u"exportParamSelect"_s);
        select->setFixedWidth(kSelectWidth);
        select->setSearchThreshold(exports_rules::kSearchFrom);
        QList<SelectItem> items;
        for (const QString& option : param.options)
            items.append(SelectItem{option, optionLabel(option), {}});
        select->setItems(items);
        // Unlike the segments, a select can stand empty: a value that is not among the options
        // leaves it unset.
        select->setValue(value && param.options.contains(*value) ? QVariant(*value) : QVariant());
        connect(select, &SelectField::changeRequested, this, choose);
        column->addWidget(select);
        break;
    }
    case exports_rules::ParamKind::date: {
        auto* field = new ExportDateField(fieldLabel, m_fiscalYear.endsOn.date(), kDateWidth, holder);
        field->setObjectName(u"exportParamDate"_s);
        // Text that is no real date, such as 2024-02-30, gives an invalid QDate, and the field is
        // shown empty.
        const QDate read = value ? QDate::fromString(*value, Qt::ISODate) : QDate();
        field->setDate(read.isValid() ? std::optional(read) : std::nullopt);
        connect(field, &ExportDateField::changeRequested, this,
                [choose](std::optional<QDate> date) { choose(date ? date->toString(Qt::ISODate) : QString()); });
        column->addWidget(field);
        break;
    }
    case exports_rules::ParamKind::text: {
        column->addWidget(textLabel(fieldLabel, {.parent = holder}));
        auto* edit = new QLineEdit(holder);
        edit->setObjectName(u"exportParamText"_s);
        edit->setFixedWidth(kTextWidth);
        edit->setText(value.value_or(QString()));
        // Marked when the field is made as well, so a wrong value kept from before is still shown
        // as wrong after a rebuild. setText does not emit textEdited, so filling the field does
        // not write back to m_params.
        markInvalid(edit, !exports_rules::paramReadable(param, edit->text()));
        // Each keystroke is kept; the row is not built again under the user's fingers.
        connect(edit, &QLineEdit::textEdited, this, [self, edit, code, param](const QString& text) {
            // The raw pointer is sound here because the signal comes from that same field. The
            // value is stored trimmed, while the field keeps the spaces as typed, so the cursor
            // does not jump.
            markInvalid(edit, !exports_rules::paramReadable(param, text));
            if (self)
                self->setParam(code, param.code, text.trimmed());
        });
        column->addWidget(edit);
        break;
    }
    }
    return holder;
}

// This section is fixed and does not come from the catalogue, yet it appears only below a loaded,
// non-empty one. Its single pack is the one that the filter's counts add.
QWidget* ExportsView::makeSoftware()
{
    QVBoxLayout* column = nullptr;
    QWidget* section = block(u"exportsSoftware"_s, column);
    column->addLayout(sectionHeader(u"import_export"_s, Strings::of(u"flt2.software_title"_s), section));
    auto* hint = textLabel(Strings::of(u"flt2.software_hint"_s), {.parent = section});
    setTextTone(hint, TextTone::muted);
    column->addWidget(hint);
    QFrame* box = card(u"exportsWingsCard"_s, section);
    auto* line = new QHBoxLayout(box);
    line->addWidget(iconLabel(u"import_export"_s, PaletteRole::accent, 20, box), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(
        textLabel(Strings::of(u"integrations.wings_export"_s), {.weight = QFont::DemiBold, .parent = box}));
    auto* desc = textLabel(Strings::of(u"flt2.wings_desc"_s), {.parent = box});
    desc->setWordWrap(true);
    setTextTone(desc, TextTone::muted);
    texts->addWidget(desc);
    line->addLayout(texts, 1);
    line->addWidget(textLabel(
        u"ZIP"_s, {.name = u"exportFormatChip"_s, .tone = TextTone::muted, .weight = QFont::DemiBold, .parent = box}));
    // The key that downloadWings runs under. remakeFor knows it as page-wide, so this card changes
    // its state through a full rebuild.
    const bool busy = m_busy.contains(kWingsKey);
    QPushButton* wings = makeButton(u"exportsWingsDownload"_s, ButtonVariant::Tonal, box);
    wings->setText(Strings::of(busy ? u"exports.downloading"_s : u"flt2.download_zip"_s));
    wings->setEnabled(!busy);
    QPointer<ExportsView> self(this);
    connect(wings, &QPushButton::clicked, this, [self] {
        if (self)
            self->downloadWings();
    });
    // Wrapped like the mail button: the pack is fetched from the service and has no local road to
    // fall back on.
    line->addWidget(new RequiresConnection(wings, box));
    showButtonBusy(wings, busy, makeIcon(u"archive", PaletteRole::accent));
    column->addWidget(box);
    auto* connectors = new QHBoxLayout;
    connectors->addWidget(iconLabel(u"info_outline"_s, PaletteRole::inkMuted, 14, section));
    auto* others = textLabel(Strings::of(u"flt2.software_connectors"_s), {.parent = section});
    others->setWordWrap(true);
    setTextTone(others, TextTone::muted);
    connectors->addWidget(others, 1);
    column->addLayout(connectors);
    return section;
}

} // namespace kv
