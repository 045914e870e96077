/*
 * Builds the tabbed page of one dossier's obligations for a fiscal year, from factories that each
 * get a copy of the scope. Read-only parts put a loader in a column: one function fetches the
 * service's JSON, a second turns it into rows or a grid. Actions are coroutines that read the
 * fields, mark the unreadable ones where a rules function reports them, send the request, then
 * update the pane once they know it still exists. Busy flags, the last verdict and the last
 * simulation live in the panes, and the booking action also tells the page's owner through a
 * callback.
 */
#include "features/fiduciary/ui/obligations_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/fiduciary/logic/fidu_readers.h"
#include "features/fiduciary/ui/deadline_table.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "features/fiduciary/ui/fidu_warnings.h"
#include "features/vat/logic/biztax_entry.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/official_notices.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/select_field.h"
#include "kit/grid/data_grid.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/fidu.h"
#include "shell/feature_registry.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Read again at each call, so a text built after a language change follows the new language, while
// a row already on screen keeps the text it was built with.
QString obligationsLanguage() { return AppLocale::instance().code.value(); }

// Formats one entry of a JSON object for display, with the number format and language in force at
// the moment of the call. The result is a finished text: rows built from it must be rebuilt to
// follow a change of either preference.
QString amountText(const Json& map, std::string_view key)
{
    return fdAmount(json::at(map, key), AppPreferences::instance().state.value().numberFormat, obligationsLanguage());
}

// The field is made without a parent. It gets one, and with it an owner, when a caller adds it to
// a layout, as labelledField does.
QLineEdit* typedField(const QString& name, int width, const QString& hint = {})
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setFixedWidth(width);
    return field;
}

// A field with its label above.
QWidget* labelledField(const QString& label, QWidget* field)
{
    auto* holder = new QWidget;
    auto* column = fiduColumn(holder);
    column->setSpacing(2);
    auto* caption = styledLabel(label, TextStyle::labelMedium);
    setTextTone(caption, TextTone::muted);
    // Adding both widgets to the holder's column makes the holder their Qt parent. Callers that
    // keep the field's raw pointer, as the panes do, can use it as long as the holder lives.
    column->addWidget(caption);
    column->addWidget(field);
    return holder;
}

} // namespace

// ---- the view -----------------------------------------------------------------------------------

ObligationsView::ObligationsView(ApiClient& api, ObligationsScope scope, std::function<void()> onBooked,
                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"obligationsView"_s);
    // The clock can be supplied by the caller; without one the system date is used. This must come
    // before the tab list, because each factory below copies the scope and the panes call today()
    // without testing it.
    if (!scope.today)
        scope.today = [] { return QDate::currentDate(); };
    ApiClient* client = &api;
    // Each factory holds its own copy of the scope and a pointer to the client, so it can run
    // after this constructor has returned, as long as the client is still alive. Only the
    // appropriation tab receives onBooked, being the one that posts an entry. Two tabs come from
    // free functions, since they keep no state of their own between actions.
    std::vector<FiduTab> tabs{
        {u"deadlines"_s, Strings::of(u"fd.obl.tab.deadlines"_s), u"event"_s,
         [client, scope] { return new DeadlinesPane(*client, scope); }},
        {u"bnb"_s, Strings::of(u"fd.obl.tab.bnb"_s), u"account_balance"_s,
         [client, scope] { return new AnnualAccountsPane(*client, scope); }},
        {u"belcotax"_s, Strings::of(u"fd.obl.tab.belcotax"_s), u"receipt_long"_s,
         [client, scope] { return new BelcotaxPane(*client, scope); }},
        {u"isoc"_s, Strings::of(u"fd.obl.tab.isoc"_s), u"calculate"_s,
         [client, scope] { return new CorporateTaxPane(*client, scope); }},
        {u"ipp"_s, Strings::of(u"fd.obl.tab.ipp"_s), u"person"_s,
         [client, scope] { return selfEmployedPane(*client, scope); }},
        {u"appropriation"_s, Strings::of(u"fd.obl.tab.appropriation"_s), u"call_split"_s,
         [client, scope, onBooked] { return new AppropriationPane(*client, scope, onBooked); }},
        {u"taxdep"_s, Strings::of(u"fd.obl.tab.taxdep"_s), u"inventory"_s,
         [client, scope] { return taxDepreciationPane(*client, scope); }},
        {u"settings"_s, Strings::of(u"fd.obl.tab.settings"_s), u"tune"_s,
         [client, scope] { return new FiduSettingsPane(*client, scope); }},
    };
    m_tabs = new FiduTabbedView(Strings::of(u"fd.obl.title"_s),
                                Strings::of(u"fd.obl.subtitle"_s).replace(u"{fy}"_s, scope.fiscalYear.code),
                                std::move(tabs));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tabs);
}

// ---- deadlines ----------------------------------------------------------------------------------

DeadlinesPane::DeadlinesPane(ApiClient& api, ObligationsScope scope, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(std::move(scope))
{
    setObjectName(u"fiduDeadlinesPane"_s);
    // The calendar year of the fiscal year's end, as the dossier's books date it.
    m_year = m_scope.fiscalYear.endsOn.date().year();
    // The choices depend on both today and the year chosen by default. Each entry pairs the number
    // handed to chooseYear with its text.
    QList<std::pair<QVariant, QString>> years;
    for (int y : deadlineYearChoices(m_scope.today(), m_year))
        years.append({y, QString::number(y)});
    // An invalid or null value is ignored, because toInt() would turn it into year 0 and a request
    // for that year.
    auto* select = fiduSelect(u"fiduDeadlinesYear"_s, years, m_year, [this](const QVariant& v) {
        if (v.isValid() && !v.isNull())
            chooseYear(v.toInt());
    });
    auto* body = new QWidget;
    m_area = fiduColumn(body);
    auto* column = fiduPaneColumn(this);
    column->addWidget(new FiduSection(u"event", Strings::of(u"fd.deadlines.title"_s),
                                      Strings::of(u"fd.deadlines.subtitle"_s), {select}, body));
    column->addStretch(1);
    reload();
}

// Picking the year already shown returns before any request. m_year is set before reload(), which
// reads it to build the request.
void DeadlinesPane::chooseYear(int year)
{
    if (year == m_year)
        return;
    m_year = year;
    reload();
}

// Replaces the table with a new loader for the current year. The area is emptied first, otherwise
// the tables of two years would stack up. The token, year and zone are copied into the loader's
// functions, so they keep the values of this call even if m_year changes before they run.
void DeadlinesPane::reload()
{
    clearLayout(m_area);
    ApiClient* client = &m_api;
    const DossierToken token = m_scope.company.token();
    const int year = m_year;
    const QString zone = m_scope.zone;
    m_area->addWidget(new FiduLoader(
        u"fiduDeadlines"_s,
        [client, token, year]() -> QCoro::Task<Json> { co_return co_await client->fidu().fdDeadlines(token, year); },
        [zone](const Json& answer, std::function<void()>) -> QWidget* {
            return new DeadlineTable(fdListAt(answer, "deadlines"), false, nullptr, zone);
        }));
}

// ---- annual accounts ----------------------------------------------------------------------------

AnnualAccountsPane::AnnualAccountsPane(ApiClient& api, ObligationsScope scope, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(std::move(scope))
{
    setObjectName(u"fiduBnbPane"_s);
    auto* body = new QWidget;
    auto* column = fiduColumn(body);
    column->setSpacing(8);
    column->addWidget(new BetaOfficialBanner);
    auto* row = new QWidget;
    auto* flow = new FlowLayout(12, row);
    auto* scheme = fiduSelect(u"fiduBnbScheme"_s,
                              {{u"micro"_s, Strings::of(u"fd.bnb.scheme_micro"_s)},
                               {u"abbreviated"_s, Strings::of(u"fd.bnb.scheme_abbreviated"_s)}},
                              m_scheme, [this](const QVariant& v) {
                                  // An empty value is dropped, so m_scheme keeps the last real
                                  // choice and no request goes out without a scheme.
                                  if (!v.toString().isEmpty())
                                      setScheme(v.toString());
                              });
    // setScheme() writes the value back through this pointer, so it has to be set before the first
    // pick.
    m_schemeSelect = scheme;
    flow->addWidget(labelledField(Strings::of(u"fd.bnb.scheme"_s), scheme));
    m_r8912 = typedField(u"fiduBnb8912"_s, 200);
    m_r8913 = typedField(u"fiduBnb8913"_s, 200);
    flow->addWidget(labelledField(Strings::of(u"fd.bnb.r8912"_s), m_r8912));
    flow->addWidget(labelledField(Strings::of(u"fd.bnb.r8913"_s), m_r8913));
    column->addWidget(row);
    column->addWidget(styledLabel(Strings::of(u"fd.bnb.settings_hint"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted}));
    // Shown or hidden by rubrics() on each press, depending on whether both extra amounts could be
    // read.
    m_refusal = fiduRefusal(u"fiduBnbRefusal"_s, u"fd.obl.unreadable"_s);
    column->addWidget(m_refusal);
    auto* buttons = new QWidget;
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    m_check = fiduButton(u"fiduBnbCheck"_s, u"fd.bnb.check"_s, u"rule", ButtonVariant::Outlined);
    m_file = fiduButton(u"fiduBnbFile"_s, u"fd.bnb.generate"_s, u"download", ButtonVariant::Filled);
    connect(m_check, &QPushButton::clicked, this, [this] { launch(check(), u"fidu xbrl check"_s); });
    connect(m_file, &QPushButton::clicked, this, [this] { launch(generate(), u"fidu xbrl file"_s); });
    line->addWidget(m_check);
    line->addWidget(m_file);
    line->addStretch(1);
    column->addWidget(buttons);
    // Stays empty until showVerdict() fills it. It has its own holder so that clearing the verdict
    // leaves the fields and buttons above untouched.
    auto* verdict = new QWidget;
    m_verdict = fiduColumn(verdict);
    column->addWidget(verdict);

    auto* steps = new QWidget;
    auto* stepColumn = fiduColumn(steps);
    for (const QString& key :
         {u"fd.bnb.filing_step1"_s, u"fd.bnb.filing_step2"_s, u"fd.bnb.filing_step3"_s, u"fd.bnb.filing_step4"_s})
        stepColumn->addWidget(styledLabel(Strings::of(key), TextStyle::bodySmall,
                                          {.wrap = true, .tone = TextTone::muted}));
    stepColumn->addSpacing(6);
    stepColumn->addWidget(styledLabel(Strings::of(u"fd.bnb.filing_test"_s), TextStyle::bodySmall,
                                      {.wrap = true, .tone = TextTone::muted}));

    auto* pane = fiduPaneColumn(this);
    pane->addWidget(new FiduSection(u"account_balance",
                                    Strings::of(u"fd.bnb.title"_s).replace(u"{fy}"_s, m_scope.fiscalYear.code),
                                    Strings::of(u"fd.bnb.subtitle"_s), {}, body));
    pane->addWidget(new FiduSection(u"upload_file", Strings::of(u"fd.bnb.filing_title"_s),
                                    Strings::of(u"fd.bnb.filing_intro"_s), {}, steps));
    pane->addWidget(new FiduNotYet({u"fd.notyet.xbrl_asbl"_s, u"fd.notyet.xbrl_full"_s, u"fd.notyet.bnb_filing"_s,
                                    u"fd.notyet.bnb_correction"_s, u"fd.notyet.bnb_contacts"_s}));
    pane->addStretch(1);
}

// A verdict holds only for the scheme it was asked for, so a new pick drops it. The order matters:
// the result is reset first, then showVerdict() clears the area because there is none, and
// updateButtons() frees the file button. After a blocked verdict on "micro", for instance, picking
// "abbreviated" removes the verdict and lets the file be asked for again.
void AnnualAccountsPane::setScheme(const QString& scheme)
{
    m_scheme = scheme;
    m_schemeSelect->setValue(scheme);
    m_result.reset();
    showVerdict();
    updateButtons();
}

// Reads the two typed amounts for both check() and generate(). Both fields are marked or unmarked
// on each call, so a corrected one loses its mark at the next press even if the other is still
// wrong. With nullopt the callers stop before they turn busy or send anything.
std::optional<Json> AnnualAccountsPane::rubrics()
{
    const FormBody read = xbrlExtraRubrics(m_r8912->text(), m_r8913->text());
    markInvalid(m_r8912, read.invalid.contains(u"8912"_s));
    markInvalid(m_r8913, read.invalid.contains(u"8913"_s));
    m_refusal->setVisible(!read.ok());
    if (!read.ok())
        return std::nullopt;
    return read.body;
}

// The file button is enabled when nothing runs and either no verdict is known or the known one is
// ready. A check is therefore not required before a file, but a blocked verdict closes the button
// until a new check comes back ready or setScheme() drops the verdict. Editing the two amounts
// does not change m_result.
void AnnualAccountsPane::updateButtons()
{
    setFiduBusy(m_check, m_busy);
    m_file->setEnabled(!m_busy && (!m_result || fdTrue(*m_result, "ready")));
}

// Redraws the verdict area from m_result alone. Clearing comes before the test, so calling this
// with no result is how setScheme() empties the area. Both check() and the refusal branch of
// generate() store a result of the same shape and then come here.
void AnnualAccountsPane::showVerdict()
{
    clearLayout(m_verdict);
    if (!m_result)
        return;
    const Json& result = *m_result;
    const bool ready = fdTrue(result, "ready");
    auto* head = new QWidget;
    head->setObjectName(u"fiduBnbVerdict"_s);
    auto* line = new QHBoxLayout(head);
    line->setContentsMargins(0, 6, 0, 0);
    auto* mark = new QLabel;
    mark->setPixmap(
        makeIcon(ready ? u"check_circle" : u"block", toneColour(ready ? Tone::green : Tone::red)).pixmap(18, 18));
    line->addWidget(mark);
    auto* title = weightedLabel(
        styledLabel(
            Strings::of(ready ? u"fd.bnb.ready"_s : u"fd.bnb.blocked"_s).replace(u"{model}"_s, fdText(result, "model")),
            TextStyle::bodyMedium),
        QFont::DemiBold);
    title->setObjectName(u"fiduBnbVerdictText"_s);
    title->setWordWrap(true);
    line->addWidget(title, 1);
    m_verdict->addWidget(head);
    // Empty for a verdict taken from a refused file, because generate() stores an empty object
    // here. The summary line is then left out instead of showing four zeros.
    const Json controls = fdMapAt(result, "controls");
    if (!controls.empty()) {
        // A count the answer leaves out reads as "0", so the sentence has no blank in it. With
        // evaluated at 120 and no failed_legal, it says 120 and 0.
        const auto count = [](const Json& map, std::string_view key) {
            const QString text = fdText(map, key);
            return text.isEmpty() ? u"0"_s : text;
        };
        m_verdict->addWidget(styledLabel(Strings::of(u"fd.bnb.controls_summary"_s)
                                             .replace(u"{evaluated}"_s, count(controls, "evaluated"))
                                             .replace(u"{legal}"_s, count(controls, "failed_legal"))
                                             .replace(u"{complementary}"_s, count(controls, "failed_complementary"))
                                             .replace(u"{skipped}"_s, count(fdMapAt(controls, "not_executed"), "nbb")),
                                         TextStyle::bodySmall,
                                         {.wrap = true, .tone = TextTone::muted}));
    }
    // The language and the file name are both optional. They are gathered first so that the
    // separator appears only between two facts and no empty line is added when both are missing.
    QStringList facts;
    if (const QString language = fdText(result, "language"); !language.isEmpty())
        facts << Strings::of(u"fd.bnb.language"_s).replace(u"{lang}"_s, language.toUpper());
    if (const QString name = fdText(result, "file_name"); !name.isEmpty())
        facts << Strings::of(u"fd.bnb.file_name"_s).replace(u"{name}"_s, name);
    if (!facts.isEmpty())
        m_verdict->addWidget(styledLabel(facts.join(u"   "_s), TextStyle::bodySmall,
                                         {.wrap = true, .tone = TextTone::muted}));
    // Only the exact level "error" goes to the errors. An issue with another level, or with none,
    // lands among the warnings, so its message is still shown.
    QStringList errors, warnings;
    for (const Json& issue : fdListAt(result, "issues"))
        (fdText(issue, "level") == u"error" ? errors : warnings) << fdText(issue, "message");
    m_verdict->addWidget(new FiduWarnings(errors, true));
    m_verdict->addWidget(new FiduWarnings(warnings, false));
}

// Asks the service for a verdict without producing a file. The sequence is read the amounts, turn
// busy, wait, make sure the pane still exists, then store and show the answer.
QCoro::Task<void> AnnualAccountsPane::check()
{
    std::optional<Json> extra = rubrics();
    if (!extra)
        co_return;
    // The pane can be destroyed while the request is pending. The QPointer then turns null, and
    // the test after the wait returns before any member is touched.
    QPointer<AnnualAccountsPane> self(this);
    // Created before updateButtons() disables the pressed button, because Qt takes the keyboard
    // focus away from a widget that gets disabled. It stays in the coroutine's frame until the
    // coroutine ends.
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    updateButtons();
    // The request carries copies of the token, year and scheme and takes over the amounts, so
    // running it needs nothing from the pane. What is sent is what stood at the press; extra must
    // not be read after the move.
    std::function<QCoro::Task<Json>()> request =
        [api = &m_api, token = m_scope.company.publicToken, year = m_scope.fiscalYear.id, rubrics = std::move(*extra),
         scheme = m_scheme] { return api->fidu().fdXbrlCheck(DossierToken{token}, year, rubrics, scheme); };
    const std::optional<Json> answer = co_await fiduAsk(this, std::move(request));
    if (!self)
        co_return;
    m_busy = false;
    // Without an answer the earlier verdict stays in place and on screen. With one, m_result is
    // replaced before updateButtons() runs, since that decides from it whether the file button
    // opens.
    if (answer) {
        m_result = fdMap(*answer);
        showVerdict();
    }
    updateButtons();
}

// Fetches the file and offers it for saving. No earlier check is needed: when the service refuses
// and lists issues, that refusal becomes the verdict. A successful file leaves m_result as it was.
QCoro::Task<void> AnnualAccountsPane::generate()
{
    std::optional<Json> extra = rubrics();
    if (!extra)
        co_return;
    QPointer<AnnualAccountsPane> self(this);
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    updateButtons();
    std::exception_ptr failure;
    try {
        DownloadedFile file = co_await m_api.fidu().fdXbrlFile(m_scope.company.token(), m_scope.fiscalYear.id,
                                                               std::move(*extra), m_scheme);
        // The download may outlive the pane, so the file is offered only if the pane is still
        // there to act as parent. saveOfficialFile() is awaited inside the try, so an exception
        // from it is reported like one from the download.
        if (self)
            co_await saveOfficialFile(self, file.fileName, file.bytes);
    } catch (const ApiException& refusal) {
        // Kept instead of reported on the spot, so that success and failure share one exit below:
        // test the pane, clear the busy flag, report, then update the buttons.
        failure = std::current_exception();
        // A refusal that lists the file's issues is a blocked verdict.
        const Json body = refusal.body ? fdMap(*refusal.body) : Json::object();
        // Read as an empty list when the refusal has no body or no issues. Such a refusal, a plain
        // failure for instance, leaves the earlier verdict alone and is only reported below.
        const std::vector<Json> issues = fdListAt(body, "issues");
        if (self && !issues.empty()) {
            // Gives the refusal the shape of a check's answer so that showVerdict() can draw it.
            // With ready false, updateButtons() will keep the file button closed. The non-empty
            // list above shows that the body has an "issues" entry, which the read of
            // body["issues"] relies on.
            m_result = Json{{"ready", false}, {"issues", body["issues"]}, {"controls", Json::object()}};
            showVerdict();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before updateButtons(), which would otherwise leave both buttons busy. A refusal
    // that became a verdict is also reported as an error here, since failure is set in both cases.
    m_busy = false;
    if (failure)
        fiduError(this, failure);
    updateButtons();
}

// ---- 281.50 forms --------------------------------------------------------------------------------

namespace {

// The preview's beneficiaries as the grid reads them, in the service's order.
class BeneficiaryRows : public GridRows {
public:
    explicit BeneficiaryRows(const std::vector<Json>& rows)
    {
        // The JSON is turned into cells once, when the rows are built, so the grid's repeated
        // reads only look up finished values.
        for (const Json& row : rows)
            m_cells.push_back(beneficiaryCells(row));
    }
    int count() const override { return int(m_cells.size()); }
    // Column numbers follow the order given to setColumns() in beneficiariesTable(): 0 name, 1
    // type, 2 to 4 the zones, 5 paid, 6 warnings. A column moved there must be moved here too.
    // Column 3, for example, reads zones[1], the one headed 2.061.
    GridValue value(int row, int column) const override
    {
        const BeneficiaryCells& cells = m_cells[std::size_t(row)];
        // A missing amount becomes an empty value and not zero, so the reader can tell "not given"
        // from an actual 0.
        const auto amount = [](const std::optional<Decimal>& v) -> GridValue {
            return v ? GridValue(*v) : GridValue(std::monostate{});
        };
        switch (column) {
        case 0:
            return cells.name;
        case 1:
            return cells.type;
        case 2:
        case 3:
        case 4:
            return amount(cells.zones[std::size_t(column - 2)]);
        case 5:
            return amount(cells.paid);
        default:
            return cells.warnings;
        }
    }
    // A paid amount the service leaves out shows as "-"; an empty zone stays empty.
    std::optional<QString> text(int row, int column) const override
    {
        if (column == 5 && !m_cells[std::size_t(row)].paid)
            return u"-"_s;
        return std::nullopt;
    }

private:
    std::vector<BeneficiaryCells> m_cells;
};

QWidget* beneficiariesTable(const Json& answer)
{
    std::vector<Json> rows = fdListAt(answer, "beneficiaries");
    if (rows.empty()) {
        auto* empty = styledLabel(Strings::of(u"fd.belcotax.empty"_s), TextStyle::bodySmall,
                                  {.wrap = true, .tone = TextTone::muted});
        empty->setObjectName(u"fiduBelcotaxEmpty"_s);
        return empty;
    }
    auto* grid = new DataGrid;
    grid->setObjectName(u"fiduBelcotaxGrid"_s);
    grid->setGridId(u"fidu_belcotax"_s);
    // Sorting is turned off on each column made here. Together with the empty default sort below,
    // this keeps the beneficiaries in the order the service sent them.
    const auto col = [](const QString& key, const QString& label, GridColumnKind kind, double width) {
        GridColumn c = GridColumn::titled(key, label, kind, width);
        c.sortable = false;
        return c;
    };
    // The three zone headings are literal codes, so they are written straight to label. The other
    // columns pass a string key instead.
    GridColumn z2060 = col(u"z2060"_s, QString(), GridColumnKind::amount, 100);
    z2060.label = u"2.060"_s;
    GridColumn z2061 = col(u"z2061"_s, QString(), GridColumnKind::amount, 100);
    z2061.label = u"2.061"_s;
    GridColumn z2062 = col(u"z2062"_s, QString(), GridColumnKind::amount, 100);
    z2062.label = u"2.062"_s;
    grid->setColumns({col(u"beneficiary"_s, u"fd.belcotax.col_beneficiary"_s, GridColumnKind::text, 220),
                      col(u"type"_s, u"fd.belcotax.col_type"_s, GridColumnKind::text, 120), z2060, z2061, z2062,
                      col(u"paid"_s, u"fd.belcotax.col_paid"_s, GridColumnKind::amount, 110),
                      col(u"warnings"_s, u"fd.belcotax.col_warnings"_s, GridColumnKind::text, 280)});
    grid->setDefaultSort(std::nullopt);
    // The grid is as tall as its rows up to 18 of them: 5 beneficiaries give a height for 5, while
    // 40 give a height for 18.
    const int count = int(rows.size());
    grid->setRows(std::make_shared<BeneficiaryRows>(rows));
    grid->setFixedHeight(grid->naturalHeight(std::min(count, 18)));
    return grid;
}

} // namespace

BelcotaxPane::BelcotaxPane(ApiClient& api, ObligationsScope scope, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(std::move(scope))
{
    setObjectName(u"fiduBelcotaxPane"_s);
    // Read once, so the default year and the list of years come from the same day even if midnight
    // passes in between.
    const QDate today = m_scope.today();
    m_year = belcotaxDefaultYear(today);
    QList<std::pair<QVariant, QString>> years;
    for (int y : belcotaxYears(today))
        years.append({y, Strings::of(u"fd.belcotax.income_year"_s).replace(u"{year}"_s, QString::number(y))});
    auto* select = fiduSelect(u"fiduBelcotaxYear"_s, years, m_year, [this](const QVariant& v) {
        if (v.isValid() && !v.isNull())
            chooseYear(v.toInt());
    });
    auto* body = new QWidget;
    auto* column = fiduColumn(body);
    column->setSpacing(8);
    column->addWidget(new BetaOfficialBanner(Strings::of(u"fd.belcotax.beta"_s)));
    auto* preview = new QWidget;
    m_area = fiduColumn(preview);
    column->addWidget(preview);
    column->addWidget(
        weightedLabel(styledLabel(Strings::of(u"fd.belcotax.sender"_s), TextStyle::bodyMedium), QFont::DemiBold));
    auto* fields = new QWidget;
    auto* flow = new FlowLayout(12, fields);
    // One key serves three purposes: the object name, the label's string and the entry in
    // m_contact. file() looks up these same four keys and uses the pointers without testing them,
    // so removing a key here means changing file() as well.
    for (const QString& key : {u"last_name"_s, u"first_name"_s, u"email"_s, u"phone"_s}) {
        auto* field = typedField(u"fiduBelcotax_"_s + key, 220);
        m_contact.insert(key, field);
        flow->addWidget(labelledField(Strings::of(u"fd.belcotax.sender_"_s + key), field));
    }
    column->addWidget(fields);
    m_file = fiduButton(u"fiduBelcotaxFile"_s, u"fd.belcotax.generate"_s, u"download", ButtonVariant::Filled);
    connect(m_file, &QPushButton::clicked, this, [this] { launch(file(), u"fidu belcotax file"_s); });
    column->addWidget(m_file, 0, Qt::AlignLeft);
    auto* pane = fiduPaneColumn(this);
    pane->addWidget(new FiduSection(u"receipt_long", Strings::of(u"fd.belcotax.title"_s),
                                    Strings::of(u"fd.belcotax.subtitle"_s), {select}, body));
    pane->addWidget(new FiduNotYet({u"fd.notyet.belcotax_2025"_s, u"fd.notyet.belcotax_api"_s}));
    pane->addStretch(1);
    // Comes last because reload() puts its loader into m_area, which is created above.
    reload();
}

// The year already shown sends no request. Any other is stored first, since reload() and a later
// file() both read m_year.
void BelcotaxPane::chooseYear(int year)
{
    if (year == m_year)
        return;
    m_year = year;
    reload();
}

// Replaces only the preview. The sender's fields lie outside m_area, so what was typed there
// survives a change of year.
void BelcotaxPane::reload()
{
    clearLayout(m_area);
    ApiClient* client = &m_api;
    const DossierToken token = m_scope.company.token();
    const int year = m_year;
    m_area->addWidget(new FiduLoader(
        u"fiduBelcotax"_s,
        [client, token, year]() -> QCoro::Task<Json> {
            co_return co_await client->fidu().fdBelcotaxPreview(token, year);
        },
        [](const Json& answer, std::function<void()>) { return beneficiariesTable(fdMap(answer)); }));
}

// Asks for the file of the chosen year with the sender as typed. The preview is not consulted, so
// the request goes out whether or not it has arrived. Errors, including those raised while saving,
// are held until the busy state has been undone.
QCoro::Task<void> BelcotaxPane::file()
{
    // A second press while a request runs does nothing, so one press gives one file.
    if (m_busy)
        co_return;
    QPointer<BelcotaxPane> self(this);
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    setFiduBusy(m_file, true);
    // The year and the contact as they stand at the press.
    const Json contact = belcotaxContact(m_contact[u"last_name"_s]->text(), m_contact[u"first_name"_s]->text(),
                                         m_contact[u"email"_s]->text(), m_contact[u"phone"_s]->text());
    std::exception_ptr failure;
    try {
        DownloadedFile saved = co_await m_api.fidu().fdBelcotaxFile(m_scope.company.token(), m_year, contact);
        // The pane may have gone during the download; nothing is offered for saving then.
        if (self)
            co_await saveOfficialFile(self, saved.fileName, saved.bytes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_busy = false;
    setFiduBusy(m_file, false);
    if (failure)
        fiduError(this, failure);
}

// ---- corporate tax and advance payments ---------------------------------------------------------

CorporateTaxPane::CorporateTaxPane(ApiClient& api, ObligationsScope scope, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(std::move(scope))
{
    setObjectName(u"fiduIsocPane"_s);
    ApiClient* client = &m_api;
    const DossierToken token = m_scope.company.token();
    const std::int64_t year = m_scope.fiscalYear.id;
    auto* csvButton = fiduButton(u"fiduIsocCsv"_s, u"fd.isoc.csv"_s, u"table_chart", ButtonVariant::Outlined);
    connect(csvButton, &QPushButton::clicked, this, [this] { launch(csv(), u"fidu isoc csv"_s); });
    // Shared by the two buttons that open the same tool. The feature is looked up at each click,
    // and if none is registered the click does nothing.
    const auto openBiztax = [this] {
        if (const auto* biztax = FeatureRegistry::find<BiztaxEntry>(this))
            launch(biztax->open(this, m_api, m_scope.company, m_scope.fiscalYear), u"biztax"_s);
    };
    auto* biztaxAction = fiduButton(u"fiduIsocBiztax"_s, u"bz.open"_s, u"checklist", ButtonVariant::Tonal);
    connect(biztaxAction, &QPushButton::clicked, this, openBiztax);
    // The answer is drawn by computation(), which reads and fills m_tax. That field is created
    // further down, so the answer can be drawn only once the constructor has got past it.
    auto* loader = new FiduLoader(
        u"fiduCorporateTax"_s,
        [client, token, year]() -> QCoro::Task<Json> { co_return co_await client->fidu().fdCorporateTax(token, year); },
        [this](const Json& answer, std::function<void()>) { return computation(fdMap(answer)); });

    // The advance payments' simulation.
    auto* simulation = new QWidget;
    auto* simColumn = fiduColumn(simulation);
    simColumn->setSpacing(8);
    auto* controls = new QWidget;
    auto* flow = new FlowLayout(12, controls);
    m_tax = typedField(u"fiduIsocEstimatedTax"_s, 200);
    flow->addWidget(labelledField(Strings::of(u"fd.va.estimated_tax"_s), m_tax));
    flow->addWidget(fiduSelect(
        u"fiduIsocTaxpayer"_s,
        {{u"company"_s, Strings::of(u"fd.va.company"_s)}, {u"self_employed"_s, Strings::of(u"fd.va.self_employed"_s)}},
        m_taxpayer, [this](const QVariant& v) {
            // An empty value keeps the current taxpayer, so simulate() does not send an empty
            // kind.
            if (v.toString().isEmpty())
                return;
            m_taxpayer = v.toString();
            // Hidden for the self-employed, the option keeps its value.
            m_small->setVisible(m_taxpayer == u"company");
        }));
    m_small = new QCheckBox(Strings::of(u"fd.va.small_first_years"_s));
    m_small->setObjectName(u"fiduIsocSmall"_s);
    // Mirrored in a member that simulate() reads. The value is sent for either kind of taxpayer,
    // including when the box is hidden.
    connect(m_small, &QCheckBox::toggled, this, [this](bool on) { m_smallFirstYears = on; });
    flow->addWidget(m_small);
    m_simulate = fiduButton(u"va-simulate"_s, u"fd.va.simulate"_s, u"play_arrow", ButtonVariant::Tonal);
    connect(m_simulate, &QPushButton::clicked, this, [this] { launch(simulate(), u"fidu simulate"_s); });
    flow->addWidget(m_simulate);
    simColumn->addWidget(controls);
    // The simulation's result has its own column, so showSimulation() can clear it without
    // touching the controls above.
    auto* result = new QWidget;
    m_result = fiduColumn(result);
    m_result->setSpacing(0);
    simColumn->addWidget(result);

    auto* biztaxBody = new QWidget;
    auto* biztaxColumn = fiduColumn(biztaxBody);
    auto* biztaxButton = fiduButton(u"biztax-open"_s, u"bz.open"_s, u"open_in_new", ButtonVariant::Filled);
    connect(biztaxButton, &QPushButton::clicked, this, openBiztax);
    biztaxColumn->addWidget(biztaxButton, 0, Qt::AlignLeft);

    auto* pane = fiduPaneColumn(this);
    pane->addWidget(new FiduSection(u"calculate",
                                    Strings::of(u"fd.isoc.title"_s).replace(u"{fy}"_s, m_scope.fiscalYear.code),
                                    Strings::of(u"fd.isoc.subtitle"_s), {csvButton, biztaxAction}, loader));
    pane->addWidget(
        new FiduSection(u"savings", Strings::of(u"fd.va.title"_s), Strings::of(u"fd.va.subtitle"_s), {}, simulation));
    pane->addWidget(
        new FiduSection(u"checklist", Strings::of(u"bz.open"_s), Strings::of(u"bz.open_hint"_s), {}, biztaxBody));
    pane->addStretch(1);
}

// Turns the service's answer into rows. As a side effect it offers the estimated tax to the
// simulation below, which ties the two sections of this pane together.
QWidget* CorporateTaxPane::computation(const Json& answer)
{
    // Filled in only while the field is empty, so a figure typed before the answer arrived is
    // kept. The JSON value's own text is used here, not the formatted text that amountText() makes
    // for display.
    if (const Json* estimated = json::at(answer, "estimated_tax"); m_tax->text().isEmpty() && !json::absent(estimated))
        m_tax->setText(json::textOf(estimated));
    auto* holder = new QWidget;
    auto* column = fiduColumn(holder);
    column->setSpacing(0);
    column->addWidget(new BetaOfficialBanner(Strings::of(u"fd.isoc.beta"_s)));
    // The result after tax is preferred. Only when it is absent does the row switch to the result
    // before tax, with the label changing along with the figure so that the two are not confused.
    if (!json::absent(json::at(answer, "accounting_result")))
        column->addWidget(
            new FiduKv(Strings::of(u"fd.isoc.result_after_tax"_s), amountText(answer, "accounting_result")));
    else
        column->addWidget(new FiduKv(Strings::of(u"fd.isoc.result_before_tax"_s),
                                     amountText(answer, "accounting_result_before_tax")));
    column->addSpacing(6);
    for (const Json& expense : fdListAt(answer, "disallowed_expenses")) {
        // An expense still to be completed gets a suffix on its label and an amber colour, so the
        // total below can be read with that in mind.
        const bool toComplete = fdTrue(expense, "to_complete");
        QString label = fdText(expense, "code") + u' ' + fdText(expense, "label");
        if (toComplete)
            label += u"  ("_s + Strings::of(u"fd.isoc.to_complete"_s) + u')';
        // Without an amount, the row shows the base inside a sentence that says so. An expense
        // with a base of 1200 and no amount thus shows that base, not an empty value or a zero.
        const QString value = json::absent(json::at(expense, "amount"))
                                  ? Strings::of(u"fd.isoc.base"_s).replace(u"{amount}"_s, amountText(expense, "base"))
                                  : amountText(expense, "amount");
        column->addWidget(new FiduKv(label, value, false,
                                     toComplete ? std::optional<QColor>(toneColour(Tone::amber)) : std::nullopt));
    }
    column->addWidget(
        new FiduKv(Strings::of(u"fd.isoc.disallowed_total"_s), amountText(answer, "disallowed_total"), true));
    column->addSpacing(6);
    column->addWidget(
        new FiduKv(Strings::of(u"fd.isoc.taxable_base"_s), amountText(answer, "estimated_taxable_base"), true));
    // The label names the rate that the service says it applied. The choice is not worked out here
    // from the taxable base.
    column->addWidget(new FiduKv(
        Strings::of(fdTrue(answer, "reduced_rate_applied") ? u"fd.isoc.tax_reduced"_s : u"fd.isoc.tax_standard"_s),
        amountText(answer, "estimated_tax"), true));
    column->addWidget(new FiduWarnings(fdStringsAt(answer, "warnings"), false));
    return holder;
}

// Redraws the result column from m_simulation. Clearing first means a new simulation replaces the
// old rows, and that without a simulation the column is empty.
void CorporateTaxPane::showSimulation()
{
    clearLayout(m_result);
    if (!m_simulation)
        return;
    const Json& answer = *m_simulation;
    m_result->addWidget(new FiduKv(Strings::of(u"fd.va.majoration"_s), amountText(answer, "majoration"), true));
    // Kept in a local because the loop's begin() and end() must belong to the same object; two
    // separate calls would give iterators into two different temporaries. The payments below are
    // held for the same reason.
    const Json plans = fdMapAt(answer, "plans");
    for (auto it = plans.begin(); it != plans.end(); ++it) {
        const Json plan = fdMap(it.value());
        // One plan becomes one line: its payments, then the advantage and the bonus where present.
        // A plan with payments a of 100 and b of 200 and no bonus gives "a 100 · b 200" followed
        // by the advantage if there is one, with the amounts in the user's format.
        QStringList parts;
        const Json payments = fdMapAt(plan, "payments");
        for (auto p = payments.begin(); p != payments.end(); ++p)
            parts << json::fromUtf8(p.key()) + u' ' + amountText(payments, p.key());
        if (!json::absent(json::at(plan, "advantage")))
            parts << Strings::of(u"fd.va.advantage"_s).replace(u"{amount}"_s, amountText(plan, "advantage"));
        if (!json::absent(json::at(plan, "bonus")))
            parts << Strings::of(u"fd.va.bonus"_s).replace(u"{amount}"_s, amountText(plan, "bonus"));
        auto* row = new FiduKv(fdCodeLabel(u"fd.va.plan."_s, json::fromUtf8(it.key())), parts.join(u" · "_s));
        row->setObjectName(u"fiduVaPlan"_s);
        m_result->addWidget(row);
    }
    if (const QString note = fdText(answer, "note"); !note.isEmpty())
        m_result->addWidget(
            styledLabel(note, TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted}));
    qCDebug(lcUi).noquote() << "fidu simulation plans" << plans.size();
}

// Sends the tax, the taxpayer and the small-company option, then stores the answer for
// showSimulation(). The busy flag turns away a second press, so two answers cannot arrive in the
// wrong order.
QCoro::Task<void> CorporateTaxPane::simulate()
{
    if (m_busy)
        co_return;
    QPointer<CorporateTaxPane> self(this);
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    m_simulate->setEnabled(false);
    // The typed tax is read and converted while the request is being built. Changing the field,
    // the option or the taxpayer during the wait does not alter what was sent.
    std::function<QCoro::Task<Json>()> request = [api = &m_api, token = m_scope.company.publicToken,
                                                  tax = advancePaymentTax(m_tax->text()), small = m_smallFirstYears,
                                                  taxpayer = m_taxpayer] {
        return api->fidu().fdAdvancePayments(DossierToken{token}, tax, small, taxpayer);
    };
    const std::optional<Json> answer = co_await fiduAsk(this, std::move(request));
    if (!self)
        co_return;
    m_busy = false;
    m_simulate->setEnabled(true);
    // The button is already free again at this point. Without an answer, the previous simulation
    // stays on screen.
    if (!answer)
        co_return;
    m_simulation = fdMap(*answer);
    showSimulation();
}

// Downloads the computation as a file for the scope's fiscal year. Nothing from the page is sent,
// so figures typed in the simulation have no effect on it.
QCoro::Task<void> CorporateTaxPane::csv()
{
    QPointer<CorporateTaxPane> self(this);
    std::exception_ptr failure;
    try {
        DownloadedFile file = co_await m_api.fidu().fdCorporateTaxCsv(m_scope.company.token(), m_scope.fiscalYear.id);
        if (self)
            co_await saveOfficialFile(self, file.fileName, file.bytes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        fiduError(self, failure);
}

// ---- self-employed summary and tax depreciation -------------------------------------------------

QWidget* selfEmployedPane(ApiClient& api, const ObligationsScope& scope)
{
    auto* pane = new QWidget;
    pane->setObjectName(u"fiduIppPane"_s);
    // The token and year are copied out of the scope because it is only a reference here, and the
    // loader's functions can run after this call has returned. The client is kept as a pointer and
    // must outlive the pane.
    ApiClient* client = &api;
    const DossierToken token = scope.company.token();
    const std::int64_t year = scope.fiscalYear.id;
    auto* loader = new FiduLoader(
        u"fiduSelfEmployed"_s,
        [client, token, year]() -> QCoro::Task<Json> { co_return co_await client->fidu().fdSelfEmployed(token, year); },
        [](const Json& raw, std::function<void()>) -> QWidget* {
            const Json answer = fdMap(raw);
            auto* holder = new QWidget;
            auto* column = fiduColumn(holder);
            column->setSpacing(0);
            column->addWidget(new FiduKv(Strings::of(u"fd.ipp.gross_revenue"_s), amountText(answer, "gross_revenue")));
            column->addWidget(new FiduKv(Strings::of(u"fd.ipp.other_income"_s), amountText(answer, "other_income")));
            column->addSpacing(6);
            const Json charges = fdMapAt(answer, "charges");
            // The list fixes both which charges are shown and in what order. Each word is the JSON
            // key and also the end of the label's string key, so a new kind needs its string as
            // well. Kinds in the answer that are not listed here are not shown.
            for (const char* kind :
                 {"goods", "services_and_sundry", "staff_and_social_contributions", "depreciation", "other"})
                column->addWidget(new FiduKv(Strings::of(u"fd.ipp.charges."_s + QString::fromLatin1(kind)),
                                             amountText(charges, kind)));
            column->addSpacing(6);
            column->addWidget(new FiduKv(Strings::of(u"fd.ipp.net_result"_s), amountText(answer, "net_result"), true));
            column->addWidget(new FiduWarnings(fdStringsAt(answer, "notes"), false));
            return holder;
        });
    auto* column = fiduPaneColumn(pane);
    column->addWidget(new FiduSection(u"person",
                                      Strings::of(u"fd.ipp.title"_s).replace(u"{fy}"_s, scope.fiscalYear.code),
                                      Strings::of(u"fd.ipp.subtitle"_s), {}, loader));
    column->addStretch(1);
    return pane;
}

namespace {

// The schedule's rows as the grid reads them: texts as shown, amounts as numbers.
class TaxScheduleRows : public GridRows {
public:
    TaxScheduleRows(std::vector<Json> rows, QString zone) : m_rows(std::move(rows)), m_zone(std::move(zone)) {}
    int count() const override { return int(m_rows.size()); }
    // Columns follow the order set in taxDepreciationPane(). Texts and the notes return from the
    // switch; what falls through is one of the amount columns 2, 4, 5 and 6.
    GridValue value(int row, int column) const override
    {
        const Json& asset = m_rows[std::size_t(row)];
        switch (column) {
        case 0:
            return fdText(asset, "name");
        case 1:
            // The date is formatted when the cell is read, in the language of that moment, but in
            // the time zone fixed when the rows were built.
            return fdDate(json::at(asset, "acquired_on"), AppLocale::instance().code.value(), m_zone);
        case 3:
            return fdText(asset, "method") + u' ' + fdText(asset, "useful_life_years");
        case 7:
            return fdStringsAt(asset, "notes").join(u' ');
        default:
            break;
        }
        // Indexed by column number, with blanks where the switch has already returned, so column 4
        // gives "booked". The table ends at 6 and column 7 is handled above. A column added after
        // it needs a case of its own, or the index would run past the end.
        static const char* const amounts[] = {"", "", "acquisition_cost", "", "booked", "admitted", "excess"};
        const Json* amount = json::at(asset, amounts[column]);
        // An absent amount leaves the cell empty. One that is present but cannot be parsed becomes
        // a default Decimal, so the two cases do not look alike.
        if (json::absent(amount))
            return std::monostate{};
        return Decimal::parse(json::textOf(amount)).value_or(Decimal());
    }

private:
    std::vector<Json> m_rows;
    QString m_zone;
};

} // namespace

QWidget* taxDepreciationPane(ApiClient& api, const ObligationsScope& scope)
{
    auto* pane = new QWidget;
    pane->setObjectName(u"fiduTaxDepPane"_s);
    ApiClient* client = &api;
    // Copied for the same reason as in selfEmployedPane(): the scope reference is not to be used
    // once this function has returned.
    const DossierToken token = scope.company.token();
    const std::int64_t year = scope.fiscalYear.id;
    const QString zone = scope.zone;
    auto* loader = new FiduLoader(
        u"fiduTaxSchedule"_s,
        [client, token, year]() -> QCoro::Task<Json> { co_return co_await client->fidu().fdTaxSchedule(token, year); },
        [zone](const Json& raw, std::function<void()>) -> QWidget* {
            const Json answer = fdMap(raw);
            std::vector<Json> rows = fdListAt(answer, "rows");
            // An empty schedule returns a single sentence, and the totals are left out along with
            // the grid.
            if (rows.empty()) {
                auto* empty = styledLabel(Strings::of(u"fd.taxdep.empty"_s), TextStyle::bodySmall,
                                          {.wrap = true, .tone = TextTone::muted});
                empty->setObjectName(u"fiduTaxDepEmpty"_s);
                return empty;
            }
            auto* holder = new QWidget;
            auto* column = fiduColumn(holder);
            auto* grid = new DataGrid;
            grid->setObjectName(u"fiduTaxDepGrid"_s);
            grid->setGridId(u"fidu_tax_depreciation"_s);
            // The key also completes the heading's string key. The columns cannot be sorted, which
            // keeps the service's order.
            const auto col = [](const QString& key, GridColumnKind kind, double width) {
                GridColumn c = GridColumn::titled(key, u"fd.taxdep.col_"_s + key, kind, width);
                c.sortable = false;
                return c;
            };
            // The position in this list is the column number that TaxScheduleRows::value()
            // receives: 0 asset, 1 acquired, 2 cost, 3 method, 4 booked, 5 admitted, 6 excess, 7
            // notes. The two must be changed together.
            grid->setColumns(
                {col(u"asset"_s, GridColumnKind::text, 220), col(u"acquired"_s, GridColumnKind::text, 100),
                 col(u"cost"_s, GridColumnKind::amount, 120), col(u"method"_s, GridColumnKind::text, 120),
                 col(u"booked"_s, GridColumnKind::amount, 110), col(u"admitted"_s, GridColumnKind::amount, 110),
                 col(u"excess"_s, GridColumnKind::amount, 110), col(u"notes"_s, GridColumnKind::text, 240)});
            grid->setDefaultSort(std::nullopt);
            // Counted before the rows are moved into the model on the next line; afterwards the
            // vector can no longer be relied on for its size.
            const int count = int(rows.size());
            grid->setRows(std::make_shared<TaxScheduleRows>(std::move(rows), zone));
            grid->setFixedHeight(grid->naturalHeight(std::min(count, 18)));
            column->addWidget(grid);
            // The service's totals, not a sum of what is shown.
            const Json totals = fdMapAt(answer, "totals");
            const QString total = Strings::of(u"fd.taxdep.total"_s);
            column->addWidget(new FiduKv(total + u" · "_s + Strings::of(u"fd.taxdep.col_booked"_s),
                                         amountText(totals, "booked"), true));
            column->addWidget(new FiduKv(total + u" · "_s + Strings::of(u"fd.taxdep.col_admitted"_s),
                                         amountText(totals, "admitted"), true));
            column->addWidget(new FiduKv(total + u" · "_s + Strings::of(u"fd.taxdep.col_excess"_s),
                                         amountText(totals, "excess"), true));
            return holder;
        });
    auto* column = fiduPaneColumn(pane);
    column->addWidget(new FiduSection(u"inventory",
                                      Strings::of(u"fd.taxdep.title"_s).replace(u"{fy}"_s, scope.fiscalYear.code),
                                      Strings::of(u"fd.taxdep.subtitle"_s), {}, loader));
    column->addStretch(1);
    return pane;
}

// ---- appropriation ------------------------------------------------------------------------------

AppropriationPane::AppropriationPane(ApiClient& api, ObligationsScope scope, std::function<void()> onBooked,
                                     QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(std::move(scope)), m_onBooked(std::move(onBooked))
{
    setObjectName(u"fiduAppropriationPane"_s);
    auto* body = new QWidget;
    auto* column = fiduColumn(body);
    column->setSpacing(8);
    auto* proposalHolder = new QWidget;
    m_area = fiduColumn(proposalHolder);
    column->addWidget(proposalHolder);
    auto* fields = new QWidget;
    auto* flow = new FlowLayout(12, fields);
    // The kinds come from the rules, and each one keys its field in m_fields. book() sends the
    // texts under these keys and matches the invalid ones by them, so a kind added to the rules
    // gets its field here without further change.
    for (const QString& kind : appropriationKinds()) {
        auto* field = typedField(u"fiduAppr_"_s + kind, 200);
        m_fields.insert(kind, field);
        flow->addWidget(labelledField(Strings::of(u"fd.appr.field."_s + kind), field));
    }
    column->addWidget(fields);
    m_refusal = fiduRefusal(u"fiduApprRefusal"_s, u"fd.obl.unreadable"_s);
    column->addWidget(m_refusal);
    m_book = fiduButton(u"fiduApprBook"_s, u"fd.appr.book"_s, u"post_add", ButtonVariant::Filled);
    connect(m_book, &QPushButton::clicked, this, [this] { launch(book(), u"fidu appropriation"_s); });
    column->addWidget(m_book, 0, Qt::AlignLeft);
    auto* pane = fiduPaneColumn(this);
    pane->addWidget(new FiduSection(u"call_split",
                                    Strings::of(u"fd.appr.title"_s).replace(u"{fy}"_s, m_scope.fiscalYear.code),
                                    Strings::of(u"fd.appr.subtitle"_s), {}, body));
    pane->addStretch(1);
    // Comes after the fields are made, because the proposal writes into the legal reserve's field
    // when it arrives.
    reload();
}

// Fetches the proposal again and replaces only its rows. The input fields are outside m_area and
// keep their text, which is why book() clears them itself before calling this.
void AppropriationPane::reload()
{
    clearLayout(m_area);
    ApiClient* client = &m_api;
    const DossierToken token = m_scope.company.token();
    const std::int64_t year = m_scope.fiscalYear.id;
    m_area->addWidget(new FiduLoader(
        u"fiduAppropriation"_s,
        [client, token, year]() -> QCoro::Task<Json> {
            co_return co_await client->fidu().fdAppropriation(token, year);
        },
        [this](const Json& answer, std::function<void()>) { return proposal(fdMap(answer)); }));
}

QWidget* AppropriationPane::proposal(const Json& answer)
{
    // The suggestion goes only into an empty field, so a typed reserve is not overwritten. The
    // lookup gives a null pointer if the rules have no such kind, and the prefill is then skipped.
    if (QLineEdit* reserve = m_fields.value(u"legal_reserve"_s); reserve && reserve->text().isEmpty())
        reserve->setText(legalReservePrefill(answer));
    auto* holder = new QWidget;
    auto* column = fiduColumn(holder);
    column->setSpacing(0);
    // Pairs each JSON key with its label's string key and a flag passed on to the row. The order
    // of this table is the order on screen, whatever the order in the answer.
    const std::pair<const char*, std::pair<QString, bool>> rows[] = {
        {"result", {u"fd.appr.result"_s, true}},
        {"previous_retained", {u"fd.appr.previous_retained"_s, false}},
        {"capital", {u"fd.appr.capital"_s, false}},
        {"legal_reserve", {u"fd.appr.legal_reserve"_s, false}},
        {"legal_reserve_suggested", {u"fd.appr.legal_reserve_suggested"_s, false}},
        {"available", {u"fd.appr.available"_s, true}},
        {"already_appropriated", {u"fd.appr.already"_s, false}},
    };
    for (const auto& [key, label] : rows)
        column->addWidget(new FiduKv(Strings::of(label.first), amountText(answer, key), label.second));
    column->addWidget(new FiduWarnings(fdStringsAt(answer, "warnings"), false));
    return holder;
}

// Books the typed amounts, which makes this an action with an effect in the dossier's books. It
// checks the whole form first, sends one request, and only after an answer clears the fields,
// fetches a new proposal and notifies the owner.
QCoro::Task<void> AppropriationPane::book()
{
    // Keeps a second press from posting the same appropriation twice while the first is still
    // running.
    if (m_busy)
        co_return;
    QHash<QString, QString> typed;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        typed.insert(it.key(), it.value()->text());
    const FormBody body = appropriationBody(typed);
    // All the fields are gone through, not just the invalid ones, so marks left by an earlier
    // attempt disappear once a field is corrected.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        markInvalid(it.value(), body.invalid.contains(it.key()));
    m_refusal->setVisible(!body.ok());
    if (!body.ok())
        co_return;
    QPointer<AppropriationPane> self(this);
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    m_book->setEnabled(false);
    std::function<QCoro::Task<Json>()> request = [api = &m_api, token = m_scope.company.publicToken,
                                                  year = m_scope.fiscalYear.id, amounts = body.body] {
        return api->fidu().fdAppropriate(DossierToken{token}, year, amounts);
    };
    const std::optional<Json> answer = co_await fiduAsk(this, std::move(request));
    if (!self)
        co_return;
    m_busy = false;
    m_book->setEnabled(true);
    // Without an answer the typed amounts stay, ready for another attempt, and neither the
    // proposal nor the owner is told of a booking.
    if (!answer)
        co_return;
    fiduDone(this, Strings::of(u"fd.appr.booked"_s).replace(u"{id}"_s, fdText(fdMap(*answer), "id")));
    // The fields must be empty before the new proposal arrives, because proposal() fills the legal
    // reserve only when its field is empty. Left in place, the old amount would stand there, ready
    // to be booked again.
    for (QLineEdit* field : std::as_const(m_fields))
        field->clear();
    reload();
    qCDebug(lcUi) << "fidu appropriation booked";
    // Called after the pane has cleared its fields and asked for the new proposal. The callback is
    // optional, hence the test.
    if (m_onBooked)
        m_onBooked();
}

// ---- settings -----------------------------------------------------------------------------------

FiduSettingsPane::FiduSettingsPane(ApiClient& api, ObligationsScope scope, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(std::move(scope))
{
    setObjectName(u"fiduSettingsPane"_s);
    ApiClient* client = &m_api;
    const DossierToken token = m_scope.company.token();
    auto* pane = fiduPaneColumn(this);
    // The form is built from the dossier once it has arrived, so the pane has no fields and no
    // save button until then. save() allows for this by testing m_form.
    pane->addWidget(new FiduLoader(
        u"fiduSettings"_s,
        [client, token]() -> QCoro::Task<Json> { co_return co_await client->fidu().fdCompanyRaw(token); },
        [this](const Json& dossier, std::function<void()>) { return form(dossier); }));
    pane->addStretch(1);
}

QWidget* FiduSettingsPane::form(const Json& dossier)
{
    // Only the first dossier fills m_form. If the form is built again, it starts from the values
    // kept here, so picks already made in it are not replaced by the stored ones.
    if (!m_form)
        m_form = fiduSettingsForm(dossier);
    FiduSettingsForm& form = *m_form;
    auto* body = new QWidget;
    auto* column = fiduColumn(body);
    column->setSpacing(8);
    // Makes a labelled field and also registers it in m_fields, which is how save() finds it. The
    // name must be a key of the form's texts. The hint depends on the name: "general_meeting_date"
    // ends in "_date" and gets the date pattern, while "tolerance" gets none.
    const auto text = [&](const QString& field, int width) -> QWidget* {
        const QString hint = field == u"commercial_court" ? u"Mons"_s
                             : field.endsWith(u"_date")   ? u"AAAA-MM-JJ"_s
                                                          : QString();
        auto* edit = typedField(u"fdSetting_"_s + field, width, hint);
        edit->setText(form.texts.value(field));
        m_fields.insert(field, edit);
        return labelledField(Strings::of(u"fd.settings."_s + field), edit);
    };
    // Puts a heading and a wrapping row of controls into the form. The controls come without a
    // parent and get one when they are added to the row.
    const auto group = [&](const QString& key, const QList<QWidget*>& controls) {
        column->addWidget(weightedLabel(styledLabel(Strings::of(key), TextStyle::bodyMedium), QFont::Bold));
        auto* holder = new QWidget;
        auto* flow = new FlowLayout(12, holder);
        for (QWidget* control : controls)
            flow->addWidget(control);
        column->addWidget(holder);
    };
    m_liquidation = new QCheckBox(Strings::of(u"fd.settings.in_liquidation"_s));
    m_liquidation->setObjectName(u"fdSettingLiquidation"_s);
    m_liquidation->setChecked(form.inLiquidation);
    // A stored code the select lacks shows as automatic and goes back as stored until a pick.
    const QStringList codes{u"fr"_s, u"nl"_s, u"de"_s};
    auto* language = fiduSelect(u"fdSettingLanguage"_s,
                                {{QString(), Strings::of(u"fd.settings.language_auto"_s)},
                                 {u"fr"_s, u"FR"_s},
                                 {u"nl"_s, u"NL"_s},
                                 {u"de"_s, u"DE"_s}},
                                codes.contains(form.language) ? form.language : QString(),
                                [this](const QVariant& v) { m_form->language = v.toString(); });
    language->setToolTip(Strings::of(u"fd.settings.language_hint"_s));
    // Three states are kept apart: no answer is the empty value, true is "yes" and false is "no".
    // The pick below maps the empty value back to nullopt, so an unanswered question is not saved
    // as a "no".
    const QString previous = form.previousIdentical ? (*form.previousIdentical ? u"yes"_s : u"no"_s) : QString();
    auto* identical = fiduSelect(u"fdSettingPrevious"_s,
                                 {{QString(), Strings::of(u"fd.settings.unanswered"_s)},
                                  {u"yes"_s, Strings::of(u"fd.settings.yes"_s)},
                                  {u"no"_s, Strings::of(u"fd.settings.no"_s)}},
                                 previous, [this](const QVariant& v) {
                                     const QString pick = v.toString();
                                     m_form->previousIdentical =
                                         pick.isEmpty() ? std::nullopt : std::optional<bool>(pick == u"yes");
                                 });
    group(u"fd.settings.group_bnb"_s,
          {text(u"commercial_court"_s, 260), text(u"articles_filing_date"_s, 200), text(u"general_meeting_date"_s, 200),
           text(u"aa_contact_email"_s, 260), m_liquidation,
           labelledField(Strings::of(u"fd.settings.language"_s), language),
           labelledField(Strings::of(u"fd.settings.previous_identical"_s), identical), text(u"employees"_s, 260)});
    group(u"fd.settings.group_intervat"_s, {text(u"contact_email"_s, 260), text(u"contact_phone"_s, 200)});
    group(u"fd.settings.group_vat"_s, {text(u"tolerance"_s, 200), text(u"prorata_provisional"_s, 200),
                                       text(u"prorata_year"_s, 140), text(u"prorata_pct"_s, 160)});
    m_reduced = new QCheckBox(Strings::of(u"fd.settings.reduced_rate"_s));
    m_reduced->setObjectName(u"fdSettingReduced"_s);
    m_reduced->setChecked(form.reducedRate);
    group(u"fd.settings.group_isoc"_s, {text(u"car_pct"_s, 220), m_reduced});
    m_refusal = fiduRefusal(u"fdSettingsRefusal"_s, u"fd.obl.unreadable"_s);
    column->addWidget(m_refusal);
    auto* save = fiduButton(u"fdSettingsSave"_s, u"common.save"_s, u"save", ButtonVariant::Filled);
    m_save = save;
    // A form built while a save is running starts with its button disabled. save() enables it
    // again when the request ends.
    save->setEnabled(!m_saving);
    // The local button named save hides the method of the same name, so the call has to go through
    // this.
    connect(save, &QPushButton::clicked, this, [this] { launch(this->save(), u"fidu settings save"_s); });
    column->addWidget(save, 0, Qt::AlignLeft);
    return new FiduSection(u"tune", Strings::of(u"fd.settings.title"_s), Strings::of(u"fd.settings.subtitle"_s), {},
                           body);
}

// Gathers the form, checks it and sends it whole. The two selects have already written their picks
// into m_form, while the texts and the two checkboxes are read back only here.
QCoro::Task<void> FiduSettingsPane::save()
{
    // m_form is set when the form is built, so testing it also ensures that the checkboxes and the
    // refusal label used below exist. The second test allows one save at a time.
    if (!m_form || m_saving)
        co_return;
    // The fields are copied into m_form before the body is made from it. The typed texts therefore
    // stay in m_form even when the check below refuses them or the request gets no answer.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        m_form->texts[it.key()] = it.value()->text();
    m_form->inLiquidation = m_liquidation->isChecked();
    m_form->reducedRate = m_reduced->isChecked();
    const FormBody body = fiduSettingsBody(*m_form);
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        markInvalid(it.value(), body.invalid.contains(it.key()));
    m_refusal->setVisible(!body.ok());
    if (!body.ok())
        co_return;
    QPointer<FiduSettingsPane> self(this);
    const FiduKeepFocus keepFocus(this);
    m_saving = true;
    if (m_save)
        m_save->setEnabled(false);
    // Holds its own copy of the settings and the token, so edits made during the wait are not part
    // of this save and go out with the next one.
    std::function<QCoro::Task<Json>()> request = [api = &m_api, token = m_scope.company.publicToken,
                                                  settings = body.body] {
        return api->fidu().fdUpdateCompanySettings(DossierToken{token}, settings);
    };
    const std::optional<Json> answer = co_await fiduAsk(this, std::move(request));
    if (!self)
        co_return;
    m_saving = false;
    if (m_save)
        m_save->setEnabled(true);
    if (answer)
        fiduDone(this, Strings::of(u"fd.settings.saved"_s));
}

} // namespace kv
