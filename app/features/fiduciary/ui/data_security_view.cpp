/*
 * Builds a tabbed view over one dossier, in which two tabs send files to the server and the others
 * fetch data to show or save. The class panes keep their state in members: a task sets m_busy,
 * awaits the server, stores the answer, clears m_busy and then redraws or refreshes the buttons.
 * The access log and backup panes are plain functions that leave fetching and building to a
 * FiduLoader. A pane can be destroyed while a call is waiting, so tasks hold a QPointer to it and
 * test that before touching members again. Failures are caught, kept as an exception_ptr and shown
 * once the handlers are done.
 */
#include "features/fiduciary/ui/data_security_view.h"

#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "features/fiduciary/logic/data_security_rules.h"
#include "features/fiduciary/logic/fidu_readers.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "features/fiduciary/ui/fidu_warnings.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/official_notices.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "models/third_party.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/fidu.h"
#include "services/endpoints/integrations.h"
#include "services/endpoints/third_parties.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "util/app_preferences.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kPersonWidth = 360;

// Reads the setting at each call instead of caching it, so a pane that is rebuilt later uses the
// language set at that time.
QString language() { return AppLocale::instance().code.value(); }

// Shows "0" where fdText gives an empty text, so a count row is not left blank: an empty "sealed"
// reads 0.
QString countText(const Json& map, const char* key)
{
    const QString text = fdText(map, key);
    return text.isEmpty() ? u"0"_s : text;
}

} // namespace

// ---- the view -----------------------------------------------------------------------------------

DataSecurityView::DataSecurityView(ApiClient& api, Company company, QString zone, std::function<void()> onChanged,
                                   QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"dataSecurityView"_s);
    // The tab factories can be called after this constructor has returned, so they capture a
    // pointer to the client and copies of the rest. The client must therefore outlive the view.
    ApiClient* client = &api;
    // Only the two tabs that send files receive onChanged; the others read data and have no change
    // to report. The zone goes to the two panes that print server times.
    std::vector<FiduTab> tabs{
        {u"bank"_s, Strings::of(u"fd.data.tab.bank"_s), u"account_balance_wallet"_s,
         [client, company, onChanged] { return new BankFilePane(*client, company, onChanged); }},
        {u"migration"_s, Strings::of(u"fd.data.tab.migration"_s), u"move_down"_s,
         [client, company, onChanged] { return new MigrationPane(*client, company, onChanged); }},
        {u"integrity"_s, Strings::of(u"fd.data.tab.integrity"_s), u"link"_s,
         [client, company] { return new IntegrityPane(*client, company); }},
        {u"access"_s, Strings::of(u"fd.data.tab.access"_s), u"visibility"_s,
         [client, company, zone] { return accessLogPane(*client, company, zone); }},
        {u"gdpr"_s, Strings::of(u"fd.data.tab.gdpr"_s), u"privacy_tip"_s,
         [client, company] { return new GdprPane(*client, company); }},
        {u"backups"_s, Strings::of(u"fd.data.tab.backups"_s), u"backup"_s,
         [client, company, zone] { return backupsPane(*client, company, zone); }},
    };
    m_tabs = new FiduTabbedView(Strings::of(u"fd.data.title"_s), Strings::of(u"fd.data.subtitle"_s), std::move(tabs));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tabs);
}

// ---- bank file ----------------------------------------------------------------------------------

BankFilePane::BankFilePane(ApiClient& api, Company company, std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_onChanged(std::move(onChanged))
{
    setObjectName(u"fiduBankPane"_s);
    // This button goes into the section header, not into m_body, so it survives each redraw(),
    // which only switches its busy state.
    auto* upload = fiduButton(u"bank-upload"_s, u"fd.bank.upload"_s, u"upload", ButtonVariant::Filled);
    // The local variable upload hides the method of the same name, hence this->upload().
    connect(upload, &QPushButton::clicked, this, [this] { launch(this->upload(), u"fidu bank upload"_s); });
    m_upload = upload;
    auto* body = new QWidget;
    m_body = fiduColumn(body);
    auto* column = fiduPaneColumn(this);
    column->addWidget(new FiduSection(u"account_balance_wallet", Strings::of(u"fd.bank.title"_s),
                                      Strings::of(u"fd.bank.subtitle"_s), {upload}, body));
    column->addWidget(new FiduNotYet({u"fd.notyet.soda"_s, u"fd.notyet.codabox"_s}));
    column->addStretch(1);
    // Must come after m_upload and m_body are set, because redraw() uses both.
    redraw();
}

// Rebuilds the body from m_busy, m_notConnected and m_result. Nothing here is updated in place, so
// code that changes one of these members must call redraw() for it to show.
void BankFilePane::redraw()
{
    setFiduBusy(m_upload, m_busy);
    clearLayout(m_body);
    m_body->addWidget(styledLabel(Strings::of(u"fd.bank.hint"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted}));
    if (m_notConnected) {
        m_body->addWidget(new FiduWarnings({Strings::of(u"fd.bank.not_connected"_s)}, false));
        // Made anew on each redraw while m_notConnected holds; it disappears with the notice once
        // activate() has cleared the flag.
        auto* activate =
            fiduButton(u"fiduBankActivate"_s, u"fd.bank.activate"_s, u"power_settings_new", ButtonVariant::Outlined);
        connect(activate, &QPushButton::clicked, this, [this] { launch(this->activate(), u"fidu bank activate"_s); });
        m_body->addWidget(activate, 0, Qt::AlignLeft);
    }
    if (!m_result)
        return;
    // This can be a full answer or the result taken from an error body, since send() stores both
    // in m_result. Fields may therefore be missing.
    const Json& result = *m_result;
    m_body->addSpacing(Spacing::gap());
    m_body->addWidget(
        styledLabel(Strings::of(u"fd.bank.result"_s,
                                {{u"file"_s, m_fileName.value_or(QString())}, {u"kind"_s, fdText(result, "kind")}}),
                    TextStyle::titleSmall, {.name = u"fiduResultTitle"_s, .wrap = true, .weight = QFont::DemiBold}));
    m_body->addWidget(new FiduKv(Strings::of(u"fd.bank.created"_s), countText(result, "transactions_created"), true));
    m_body->addWidget(new FiduKv(Strings::of(u"fd.bank.duplicates"_s), countText(result, "transactions_duplicates")));
    const Json* statements = json::at(result, "statements");
    const NumberFormatStyle style = AppPreferences::instance().state.value().numberFormat;
    // Without a "statements" field the loop runs over an empty list, so the rows are simply left
    // out.
    for (const Json& statement : statements ? fdList(*statements) : std::vector<Json>{}) {
        const StatementLine line = statementLine(statement, style, language());
        // A failed statement differs in colour and in object name, so both the reader and code
        // that looks widgets up by name can tell it apart.
        auto* kv = new FiduKv(line.label, line.value, false,
                              line.failed ? std::optional<QColor>(Palette::current().error()) : std::nullopt);
        kv->setObjectName(line.failed ? u"fiduStatementFailed"_s : u"fiduStatement"_s);
        m_body->addWidget(kv);
    }
    m_body->addWidget(new FiduWarnings(fdStringsAt(result, "errors"), true));
    m_body->addWidget(new FiduWarnings(fdStringsAt(result, "warnings"), false));
    m_body->addWidget(styledLabel(Strings::of(u"fd.bank.next"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted}));
}

// Only picks the file; send() does the transfer and sets m_busy. The flag is still false while the
// picker is open, which is why send() tests it again.
QCoro::Task<void> BankFilePane::upload()
{
    if (m_busy)
        co_return;
    QPointer<BankFilePane> self(this);
    const QString title = Strings::of(u"fd.bank.upload"_s);
    const QStringList extensions{u"cod"_s, u"coda"_s, u"txt"_s, u"xml"_s, u"cbi"_s, u"bc2"_s};
    std::optional<PickedFile> picked = co_await fiduPick(this, title, extensions);
    // An empty value means that no file was picked, and a null self that the pane went away while
    // the picker was open. Both end quietly.
    if (!self || !picked)
        co_return;
    co_await send(std::move(*picked));
}

// Sends one file and ends in one of three ways. Success fills m_result and reports the change. The
// code "not_connected" sets m_notConnected and shows no error. Any other failure shows an error,
// plus the result block if the error body carried a non-empty "result"; onChanged is not called
// then.
QCoro::Task<void> BankFilePane::send(PickedFile file)
{
    if (m_busy)
        co_return;
    // Turns null if the pane is destroyed during the wait. After each co_await it must be tested
    // before a member is used.
    QPointer<BankFilePane> self(this);
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    m_fileName = file.name;
    // The previous outcome is dropped before the request starts, so a failure cannot leave the
    // figures of an earlier file under the new file name.
    m_result.reset();
    m_notConnected = false;
    redraw();
    std::exception_ptr failure;
    bool changed = false;
    try {
        ApiClientFidu& fidu = m_api.fidu();
        const DossierToken token = m_company.token();
        // Copied before file is moved into sendPickedFile() below; reading file.name after the
        // move would not be reliable.
        const QString name = file.name;
        // Captures no pane pointer, so the request can go on after the pane is gone. Token and
        // name are copies; fidu is a reference into the client, which has to live longer.
        std::function<QCoro::Task<Json>(QString)> sendIt = [&fidu, token, name](QString path) {
            return fidu.fdBankFile(token, name, path);
        };
        Json answer = co_await sendPickedFile(std::move(file), std::move(sendIt));
        if (self) {
            const Json* result = json::at(answer, "result");
            // An answer without "result" is stored as an empty object, not as nothing, so redraw()
            // still draws the result block.
            m_result = result ? fdMap(*result) : Json::object();
            changed = true;
        }
    } catch (const ApiException& e) {
        // Treated as a state of the dossier, not as a failure: failure stays null and redraw()
        // offers the activation button.
        if (e.code == u"not_connected"_s) {
            if (self)
                m_notConnected = true;
        } else {
            const Json* result = e.body ? json::at(*e.body, "result") : nullptr;
            // A refused file can still come with details. They are kept for display while the
            // exception is reported as well, and changed stays false.
            if (self && result && result->is_object() && !result->empty())
                m_result = *result;
            failure = std::current_exception();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // One test after the handlers covers all outcomes, because everything below uses the pane.
    if (!self)
        co_return;
    if (failure)
        fiduError(this, failure);
    // Cleared before redraw(), which passes the flag to the upload button; the other way round the
    // button would stay busy.
    m_busy = false;
    redraw();
    qCDebug(lcUi).noquote() << "fidu bank" << (m_result ? "result" : m_notConnected ? "not connected" : "failed");
    // The result stays on this pane; the change is only reported.
    if (changed && m_onChanged)
        m_onChanged();
}

// Switches on the "file_import" integration for the dossier and then removes the notice. It does
// not send the earlier file again, so the user has to upload it once more. On failure the notice
// and its button stay, which allows another try.
QCoro::Task<void> BankFilePane::activate()
{
    QPointer<BankFilePane> self(this);
    std::exception_ptr failure;
    try {
        co_await m_api.integrations().activateIntegration(m_company.token(), u"file_import"_s);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        fiduError(this, failure);
        co_return;
    }
    m_notConnected = false;
    redraw();
    fiduDone(this, Strings::of(u"fd.bank.activated"_s));
}

// ---- migration ----------------------------------------------------------------------------------

MigrationPane::MigrationPane(ApiClient& api, Company company, std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_onChanged(std::move(onChanged))
{
    // All controls of this pane are created in redraw(); the constructor only prepares the empty
    // body for them.
    setObjectName(u"fiduMigrationPane"_s);
    auto* body = new QWidget;
    m_body = fiduColumn(body);
    auto* column = fiduPaneColumn(this);
    column->addWidget(
        new FiduSection(u"move_down", Strings::of(u"fd.mig.title"_s), Strings::of(u"fd.mig.subtitle"_s), {}, body));
    column->addWidget(new FiduNotYet({u"fd.notyet.horus_winauditor"_s, u"fd.notyet.real_exports"_s}));
    column->addStretch(1);
    redraw();
}

// Drops the report because it describes the file as read for the former source. The commit button
// goes with it, so an import needs a new preview under the new source. The file stays in m_file,
// but only pickFile() starts a preview, so it has to be picked again. An empty value is ignored.
void MigrationPane::setSource(const QString& source)
{
    if (source.isEmpty())
        return;
    m_source = source;
    m_report.reset();
    redraw();
}

// Follows the same rule as setSource(). The redraw matters here for one more reason: the checkbox
// for existing records is shown for one kind only.
void MigrationPane::setKind(const QString& kind)
{
    if (kind.isEmpty())
        return;
    m_kind = kind;
    m_report.reset();
    redraw();
}

// Needs no redraw, since the checkbox already shows its new state; sendFile() reads the member
// when the next request starts.
void MigrationPane::setUpdateExisting(bool on) { m_updateExisting = on; }

void MigrationPane::redraw()
{
    clearLayout(m_body);
    m_body->addWidget(new BetaOfficialBanner(Strings::of(u"fd.mig.beta"_s)));
    auto* controls = new QWidget;
    auto* flow = new FlowLayout(10, controls);
    QList<std::pair<QVariant, QString>> sources;
    for (const QString& s : {u"winbooks"_s, u"bob"_s, u"exact"_s, u"octopus"_s})
        sources.append({s, Strings::of(u"fd.mig.software."_s + s)});
    flow->addWidget(
        fiduSelect(u"fiduMigSource"_s, sources, m_source, [this](const QVariant& v) { setSource(v.toString()); }));
    // The untranslated code is the value sent to the server and also the end of the label key:
    // "entries" is labelled by "fd.mig.kind.entries".
    QList<std::pair<QVariant, QString>> kinds;
    for (const QString& k : {u"accounts"_s, u"third-parties"_s, u"entries"_s})
        kinds.append({k, Strings::of(u"fd.mig.kind."_s + k)});
    flow->addWidget(fiduSelect(u"fiduMigKind"_s, kinds, m_kind, [this](const QVariant& v) { setKind(v.toString()); }));
    // The box is a new widget after each redraw, so its state comes from m_updateExisting. It is
    // set before the signal is connected, so restoring it does not call the setter.
    if (m_kind == u"accounts") {
        auto* update = new QCheckBox(Strings::of(u"fd.mig.update_existing"_s));
        update->setObjectName(u"fiduMigUpdateExisting"_s);
        update->setChecked(m_updateExisting);
        connect(update, &QCheckBox::toggled, this, [this](bool on) { setUpdateExisting(on); });
        flow->addWidget(update);
    }
    auto* pick = fiduButton(u"mig-pick"_s, u"fd.mig.pick"_s, u"upload", ButtonVariant::Outlined);
    pick->setEnabled(!m_busy);
    connect(pick, &QPushButton::clicked, this, [this] { launch(choose(), u"fidu migration pick"_s); });
    flow->addWidget(pick);
    m_body->addWidget(controls);
    if (!m_report)
        return;
    const Json& report = *m_report;
    // Decides both the title and whether the commit button is drawn, so a report that is already
    // committed cannot be committed again from here.
    const bool committed = migrationCommitted(report);
    const QString file = m_file ? m_file->name : QString();
    m_body->addSpacing(Spacing::gap());
    m_body->addWidget(
        styledLabel(Strings::of(committed ? u"fd.mig.committed"_s : u"fd.mig.preview"_s, {{u"file"_s, file}}),
                    TextStyle::titleSmall, {.name = u"fiduResultTitle"_s, .wrap = true, .weight = QFont::DemiBold}));
    for (const auto& [label, value] : migrationCounts(report))
        m_body->addWidget(new FiduKv(label, value));
    // Totals are shown only if the report has a debit total, as one row in the form "debit /
    // credit".
    if (json::at(report, "total_debit")) {
        const NumberFormatStyle style = AppPreferences::instance().state.value().numberFormat;
        m_body->addWidget(new FiduKv(Strings::of(u"fd.mig.totals"_s),
                                     fdAmount(json::at(report, "total_debit"), style, language()) + u" / "_s
                                         + fdAmount(json::at(report, "total_credit"), style, language())));
    }
    const Json* controlsRead = json::at(report, "controls");
    // Reads controls.source step by step, and a missing level gives an empty object. The balance
    // row is then left out, so an absent check is not shown as "no".
    const Json source =
        controlsRead && json::at(*controlsRead, "source") ? fdMap(*json::at(*controlsRead, "source")) : Json::object();
    if (!source.empty()) {
        const bool balanced = fdTrue(source, "balanced");
        m_body->addWidget(new FiduKv(Strings::of(u"fd.mig.source_balanced"_s),
                                     Strings::of(balanced ? u"fd.mig.yes"_s : u"fd.mig.no"_s), false,
                                     balanced ? std::nullopt : std::optional<QColor>(Palette::current().error())));
    }
    if (const Json* headers = json::at(report, "headers"); headers && headers->is_array())
        m_body->addWidget(
            styledLabel(Strings::of(u"fd.mig.headers"_s, {{u"list"_s, fdStrings(*headers).join(u", "_s)}}),
                        TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted}));
    auto* errors = new FiduWarnings(migrationErrorLines(report), true);
    errors->setObjectName(u"fiduMigErrors"_s);
    m_body->addWidget(errors);
    // The notice may be a string or another JSON value. A string is converted from UTF-8 directly;
    // anything else goes through json::textOf().
    if (const Json* notice = json::at(report, "notice"))
        m_body->addWidget(styledLabel(notice->is_string() ? json::fromUtf8(notice->get_ref<const std::string&>())
                                                          : json::textOf(notice),
                                      TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted}));
    if (!committed) {
        auto* commit = fiduButton(u"fiduMigCommit"_s, u"fd.mig.commit"_s, u"done", ButtonVariant::Filled);
        // The button appears with the preview but can be pressed only when no request is running
        // and the report has no errors. The usual path is: pick a file, sendFile(false) previews
        // it, then this button calls sendFile(true) for the same file.
        commit->setEnabled(!m_busy && !migrationHasErrors(report));
        connect(commit, &QPushButton::clicked, this, [this] { launch(sendFile(true), u"fidu migration import"_s); });
        m_body->addWidget(commit, 0, Qt::AlignLeft);
    }
}

QCoro::Task<void> MigrationPane::choose()
{
    if (m_busy)
        co_return;
    QPointer<MigrationPane> self(this);
    const QString title = Strings::of(u"fd.mig.pick"_s);
    const QStringList extensions{u"csv"_s, u"xlsx"_s, u"txt"_s};
    std::optional<PickedFile> picked = co_await fiduPick(this, title, extensions);
    // Nothing has changed at this point, so cancelling the picker leaves the former file and its
    // report on screen.
    if (!self || !picked)
        co_return;
    co_await pickFile(std::move(*picked));
}

// A picked file is sent as a preview first, never straight as an import. The file is kept in
// m_file because the later commit sends it again, and the old report is cleared so that it cannot
// stand for the new file.
QCoro::Task<void> MigrationPane::pickFile(PickedFile file)
{
    m_file = std::move(file);
    m_report.reset();
    co_await sendFile(false);
}

// Serves both the preview (false) and the import (true); the two differ only in the flag sent.
// Whether the import took place is read from the answer by migrationCommitted(), not from the
// flag. Does nothing without a file or while a request is running.
QCoro::Task<void> MigrationPane::sendFile(bool commit)
{
    if (!m_file || m_busy)
        co_return;
    QPointer<MigrationPane> self(this);
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    redraw();
    std::exception_ptr failure;
    bool changed = false;
    try {
        ApiClientFidu& fidu = m_api.fidu();
        // Takes a snapshot of source, kind, name and options by value. A change of the selectors
        // during the wait cannot alter this request, and the function does not need the pane to be
        // alive.
        std::function<QCoro::Task<Json>(QString)> sendIt = [&fidu, token = m_company.publicToken, source = m_source,
                                                            kind = m_kind, commit, name = m_file->name,
                                                            update = m_updateExisting](QString path) {
            return fidu.fdMigration(DossierToken{token}, source, kind, commit, name, path, update);
        };
        // Passes the stored file without moving it, unlike the bank pane: m_file must still be
        // there when the preview is followed by a commit.
        Json answer = co_await sendPickedFile(*m_file, std::move(sendIt));
        if (self) {
            m_report = fdMap(answer);
            if (migrationCommitted(*m_report)) {
                fiduDone(this, Strings::of(u"fd.mig.done"_s));
                changed = true;
            }
        }
    } catch (const ApiException& e) {
        // An error answer whose body has an "errors" array is shown as a report, with its lines in
        // the pane and no separate error message. Other failures, including those without a body,
        // go to fiduError().
        const Json* errors = e.body ? json::at(*e.body, "errors") : nullptr;
        if (errors && errors->is_array()) {
            if (self)
                m_report = fdMap(*e.body);
        } else {
            failure = std::current_exception();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The report was cleared only when the file was picked, so after a failed commit the preview
    // is still there and the commit can be tried again.
    if (failure)
        fiduError(this, failure);
    m_busy = false;
    redraw();
    // Runs last, once m_busy is cleared and the pane redrawn, so the code it calls finds the pane
    // in a finished state.
    if (changed && m_onChanged)
        m_onChanged();
}

// ---- integrity ----------------------------------------------------------------------------------

IntegrityPane::IntegrityPane(ApiClient& api, Company company, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company))
{
    setObjectName(u"fiduIntegrityPane"_s);
    auto* verify = fiduButton(u"integrity-verify"_s, u"fd.integrity.verify"_s, u"checklist", ButtonVariant::Tonal);
    // The local button is also called verify, so the method needs this-> to be reached.
    connect(verify, &QPushButton::clicked, this, [this] { launch(this->verify(), u"fidu integrity"_s); });
    m_verify = verify;
    auto* body = new QWidget;
    m_body = fiduColumn(body);
    auto* column = fiduPaneColumn(this);
    column->addWidget(new FiduSection(u"link", Strings::of(u"fd.integrity.title"_s),
                                      Strings::of(u"fd.integrity.subtitle"_s), {verify}, body));
    column->addStretch(1);
    redraw();
}

// Shows a hint until a first answer has arrived, then the last verdict. verify() does not clear
// m_result, so the former verdict stays visible while a new check runs and also if that check
// fails.
void IntegrityPane::redraw()
{
    setFiduBusy(m_verify, m_busy);
    clearLayout(m_body);
    if (!m_result) {
        m_body->addWidget(styledLabel(Strings::of(u"fd.integrity.hint"_s), TextStyle::bodySmall,
                                      {.wrap = true, .tone = TextTone::muted}));
        return;
    }
    const Json& result = *m_result;
    // This one verdict drives the object name, icon, colour and text together, so they cannot
    // contradict each other.
    const bool ok = integrityOk(result);
    auto* verdict = new QWidget;
    verdict->setObjectName(ok ? u"fiduIntegrityOk"_s : u"fiduIntegrityBroken"_s);
    auto* line = new QHBoxLayout(verdict);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(
        new IconMark(ok ? u"verified_user" : u"gpp_bad", ok ? PaletteRole::success : PaletteRole::error, 18));
    auto* text =
        weightedLabel(styledLabel(Strings::of(ok ? u"fd.integrity.ok"_s : u"fd.integrity.ko"_s), TextStyle::bodyMedium),
                      QFont::DemiBold);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    m_body->addWidget(verdict);
    m_body->addWidget(new FiduKv(Strings::of(u"fd.integrity.entries"_s), countText(result, "entries")));
    m_body->addWidget(new FiduKv(Strings::of(u"fd.integrity.sealed"_s), countText(result, "sealed")));
    m_body->addWidget(new FiduKv(Strings::of(u"fd.integrity.unsealed"_s), countText(result, "unsealed_count")));
    m_body->addWidget(new FiduWarnings(integrityBrokenLines(result), true));
    // Uses iterators because each row needs the key as its label as well as the value. Anything
    // but an object is skipped.
    if (const Json* chains = json::at(result, "chains"); chains && chains->is_object())
        for (auto it = chains->begin(); it != chains->end(); ++it)
            m_body->addWidget(new FiduKv(json::fromUtf8(it.key()), chainValue(it.value())));
}

// Runs one check at a time. The result is replaced only when an answer has arrived, and the button
// is released on success and failure alike.
QCoro::Task<void> IntegrityPane::verify()
{
    if (m_busy)
        co_return;
    QPointer<IntegrityPane> self(this);
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    redraw();
    std::exception_ptr failure;
    try {
        Json answer = co_await m_api.fidu().fdIntegrity(m_company.token());
        if (self)
            m_result = fdMap(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        fiduError(this, failure);
    m_busy = false;
    redraw();
    // Reading *m_result is valid here because it is evaluated only when failure is null, and in
    // that case the try block has just stored an answer.
    qCDebug(lcUi).noquote() << "fidu integrity" << (failure ? "failed" : integrityOk(*m_result) ? "ok" : "broken");
}

// ---- access log ---------------------------------------------------------------------------------

QWidget* accessLogPane(ApiClient& api, const Company& company, const QString& zone)
{
    // The loader's functions can run after this function has returned, so they capture a client
    // pointer and copies of token and zone, not the reference parameters.
    auto* pane = new QWidget;
    pane->setObjectName(u"fiduAccessPane"_s);
    ApiClient* client = &api;
    const DossierToken token = company.token();
    auto* loader = new FiduLoader(
        u"fiduAccessLog"_s,
        [client, token]() -> QCoro::Task<Json> {
            // The rows are wrapped into one JSON array because the loader hands a single Json
            // value to the builder below.
            std::vector<Json> rows = co_await client->fidu().fdAccessLog(token);
            co_return Json(std::move(rows));
        },
        [zone](const Json& rows, std::function<void()>) -> QWidget* {
            // The message stands in for the whole table, so a dossier without entries does not
            // show a lone header row.
            if (!rows.is_array() || rows.empty()) {
                auto* empty = styledLabel(Strings::of(u"fd.access.empty"_s), TextStyle::bodySmall,
                                          {.wrap = true, .tone = TextTone::muted});
                empty->setObjectName(u"fiduAccessEmpty"_s);
                return empty;
            }
            auto* table = new QTableWidget(static_cast<int>(rows.size()), 5);
            table->setObjectName(u"fiduAccessTable"_s);
            table->setHorizontalHeaderLabels({Strings::of(u"fd.access.col_when"_s), Strings::of(u"fd.access.col_who"_s),
                                              Strings::of(u"fd.access.col_action"_s),
                                              Strings::of(u"fd.access.col_subject"_s),
                                              Strings::of(u"fd.access.col_ip"_s)});
            QFont header = table->horizontalHeader()->font();
            header.setWeight(QFont::DemiBold);
            table->horizontalHeader()->setFont(header);
            table->verticalHeader()->hide();
            table->horizontalHeader()->setStretchLastSection(true);
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            table->setSelectionMode(QAbstractItemView::NoSelection);
            table->setShowGrid(false);
            table->setFrameShape(QFrame::NoFrame);
            // Goes together with the fixed height below: if rows were added later without
            // adjusting that height, they would be cut off with no bar to reach them.
            table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            const QString lang = language();
            int r = 0;
            for (const Json& row : rows) {
                const Json map = fdMap(row);
                // The order must match the header labels above, and their number the five columns
                // of the table.
                const QStringList cells{accessWhen(json::at(map, "created_at"), lang, zone), accessWho(map),
                                        accessActionLabel(json::at(map, "action")),
                                        accessSubjectLabel(json::at(map, "subject")), fdText(map, "ip")};
                // The table takes ownership of each item, so nothing has to be deleted here.
                for (int c = 0; c < cells.size(); ++c)
                    table->setItem(r, c, new QTableWidgetItem(cells[c]));
                ++r;
            }
            // Columns come first, because the height of a row with wrapped text depends on the
            // column width. Both must be done before the heights are added up.
            table->resizeColumnsToContents();
            table->resizeRowsToContents();
            // The page scrolls, not the table: it takes the height of all its rows.
            int height = table->horizontalHeader()->height() + 4;
            for (int i = 0; i < table->rowCount(); ++i)
                height += table->rowHeight(i);
            // Leaves room for the horizontal scroll bar so that it does not cover the last row.
            // With a header of 30, three rows of 24 and a bar of 14 the height is 30 + 4 + 72 + 14
            // = 120.
            table->setFixedHeight(height + table->horizontalScrollBar()->sizeHint().height());
            return table;
        });
    auto* column = fiduPaneColumn(pane);
    column->addWidget(new FiduSection(u"visibility", Strings::of(u"fd.access.title"_s),
                                      Strings::of(u"fd.access.subtitle"_s), {}, loader));
    column->addStretch(1);
    return pane;
}

// ---- GDPR ---------------------------------------------------------------------------------------

GdprPane::GdprPane(ApiClient& api, Company company, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company))
{
    setObjectName(u"fiduGdprPane"_s);
    ApiClient* client = &m_api;
    // The fetch function gets only the client and the token, so it does not touch the pane while
    // waiting. The builder captures this because it fills m_parties and m_export.
    const DossierToken token = m_company.token();
    auto* loader = new FiduLoader(
        u"fiduGdprParties"_s,
        [client, token]() -> QCoro::Task<Json> {
            std::vector<ThirdParty> parties = co_await client->thirdParties().thirdParties(token);
            Json rows = Json::array();
            // Reduces each party to the two fields the selector needs. Names are stored as UTF-8,
            // the encoding of JSON strings, and read back with fdText().
            for (const ThirdParty& party : parties)
                rows.push_back(Json{{"id", party.id}, {"name", json::toUtf8(party.name)}});
            co_return rows;
        },
        [this](const Json& rows, std::function<void()>) -> QWidget* {
            // Cleared first, because a second run of the builder would otherwise append every
            // party again.
            m_parties.clear();
            QList<std::pair<QVariant, QString>> items;
            for (const Json& row : rows) {
                const std::int64_t id = json::int_(json::at(row, "id"));
                const QString name = fdText(row, "name");
                m_parties.append({id, name});
                items.append({QVariant::fromValue(id), name});
            }
            auto* line = new QWidget;
            auto* flow = new FlowLayout(10, line);
            auto* select =
                fiduSelect(u"fiduGdprPerson"_s, items, m_chosen ? QVariant::fromValue(*m_chosen) : QVariant(),
                           [this](const QVariant& v) { choose(v.toLongLong()); });
            select->setHint(Strings::of(u"fd.gdpr.person"_s));
            select->setFixedWidth(kPersonWidth);
            flow->addWidget(select);
            auto* exportButton = fiduButton(u"gdpr-export"_s, u"fd.gdpr.export"_s, u"download", ButtonVariant::Filled);
            connect(exportButton, &QPushButton::clicked, this, [this] { launch(exportData(), u"fidu gdpr export"_s); });
            // Must be set before applyBusy() is called below, otherwise the new button would not
            // get its starting state: disabled until a person is chosen.
            m_export = exportButton;
            flow->addWidget(exportButton);
            applyBusy();
            return line;
        });
    auto* column = fiduPaneColumn(this);
    column->addWidget(new FiduSection(u"privacy_tip", Strings::of(u"fd.gdpr.title"_s),
                                      Strings::of(u"fd.gdpr.subtitle"_s), {}, loader));
    column->addWidget(new FiduNotYet({u"fd.notyet.anonymise"_s, u"fd.notyet.gdpr_pdf"_s}));
    column->addStretch(1);
}

void GdprPane::choose(std::int64_t partyId)
{
    m_chosen = partyId;
    applyBusy();
}

// The single place that decides whether export is possible: a person is chosen and no export is
// running. Call it after changing m_chosen or m_busy. The test covers calls made before the loader
// has built the button.
void GdprPane::applyBusy()
{
    if (m_export)
        m_export->setEnabled(m_chosen && !m_busy);
}

// Fetches the data of the chosen person and saves it as a file. m_busy stays set until the save
// step has ended, so a second export cannot start while the first is still being saved.
QCoro::Task<void> GdprPane::exportData()
{
    if (!m_chosen || m_busy)
        co_return;
    QPointer<GdprPane> self(this);
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    applyBusy();
    // Copied before the wait, since the selector stays usable: if another person is chosen
    // meanwhile, the request and the file name still belong to this one.
    const std::int64_t id = *m_chosen;
    std::exception_ptr failure;
    try {
        Json answer = co_await m_api.fidu().fdGdprExport(m_company.token(), id);
        if (self) {
            // The id is the fallback name: party 42 gives "42" if it is not found in m_parties,
            // otherwise its listed name is used.
            QString name = QString::number(id);
            for (const auto& [partyId, partyName] : m_parties)
                if (partyId == id) {
                    name = partyName;
                    break;
                }
            const QString fileName = gdprFileName(name, QDate::currentDate());
            // Awaited inside the try block, so an exception from saving is reported in the same
            // way as one from the request.
            co_await saveFileWithFeedback(self, fileName, gdprFileBytes(answer));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Two waits lie behind this point, the request and the save, and the pane may have gone during
    // either.
    if (!self)
        co_return;
    if (failure)
        fiduError(this, failure);
    m_busy = false;
    applyBusy();
}

// ---- backups ------------------------------------------------------------------------------------

QWidget* backupsPane(ApiClient& api, const Company& company, const QString& zone)
{
    auto* pane = new QWidget;
    pane->setObjectName(u"fiduBackupsPane"_s);
    ApiClient* client = &api;
    // Token and zone are copied into the loader's functions for the same reason as in
    // accessLogPane(): they may run after the references have ended.
    const DossierToken token = company.token();
    auto* loader = new FiduLoader(
        u"fiduBackups"_s,
        [client, token]() -> QCoro::Task<Json> {
            Json answer = co_await client->fidu().fdBackups(token);
            co_return answer;
        },
        [zone](const Json& answer, std::function<void()>) -> QWidget* {
            auto* holder = new QWidget;
            auto* lines = fiduColumn(holder);
            const QString lang = language();
            if (fdTrue(answer, "demo"))
                lines->addWidget(new FiduWarnings({Strings::of(u"fd.backups.demo"_s)}, false));
            lines->addWidget(new FiduKv(Strings::of(u"fd.backups.count"_s), countText(answer, "count"), true));
            auto* size = new FiduKv(Strings::of(u"fd.backups.size"_s), backupsSize(answer));
            size->setObjectName(u"fiduBackupsSize"_s);
            lines->addWidget(size);
            const Json* archives = json::at(answer, "archives");
            // A missing "archives" field is treated like an empty list, and the latest date then
            // shows as "-".
            const std::vector<Json> kept = archives ? fdList(*archives) : std::vector<Json>{};
            // Takes the first archive as the latest without sorting, so this row depends on the
            // server listing the newest one first.
            lines->addWidget(
                new FiduKv(Strings::of(u"fd.backups.latest"_s),
                           kept.empty() ? u"-"_s : fdDate(json::at(kept.front(), "created_at"), lang, zone)));
            const Json* test = json::at(answer, "last_restore_test");
            // No test and an empty test object are handled alike and show the "none" text, so a
            // missing test is not mistaken for one that found differences.
            const Json restore = test ? fdMap(*test) : Json::object();
            if (restore.empty()) {
                lines->addWidget(
                    new FiduKv(Strings::of(u"fd.backups.restore_test"_s), Strings::of(u"fd.backups.none"_s)));
            } else {
                // Only a test that found a difference is coloured as an error; an identical one
                // keeps the normal colour through nullopt.
                const bool identical = fdTrue(restore, "identical");
                lines->addWidget(
                    new FiduKv(Strings::of(u"fd.backups.restore_test"_s),
                               fdDate(json::at(restore, "tested_at"), lang, zone) + u" · "_s
                                   + Strings::of(identical ? u"fd.backups.identical"_s : u"fd.backups.different"_s),
                               false, identical ? std::nullopt : std::optional<QColor>(Palette::current().error())));
            }
            const Json* schedule = json::at(answer, "schedule");
            const QString time = schedule ? fdText(fdMap(*schedule), "backup") : QString();
            auto* planned =
                styledLabel(Strings::of(u"fd.backups.schedule"_s, {{u"time"_s, time.isEmpty() ? u"01:10"_s : time}}),
                            TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted});
            planned->setObjectName(u"fiduBackupsSchedule"_s);
            lines->addWidget(planned);
            return holder;
        });
    auto* column = fiduPaneColumn(pane);
    column->addWidget(new FiduSection(u"backup", Strings::of(u"fd.backups.title"_s),
                                      Strings::of(u"fd.backups.subtitle"_s), {}, loader));
    column->addWidget(new FiduNotYet({u"fd.notyet.restore_real"_s, u"fd.notyet.offsite"_s}));
    column->addStretch(1);
    return pane;
}

} // namespace kv
