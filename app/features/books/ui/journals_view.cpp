/*
 * Shows a company's journals, its document series and its journal rules on one page, and carries
 * out the edits made there. A live query loads the three lists through fetch, and each new value
 * is turned into a fresh widget tree by buildPage, so handlers change data on the service and run
 * the query again rather than patch widgets. While a request runs, a shared busy mark switches off
 * the controls concerned, both in the card list and in the data grid. Handlers are coroutines that
 * can outlast the view, so they hold a guarded pointer to it and test that pointer after waiting.
 */
#include "features/books/ui/journals_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/books/ui/journal_editor.h"
#include "features/books/ui/journal_rules.h"
#include "features/books/ui/series_assign_dialog.h"
#include "features/books/ui/trash_snack.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/journal_chip.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/grid/data_grid.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "offline/offline_hub.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/dossier_records.h"
#include "services/endpoints/history.h"
#include "shell/shortcut_dispatcher.h"
#include "shell/shortcut_table.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/theme_catalogue.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Fixed width of the chip cell, so the journal names in successive rows start at the same x
// position whatever the length of the code.
constexpr int kJvChipCell = 92;
// These three colours are computed once, when the file's statics are initialised; journalsMutedInk
// below reads the palette at each call instead.
const QColor kDefaultBadge = toneColour(Tone::violet);
const QColor kSaleInk = toneColour(Tone::green);
const QColor kPurchaseInk = toneColour(Tone::amber);

QColor journalsMutedInk() { return roleColour(ThemeHub::instance().palette(), PaletteRole::inkMuted); }

// Takes the colour as a function, so a caller can pass one that looks up the palette when called.
// The text is plain, so a label typed as "<b>Bank</b>" shows its angle brackets instead of turning
// bold. A width of 0 leaves the label free to size itself; a positive one fixes it.
ToneLabel* jvTone(const QString& text, std::function<QColor()> colour, TextStyle style, int width = 0)
{
    auto* label = new ToneLabel(std::move(colour));
    label->setWordWrap(false);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(TextStyles::font(style));
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

QFont jvAmountFont(int pixelSize)
{
    QFont font = TextStyles::font(TextStyle::amount);
    font.setPixelSize(pixelSize);
    return font;
}

// Returns a button without a parent; the layout it is added to gives it one and, with that, an
// owner.
QToolButton* jvIconButton(const QString& objectName, QStringView iconName, PaletteRole role, const QString& tooltip)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(makeIcon(iconName, role));
    button->setToolTip(tooltip);
    return button;
}

// The journals as the data grid reads them.
class JournalGridRows : public GridRows {
public:
    // Takes its own copy of the journals, so the grid's rows stay valid after the query's data has
    // been replaced.
    explicit JournalGridRows(std::vector<Journal> journals) : m_journals(std::move(journals)) {}
    // Does no range check: row must lie between 0 and count() - 1.
    const Journal& at(int row) const { return m_journals[size_t(row)]; }
    int count() const override { return int(m_journals.size()); }
    // The case numbers are positions in the column list that journalsGrid passes to setColumns: 0
    // is type, 6 the entry count, 8 the active flag. Moving a column there means moving its case
    // here. Column 0 yields the type's position as a number, so the types compare in that order
    // and not by their wording. Absent optional values become empty strings.
    GridValue value(int row, int column) const override
    {
        const Journal& j = at(row);
        switch (column) {
        case 0:
            return Decimal(journals::typePosition(j.type));
        case 1:
            return j.code;
        case 2:
            return j.label;
        case 3:
            return j.description.value_or(QString());
        case 4:
            return j.controlAccount ? j.controlAccount->number + u" · "_s + j.controlAccount->label : QString();
        case 5:
            return j.iban.value_or(QString());
        case 6:
            return Decimal(j.entriesCount);
        case 7:
            return j.isDefault;
        case 8:
            return j.isActive;
        default:
            return std::monostate{};
        }
    }
    // Gives column 0 the type's name to display in place of the position number that value()
    // returns; nullopt leaves the other columns without a text of their own.
    std::optional<QString> text(int row, int column) const override
    {
        if (column == 0)
            return journals::typeLabel(at(row).type);
        return std::nullopt;
    }
    // The key is the journal's id, which stays the same when a reload puts the journal on another
    // row.
    QString key(int row) const override { return QString::number(at(row).id); }
    // Inactive journals are muted; nullopt leaves active ones in the ordinary style.
    std::optional<GridRowStyle> style(int row) const override
    {
        if (at(row).isActive)
            return std::nullopt;
        GridRowStyle muted;
        muted.muted = true;
        return muted;
    }

private:
    std::vector<Journal> m_journals;
};

} // namespace

// Stacks the children top to bottom in list order and makes them the card's own, so a caller must
// not reuse or delete them. An empty hint adds no line at all, which is how journalGroup gets a
// card with just a title.
QWidget* journalsSectionCard(const QString& title, const QString& hint, const QList<QWidget*>& children,
                             const QString& objectName)
{
    auto* card = new FormCard;
    card->setObjectName(objectName);
    auto* column = new QVBoxLayout(card);
    const int pad = Spacing::card();
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(4);
    auto* heading = styledLabel(title, TextStyle::titleMedium);
    heading->setObjectName(u"sectionTitle"_s);
    column->addWidget(heading);
    if (!hint.isEmpty()) {
        auto* small = jvTone(hint, journalsMutedInk, TextStyle::bodySmall);
        // Undoes the single-line setting made by jvTone, since a hint may need several lines.
        small->setWordWrap(true);
        column->addWidget(small);
    }
    column->addSpacing(6);
    for (QWidget* child : children)
        column->addWidget(child);
    return card;
}

// Members are initialised in the order the class declares them, so m_company has to be declared
// before m_token: the token is read from the stored company, because the parameter has been moved
// from by then.
JournalsView::JournalsView(ApiClient& api, Company company, OfflineHub* offline, QWidget* parent)
    : QWidget(parent), m_api(api), m_offline(offline), m_company(std::move(company)), m_token(m_company.token())
{
    setObjectName(u"journalsView"_s);
    // The query calls fetch on this view, which is why the destructor disposes of it explicitly.
    m_query = new LiveQuery<JournalsData>([this] { return fetch(); }, {}, this);

    auto* column = new QVBoxLayout(this);
    const int margin = Spacing::page();
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(Spacing::gap());

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* title = styledLabel(Strings::of(u"journals.title"_s), TextStyle::titleLarge);
    title->setObjectName(u"journalsTitle"_s);
    QFont semiBold = title->font();
    semiBold.setWeight(QFont::DemiBold);
    title->setFont(semiBold);
    header->addWidget(title);
    auto* subtitle = jvTone(Strings::of(u"journals.subtitle"_s), journalsMutedInk, TextStyle::bodySmall);
    header->addWidget(subtitle, 1, Qt::AlignVCenter | Qt::AlignLeft);
    auto* refresh = jvIconButton(u"journalsRefresh"_s, icon::refresh, PaletteRole::inkMuted,
                                 Shortcuts::tip(Strings::of(u"common.refresh"_s), u"refresh"_s));
    connect(refresh, &QToolButton::clicked, this, [this] { m_query->run(); });
    header->addWidget(refresh);
    auto* create = new PrimaryButton(
        Strings::of(u"journals.new"_s), [this] { launch(editJournal(std::nullopt), u"journals new"_s); },
        makeIcon(icon::add, PaletteRole::onAccent));
    create->setObjectName(u"journalsNew"_s);
    create->setToolTip(Shortcuts::tip(Strings::of(u"journals.new"_s), u"create"_s));
    header->addWidget(create);
    column->addLayout(header);

    // Connects the query to the page: buildPage makes the widgets for loaded data, and the last
    // callback runs the query again.
    auto* results = new LiveResults<JournalsData>(
        m_query, [this](const JournalsData& data) { return buildPage(data); }, [this] { m_query->run(); });
    results->setObjectName(u"journalsResults"_s);
    column->addWidget(results, 1);

    // The handler names "refresh" and "create" are the same ones the two button tooltips pass to
    // Shortcuts::tip, so they have to change together. Each handler does exactly what its button
    // does.
    m_shortcuts = new ShortcutScope(
        this, ShortcutHandlers{{u"refresh"_s, [this] { m_query->run(); }},
                               {u"create"_s, [this] { launch(editJournal(std::nullopt), u"journals new"_s); }}});
    // The grid layout follows the appearance preference at every build.
    connect(&AppPreferences::instance().state, &NotifierBase::changed, this, [this] {
        // Sets the query to a copy of the value it already holds, so the page is built again for
        // the new preference without asking the service. Before the first load there is no value
        // and nothing to rebuild.
        if (m_query->value())
            m_query->set(JournalsData(*m_query->value()));
    });
    // Started last, once the results widget and the shortcuts are in place to receive its outcome.
    m_query->run();
}

// Runs before QWidget's destructor deletes the children, so the query is stopped while the members
// that fetch reads still exist.
JournalsView::~JournalsView() { m_query->dispose(); }

// A QCoro task starts when it is called, so the three requests overlap and the awaits below just
// collect the results in order. An error is seen when its own task is awaited: if the rules fail
// after 50 ms and the journals take 200 ms, the load fails at about 200 ms.
QCoro::Task<JournalsData> JournalsView::fetch()
{
    ApiClientBookkeeping& books = m_api.bookkeeping();
    const DossierToken token = m_token;
    // The three lists are asked for at once; the load fails with the first failure.
    auto journalsTask = books.journals(token);
    auto rulesTask = books.journalRules(token);
    auto seriesTask = books.documentSeries(token);
    JournalsData data;
    data.journals = co_await std::move(journalsTask);
    data.rules = co_await std::move(rulesTask);
    data.series = co_await std::move(seriesTask);
    co_return data;
}

void JournalsView::message(const QString& text, bool error)
{
    MessageBar::show(this, text, error ? kErrorBarColour : kSavedBarColour, kSaveMessageTime);
}

// An id marks that row, or one of the BusyMark constants for work that has no row yet; nullopt
// clears the mark. The state reaches the screen by two routes: applyBusy for the widgets of the
// list, and busyChanged for the grid, which repaints and asks for its row actions again.
void JournalsView::setBusy(std::optional<std::int64_t> id)
{
    if (id)
        m_busy.set(*id);
    else
        m_busy.clear();
    applyBusy();
    Q_EMIT busyChanged();
}

// Brings the registered controls in line with m_busy. It can be called at any time and more than
// once, because it sets each control from the current mark rather than flipping it. Entries whose
// widget has been deleted are skipped.
void JournalsView::applyBusy()
{
    for (const auto& [id, control] : m_rowControls) {
        if (!control)
            continue;
        const bool busy = m_busy.rowBusy(id);
        // Off while its row's work runs, a control keeps the keyboard it had: the rows made again
        // once the work ends give it to the control standing in its place. A switch turns itself
        // off so.
        if (auto* toggle = qobject_cast<KvSwitch*>(control.data()))
            toggle->setInteractive(!busy);
        else
            setEnabledKeepingFocus(control, !busy);
    }
    for (const auto& button : m_assignButtons)
        if (button)
            setEnabledKeepingFocus(button, !m_busy.assignBusy());
}

// Shared frame for changes that need no dialog on failure: mark the row, do the work, clear the
// mark, then reload, or show the error text. The action is taken by value and so lives in this
// coroutine's frame; its lambda is itself a coroutine that reads its captures through the stored
// closure, which must therefore outlast the await.
QCoro::Task<void> JournalsView::run(std::int64_t id, Operation action)
{
    QPointer<JournalsView> self(this);
    setBusy(id);
    std::optional<QString> failure;
    try {
        co_await action();
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The view may have been closed during the request; from here on members are used, so the
    // coroutine has to stop.
    if (!self)
        co_return;
    // Cleared before the outcome is looked at, so the controls come back after a failure too, when
    // no reload follows to rebuild them.
    setBusy(std::nullopt);
    if (failure) {
        message(*failure, true);
        co_return;
    }
    m_query->run();
}

// Offers to bring back a deleted record; resource names the kind of record, such as "journals" or
// "journal_rules". The undo step captures the client, token and id instead of the view, so it can
// still run after the page is closed. Only the reload needs the view, and it is left out when the
// view is gone.
void JournalsView::offerUndo(const QString& resource, std::int64_t id)
{
    QPointer<JournalsView> self(this);
    QPointer<OfflineHub> offline = m_offline;
    ApiClient* api = &m_api;
    const DossierToken token = m_token;
    showTrashSnack(
        this,
        [self] {
            if (self)
                self->m_query->run();
        },
        [api, offline, token, id, resource]() {
            UndoStep restore = [api, token, id, resource]() {
                return api->history().restoreTrash(token, resource, id);
            };
            return undoDeletion(offline.data(), token, id, resource, std::move(restore));
        });
}

// Resolves to true just for the delete answer. Cancel gives false, and a dialog closed without an
// answer, an answer of another type or a missing navigator count as a no as well. The text is
// passed by value because the coroutine keeps it while the dialog is open.
QCoro::Task<bool> JournalsView::confirm(QString text)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return false;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"journalsConfirm"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setContentText(text);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(Strings::of(u"common.delete"_s), u"confirm"_s, true, true);
    DialogOptions options;
    options.name = u"journalsConfirm"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

// Loads the accounts on first use and answers from m_accounts afterwards. The member is set once
// the request has succeeded, so after a failure the next call asks again. Callers get a copy,
// which they can move into an editor without emptying the stored list.
QCoro::Task<std::vector<Account>> JournalsView::loadAccounts()
{
    if (!m_accounts) {
        std::vector<Account> loaded = co_await m_api.bookkeeping().accounts(m_token);
        m_accounts = std::move(loaded);
    }
    co_return std::vector<Account>(*m_accounts);
}

// Opens the editor and resolves, when it closes, to the journal as the service returned it, or to
// nullopt if nothing was saved. A journal passed in is updated; without one the save creates a new
// journal, with the presets as starting values.
QCoro::Task<std::optional<Journal>> JournalsView::openEditor(std::optional<Journal> journal,
                                                             std::vector<Account> accounts,
                                                             journals::JournalEditorModel::Presets presets)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return std::nullopt;
    QPointer<JournalsView> self(this);
    // Shared between the save callback, which fills it, and the code after the dialog, which reads
    // it. The callback can run more than once, for instance when a refused body is corrected and
    // sent again.
    auto saved = std::make_shared<std::optional<Journal>>();
    // Taken before the journal is moved into the editor below; the moved-from object must not be
    // asked for its id.
    const std::optional<std::int64_t> id = journal ? std::optional(journal->id) : std::nullopt;
    // The editor stays open while the service handles its body, under the view's busy mark.
    JournalEditor::Save save = [self, saved, id](Json body) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        ApiClientBookkeeping& books = self->m_api.bookkeeping();
        const DossierToken token = self->m_token;
        // A new journal has no id yet, so a constant reserved for that case stands in as the mark.
        self->setBusy(id.value_or(journals::BusyMark::kNewJournal));
        std::optional<QString> refusal;
        try {
            if (id) {
                Journal answer = co_await books.updateJournal(token, *id, std::move(body));
                *saved = std::move(answer);
            } else {
                Journal answer = co_await books.createJournal(token, std::move(body));
                *saved = std::move(answer);
            }
        } catch (const std::exception& e) {
            refusal = failureText(e);
        }
        if (self)
            self->setBusy(std::nullopt);
        // Carries the error text back to the editor; nullopt means no refusal.
        co_return refusal;
    };
    auto* editor = new JournalEditor(std::move(journal), std::move(accounts), std::move(presets), std::move(save));
    DialogOptions options;
    options.name = u"journalEditor"_s;
    qCDebug(lcUi).noquote() << "journal editor" << (id ? QString::number(*id) : u"new"_s);
    co_await navigator->showDialog(editor, options);
    if (*saved)
        qCDebug(lcUi).noquote() << "journal saved" << (*saved)->id << "label" << (*saved)->label;
    co_return std::optional<Journal>(*saved);
}

// nullopt starts a new journal, which is how the create button and shortcut call it. The message
// and the reload follow only when something was saved, so closing the editor unchanged leaves the
// page as it is.
QCoro::Task<void> JournalsView::editJournal(std::optional<Journal> journal)
{
    QPointer<JournalsView> self(this);
    std::vector<Account> accounts = co_await loadAccounts();
    if (!self)
        co_return;
    journals::JournalEditorModel::Presets none;
    const std::optional<Journal> saved = co_await openEditor(std::move(journal), std::move(accounts), none);
    if (!self || !saved)
        co_return;
    message(Strings::of(u"journals.saved"_s), false);
    m_query->run();
}

// Used by the list's switch, the grid's action and the offer in deleteJournal to switch a journal
// off instead.
QCoro::Task<void> JournalsView::toggleJournal(Journal journal, bool active)
{
    ApiClient& api = m_api;
    const DossierToken token = m_token;
    const std::int64_t id = journal.id;
    // The reference is bound to the client itself and not to the view or a local, so the operation
    // does not depend on the view staying open. The body holds the one field to change, for
    // example {"is_active": false}.
    Operation change = [&api, token, id, active]() -> QCoro::Task<void> {
        Json body = Json::object();
        body["is_active"] = active;
        co_await api.bookkeeping().updateJournal(token, id, std::move(body));
    };
    co_await run(id, std::move(change));
}

// Does not go through run(), because a failure here leads to a second dialog and not to a message
// bar. The row stays marked busy from the request until that dialog is answered.
QCoro::Task<void> JournalsView::deleteJournal(Journal journal)
{
    QPointer<JournalsView> self(this);
    const QString question = Strings::of(u"journals.delete_confirm"_s, {{u"code"_s, journal.code}});
    const bool yes = co_await confirm(question);
    if (!yes || !self)
        co_return;
    setBusy(journal.id);
    ApiClient& api = m_api;
    const DossierToken token = m_token;
    const std::int64_t id = journal.id;
    // The error text is kept and dealt with after the try block, as C++ does not allow co_await
    // inside a catch handler and the dialog has to be awaited.
    std::optional<QString> refusal;
    try {
        co_await api.bookkeeping().deleteJournal(token, id);
    } catch (const std::exception& e) {
        refusal = failureText(e);
    }
    if (!self)
        co_return;
    if (!refusal) {
        // The undo offer and the reload are both started before the mark is cleared, so the
        // deleted journal's controls remain off up to that point.
        offerUndo(u"journals"_s, id);
        m_query->run();
        setBusy(std::nullopt);
        co_return;
    }
    // The service keeps journals that hold entries: offer to switch it off instead.
    bool deactivate = false;
    if (Navigator* navigator = Navigator::of(this)) {
        auto* dialog = new AlertDialog;
        dialog->setObjectName(u"journalCannotDelete"_s);
        dialog->setTone(DialogTone::danger);
        dialog->setIcon(makeIcon(icon::errorOutline, PaletteRole::error));
        dialog->setTitle(Strings::of(u"journals.cannot_delete"_s));
        dialog->setContentText(*refusal);
        dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
        dialog->addAnswer(Strings::of(u"journals.deactivate"_s), u"deactivate"_s, true, true);
        DialogOptions options;
        options.name = u"journalCannotDelete"_s;
        const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
        // Switches off just on an explicit true; a cancelled or dismissed dialog leaves the
        // journal unchanged.
        deactivate = answer && answer->typeId() == QMetaType::Bool && answer->toBool();
    }
    if (!self)
        co_return;
    if (deactivate)
        co_await toggleJournal(journal, false);
    // Needed when the user declines: nothing else clears the mark set before the request. After
    // toggleJournal it is already clear, and clearing it again changes nothing.
    if (self)
        setBusy(std::nullopt);
}

// Same course as toggleJournal, with the rule's id as the busy mark and the rule endpoint for the
// request.
QCoro::Task<void> JournalsView::toggleRule(JournalRule rule, bool active)
{
    ApiClient& api = m_api;
    const DossierToken token = m_token;
    const std::int64_t id = rule.id;
    Operation change = [&api, token, id, active]() -> QCoro::Task<void> {
        Json body = Json::object();
        body["is_active"] = active;
        co_await api.bookkeeping().updateJournalRule(token, id, std::move(body));
    };
    co_await run(id, std::move(change));
}

QCoro::Task<void> JournalsView::deleteRule(JournalRule rule)
{
    QPointer<JournalsView> self(this);
    const QString question = Strings::of(u"journals.rule_delete_confirm"_s);
    const bool yes = co_await confirm(question);
    if (!yes || !self)
        co_return;
    ApiClient& api = m_api;
    const DossierToken token = m_token;
    const std::int64_t id = rule.id;
    // The undo offer is part of the operation, after the awaited request: if that throws, the
    // offer is skipped and run() reports the error. On success the offer appears before run()
    // clears the mark and reloads.
    Operation removal = [self, &api, token, id]() -> QCoro::Task<void> {
        co_await api.bookkeeping().deleteJournalRule(token, id);
        if (self)
            self->offerUndo(QStringLiteral("journal_rules"), id);
    };
    co_await run(id, std::move(removal));
}

// Ties a document series to a journal by creating a rule. The dialog answers with a map that
// either asks for a new journal or names an existing one; both branches end in target, and an
// empty target stops the work without a message.
QCoro::Task<void> JournalsView::assignSeries(DocumentSeries series)
{
    QPointer<JournalsView> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator || !m_query->value())
        co_return;
    // Copied because a reload may replace the query's value while the dialog is open. The local
    // shares its name with the namespace, yet journals:: below still finds the namespace, since
    // lookup before :: ignores variables.
    const std::vector<Journal> journals = m_query->value()->journals;
    auto* dialog = new SeriesAssignDialog(series, journals::assignCandidates(series, journals));
    DialogOptions options;
    options.name = u"seriesAssignDialog"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    if (!self || !answer || answer->typeId() != QMetaType::QVariantMap)
        co_return;
    // A missing key reads as an invalid variant, which converts to false or 0, so a map without
    // "create" goes to the second branch.
    const QVariantMap choice = answer->toMap();
    std::optional<Journal> target;
    if (choice.value(u"create"_s).toBool()) {
        std::vector<Account> accounts = co_await loadAccounts();
        if (!self)
            co_return;
        // The new journal starts with the series' type, which is held fixed, and with a suggested
        // code and label. The code is suggested with the current journals at hand.
        journals::JournalEditorModel::Presets presets;
        presets.type = series.journalType();
        presets.code = journals::suggestCode(series, journals);
        presets.label = journals::suggestLabel(series);
        presets.typeFixed = true;
        // Left empty on purpose: an editor opened without a journal creates one.
        std::optional<Journal> fresh;
        target = co_await openEditor(std::move(fresh), std::move(accounts), std::move(presets));
    } else {
        // Looks the id up in the copy taken earlier; an id that is not in it leaves target empty.
        const std::int64_t chosen = choice.value(u"journal_id"_s).toLongLong();
        for (const Journal& j : journals)
            if (j.id == chosen)
                target = j;
    }
    if (!self || !target)
        co_return;
    ApiClient& api = m_api;
    const DossierToken token = m_token;
    // The rule's body needs the journal's id, so a new journal has to be saved before this point.
    const Json rule = journals::seriesRuleBody(series, target->id);
    const QString saved = Strings::of(u"journals.rule_saved"_s, {{u"code"_s, target->code}});
    Operation creation = [self, &api, token, rule, saved]() -> QCoro::Task<void> {
        // Captures are const inside a lambda that is not mutable, so the body is copied before it
        // can be moved into the request.
        Json body = rule;
        co_await api.dossierRecords().createJournalRule(token, std::move(body));
        if (self)
            self->message(saved, false);
    };
    // The rule has no id yet; the constant takes its place as the busy mark.
    co_await run(journals::BusyMark::kSeriesRule, std::move(creation));
}

// ---- the page ---------------------------------------------------------------------------------

QWidget* JournalsView::buildPage(const JournalsData& data)
{
    qCDebug(lcUi).noquote() << "journals shown" << data.journals.size();
    // Each journal's name, for the end-to-end runs that follow a rename into the view.
    for (const auto& journal : data.journals)
        qCDebug(lcUi).noquote() << "journal row" << journal.id << journal.label;
    // The lists describe the page about to be built. They are emptied first because journalRow and
    // seriesSection append to them, and the entries of the previous page would otherwise pile up.
    m_rowControls.clear();
    m_assignButtons.clear();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"journalsScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());
    // Either one grid with all journals or one card per group; the series and rules sections below
    // are the same in both layouts.
    if (AppPreferences::instance().current().gridMode) {
        column->addWidget(journalsGrid(data.journals));
    } else {
        for (const auto& group : journals::journalGroups(data.journals))
            column->addWidget(journalGroup(group));
    }
    column->addWidget(seriesSection(data));
    JournalRuleHandlers handlers;
    QPointer<JournalsView> self(this);
    // The handlers outlive this call inside the rule rows, so they hold the guarded pointer and
    // test it at each use.
    handlers.toggle = [self](const JournalRule& rule, bool value) {
        if (self)
            launch(self->toggleRule(rule, value), u"journal rule toggle"_s);
    };
    handlers.remove = [self](const JournalRule& rule) {
        if (self)
            launch(self->deleteRule(rule), u"journal rule delete"_s);
    };
    column->addWidget(journalRulesSection(data.rules, handlers, m_rowControls));
    column->addStretch();
    scroll->setWidget(page);
    // Comes after the sections have registered their controls. A page rebuilt while a request is
    // running, say after a preference change, thus starts with the right controls switched off.
    applyBusy();
    return scroll;
}

// Puts a line between rows but not before the first or after the last: three journals give five
// widgets, row, line, row, line, row.
QWidget* JournalsView::journalGroup(const journals::JournalGroup& group)
{
    QList<QWidget*> rows;
    bool first = true;
    for (const Journal& journal : group.journals) {
        if (!first)
            rows.append(new Hairline);
        first = false;
        rows.append(journalRow(journal));
    }
    return journalsSectionCard(journals::typeLabel(group.type), QString(), rows, u"journalGroup_"_s + group.type);
}

// Builds one row of the list and registers its three controls for applyBusy. The click handlers
// capture the journal by value, since the data this reference points into can be replaced while
// the row is still on screen.
QWidget* JournalsView::journalRow(const Journal& journal)
{
    auto* row = new QWidget;
    row->setObjectName(u"journalRow"_s);
    // Stored as qint64, so code that reads the property back should ask for that type.
    row->setProperty("journalId", QVariant::fromValue<qint64>(journal.id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);

    auto* chipCell = new QWidget;
    chipCell->setFixedWidth(kJvChipCell);
    auto* chipLine = new QHBoxLayout(chipCell);
    chipLine->setContentsMargins(0, 0, 0, 0);
    chipLine->addWidget(new JournalChip(journal.code, journal.type, journal.iban, journal.label));
    chipLine->addStretch();
    line->addWidget(chipCell);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* labelLine = new QHBoxLayout;
    labelLine->setSpacing(6);
    auto* label = jvTone(journal.label,
                         journal.isActive ? std::function<QColor()>(
                             [] { return roleColour(ThemeHub::instance().palette(), PaletteRole::ink); })
                                          : std::function<QColor()>(journalsMutedInk),
                         TextStyle::bodyMedium);
    label->setObjectName(u"journalLabel"_s);
    QFont semiBold = label->font();
    semiBold.setWeight(QFont::DemiBold);
    label->setFont(semiBold);
    // The label gives way (its text cut) before the badge that follows it.
    label->setMinimumWidth(1);
    label->setToolTip(journal.label);
    labelLine->addWidget(label);
    if (journal.isDefault) {
        auto* badge = new StatusBadge(Strings::of(u"journals.default"_s), kDefaultBadge);
        badge->setObjectName(u"journalDefaultBadge"_s);
        labelLine->addWidget(badge);
    }
    labelLine->addStretch(1);
    names->addLayout(labelLine);
    // An absent description and an empty one are treated alike: no second line.
    if (journal.description && !journal.description->isEmpty()) {
        auto* description = jvTone(*journal.description, journalsMutedInk, TextStyle::bodySmall);
        description->setObjectName(u"journalDescription"_s);
        names->addWidget(description);
    }
    line->addLayout(names, 1);

    auto* account = jvTone(journals::accountCell(journal), journalsMutedInk, TextStyle::amount);
    account->setObjectName(u"journalAccount"_s);
    account->setFont(jvAmountFont(12));
    line->addWidget(account);
    // A journal without a value here gets no label, so the entry count moves up to the account.
    if (const auto iban = journals::ibanCell(journal)) {
        auto* ibanLabel = jvTone(*iban, journalsMutedInk, TextStyle::amount);
        ibanLabel->setObjectName(u"journalIban"_s);
        ibanLabel->setFont(jvAmountFont(12));
        line->addWidget(ibanLabel);
    }
    auto* count = jvTone(Strings::plural(u"journals.entries_count"_s, journal.entriesCount,
                                         {{u"count"_s, QString::number(journal.entriesCount)}}),
                         journalsMutedInk, TextStyle::bodySmall);
    count->setObjectName(u"journalEntries"_s);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(count);

    QPointer<JournalsView> self(this);
    auto* toggle = new KvSwitch;
    toggle->setObjectName(u"journalSwitch"_s);
    toggle->setValue(journal.isActive);
    toggle->setToolTip(Strings::of(journal.isActive ? u"journals.active"_s : u"journals.inactive"_s));
    // Sends the wanted state to the service; the reload after a successful change builds a new
    // switch from the stored one.
    connect(toggle, &KvSwitch::toggleRequested, this, [self, journal](bool wanted) {
        if (self)
            launch(self->toggleJournal(journal, wanted), u"journal toggle"_s);
    });
    line->addWidget(new RequiresConnection(toggle));
    auto* edit = jvIconButton(u"journalEdit"_s, icon::edit, PaletteRole::inkMuted, Strings::of(u"common.edit"_s));
    connect(edit, &QToolButton::clicked, this, [self, journal] {
        if (self)
            launch(self->editJournal(journal), u"journal edit"_s);
    });
    line->addWidget(edit);
    auto* remove =
        jvIconButton(u"journalDelete"_s, icon::deleteOutline, PaletteRole::error, Strings::of(u"common.delete"_s));
    connect(remove, &QToolButton::clicked, this, [self, journal] {
        if (self)
            launch(self->deleteJournal(journal), u"journal delete"_s);
    });
    line->addWidget(new RequiresConnection(remove));
    // Registers the controls themselves and not their RequiresConnection wrappers: applyBusy
    // recognises a switch by its type, which a wrapper would hide.
    m_rowControls.emplace_back(journal.id, toggle);
    m_rowControls.emplace_back(journal.id, edit);
    m_rowControls.emplace_back(journal.id, remove);
    return row;
}

// Shows the same journals as a table. The grid and the callbacks share one row object, because the
// row numbers the callbacks receive refer to the order made by gridOrder and not to the order of
// list.
QWidget* JournalsView::journalsGrid(const std::vector<Journal>& list)
{
    auto* grid = new DataGrid;
    grid->setObjectName(u"journalsGrid"_s);
    grid->setGridId(u"journals"_s);
    auto column = [](const char* key, const char* labelKey, GridColumnKind kind, double width) {
        return GridColumn::titled(QString::fromLatin1(key), QString::fromLatin1(labelKey), kind, width);
    };
    // Its values are position numbers, hence the number kind, but the cells show type names, so
    // they are aligned left like text.
    GridColumn type = column("type", "grid.col.type", GridColumnKind::number, 150);
    type.align = GridAlign::left;
    GridColumn entries = column("entries_count", "grid.col.entries_count", GridColumnKind::number, 90);
    entries.total = true;
    grid->setColumns({type, column("code", "grid.col.code", GridColumnKind::text, 90),
                      column("label", "grid.col.label", GridColumnKind::text, 220),
                      column("description", "grid.col.description", GridColumnKind::text, 220),
                      column("control_account", "grid.col.control_account", GridColumnKind::text, 220),
                      column("iban", "grid.col.iban", GridColumnKind::text, 190), entries,
                      column("default", "grid.col.default", GridColumnKind::boolean, 70),
                      column("active", "grid.col.active", GridColumnKind::boolean, 60)});
    auto rows = std::make_shared<JournalGridRows>(journals::gridOrder(list));
    grid->setRows(rows);
    grid->setActionsWidth(120);
    QPointer<JournalsView> self(this);
    grid->callbacks().onOpen = [self, rows](int row) {
        if (self)
            launch(self->editJournal(rows->at(row)), u"journal open"_s);
    };
    // Works out the actions from the current busy mark each time it is called. A busy row gets an
    // empty list, so none of its actions can be started twice; busyChanged below triggers the
    // repaint that brings them back.
    grid->callbacks().actions = [self, rows](int row) {
        const Journal journal = rows->at(row);
        QList<GridRowAction> actions;
        if (!self || self->busy().rowBusy(journal.id))
            return actions; // no handler while the row is busy
        actions.append(
            GridRowAction{makeIcon(journal.isActive ? icon::visibility : icon::remove, PaletteRole::inkMuted),
                          {},
                          Strings::of(journal.isActive ? u"journals.active"_s : u"journals.inactive"_s),
                          [self, journal] {
                              // Asks for the opposite of the state captured with the row, where
                              // the list's switch passes the wanted state itself.
                              if (self)
                                  launch(self->toggleJournal(journal, !journal.isActive), u"journal toggle"_s);
                          }});
        // back() is the action just appended, so this line has to stay directly after its append.
        actions.back().needsService = true; // as the list's switch
        actions.append(GridRowAction{
            makeIcon(icon::edit, PaletteRole::inkMuted), {}, Strings::of(u"common.edit"_s), [self, journal] {
                if (self)
                    launch(self->editJournal(journal), u"journal edit"_s);
            }});
        actions.append(GridRowAction{
            makeIcon(icon::deleteOutline, PaletteRole::error), {}, Strings::of(u"common.delete"_s), [self, journal] {
                if (self)
                    launch(self->deleteJournal(journal), u"journal delete"_s);
            }});
        actions.back().needsService = true; // as the list's delete button
        return actions;
    };
    // The page scrolls as a whole: the grid is exactly as tall as its rows.
    grid->setFixedHeight(grid->naturalHeight(std::max<int>(1, int(list.size()))));
    // The grid is the connection's context object, so the connection ends with the grid and pages
    // replaced by a rebuild are not repainted.
    connect(this, &JournalsView::busyChanged, grid, [grid] { grid->viewport()->update(); });
    return grid;
}

// Lays the table out by hand: the header and each series are separate lines with their own layout,
// so columns line up only as long as both use the same widths, 90, 110, 130, 90, 90, then the
// stretching sample, 200 and 150.
QWidget* JournalsView::seriesSection(const JournalsData& data)
{
    QList<QWidget*> children;
    if (data.series.empty()) {
        auto* empty = styledLabel(Strings::of(u"journals.series_empty"_s), TextStyle::bodySmall);
        empty->setObjectName(u"seriesEmpty"_s);
        children.append(empty);
        return journalsSectionCard(Strings::of(u"journals.series_title"_s), Strings::of(u"journals.series_hint"_s),
                                   children, u"seriesSection"_s);
    }
    auto line = [](const QList<QWidget*>& cells) {
        auto* w = new QWidget;
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(8);
        for (int i = 0; i < cells.size(); ++i) {
            // Cell 5 is the sample number. It gets extra room on its left, to part it from the
            // right-aligned count before it, and takes all the width the fixed cells leave.
            // Inserting a cell before it means changing this index.
            if (i == 5)
                row->addSpacing(16);
            row->addWidget(cells[i], i == 5 ? 1 : 0);
        }
        return w;
    };
    auto header = [](const char* key, int width, bool right = false) {
        auto* label = styledLabel(Strings::of(QString::fromLatin1(key)), TextStyle::labelSmall, {.width = width});
        if (right)
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    // An empty cell as wide as the action cell in the rows; without it the header's sample column
    // would stretch 150 pixels too far.
    auto* actionHeader = new QWidget;
    actionHeader->setFixedWidth(150);
    children.append(line({header("journals.col_direction", 90), header("journals.col_series", 110),
                          header("journals.col_provider", 130), header("journals.col_documents", 90, true),
                          header("journals.col_pending", 90, true), header("journals.col_sample", 0),
                          header("journals.col_journal", 200), actionHeader}));
    QPointer<JournalsView> self(this);
    for (const DocumentSeries& series : data.series) {
        children.append(new Hairline);
        const bool sale = series.direction == u"sale";
        auto* direction = new QLabel(journals::seriesDirectionLabel(series));
        direction->setTextFormat(Qt::PlainText);
        QFont small = TextStyles::font(TextStyle::bodySmall);
        small.setWeight(QFont::DemiBold);
        direction->setFont(small);
        // The ink is adjusted against the surface of the palette in force while the page is built,
        // and set as a fixed colour on the label.
        setTextColour(direction, readableOn(sale ? kSaleInk : kPurchaseInk, Palette::current().surface()));
        direction->setFixedWidth(90);
        direction->setWordWrap(true); // "Notes de crédit ventes" takes two lines rather than being cut
        auto* numbers = styledLabel(series.numberSeries.isEmpty() ? u"-"_s : series.numberSeries, TextStyle::amount,
                                    {.width = 110});
        auto* provider =
            styledLabel(journals::providerName(series.paymentProvider), TextStyle::bodyMedium, {.width = 130});
        auto* documents = styledLabel(QString::number(series.documents), TextStyle::amount, {.width = 90});
        documents->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Amber once at least one document is pending, muted at 0.
        auto* pending = jvTone(QString::number(series.pending),
                               series.pending >= 1 ? std::function<QColor()>([] { return kPurchaseInk; })
                                                   : std::function<QColor()>(journalsMutedInk),
                               TextStyle::amount, 90);
        pending->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* sample = jvTone(series.sampleNumber.value_or(QString()), journalsMutedInk, TextStyle::amount);
        sample->setFont(jvAmountFont(12));
        // With its own width ignored, a long sample is cut to the space available instead of
        // widening the line and pushing the columns apart; the tooltip keeps the full number.
        sample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        sample->setToolTip(series.sampleNumber.value_or(QString()));

        auto* journal = new QWidget;
        journal->setFixedWidth(200);
        auto* journalLine = new QHBoxLayout(journal);
        journalLine->setContentsMargins(0, 0, 0, 0);
        journalLine->setSpacing(6);
        if (series.journal) {
            journalLine->addWidget(new JournalChip(series.journal->code, series.journal->type));
            auto* name = styledLabel(series.journal->label, TextStyle::bodySmall);
            // Lets a long journal name shrink to what the chip leaves of the 200 pixels.
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            journalLine->addWidget(name, 1);
        } else {
            auto* none = jvTone(
                Strings::of(u"journals.no_journal"_s), [] { return kPurchaseInk; }, TextStyle::bodySmall);
            none->setObjectName(u"seriesNoJournal"_s);
            journalLine->addWidget(none, 1);
        }

        auto* action = new QWidget;
        action->setFixedWidth(150);
        auto* actionLine = new QHBoxLayout(action);
        actionLine->setContentsMargins(0, 0, 0, 0);
        actionLine->addStretch();
        auto* assign = makeButton(u"seriesAssign"_s, ButtonVariant::Text);
        assign->setText(Strings::of(u"journals.assign"_s));
        assign->setIcon(makeIcon(icon::swapHoriz, PaletteRole::accent));
        connect(assign, &QPushButton::clicked, this, [self, series] {
            if (self)
                launch(self->assignSeries(series), u"series assign"_s);
        });
        actionLine->addWidget(new RequiresConnection(assign));
        // Kept apart from m_rowControls because these buttons have no id to match: applyBusy
        // switches them all off or on together.
        m_assignButtons.emplace_back(assign);

        auto* row = line({direction, numbers, provider, documents, pending, sample, journal, action});
        row->setObjectName(u"seriesLine"_s);
        children.append(row);
    }
    return journalsSectionCard(Strings::of(u"journals.series_title"_s), Strings::of(u"journals.series_hint"_s),
                               children, u"seriesSection"_s);
}

} // namespace kv
