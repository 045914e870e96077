/*
 * Shows one company's bank register over a BankViewModel: the controls call the model, the model's
 * changed signal queues a sync, and the sync writes the model's state back into the widgets. The
 * rows appear in a plain table or in a sorting grid, chosen by a preference, and both share the
 * model's selection and cursor. The filters are built twice by one factory, for the bar and for
 * the narrow layout's sheet, and one routine fills either set. Work that waits for a dialog or the
 * service runs in coroutines, which hold a guarded pointer to the view and test it after a wait
 * before touching its members.
 */
#include "features/bank/ui/bank_view.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleHints>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/bank/ui/bank_grid.h"
#include "features/bank/ui/bank_rows.h"
#include "kit/controls/buttons.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/narrow_form_watch.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/dialogs/document_preview.h"
#include "kit/fields/account_picker.h"
#include "kit/fields/date_picker_model.h"
#include "kit/fields/date_range_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "kit/selection/document_selection_bar.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/history.h"
#include "services/endpoints/reports.h"
#include "session/session.h"
#include "shell/session_parts.h"
#include "theme/metrics.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/doc_selection.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kBankSearchWidth = 240;
constexpr int kBankAccountWidth = 190;
constexpr int kBankAmountWidth = 96;
constexpr int kBankManualWidth = 520;
// The account field spans the dialog like the fields below it.
constexpr int kBankPickerWidth = kBankManualWidth;
constexpr int kBankSkippedWidth = 460;
// A ceiling, not a fixed height: a longer list of skipped lines scrolls inside it.
constexpr int kBankSkippedHeight = 260;
constexpr double kBankGridActionsWidth = 80;

// Read on every call rather than kept, so a text built after a language change uses the new
// language.
QString bankLanguage() { return AppLocale::instance().code.value(); }

// The common frame of the view's dialogs. The dialog has no parent here; each caller adds its
// content and answers and then hands it to the navigator's showDialog.
AlertDialog* bankDialog(const QString& name, const QString& title)
{
    auto* dialog = new AlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"account_balance", PaletteRole::accent));
    dialog->setTitle(title);
    return dialog;
}

// A missing date gives an empty string, which the manual booking summary then leaves out.
QString bankDateText(const std::optional<QDateTime>& date) { return date ? dateFormat().format(*date) : QString(); }

// The ids of the grid's rows in the order it shows them: Shift ranges run over what is on
// screen, not over the order the service sent.
std::vector<std::int64_t> bankShownOrder(const BankGridRows* rows, const std::vector<int>& displayed)
{
    // Row numbers become ids in the order displayed: with ids 10, 11 and 12 in the rows, a
    // displayed order of {2, 0} gives {12, 10}. A null rows object gives an empty list, and a
    // number outside the rows is skipped.
    std::vector<std::int64_t> ids;
    if (!rows)
        return ids;
    ids.reserve(displayed.size());
    for (int row : displayed)
        if (row >= 0 && row < rows->count())
            ids.push_back(rows->transaction(row).id);
    return ids;
}

} // namespace

// The model is made in the initialiser list because the controls built in the body read their
// journals, company, token and selection from it. The body's order matters as well: the first sync
// touches nearly every widget and the shortcut scope, so it comes after they exist, and
// applyCompact comes last because it moves the search field between two headers.
BankView::BankView(ApiClient& api, Company company, FiscalYear fiscalYear, Session* session, OfflineHub* offline,
                   BankViewModel::Dependencies deps, QWidget* parent)
    : QWidget(parent), m_offline(offline), m_session(session),
      m_model(std::make_unique<BankViewModel>(api, std::move(company), std::move(fiscalYear), std::move(deps)))
{
    setObjectName(u"bankView"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 12, 16, 12);
    m_column->setSpacing(8);

    m_header = buildHeader();
    m_column->addWidget(m_header);
    m_phoneHeader = buildPhoneHeader();
    m_phoneHeader->hide();
    m_column->addWidget(m_phoneHeader);
    m_filterBar = buildFilterBar();
    m_column->addWidget(m_filterBar);

    // The active-filters line.
    m_activeLine = new QWidget(this);
    m_activeLine->setObjectName(u"bankActiveFilters"_s);
    {
        auto* row = new QHBoxLayout(m_activeLine);
        row->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel(m_activeLine);
        setIconPixmap(icon, u"filter_list", PaletteRole::inkMuted, 16);
        row->addWidget(icon);
        m_activeText = textLabel({}, {.name = u"bankActiveFiltersText"_s, .parent = m_activeLine});
        // With the Ignored policy a long filter summary cannot raise the minimum width of the
        // whole view; the label just takes the room that is left.
        m_activeText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(m_activeText, 1);
        auto* reset = makeButton(u"bankResetFilters"_s, ButtonVariant::Text, m_activeLine);
        reset->setText(Strings::of(u"flt.reset"_s));
        // The typed fields are cleared here directly because syncFilterControls leaves a field
        // with keyboard focus alone. clear() does not emit textEdited, so emptying them does not
        // write back to the model.
        connect(reset, &QPushButton::clicked, this, [this] {
            m_model->resetFilters();
            m_account->clear();
            m_amountMin->clear();
            m_amountMax->clear();
        });
        row->addWidget(reset);
    }
    m_column->addWidget(m_activeLine);

    // The selection bar of every selectable list: its keys ("bank_transaction:", "coda:",
    // "card_statement:") go to the service's batches as they are.
    m_selectionBar = new DocumentSelectionBar(
        m_model->selection(), documentBatchOpener(this, api, session, m_model->company(), &m_model->selection()), this);
    m_selectionBar->setObjectName(u"bankSelectionBar"_s);
    m_column->addWidget(m_selectionBar);

    // The view passes itself as the host of both cards; the accessors at the end of the class
    // answer them from the model.
    m_codaCard = makeCodaFilesCard(m_model->coda(), *this, this);
    m_codaCard->setObjectName(u"bankCodaCard"_s);
    m_column->addWidget(m_codaCard);
    m_cardStatementsCard = makeCardStatementsCard(m_model->cards(), *this, this);
    m_cardStatementsCard->setObjectName(u"bankCardStatementsCard"_s);
    m_column->addWidget(m_cardStatementsCard);

    m_listError = textLabel({}, {.name = u"bankListError"_s, .parent = this});
    m_listError->setWordWrap(true);
    // In place of the rows it takes their room, at its top: the bars and cards above keep
    // their heights.
    m_column->addWidget(m_listError, 1, Qt::AlignTop);
    m_empty = textLabel(Strings::of(u"bank.empty"_s), {.name = u"bankEmpty"_s, .parent = this});
    m_empty->setAlignment(Qt::AlignCenter);
    // The error text, the empty text, the table and the grid have the same stretch. sync shows at
    // most one of them, so the visible one fills the rest of the column.
    m_column->addWidget(m_empty, 1);
    m_table = makeBankTable(this);
    m_table->setObjectName(u"bankTransactions"_s);
    m_column->addWidget(m_table, 1);
    // The row number can go to the model as it is because the table lists the rows in the model's
    // order. When rebuildList moves the current cell itself it blocks this signal, so the cursor
    // does not travel in a circle.
    connect(m_table, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { m_model->setCursor(row); });
    // Mouse events of a scrolling item view arrive at its viewport, so a filter on the table
    // itself would not see them.
    m_table->viewport()->installEventFilter(this);
    // Serves the table only; the grid reports a long press through its own callback below.
    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    // Taking the row and resetting it to -1 in one step makes a press count once. The row is
    // tested again because the list can change during the hold: if row 4 is held while the list
    // shrinks to three rows, nothing is selected.
    connect(m_longPress, &QTimer::timeout, this, [this] {
        const int row = std::exchange(m_pressRow, -1);
        const auto& rows = m_model->rows();
        if (row >= 0 && row < static_cast<int>(rows.size()))
            m_model->selection().enter(bankTransactionKey(rows[static_cast<std::size_t>(row)].id));
    });

    m_grid = new DataGrid(this);
    m_grid->setObjectName(u"bankGrid"_s);
    m_grid->setGridId(u"bank"_s);
    m_grid->setColumns(BankGridRows::columns());
    m_grid->setDefaultSort(GridSort{u"date"_s, false});
    m_grid->setEmptyText(Strings::of(u"bank.empty"_s));
    m_grid->setActionsWidth(kBankGridActionsWidth);
    // The filter notes where the press fell before the viewport handles it; interceptCellTap needs
    // that point to find the chip under the pointer.
    m_grid->viewport()->installEventFilter(this);
    m_grid->hide();
    m_selectionBar->keepRowsInPlace({m_table, m_grid});
    {
        DataGrid::Callbacks& calls = m_grid->callbacks();
        // An empty key means there is no such row. m_gridRows stays null until the first sync in
        // grid mode, so the pointer is tested along with the range.
        const auto keyOf = [this](int row) {
            return m_gridRows && row >= 0 && row < m_gridRows->count() ? m_gridRows->key(row) : QString();
        };
        calls.onCheck = [this, keyOf](int row, Qt::KeyboardModifiers modifiers) {
            if (const QString key = keyOf(row); !key.isEmpty())
                m_model->selection().handleCheck(key, modifiers);
        };
        // Returns true when the tap was used up here. The selection is asked first, so a click
        // with a modifier on a chip selects and does not open the file.
        calls.interceptCellTap = [this, keyOf](int row, int column, Qt::KeyboardModifiers modifiers) {
            const QString key = keyOf(row);
            if (key.isEmpty())
                return false;
            // Shift and Ctrl belong to the selection; only a plain click reaches the grid.
            if (m_model->selection().handleGridTap(key, modifiers))
                return true;
            if (column == BankGridRows::Justified) {
                // Only a chip with a file takes the click. Elsewhere in the column, or on a chip
                // without a file, the tap stays an ordinary grid click.
                if (const auto chip = m_gridRows->chipAt(row, m_gridPressPos); chip && !chip->fileUrl.isEmpty()) {
                    openLink(*chip);
                    return true;
                }
            }
            return false;
        };
        calls.onLongPress = [this, keyOf](int row) {
            if (const QString key = keyOf(row); !key.isEmpty())
                m_model->selection().enter(key);
        };
        // Covers a sort made inside the grid. When a sync rebuilds the grid it sends the order
        // itself.
        calls.onRowsSorted = [this](const std::vector<int>& displayed) {
            m_model->setShownOrder(bankShownOrder(m_gridRows.get(), displayed));
        };
        // No current row becomes -1, the same value that makes rebuildList clear the table's
        // current cell.
        calls.onCurrentChanged = [this](std::optional<int> row) {
            // The grid's rows are the model's rows, in the model's order.
            m_model->setCursor(row.value_or(-1));
        };
        calls.actions = [this](int row) {
            return m_gridRows && row >= 0 && row < m_gridRows->count() ? gridActions(m_gridRows->transaction(row))
                                                                       : QList<GridRowAction>{};
        };
    }
    m_column->addWidget(m_grid, 1);
    // The grid or table choice is a preference, so a change there has to redraw even though the
    // model has not changed.
    AppPreferences::instance().state.listen(this, [this](const AppPreferencesState&) { scheduleSync(); });

    // Must exist before the first sync, which replaces its handlers.
    m_shortcuts = new ShortcutScope(this, shortcutActions());
    connect(m_model.get(), &BankViewModel::changed, this, &BankView::scheduleSync);
    // The first fill runs at once instead of through the queue, so the widgets hold the model's
    // state when the constructor ends.
    sync();
    m_form = new NarrowFormWatch(this, &Responsive::useCompactLists, [this](bool compact) { applyCompact(compact); });
    // The present width is applied here directly, without relying on the watch to report a change
    // first.
    applyCompact(m_form->narrow());
}

// The destructor's body runs before the members and the child widgets are destroyed, so the model
// is disposed while everything it might still reach is alive.
BankView::~BankView() { m_model->dispose(); }

// Builds the wide layout's header, including the one search field that both layouts share. The row
// is kept in m_headerSearchRow so that applyCompact can put the field back. That code counts on
// exactly three items after the search field, so adding or removing one there means changing its
// offset too.
QWidget* BankView::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(u"bankHeader"_s);
    auto* row = new QHBoxLayout(header);
    m_headerSearchRow = row;
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = textLabel(Strings::of(u"bank.title"_s), {.name = u"bankTitle"_s, .parent = header});
    QFont titleFont = TextStyles::titleLarge();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    row->addWidget(title);
    row->addStretch();

    m_search = new QLineEdit(header);
    m_search->setObjectName(u"bankSearch"_s);
    m_search->setFixedWidth(kBankSearchWidth);
    m_search->setPlaceholderText(Strings::of(u"bank.search_hint"_s));
    m_search->addAction(makeIcon(u"search", PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    keepHintWhole(m_search);
    // The search text flows one way, from the field to the model; a sync does not write it back.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_model->setSearchText(text); });
    row->addWidget(m_search);

    m_matchButton = makeButton(u"bankMatch"_s, ButtonVariant::Outlined, header);
    m_matchButton->setText(Strings::of(u"bank.match"_s));
    m_matchButton->setIcon(makeIcon(u"join_inner", PaletteRole::accent));
    m_matchButton->setToolTip(Strings::of(u"bank.match"_s));
    connect(m_matchButton, &QPushButton::clicked, this, &BankView::runMatch);
    // The wrapper goes into the row, not the bare button, so the wrapper is what the layout counts
    // as an item. The button itself is still reached through its member when a sync changes its
    // state.
    row->addWidget(new RequiresConnection(m_matchButton, header));

    m_bookMatchedButton = makeButton(u"bankBookMatched"_s, ButtonVariant::Filled, header);
    m_bookMatchedButton->setText(Strings::of(u"bank.book_matched"_s));
    m_bookMatchedButton->setIcon(makeIcon(u"done_all", PaletteRole::onAccent));
    connect(m_bookMatchedButton, &QPushButton::clicked, this, &BankView::runBookMatched);
    row->addWidget(new RequiresConnection(m_bookMatchedButton, header));

    auto* refresh = new QToolButton(header);
    refresh->setObjectName(u"bankRefresh"_s);
    refresh->setIcon(makeIcon(u"refresh", PaletteRole::ink));
    refresh->setToolTip(Strings::of(u"common.refresh"_s));
    connect(refresh, &QToolButton::clicked, this, [this] { m_model->reload(); });
    row->addWidget(refresh);
    return header;
}

// Builds one complete set of filter controls and connects it to the model, but neither lays it out
// nor gives it values: the caller places the widgets and syncFilterControls fills them. It runs
// once for the bar and again whenever the sheet opens. Without financial journals no journal
// control is made, so users of the set test that pointer.
BankView::FilterControls BankView::makeFilterControls(QWidget* bar)
{
    FilterControls c;

    if (!m_model->financialJournals().empty()) {
        auto* journals = new SegmentedControl(bar);
        journals->setObjectName(u"bankJournalFilter"_s);
        journals->setGroupLabel(Strings::of(u"bank.col_journal"_s));
        // The first segment carries an invalid QVariant, which stands for no journal filter; the
        // handler below turns it into an empty optional.
        QList<Segment> segments{
            Segment{QVariant(), Strings::of(u"common.all"_s), {}, std::nullopt, Strings::of(u"flt2.all_journals"_s)}};
        for (const Journal& j : m_model->financialJournals()) {
            QStringList tip{j.label};
            if (j.iban && !j.iban->isEmpty())
                tip << *j.iban;
            // The id is stored as qlonglong, the same type syncFilterControls uses when it sets
            // the value. The tooltip joins label and IBAN when there is one: label "Main" with
            // IBAN "X1" reads "Main · X1".
            segments.append(Segment{QVariant::fromValue(static_cast<qlonglong>(j.id)), j.code,
                                    makeIcon(u"account_balance", PaletteRole::inkMuted), std::nullopt,
                                    tip.join(u" · "_s)});
        }
        journals->setSegments(segments);
        // The handler writes only to the model; the value the control shows is set in
        // syncFilterControls, which keeps the bar and the sheet in step.
        connect(journals, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
            std::optional<std::int64_t> id;
            if (value.isValid())
                id = value.toLongLong();
            m_model->setFilter([id](BankFilters& f) { f.journalId = id; });
        });
        c.journals = journals;
    }

    auto* status = new SegmentedControl(bar);
    status->setObjectName(u"bankStatusFilter"_s);
    status->setGroupLabel(Strings::of(u"flt.status"_s));
    QList<Segment> statuses;
    for (const QString& s : bankStatuses())
        statuses.append(Segment{s, bankStatusLabel(s), {}, std::nullopt, {}});
    status->setSegments(statuses);
    connect(status, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
        const QString status = value.toString();
        m_model->setFilter([status](BankFilters& f) { f.status = status; }, false);
    });
    c.status = status;

    auto* unjustified = makeButton(u"bankUnjustifiedFilter"_s, ButtonVariant::Outlined, bar);
    // A checkable button flips itself on a click while the handler flips the model's flag. The
    // setChecked call in the next sync brings the two together if they ever differ.
    unjustified->setCheckable(true);
    unjustified->setText(Strings::of(u"bank.filter_unjustified"_s));
    connect(unjustified, &QPushButton::clicked, this,
            [this] { m_model->setFilter([](BankFilters& f) { f.unjustifiedOnly = !f.unjustifiedOnly; }, false); });
    c.unjustified = unjustified;

    auto* period = new DateRangeButton(bar);
    period->setObjectName(u"bankPeriodFilter"_s);
    period->setClearable(true);
    period->setVatRegime(m_model->company().vatRegime);
    // Without a chosen range the button names the fiscal year, by its code.
    period->setPlaceholder(Strings::of(u"flt.fiscal_year"_s, {{u"code"_s, m_model->fiscalYear().code}}));
    {
        // The loader captures the client and the token instead of the view, so the coroutine
        // touches no view member after its wait.
        ApiClient* api = &m_model->api();
        const DossierToken token = m_model->token();
        period->setBucketLoader([api, token]() -> QCoro::Task<QList<PeriodBucket>> {
            QList<PeriodBucket> buckets;
            try {
                const std::vector<PeriodBucket> answer = co_await api->reports().periodBuckets(token, u"bank"_s);
                for (const PeriodBucket& b : answer)
                    buckets.append(b);
            } catch (const std::exception&) {
                // The picker simply offers no buckets.
                buckets.clear();
            }
            co_return buckets;
        });
    }
    // The button is clearable, so the range may be empty; that removes the period filter.
    connect(period, &DateRangeButton::changeRequested, this, [this](std::optional<DateRange> range) {
        m_model->setFilter([range](BankFilters& f) { f.range = range; });
    });
    c.period = period;

    auto* account = new QLineEdit(bar);
    // eventFilter recognises the field by this exact name. Renaming it in one place only would
    // stop the text from being committed when the user leaves the field.
    account->setObjectName(u"bank.account"_s);
    account->setPlaceholderText(Strings::of(u"flt2.booked_account_hint"_s));
    account->setFixedWidth(kBankAccountWidth);
    keepHintWhole(account);
    account->setToolTip(Strings::of(u"flt2.booked_account_tooltip"_s));
    account->setInputMethodHints(Qt::ImhDigitsOnly);
    // textEdited fires for the user's typing but not for setText, so a sync that fills the field
    // does not come back as input. Typing only stores the text; Enter or leaving the field commits
    // it.
    connect(account, &QLineEdit::textEdited, this, [this](const QString& t) { m_model->setAccountText(t); });
    connect(account, &QLineEdit::returnPressed, this, [this] { m_model->commitAccount(); });
    account->installEventFilter(this);
    c.account = account;

    // Makes either end of the amount range. The handlers copy the flag because they outlive this
    // call, while the lambda itself may refer to the surrounding locals, being used only inside
    // this function. As with the account field, the object names are what eventFilter looks for.
    const auto amountField = [&](bool minimum) {
        auto* field = new QLineEdit(bar);
        field->setObjectName(minimum ? u"bank.amount_min"_s : u"bank.amount_max"_s);
        field->setFixedWidth(kBankAmountWidth);
        field->setAlignment(Qt::AlignRight);
        field->setPlaceholderText(Strings::of(minimum ? u"flt.amount_min"_s : u"flt.amount_max"_s));
        field->setToolTip(Strings::of(u"flt.amount"_s));
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(field, &QLineEdit::textEdited, this,
                [this, minimum](const QString& t) { m_model->setAmountText(minimum, t); });
        connect(field, &QLineEdit::returnPressed, this, [this, minimum] { m_model->commitAmount(minimum); });
        field->installEventFilter(this);
        return field;
    };
    c.amountMin = amountField(true);
    c.amountMin->addAction(makeIcon(u"euro", PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    c.amountMax = amountField(false);
    return c;
}

QWidget* BankView::buildFilterBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(u"bankFilterBar"_s);
    const FilterControls c = makeFilterControls(bar);
    // The set is kept as separate members; sync packs them into a FilterControls again to refill
    // the bar.
    m_journals = c.journals;
    m_status = c.status;
    m_unjustified = c.unjustified;
    m_period = c.period;
    m_account = c.account;
    m_amountMin = c.amountMin;
    m_amountMax = c.amountMax;
    // Two lines: the segments need their whole labels, the typed filters follow below.
    auto* lines = new QVBoxLayout(bar);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    lines->addLayout(row);
    // Null when the company has no financial journals.
    if (m_journals)
        row->addWidget(m_journals);
    row->addWidget(m_status);
    row->addStretch();
    row = new QHBoxLayout;
    row->setSpacing(8);
    lines->addLayout(row);
    row->addWidget(m_unjustified);
    row->addWidget(m_period);
    row->addWidget(m_account);
    row->addWidget(m_amountMin);
    row->addWidget(textLabel(u"–"_s, {.parent = bar}));
    row->addWidget(m_amountMax);
    row->addStretch();
    return bar;
}

// Builds the narrow layout's header, with match and book-matched moved into a menu. It has no
// search field of its own: m_phoneSearchRow stays empty until applyCompact moves the shared one
// in.
QWidget* BankView::buildPhoneHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(u"bankPhoneHeader"_s);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    auto* title = textLabel(Strings::of(u"bank.title"_s), {.parent = header});
    QFont titleFont = TextStyles::titleLarge();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    row->addWidget(title);
    row->addStretch();

    m_filtersButton = new QToolButton(header);
    m_filtersButton->setObjectName(u"bankFiltersButton"_s);
    m_filtersButton->setIcon(makeIcon(u"tune", PaletteRole::ink));
    m_filtersButton->setToolTip(Strings::of(u"flt.filters"_s));
    m_filtersButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_filtersButton, &QToolButton::clicked, this, [this] { launch(filtersSheetFlow(), u"bank filters"_s); });
    row->addWidget(m_filtersButton);

    auto* refresh = new QToolButton(header);
    refresh->setObjectName(u"bankPhoneRefresh"_s);
    refresh->setIcon(makeIcon(u"refresh", PaletteRole::ink));
    refresh->setToolTip(Strings::of(u"common.refresh"_s));
    connect(refresh, &QToolButton::clicked, this, [this] { m_model->reload(); });
    row->addWidget(refresh);

    auto* more = new QToolButton(header);
    more->setObjectName(u"bankMore"_s);
    more->setIcon(makeIcon(u"more_vert", PaletteRole::ink));
    more->setPopupMode(QToolButton::InstantPopup);
    // The icon says it opens a menu; the style's arrow would only crowd it.
    hideMenuIndicator(more);
    auto* menu = new QMenu(more);
    // Both actions are kept in members so that sync can turn them off while a matching or a
    // booking runs.
    m_moreMatch = menu->addAction(Strings::of(u"bank.match"_s), this, &BankView::runMatch);
    m_moreBookMatched = menu->addAction(Strings::of(u"bank.book_matched"_s), this, &BankView::runBookMatched);
    more->setMenu(menu);
    row->addWidget(more);

    m_phoneSearchRow = new QVBoxLayout;
    m_phoneSearchRow->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_phoneSearchRow);
    return header;
}

// Switches between the wide and the narrow layout. Calling it again with the same value is
// harmless, because the search field is moved only when it is not yet in the target row.
void BankView::applyCompact(bool compact)
{
    m_compact = compact;
    m_header->setVisible(!m_compact);
    m_phoneHeader->setVisible(m_compact);
    m_filterBar->setVisible(!m_compact);
    // One search field, moved to where the layout shows it; the phone one has no shortcut caption.
    if (m_compact) {
        // setFixedWidth pins the minimum as well as the maximum, so both have to be released
        // before the field can fill the phone's row.
        m_search->setMinimumWidth(0);
        m_search->setMaximumWidth(QWIDGETSIZE_MAX);
        m_search->setPlaceholderText(Strings::of(u"bank.search_hint"_s));
        // Adding the field to this layout also takes it out of the header's row and gives it the
        // phone header as parent.
        if (m_phoneSearchRow->indexOf(m_search) < 0)
            m_phoneSearchRow->addWidget(m_search);
    } else {
        // Without the field the header row holds five items: title, stretch, match, book-matched
        // and refresh. The insert position is therefore 5 - 3 = 2, right after the stretch, where
        // the field stood at first.
        m_search->setFixedWidth(kBankSearchWidth);
        m_search->setPlaceholderText(Strings::of(u"bank.search_hint"_s));
        // Before the match, book-matched and refresh buttons.
        if (m_headerSearchRow->indexOf(m_search) < 0)
            m_headerSearchRow->insertWidget(m_headerSearchRow->count() - 3, m_search);
    }
}

// Shows a second set of filter controls in a sheet and waits until it closes. While it is open
// m_sheet holds that set, so each sync updates the sheet as well as the bar.
QCoro::Task<void> BankView::filtersSheetFlow()
{
    QPointer<BankView> self(this);
    Navigator* navigator = Navigator::of(this);
    // Every set has a status control, unlike the journal one, so a non-null status means a sheet
    // is already open and a second call does nothing.
    if (!navigator || m_sheet.status)
        co_return;
    auto* content = new QWidget;
    content->setObjectName(u"bankFiltersSheet"_s);
    auto* column = new QVBoxLayout(content);
    auto* top = new QHBoxLayout;
    auto* title = textLabel(Strings::of(u"flt.filters"_s), {.parent = content});
    title->setFont(TextStyles::titleMedium());
    top->addWidget(title);
    top->addStretch();
    auto* reset = makeButton(u"bankSheetReset"_s, ButtonVariant::Text, content);
    reset->setText(Strings::of(u"flt.reset"_s));
    connect(reset, &QPushButton::clicked, this, [this] { m_model->resetFilters(); });
    top->addWidget(reset);
    column->addLayout(top);
    const FilterControls c = makeFilterControls(content);
    // Adds a heading and a line of widgets. It captures locals by reference, which is sound
    // because it is called only before the coroutine first suspends.
    const auto section = [&](const QString& key, const QList<QWidget*>& widgets) {
        auto* label = textLabel(Strings::of(key), {.parent = content});
        label->setFont(TextStyles::labelLarge());
        column->addWidget(label);
        auto* line = new QHBoxLayout;
        for (QWidget* w : widgets)
            line->addWidget(w);
        line->addStretch();
        column->addLayout(line);
    };
    if (c.journals)
        section(u"bank.col_journal"_s, {c.journals});
    section(u"flt.status"_s, {c.status});
    column->addWidget(c.unjustified, 0, Qt::AlignLeft);
    section(u"flt.period"_s, {c.period});
    section(u"flt2.booked_account"_s, {c.account});
    section(u"flt.amount"_s, {c.amountMin, textLabel(u"–"_s, {.parent = content}), c.amountMax});
    auto* close = makeButton(u"bankSheetClose"_s, ButtonVariant::Filled, content);
    close->setText(Strings::of(u"flt.close"_s));
    column->addWidget(close);
    // The navigator is held by a guarded pointer, since nothing here ties its lifetime to that of
    // the button.
    connect(close, &QPushButton::clicked, this, [navigator = QPointer<Navigator>(navigator)] {
        if (navigator)
            navigator->pop();
    });
    // Stored before the sheet is shown, so a sync during the wait reaches these controls. The
    // factory leaves them without values, hence the first fill just below.
    m_sheet = c;
    m_sheetReset = reset;
    syncFilterControls(c);
    reset->setVisible(m_model->activeFilterCount() > 0);
    DialogOptions options;
    options.name = u"bankFiltersSheet"_s;
    options.scrollControlled = true;
    co_await navigator->showSheet(content, options);
    if (!self)
        co_return;
    // Emptied so that later syncs skip the sheet and the test at the top lets it open again.
    m_sheet = {};
}

// Copies the model's filters into one set of controls. Every pointer is tested, so an empty set is
// accepted; sync passes one whenever no sheet is open.
void BankView::syncFilterControls(const FilterControls& c)
{
    const BankFilters& f = m_model->filters();
    if (c.journals) {
        // A filter on a journal that is not in the list shows the "all" segment: with journals 3
        // and 5 and a filter on 7, known stays false and the value is an invalid QVariant.
        bool known = false;
        for (const Journal& j : m_model->financialJournals())
            known = known || (f.journalId && j.id == *f.journalId);
        c.journals->setValue(known ? QVariant::fromValue(static_cast<qlonglong>(*f.journalId)) : QVariant());
    }
    if (c.status)
        c.status->setValue(f.status);
    if (c.unjustified)
        c.unjustified->setChecked(f.unjustifiedOnly);
    if (c.period)
        c.period->setRange(f.range);
    // A field with focus is left alone so that a sync does not replace what the user is typing.
    // The comparison avoids needless setText calls, which would move the text cursor and drop the
    // undo history.
    if (c.account && !c.account->hasFocus() && c.account->text() != m_model->accountText())
        c.account->setText(m_model->accountText());
    if (c.amountMin && !c.amountMin->hasFocus() && c.amountMin->text() != m_model->amountText(true))
        c.amountMin->setText(m_model->amountText(true));
    if (c.amountMax && !c.amountMax->hasFocus() && c.amountMax->text() != m_model->amountText(false))
        c.amountMax->setText(m_model->amountText(false));
}

// Does three jobs: it notes where the grid was pressed, turns presses on the table into selection
// or a long press, and commits the typed filters on focus loss. The filter fields install it
// before the table and the grid are built, which is why both pointers are tested.
bool BankView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_grid && watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress)
        m_gridPressPos = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (m_table && watched == m_table->viewport()) {
        // Presses on the cells' own widgets that they leave to the row arrive here too.
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            const QPoint pos = press->position().toPoint();
            // rowAt gives -1 below the last row. The upper bound is tested against the model
            // because the table can still show the previous list until a queued sync has run.
            const int row = m_table->rowAt(pos.y());
            const auto& rows = m_model->rows();
            if (press->button() != Qt::LeftButton || row < 0 || row >= static_cast<int>(rows.size()))
                break;
            // Shift extends from the anchor, Ctrl toggles; a plain press only moves the cursor.
            if (m_model->selection().handleGridTap(bankTransactionKey(rows[static_cast<std::size_t>(row)].id),
                                                   press->modifiers()))
                return true;
            // The press is not consumed: the event still reaches the table, which moves its
            // current cell while the timer runs.
            startTableLongPress(row, pos);
            break;
        }
        case QEvent::MouseMove:
            // A hold turns into a drag once the pointer has moved too far, measured as horizontal
            // plus vertical distance. With a drag distance of 10, a move of (5, 5) keeps the press
            // and one of (6, 5) ends it.
            if (m_pressRow >= 0
                && (static_cast<QMouseEvent*>(event)->position().toPoint() - m_pressPos).manhattanLength()
                       > QGuiApplication::styleHints()->startDragDistance()) {
                m_longPress->stop();
                m_pressRow = -1;
            }
            break;
        case QEvent::MouseButtonRelease:
            // A release before the timer fires leaves an ordinary click. After it has fired, the
            // row is already -1 and this changes nothing.
            m_longPress->stop();
            m_pressRow = -1;
            break;
        default:
            break;
        }
    }
    // A typed filter counts once the user leaves it, as when he presses Enter.
    // The bar's fields and the phone sheet's carry the same names.
    if (event->type() == QEvent::FocusOut) {
        const QString name = watched->objectName();
        if (name == u"bank.account"_s)
            m_model->commitAccount();
        else if (name == u"bank.amount_min"_s)
            m_model->commitAmount(true);
        else if (name == u"bank.amount_max"_s)
            m_model->commitAmount(false);
    }
    // Committing a filter does not swallow the focus event. Of all the events seen here, only a
    // table press that the selection took is kept from its widget.
    return QWidget::eventFilter(watched, event);
}

// Gathers the changes of one turn of the event loop into a single sync: three signals in a row set
// the flag once and start one timer. The timer's context is the view, so nothing runs after the
// view is destroyed.
void BankView::scheduleSync()
{
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the sync, so a change raised while it runs queues another one instead of
        // being lost.
        m_syncQueued = false;
        sync();
    });
}

// Brings every widget in line with the model. It can run at any time and as often as needed,
// because it reads the whole state afresh and the costly row rebuilds are skipped when their
// signatures are unchanged.
void BankView::sync()
{
    const BankFilters& f = m_model->filters();
    // Covers only the matching and the booking of all matched lines. A single line being worked on
    // has its own mark, busyId, which shows in that row's actions.
    const bool busy = m_model->matching() || m_model->bookingMatched();
    // A matching or a booking turns both buttons off: the keyboard on the one pressed waits
    // there for the answer rather than go on to the lines.
    setEnabledKeepingFocus(m_matchButton, !busy);
    setEnabledKeepingFocus(m_bookMatchedButton, !busy);
    m_matchButton->setText(m_model->matching() ? u"…"_s + Strings::of(u"bank.match"_s) : Strings::of(u"bank.match"_s));
    m_bookMatchedButton->setIcon(
        makeIcon(m_model->bookingMatched() ? u"hourglass_empty" : u"done_all", PaletteRole::onAccent));
    syncFilterControls(
        FilterControls{m_journals, m_status, m_unjustified, m_period, m_account, m_amountMin, m_amountMax});
    syncFilterControls(m_sheet);
    const int active = m_model->activeFilterCount();
    if (m_sheetReset)
        m_sheetReset->setVisible(active > 0);
    // Next to its icon the button shows the number of active filters, or no text at all when there
    // are none.
    m_filtersButton->setText(active > 0 ? QString::number(active) : QString());
    m_moreMatch->setEnabled(!busy);
    m_moreBookMatched->setEnabled(!busy);
    m_activeLine->setVisible(active > 0);
    if (active > 0) {
        // One active filter has a text of its own; from two on the count is put into the plural
        // text.
        const QString count = active == 1 ? Strings::of(u"flt.active_one"_s)
                                          : Strings::of(u"flt.active_many"_s, {{u"count"_s, QString::number(active)}});
        const QString period = f.range ? dates::periodLabel(*f.range, bankLanguage()) : QString();
        m_activeText->setText(
            count + u"  "_s
            + bankActiveFilterSummary(f, m_model->financialJournals(), period, bankLanguage()).join(u" · "_s));
    }

    auto& query = m_model->query();
    // An error replaces the list only while there is no answer at all; if an earlier answer is
    // still held, its rows stay on screen. Before the first answer, and without an error, the
    // error text, the empty text, the table and the grid are all hidden.
    const bool answered = query.value().has_value();
    m_listError->setVisible(!answered && query.error());
    m_listError->setText(query.error() ? failureText(query.error()) : QString());
    const bool empty = answered && m_model->rows().empty();
    m_empty->setVisible(empty);
    const bool grid = gridModeOn();
    m_table->setVisible(answered && !empty && !grid);
    m_grid->setVisible(answered && !empty && grid);
    if (grid) {
        // Must come before the order is read, because bankShownOrder looks the displayed row
        // numbers up in the rows object set here.
        rebuildGrid();
        // Back from the table the grid may keep its sort without sorting again.
        m_model->setShownOrder(bankShownOrder(m_gridRows.get(), m_grid->displayedRows()));
    } else {
        // The table shows the rows in their own order.
        m_model->setShownOrder({});
        rebuildList();
    }
    // Rebuilt on every sync because the model's list of available shortcuts can change with its
    // state.
    m_shortcuts->setHandlers(shortcutActions());
    traceShown();
}

void BankView::rebuildList()
{
    // The table keeps its widgets while the rows and their marks stay the same, so a click in
    // it is not lost to a rebuild.
    QString signature = QString::number(m_model->busyId().value_or(-1));
    // Each row adds its id, status, reconciliation text and a star when selected, after the id of
    // the busy row or -1. For rows 7 and 9 with 9 selected the text starts with "-1|7" and ends in
    // "*". Only a change in this text refills the table.
    for (const BankTransaction& t : m_model->rows())
        signature += u'|' + QString::number(t.id) + t.status + bankReconciliationText(t)
                     + (m_model->selection().contains(bankTransactionKey(t.id)) ? u"*"_s : u""_s);
    if (signature != m_shownSignature) {
        m_shownSignature = signature;
        // Refilling the table moves its current cell; the cursor is the model's, not the table's.
        const QSignalBlocker block(m_table);
        fillBankTable(m_table, m_model->rows(),
                      BankRowsContext{
                          [this](const BankTransaction& t) { return rowActions(t); },
                          &m_model->selection(),
                          [this](const BankLinkChip& chip) { openLink(chip); },
                      });
    }
    // Runs even when the rows were not refilled, since the cursor can move by itself, for instance
    // through a shortcut.
    const int cursor = m_model->cursor();
    if (m_table->currentRow() != cursor) {
        const QSignalBlocker block(m_table);
        // A negative cursor clears the current cell with (-1, -1). Otherwise column 1, the date,
        // becomes current, because column 0 holds the selection box.
        m_table->setCurrentCell(cursor, cursor < 0 ? -1 : 1);
    }
}

bool BankView::gridModeOn() const { return AppPreferences::instance().state.value().gridMode; }

void BankView::rebuildGrid()
{
    // A new rows object only when the rows or their marks change: the grid keeps its sort
    // cache, scroll position and current row across selection changes.
    QString signature = QString::number(m_model->busyId().value_or(-1));
    // Unlike the table's signature this one leaves the selection out, because the grid takes it
    // separately through setSelection below.
    for (const BankTransaction& t : m_model->rows())
        signature += u'|' + QString::number(t.id) + t.status + bankReconciliationText(t);
    // The null test makes sure that a rows object exists after this call, whatever the signature
    // says.
    if (signature != m_gridSignature || !m_gridRows) {
        m_gridSignature = signature;
        // The member and the grid change to the new object together: the callbacks look up in
        // m_gridRows the row numbers that the grid reports.
        m_gridRows = std::make_shared<BankGridRows>(m_model->rows());
        m_grid->setRows(m_gridRows);
    }
    QSet<QString> selected;
    for (const QString& key : m_model->selection().selectedKeys())
        selected.insert(key);
    m_grid->setSelection(selected);
}

// Offers the same choices as rowActions, but as data for the grid. A busy row gets a single mark
// without a handler, a booked one gets nothing, an ignored one only restore, and the others get
// ignore, preceded by book if the line can be booked.
QList<GridRowAction> BankView::gridActions(const BankTransaction& transaction)
{
    QList<GridRowAction> out;
    if (m_model->busyId() == transaction.id) {
        out.append({QIcon(), u"…"_s, {}, {}});
        return out;
    }
    if (transaction.isBooked())
        return out;
    // The handlers hold a guarded pointer and their own copy of the transaction, so they depend
    // neither on the view's lifetime nor on the model's present list.
    QPointer<BankView> self(this);
    if (transaction.isIgnored()) {
        out.append({makeIcon(u"undo", PaletteRole::ink), {}, Strings::of(u"bank.restore"_s), [self, transaction] {
                        if (self)
                            self->ignore(transaction, true);
                    }});
        return out;
    }
    // A line that cannot be booked has no book action here, whereas the table shows the button
    // disabled.
    if (bankCanBook(transaction)) {
        out.append({transaction.hasProposal() ? makeIcon(u"check_circle", toneColour(Tone::green))
                                              : makeIcon(u"check_circle", PaletteRole::inkMuted),
                    {},
                    Strings::of(u"bank.book"_s),
                    [self, transaction] {
                        if (self)
                            self->book(transaction);
                    }});
        out.back().needsService = true; // as the table's book button, which needs the service
    }
    out.append({makeIcon(u"visibility_off", PaletteRole::ink), {}, Strings::of(u"bank.ignore"_s), [self, transaction] {
                    if (self)
                        self->ignore(transaction, false);
                }});
    return out;
}

// Sets the hold time of both lists. The table's timer gets no less than zero, so -5 becomes 0; the
// grid receives the number as given.
void BankView::setLongPressDelay(int ms)
{
    m_longPress->setInterval(std::max(0, ms));
    m_grid->setLongPressDelay(ms);
}

// Keeps the row and the starting point that the mouse handling in eventFilter compares with.
// Starting a timer that is already running begins its interval anew, so a new press replaces the
// old one.
void BankView::startTableLongPress(int row, const QPoint& pos)
{
    m_pressRow = row;
    m_pressPos = pos;
    m_longPress->start();
}

// Builds the actions cell of one table row. It returns a widget in every case, an empty box for a
// booked line, so the caller need not expect null. The box has no parent yet.
QWidget* BankView::rowActions(const BankTransaction& transaction)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    if (m_model->busyId() == transaction.id) {
        row->addWidget(textLabel(u"…"_s, {.name = u"bankRowBusy"_s, .parent = box}));
        return box;
    }
    if (transaction.isBooked())
        return box;
    QPointer<BankView> self(this);
    if (transaction.isIgnored()) {
        auto* restore = new QToolButton(box);
        restore->setObjectName(u"bankRestore"_s);
        restore->setIcon(makeIcon(u"undo", PaletteRole::ink));
        restore->setToolTip(Strings::of(u"bank.restore"_s));
        // The handler copies the transaction because the model's rows can be replaced while the
        // button is still on screen.
        connect(restore, &QToolButton::clicked, this, [this, transaction] { ignore(transaction, true); });
        row->addWidget(restore);
        return box;
    }
    auto* book = new QToolButton(box);
    book->setObjectName(u"bankBook"_s);
    book->setIcon(transaction.hasProposal() ? makeIcon(u"check_circle", toneColour(Tone::green))
                                            : makeIcon(u"check_circle", PaletteRole::inkMuted));
    book->setToolTip(Strings::of(u"bank.book"_s));
    // Disabled rather than left out, so the buttons keep their places from row to row.
    book->setEnabled(bankCanBook(transaction));
    connect(book, &QToolButton::clicked, this, [this, transaction] { this->book(transaction); });
    row->addWidget(new RequiresConnection(book, box));
    auto* ignoreButton = new QToolButton(box);
    ignoreButton->setObjectName(u"bankIgnore"_s);
    ignoreButton->setIcon(makeIcon(u"visibility_off", PaletteRole::ink));
    ignoreButton->setToolTip(Strings::of(u"bank.ignore"_s));
    connect(ignoreButton, &QToolButton::clicked, this, [this, transaction] { ignore(transaction, false); });
    row->addWidget(ignoreButton);
    return box;
}

// Collects the handlers for the current state. An id that the model does not list as available
// gets no handler, whatever is added below.
ShortcutHandlers BankView::shortcutActions()
{
    ShortcutHandlers handlers;
    const QSet<QString> ids = m_model->availableShortcuts();
    QPointer<BankView> self(this);
    // Each handler is wrapped in a test of the guarded pointer, so one that is still stored
    // somewhere after the view has gone does nothing.
    const auto add = [&](const QString& id, std::function<void()> run) {
        if (ids.contains(id))
            handlers[id] = [self, run = std::move(run)] {
                if (self)
                    run();
            };
    };
    add(u"select_all"_s, [this] { m_model->selectAllDocuments(); });
    add(u"close"_s, [this] { m_model->selection().clear(); });
    add(u"find"_s, [this] { m_search->setFocus(Qt::ShortcutFocusReason); });
    add(u"refresh"_s, [this] { m_model->reload(); });
    add(u"match"_s, [this] { runMatch(); });
    add(u"export"_s, [this] { launch(exportCodaPeriod(this, *this, m_model->coda().files()), u"bank CODA export"_s); });
    // The grid sorts its rows itself: in grid mode the next row is the grid's next one, and
    // moving there tells the model through the grid's current-row callback.
    add(u"next"_s, [this] { m_grid && m_grid->isVisible() ? m_grid->next() : m_model->move(1); });
    add(u"previous"_s, [this] { m_grid && m_grid->isVisible() ? m_grid->previous() : m_model->move(-1); });
    // Books the line under the cursor. book() itself turns away a line that cannot be booked, so
    // no test is needed here.
    add(u"letter"_s, [this] {
        if (const auto cur = m_model->current())
            book(*cur);
    });
    // Works as a toggle: an ignored line is restored, any other is ignored.
    add(u"ignore"_s, [this] {
        if (const auto cur = m_model->current())
            ignore(*cur, cur->isIgnored());
    });
    return handlers;
}

// ---- operations ----------------------------------------------------------------------------

void BankView::runMatch()
{
    // The task may resume after the view has been destroyed, so it keeps a guarded pointer instead
    // of this and tests it before and after the wait.
    QPointer<BankView> self(this);
    launch(
        [self]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            const BankOutcome outcome = co_await self->m_model->match();
            // A gone outcome or an empty message ends silently. Otherwise ok decides whether the
            // message is shown as a success or as an error.
            if (self && !outcome.gone && !outcome.message.isEmpty())
                self->showSnack(outcome.message, !outcome.ok);
        },
        u"bank match"_s);
}

void BankView::runBookMatched() { launch(bookMatchedFlow(), u"bank book matched"_s); }

// Asks for confirmation, books the matched lines, shows the result with the skipped ones and then
// reloads. A cancelled question or a failed booking ends it before the result dialog.
QCoro::Task<void> BankView::bookMatchedFlow()
{
    QPointer<BankView> self(this);
    // The buttons are turned off by a queued sync, so a second click or a menu choice could arrive
    // before that; this test stops it.
    if (m_model->matching() || m_model->bookingMatched())
        co_return;
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    const int count = m_model->highConfidenceCount();
    AlertDialog* dialog = bankDialog(u"bankBookMatchedConfirm"_s, Strings::of(u"bank.book_matched"_s));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* text =
        textLabel(Strings::plural(u"bank.book_matched_confirm"_s, count, {{u"count"_s, QString::number(count)}}),
                  {.parent = content});
    text->setWordWrap(true);
    column->addWidget(text);
    auto* medium = new QCheckBox(Strings::of(u"bank.include_medium"_s), content);
    medium->setObjectName(u"bankIncludeMedium"_s);
    column->addWidget(medium);
    dialog->setContent(content);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(Strings::of(u"bank.book"_s), u"confirm"_s, true, true);
    // The box is read when the user answers, while the dialog still exists.
    auto includeMedium = std::make_shared<bool>(false);
    // The state is shared between the box and this coroutine, so the last choice can still be read
    // when the dialog and its box are gone. With the box as context, the connection ends with it.
    connect(medium, &QCheckBox::toggled, medium, [includeMedium](bool on) { *includeMedium = on; });
    DialogOptions options;
    options.name = u"bankBookMatchedConfirm"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // Only a boolean true goes on. The type is tested first because QVariant would also convert
    // other values, such as a non-empty string like "confirm", to true.
    if (!self || !answer || answer->typeId() != QMetaType::Bool || !answer->toBool())
        co_return;
    // Lives in the coroutine's frame, so the pointer given to bookMatched stays valid throughout
    // the wait.
    BookMatchedResult result;
    const bool include = *includeMedium;
    const BankOutcome outcome = co_await m_model->bookMatched(include, &result);
    if (!self || outcome.gone)
        co_return;
    // A failure is shown in the message bar. A success becomes a dialog with the message as its
    // title, because it may have to list what was skipped.
    if (!outcome.ok) {
        showSnack(outcome.message, true);
        co_return;
    }
    AlertDialog* done = bankDialog(u"bankBookMatchedResult"_s, outcome.message);
    if (!result.skipped.empty()) {
        auto* box = new QWidget;
        box->setFixedWidth(kBankSkippedWidth);
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(0, 0, 0, 0);
        auto* title = textLabel(Strings::of(u"bank.book_matched_skipped_title"_s), {.parent = box});
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        lines->addWidget(title);
        // Created without a parent; the scroll area takes ownership in setWidget.
        auto* list = new QWidget;
        auto* listRows = new QVBoxLayout(list);
        listRows->setContentsMargins(0, 0, 0, 0);
        for (const SkippedBankTransaction& s : result.skipped)
            listRows->addWidget(textLabel(bankSkippedLine(s), {.name = u"bankSkippedRow"_s, .parent = list}));
        auto* scroll = new QScrollArea(box);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setMaximumHeight(kBankSkippedHeight);
        scroll->setWidget(list);
        lines->addWidget(scroll);
        done->setContent(box);
    }
    done->addAnswer(Strings::of(u"common.close"_s), u"close"_s, true, true);
    DialogOptions doneOptions;
    doneOptions.name = u"bankBookMatchedResult"_s;
    co_await navigator->showDialog(done, doneOptions);
    // This reload waits until the user has closed the result.
    if (self)
        m_model->reload();
}

// The common entry for the table's button, the grid's action and the shortcut. The test is
// repeated here because the shortcut passes the current line unchecked.
void BankView::book(const BankTransaction& transaction)
{
    if (!bankCanBook(transaction))
        return;
    launch(bookFlow(transaction), u"bank book"_s);
}

// The transaction is taken by value: a reference parameter could dangle as soon as the coroutine
// suspends, since the caller does not wait for it.
QCoro::Task<void> BankView::bookFlow(BankTransaction transaction)
{
    QPointer<BankView> self(this);
    // The choice decides what is asked first: a confirmation for a medium match, an account for a
    // manual booking. Any other choice goes straight to submitBook with no manual data.
    const BankBookChoice choice = bankBookChoice(transaction);
    std::optional<BankManualBooking> manual;
    if (choice == BankBookChoice::confirmMedium) {
        Navigator* navigator = Navigator::of(this);
        if (!navigator)
            co_return;
        AlertDialog* dialog = bankDialog(u"bankBookMediumConfirm"_s, Strings::of(u"bank.book"_s));
        // Relies on bankBookChoice giving confirmMedium only to a transaction with a matched
        // entry, since that entry is read here without a test.
        dialog->setContentText(
            Strings::of(u"bank.book_medium_confirm"_s, {{u"reason"_s, bankReasonLabel(transaction.matchReason)},
                                                        {u"ref"_s, transaction.matchedEntry->shortReference()}}));
        dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
        dialog->addAnswer(Strings::of(u"bank.book"_s), u"confirm"_s, true, true);
        DialogOptions options;
        options.name = u"bankBookMediumConfirm"_s;
        const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
        if (!self || !answer || answer->typeId() != QMetaType::Bool || !answer->toBool())
            co_return;
    } else if (choice == BankBookChoice::manual) {
        // An empty result means the user cancelled or the lists could not be loaded, and nothing
        // is submitted. askManualBooking has already reported a loading error itself.
        manual = co_await askManualBooking(transaction);
        if (!self || !manual)
            co_return;
    }
    const BankOutcome outcome = co_await m_model->submitBook(transaction, manual);
    if (self && !outcome.gone && !outcome.message.isEmpty())
        showSnack(outcome.message, !outcome.ok);
}

// Asks for the account, third party and label of a line without a usable match. Every way out
// other than a confirmed dialog with an account gives an empty optional.
QCoro::Task<std::optional<BankManualBooking>> BankView::askManualBooking(BankTransaction transaction)
{
    QPointer<BankView> self(this);
    // Must succeed before the dialog is built: the account and third-party lists are dereferenced
    // below without a further test.
    const BankOutcome loaded = co_await m_model->loadBookingLists();
    if (!self || loaded.gone)
        co_return std::nullopt;
    if (!loaded.ok) {
        showSnack(loaded.message, true);
        co_return std::nullopt;
    }
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return std::nullopt;

    AlertDialog* dialog = bankDialog(u"bankManualBooking"_s, Strings::of(u"bank.book_manual_title"_s));
    auto* content = new QWidget;
    content->setFixedWidth(kBankManualWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* hint = textLabel(Strings::of(u"bank.book_manual_hint"_s), {.parent = content});
    hint->setWordWrap(true);
    hint->setFont(TextStyles::bodySmall());
    column->addWidget(hint);
    // A line without counterpart (a card payment, a fee) leaves its part out rather than
    // showing two separators in a row.
    QStringList summary{bankDateText(transaction.valueDate), transaction.counterpartName.value_or(QString()).trimmed(),
                        formatAmount(transaction.amount.toDecimal(), AppPreferences::instance().current().numberFormat,
                                     bankLanguage())};
    // Removes every empty part, so a date "D" and an amount "A" without a counterpart read "D ·
    // A". The name was trimmed above, so one made only of spaces drops out as well.
    summary.removeAll(QString());
    column->addWidget(textLabel(summary.join(u" · "_s), {.name = u"bankManualSummary"_s, .parent = content}));
    auto* accountLabel = textLabel(Strings::of(u"bank.book_account"_s), {.parent = content});
    QFont bold = accountLabel->font();
    bold.setBold(true);
    accountLabel->setFont(bold);
    column->addWidget(accountLabel);

    // The answers live in shared state that the widgets' handlers write, so they can be read after
    // the dialog has closed. bookRef is an empty slot for the book button: the picker's handler
    // needs that button, but it is made only once the content is complete.
    auto chosenAccount = std::make_shared<std::optional<std::int64_t>>();
    auto chosenParty = std::make_shared<std::optional<std::int64_t>>();
    auto bookRef = std::make_shared<QPointer<QPushButton>>();
    auto* picker = new AccountPicker(
        *m_model->bookingAccounts(),
        [chosenAccount, bookRef](const Account& a) {
            *chosenAccount = a.id;
            if (*bookRef)
                (*bookRef)->setEnabled(true);
        },
        std::nullopt, {}, kBankPickerWidth, content);
    picker->setObjectName(u"bankManualAccount"_s);
    picker->setFixedWidth(kBankPickerWidth);
    column->addWidget(picker);

    column->addWidget(textLabel(Strings::of(u"bank.book_third_party"_s), {.parent = content}));
    auto* party = new SelectField(content);
    party->setObjectName(u"bankManualThirdParty"_s);
    {
        // The first item carries an invalid QVariant and stands for no third party; the handler
        // below turns it into an empty optional.
        QList<SelectItem> items{SelectItem{QVariant(), Strings::of(u"common.none_option"_s), {}}};
        for (const ThirdParty& p : *m_model->thirdParties())
            items.append(SelectItem{QVariant::fromValue(static_cast<qlonglong>(p.id)), p.name, {}});
        party->setItems(items);
        party->setSearchThreshold(6);
        party->setInteractive(true);
        party->setValue(QVariant());
    }
    // The field only reports the choice, so the handler has to set the value itself as well as
    // record it.
    connect(party, &SelectField::changeRequested, party, [party, chosenParty](const QVariant& value) {
        party->setValue(value);
        if (value.isValid())
            *chosenParty = value.toLongLong();
        else
            chosenParty->reset();
    });
    column->addWidget(party);

    column->addWidget(textLabel(Strings::of(u"bank.book_label"_s), {.parent = content}));
    // The counterpart's name is the suggested label, and it is empty when the line has none.
    auto* label = new QLineEdit(transaction.counterpartName.value_or(QString()), content);
    label->setObjectName(u"bankManualLabel"_s);
    column->addWidget(label);
    dialog->setContent(content);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    QPushButton* bookButton = dialog->addAnswer(Strings::of(u"bank.book"_s), u"confirm"_s, true, true);
    // Stays disabled until the picker reports an account, the one entry the booking cannot do
    // without.
    bookButton->setEnabled(false);
    *bookRef = bookButton;
    // Starts from the suggested text, because textChanged fires only on a change and an untouched
    // label would otherwise be lost.
    auto labelText = std::make_shared<QString>(label->text());
    connect(label, &QLineEdit::textChanged, label, [labelText](const QString& t) { *labelText = t; });

    DialogOptions options;
    options.name = u"bankManualBooking"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // The account is tested here too, although the button was disabled without one, because it is
    // dereferenced right below.
    if (!self || !answer || answer->typeId() != QMetaType::Bool || !answer->toBool() || !*chosenAccount)
        co_return std::nullopt;
    BankManualBooking booking;
    booking.accountId = **chosenAccount;
    booking.label = labelText->trimmed();
    // Stays empty when no third party was chosen.
    booking.thirdPartyId = *chosenParty;
    co_return booking;
}

// Ignores a line, or brings an ignored one back when restore is true. The task takes a copy of the
// transaction, since the caller's reference need not last until the service answers.
void BankView::ignore(const BankTransaction& transaction, bool restore)
{
    QPointer<BankView> self(this);
    launch(
        [self, transaction, restore]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            const BankOutcome outcome = co_await self->m_model->ignore(transaction, restore);
            if (self && !outcome.gone && !outcome.message.isEmpty())
                self->showSnack(outcome.message, !outcome.ok);
        },
        u"bank ignore"_s);
}

// Opens a preview of the chip's file. The table's chips come here without a check by this view, so
// a chip with no file is dropped first.
void BankView::openLink(const BankLinkChip& chip)
{
    if (chip.fileUrl.isEmpty())
        return;
    ApiClient* api = &m_model->api();
    const DossierToken token = m_model->token();
    // Copied out of the chip, which belongs to the caller. The loader then owns its address, token
    // and client pointer and does not refer to the view.
    const QString url = chip.fileUrl;
    launch(showDocumentPreview(
               this, api->history(), chip.text, url, [api, token, url]() { return api->previewUrl(token, url); },
               chip.kindLabel),
           u"bank link preview"_s);
}

void BankView::traceShown()
{
    // Leaves before any text is built when the log category is off, and stays silent until there
    // is a first answer.
    if (!lcUi().isDebugEnabled() || !m_model->query().value())
        return;
    // One line per state a person could tell apart: rows, status filter, current row and its
    // status, selection and what runs.
    const std::optional<BankTransaction> current = m_model->current();
    // With two rows, no current line, nothing selected and no work running, the line begins "bank
    // shown 2" and ends "current none none selected 0 ready". Running work takes precedence over
    // loading.
    const QString line =
        u"bank shown %1 status %2 current %3 %4 selected %5 %6"_s.arg(m_model->rows().size())
            .arg(m_model->filters().status)
            .arg(current ? QString::number(current->id) : u"none"_s, current ? current->status : u"none"_s)
            .arg(m_model->selection().count())
            .arg(m_model->matching() || m_model->bookingMatched() || m_model->busyId()
                     ? u"busy"_s
                     : (m_model->query().loading() ? u"loading"_s : u"ready"_s));
    // Many syncs change nothing that this line mentions, so an identical line is not written twice
    // in a row.
    if (line == m_lastTrace)
        return;
    m_lastTrace = line;
    qCDebug(lcUi).noquote() << line;
}

// ---- BankCardsHost ---------------------------------------------------------------------------

ApiClient& BankView::api() { return m_model->api(); }
DossierToken BankView::companyToken() const { return m_model->token(); }
QString BankView::vatRegime() const { return m_model->company().vatRegime; }
DocSelection& BankView::selection() { return m_model->selection(); }
// May be null, as the constructor takes the pointer without testing it.
Session* BankView::session() const { return m_session.data(); }

std::optional<BankDateSpan> BankView::chosenRange() const { return m_model->chosenRange(); }
void BankView::refreshSelectable() { m_model->refreshSelectable(); }

// Successes and errors stay up for the same time and differ only in colour.
void BankView::showSnack(const QString& text, bool error)
{
    MessageBar::show(this, text, error ? kErrorBarColour : kSavedBarColour, kSaveMessageTime);
}

} // namespace kv
