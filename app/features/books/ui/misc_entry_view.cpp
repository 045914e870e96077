/*
 * Lets the user type a journal entry as debit and credit lines and sends it to the bookkeeping
 * service. The form first shows a spinner while load fetches accounts and third parties, then puts
 * back a draft waiting in the dock and builds its widgets from the model. From then on the model
 * holds the state: field handlers write to it and call refresh, which derives totals, badge,
 * buttons and shortcuts from it. Rows are tied to the model's lines by key, and rebuildRows must
 * follow a change in the set of lines. A form that closes unfinished leaves its input in the dock,
 * while minimising or a successful save marks the model finished first.
 */
#include "features/books/ui/misc_entry_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "features/books/ui/balance_line.h"
#include "features/books/ui/date_field.h"
#include "kit/controls/buttons.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/dock/minimize_button.h"
#include "kit/dock/sheet_dock.h"
#include "kit/fields/account_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/third_parties.h"
#include "shell/shortcut_dispatcher.h"
#include "shell/shortcut_table.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme_catalogue.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Outcome colours are fixed whatever the theme.
const QColor kMiscGreen = toneColour(Tone::green);
const QColor kMiscAmber = toneColour(Tone::amber);
const QColor kMiscRed = toneColour(Tone::red);
constexpr int kMiscAmountWidth = 130;
// The heading row and the totals row leave this width free at their right end, so that their
// amount columns line up with the debit and credit fields of the rows.
constexpr int kMiscRemoveWidth = 40;
// Of these 760 pixels the two amount columns and the remove column take 130 + 130 + 40 = 300. The
// other 460, less margins and spacing, go to account, third party and label in shares of 5, 3 and
// 4.
constexpr int kMiscLinesMinWidth = 760;
constexpr auto kMiscSnackTime = std::chrono::seconds(4);

// Reads the number format and the language at each call, so a text already on screen follows a
// changed preference only when it is set again.
QString miscAmount(const Decimal& value)
{
    return formatAmount(value, AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value());
}

std::optional<AccountRef> miscRef(const std::optional<Account>& account)
{
    if (!account)
        return std::nullopt;
    return AccountRef{account->id, account->number, account->label};
}

// The placeholder is a formatted zero: an untouched field looks like zero while its text stays
// empty.
QLineEdit* miscAmountEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFixedWidth(kMiscAmountWidth);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setPlaceholderText(miscAmount(Decimal()));
    return edit;
}

} // namespace

// ---- one row -----------------------------------------------------------------------------------

MiscEntryRow::MiscEntryRow(std::uint64_t key, QWidget* parent) : QWidget(parent), m_key(key)
{
    // The row itself keeps only its key; makeRow creates the fields in it and connects them.
    setObjectName(u"miscRow"_s);
}

// ---- the form ----------------------------------------------------------------------------------

MiscEntryView::MiscEntryView(ApiClient& api, Company company, SheetDock* dock, std::function<void()> afterSave,
                             std::function<void()> afterMinimise, QWidget* parent)
    : QWidget(parent), MinimizableEditor(dock), m_api(api), m_company(std::move(company)),
      m_afterSave(std::move(afterSave)), m_afterMinimise(std::move(afterMinimise))
{
    setObjectName(u"MiscEntryView"_s);
    // Works from the member m_company, because the parameter company has already been moved from.
    m_model =
        std::make_unique<misc::MiscEntryModel>(m_company.token(), m_company.journals, QDateTime::currentDateTime());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget;
    column->addWidget(m_stack);
    // The spinner is page 0 and stays in the stack for the life of the form: the retry after a
    // failed load goes back to it by index, and the page swaps below spare that index.
    m_stack->addWidget(centredSpinner());
    // The balance's badge reads on the ground of the theme it was set in: set again in a theme
    // chosen meanwhile.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        // Setting an invalid QVariant removes the dynamic property, so the next refresh finds no
        // remembered tone and applies the badge's style again even though the balance has not
        // changed.
        if (m_badge)
            m_badge->setProperty("balanced", QVariant());
        refresh();
    });
    launch([this]() -> QCoro::Task<void> { co_await load(); }, u"misc entry load"_s);
}

// Before load has attached the form there is nothing to dock or detach. Closing during a running
// save takes the first branch, as the model is finished only once the answer is in; runSave then
// removes that draft if the entry was recorded, and leaves it in the dock if it was refused.
MiscEntryView::~MiscEntryView()
{
    // Left with unsaved input (not saved, not minimised): the draft waits in the dock.
    if (m_attached && !m_model->finished())
        dockIfDirtyAndDetach();
    else if (m_attached)
        detachDock();
}

QString MiscEntryView::dockKind() const { return SheetKind::miscEntry(); }

// A missing code and an empty one both fall back to the company's name; the code is dereferenced
// only when it holds text.
QString MiscEntryView::dockCompanyCode() const
{
    return m_company.code.value_or(QString()).isEmpty() ? m_company.name : *m_company.code;
}

// Runs once at construction and again for each retry. Nothing is put into the model until both
// requests have succeeded, so a failure leaves only the error page to show.
QCoro::Task<void> MiscEntryView::load()
{
    // The form can be destroyed while a request is awaited. Until self has been tested, the code
    // after each await uses local variables only.
    QPointer<MiscEntryView> self(this);
    const DossierToken token = m_company.token();
    ApiClientBookkeeping& books = m_api.bookkeeping();
    ApiClientThirdParties& parties = m_api.thirdParties();
    std::optional<QString> failure;
    std::vector<Account> accounts;
    std::vector<ThirdParty> thirdParties;
    // Both are asked for at once and joined before either is used.
    auto accountsTask = books.accounts(token);
    auto partiesTask = parties.thirdParties(token);
    try {
        accounts = co_await std::move(accountsTask);
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (const std::exception&) {
        failure = Strings::of(u"misc.save_failed"_s);
    }
    // Awaited even when the accounts have failed, so that both requests are over before the method
    // goes on. If both fail, the message of the accounts request is the one shown.
    try {
        thirdParties = co_await std::move(partiesTask);
    } catch (const ApiException& e) {
        if (!failure)
            failure = e.message;
    } catch (const std::exception&) {
        if (!failure)
            failure = Strings::of(u"misc.save_failed"_s);
    }
    if (!self)
        co_return;
    if (failure) {
        QWidget* old = m_stack->currentWidget();
        auto* notice = new ErrorMessage(*failure, [this] {
            m_stack->setCurrentIndex(0);
            launch([this]() -> QCoro::Task<void> { co_await load(); }, u"misc entry load"_s);
        });
        notice->setObjectName(u"miscLoadError"_s);
        m_stack->addWidget(notice);
        m_stack->setCurrentWidget(notice);
        // The page that was showing is dropped unless it is the spinner, which the retry needs
        // again.
        if (old != m_stack->widget(0)) {
            m_stack->removeWidget(old);
            old->deleteLater();
        }
        co_return;
    }
    // Both lists go in before buildForm, because makeRow hands them to the account picker and the
    // third-party field of each row.
    m_model->setAccounts(std::move(accounts));
    m_model->setThirdParties(std::move(thirdParties));
    // The draft is applied before any field exists: buildForm and makeRow take their starting
    // values from the model, so restored input needs no separate pass over the widgets.
    if (SheetDock* sheets = dock())
        if (const std::optional<DockedSheet> draft = sheets->take(dockId()))
            m_model->applyDraft(draft->data);
    buildForm();
    // This flag lets save through, while m_attached lets minimise through and tells the destructor
    // that the dock is involved. Both are set only after the form has been built.
    m_loaded = true;
    attachDock();
    m_attached = true;
    // The dock's own minimise (its shortcut, a dossier change) waits for a running save too.
    if (SheetDock* sheets = dock())
        sheets->attachLive(
            dockId(), [this] { return dockSnapshot(); },
            [this] {
                if (!m_model->saving())
                    minimise();
            });
    // Typing starts with the entry's label.
    m_label->setFocus();
    qCDebug(lcUi).noquote() << "misc entry loaded" << m_model->lineCount() << "lines";
}

// Creates the widgets once, from the model's current values, and leaves totals, badge, error and
// button states to the refresh at its end.
void MiscEntryView::buildForm()
{
    m_form = new QWidget;
    m_form->setObjectName(u"miscForm"_s);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_form);
    auto* page = new QVBoxLayout(m_form);
    page->setContentsMargins(24, 20, 24, 20);
    page->setSpacing(16);

    // Title row.
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(Strings::of(u"misc.title"_s));
    title->setObjectName(u"miscTitle"_s);
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    titleRow->addWidget(title, 1);
    m_minimise = new MinimizeButton([this] { minimise(); }, Shortcuts::display(u"minimize"_s).value_or(QString()));
    m_minimise->setObjectName(u"miscMinimize"_s);
    titleRow->addWidget(m_minimise);
    page->addLayout(titleRow);

    // Header card.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto labelled = [](const QString& key, QWidget* field) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(new QLabel(Strings::of(key)));
        box->addWidget(field);
        return box;
    };
    m_journal = new SelectField;
    m_journal->setObjectName(u"miscJournal"_s);
    m_journal->setFixedWidth(260);
    m_journal->setSearchThreshold(6);
    QList<SelectItem> journalItems;
    // The value of an item is the journal's id, which comes back as a number in the change
    // handler; code and label serve only as its text.
    for (const Journal& journal : misc::offeredJournals(m_model->journals()))
        journalItems.push_back({QVariant::fromValue(journal.id), journal.code + u" · "_s + journal.label, {}});
    m_journal->setItems(journalItems);
    m_journal->setInteractive(true);
    if (m_model->journal())
        m_journal->setValue(QVariant::fromValue(m_model->journal()->id));
    connect(m_journal, &SelectField::changeRequested, this, [this](const QVariant& value) {
        m_model->chooseJournal(value.toLongLong());
        m_journal->setValue(value);
        refresh();
    });
    header->addLayout(labelled(u"misc.journal"_s, m_journal));
    m_date =
        new DateField(Strings::of(u"misc.date"_s), m_model->date().date(), [this](QDate day) { setEntryDate(day); });
    m_date->setObjectName(u"miscDate"_s);
    header->addWidget(m_date);
    // The text is given before the signal is connected. A textChanged at this point would run
    // refresh with m_form already set but the total labels, badge and buttons not yet made.
    m_label = new QLineEdit(m_model->label());
    m_label->setObjectName(u"miscLabel"_s);
    // Text alone is input the dock keeps: the minimise button follows each keystroke.
    connect(m_label, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setLabel(text);
        refresh();
    });
    header->addLayout(labelled(u"misc.document_label"_s, m_label), 1);
    m_reference = new QLineEdit(m_model->reference());
    m_reference->setObjectName(u"miscReference"_s);
    m_reference->setFixedWidth(200);
    connect(m_reference, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setReference(text);
        refresh();
    });
    header->addLayout(labelled(u"misc.reference"_s, m_reference));
    page->addLayout(header);

    // Lines card.
    auto* card = new QWidget;
    card->setObjectName(u"miscLines"_s);
    card->setMinimumWidth(kMiscLinesMinWidth);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    auto* heads = new QHBoxLayout;
    // The stretch factors 5, 3 and 4 of the headings repeat those in makeRow; changing one set
    // without the other moves the headings off their columns.
    heads->addWidget(textLabel(Strings::of(u"misc.account"_s),
                               {.weight = QFont::DemiBold, .align = Qt::AlignLeft | Qt::AlignVCenter}),
                     5);
    heads->addWidget(textLabel(Strings::of(u"misc.third_party"_s),
                               {.weight = QFont::DemiBold, .align = Qt::AlignLeft | Qt::AlignVCenter}),
                     3);
    heads->addWidget(
        textLabel(Strings::of(u"misc.label"_s), {.weight = QFont::DemiBold, .align = Qt::AlignLeft | Qt::AlignVCenter}),
        4);
    auto* debitHead = textLabel(Strings::of(u"misc.debit"_s),
                                {.weight = QFont::DemiBold, .align = Qt::AlignRight | Qt::AlignVCenter});
    debitHead->setFixedWidth(kMiscAmountWidth);
    heads->addWidget(debitHead);
    auto* creditHead = textLabel(Strings::of(u"misc.credit"_s),
                                 {.weight = QFont::DemiBold, .align = Qt::AlignRight | Qt::AlignVCenter});
    creditHead->setFixedWidth(kMiscAmountWidth);
    heads->addWidget(creditHead);
    heads->addSpacing(kMiscRemoveWidth);
    cardColumn->addLayout(heads);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(6);
    // The rows' layout joins the card before rebuildRows runs, because new rows take their parent
    // from its parentWidget, which is null for a layout not yet placed.
    cardColumn->addLayout(m_rowsLayout);
    rebuildRows();

    auto* actions = new QHBoxLayout;
    auto* add = makeButton(u"miscAddLine"_s, ButtonVariant::Text);
    add->setText(Strings::of(u"misc.add_line"_s));
    add->setIcon(makeIcon(u"add", PaletteRole::accent));
    connect(add, &QPushButton::clicked, this, [this] { addLine(); });
    actions->addWidget(add);
    auto* balance = makeButton(u"miscBalanceLast"_s, ButtonVariant::Text);
    balance->setText(Strings::of(u"misc.balance_last_line"_s));
    balance->setIcon(makeIcon(u"balance", PaletteRole::accent));
    connect(balance, &QPushButton::clicked, this, [this] { balanceLastLine(); });
    actions->addWidget(balance);
    actions->addStretch(1);
    auto totalLabel = [](const QString& name) {
        auto* label = new QLabel;
        label->setObjectName(name);
        label->setFixedWidth(kMiscAmountWidth);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    };
    m_totalDebit = totalLabel(u"miscTotalDebit"_s);
    m_totalCredit = totalLabel(u"miscTotalCredit"_s);
    actions->addWidget(m_totalDebit);
    actions->addWidget(m_totalCredit);
    actions->addSpacing(kMiscRemoveWidth);
    cardColumn->addLayout(actions);
    m_balance = new BalanceLine;
    m_balance->setObjectName(u"miscBalanceLine"_s);
    cardColumn->addWidget(m_balance);
    auto* badgeRow = new QHBoxLayout;
    badgeRow->addStretch(1);
    m_badge = new QLabel;
    m_badge->setObjectName(u"miscBadge"_s);
    m_badge->setTextFormat(Qt::PlainText);
    badgeRow->addWidget(m_badge);
    cardColumn->addLayout(badgeRow);
    page->addWidget(card);

    m_error = new QLabel;
    m_error->setObjectName(u"miscError"_s);
    // The text can be a message from the service; plain text keeps QLabel from reading markup in
    // it.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    setTextColour(m_error, kMiscRed);
    page->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_clear = makeButton(u"miscClear"_s, ButtonVariant::Text);
    m_clear->setText(Strings::of(u"invoice.clear"_s));
    m_clear->setToolTip(Shortcuts::tip(Strings::of(u"invoice.clear"_s), u"create"_s));
    connect(m_clear, &QPushButton::clicked, this, [this] { reset(); });
    buttons->addWidget(m_clear);
    m_save = new PrimaryButton(
        Strings::of(u"misc.save"_s), [this] { save(); }, makeIcon(u"check", PaletteRole::onAccent));
    m_save->setObjectName(u"miscSave"_s);
    m_save->setToolTip(Shortcuts::tip(Strings::of(u"misc.save"_s), u"save"_s));
    buttons->addWidget(m_save);
    page->addLayout(buttons);
    page->addStretch(1);

    m_stack->addWidget(scroll);
    // The page showing is noted before the switch, then removed unless it is the spinner. Adding a
    // page to a stack that already has one does not change the current page.
    QWidget* old = m_stack->currentWidget();
    m_stack->setCurrentWidget(scroll);
    if (old != m_stack->widget(0) && old != scroll) {
        m_stack->removeWidget(old);
        old->deleteLater();
    }
    refresh();
}

// The handlers capture the line's key and look its index up at each event, since positions shift.
// With three lines, removing the second moves the third from index 2 to index 1, and its fields
// still reach the right line.
MiscEntryRow* MiscEntryView::makeRow(const misc::MiscLine& line, QWidget* parent)
{
    // Every part is made in its parent: a row made apart and laid in afterwards takes the
    // application's style sheet again at each level it is inserted at.
    const std::uint64_t key = line.key;
    auto* row = new MiscEntryRow(key, parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    row->account = new AccountPicker(
        m_model->accounts(),
        [this, key](const Account& account) {
            m_model->setAccount(rowIndex(key), account);
            refresh();
        },
        miscRef(line.account), Strings::of(u"misc.account_hint"_s), 420, row);
    row->account->setObjectName(u"miscAccount"_s);
    layout->addWidget(row->account, 5);

    row->party = new SelectField(row);
    row->party->setObjectName(u"miscParty"_s);
    row->party->setSearchThreshold(6);
    // The id 0 stands for the option without a third party; the change handler turns it back into
    // an empty optional before it reaches the model.
    QList<SelectItem> parties{{QVariant::fromValue<qlonglong>(0), Strings::of(u"common.none_option"_s), {}}};
    for (const ThirdParty& party : m_model->thirdParties())
        parties.push_back({QVariant::fromValue<qlonglong>(party.id), party.name, {}});
    row->party->setItems(parties);
    row->party->setInteractive(true);
    row->party->setValue(QVariant::fromValue<qlonglong>(line.thirdParty ? line.thirdParty->id : 0));
    connect(row->party, &SelectField::changeRequested, this, [this, key, row](const QVariant& value) {
        const qlonglong id = value.toLongLong();
        m_model->chooseThirdParty(rowIndex(key), id ? std::optional<std::int64_t>(id) : std::nullopt);
        row->party->setValue(value);
        refresh();
    });
    layout->addWidget(row->party, 3);

    row->label = new QLineEdit(line.label, row);
    row->label->setObjectName(u"miscLineLabel"_s);
    row->label->setPlaceholderText(Strings::of(u"misc.label"_s));
    connect(row->label, &QLineEdit::textChanged, this, [this, key](const QString& text) {
        m_model->setLineLabel(rowIndex(key), text);
        refresh();
    });
    layout->addWidget(row->label, 4);

    row->debit = miscAmountEdit(u"miscDebit"_s, row);
    row->debit->setText(line.debit.text);
    // textEdited fires for typing but not for setText, so amounts written by syncRowTexts do not
    // come back here as if the user had entered them.
    connect(row->debit, &QLineEdit::textEdited, this, [this, key, row](const QString& text) {
        const int index = rowIndex(key);
        m_model->setDebit(index, text);
        // The line is read again after setDebit, so the mark reflects the text just typed and not
        // the previous one.
        markAmountErrors(row, m_model->lines()[size_t(index)]);
        refresh();
    });
    layout->addWidget(row->debit);
    row->credit = miscAmountEdit(u"miscCredit"_s, row);
    row->credit->setText(line.credit.text);
    connect(row->credit, &QLineEdit::textEdited, this, [this, key, row](const QString& text) {
        const int index = rowIndex(key);
        m_model->setCredit(index, text);
        markAmountErrors(row, m_model->lines()[size_t(index)]);
        refresh();
    });
    layout->addWidget(row->credit);

    row->remove = new QToolButton(row);
    row->remove->setObjectName(u"miscRemove"_s);
    row->remove->setAutoRaise(true);
    row->remove->setIcon(makeIcon(u"close", PaletteRole::inkMuted));
    row->remove->setIconSize(QSize(18, 18));
    row->remove->setFixedWidth(kMiscRemoveWidth);
    row->remove->setToolTip(Strings::of(u"misc.remove_line"_s));
    connect(row->remove, &QToolButton::clicked, this, [this, key] { removeLine(key); });
    layout->addWidget(row->remove);
    // The setText calls above send no textEdited, so a line that arrives with an unreadable amount
    // gets its mark here.
    markAmountErrors(row, line);
    return row;
}

void MiscEntryView::markAmountErrors(MiscEntryRow* row, const misc::MiscLine& line)
{
    // An amount that does not read shows it, instead of silently counting as nothing.
    for (auto [edit, amount] : {std::pair{row->debit, &line.debit}, std::pair{row->credit, &line.credit}}) {
        // The property remembers the mark last applied, and one never set reads as false. A fresh
        // field with a readable amount is therefore skipped, and the style is touched only when
        // the state flips.
        const bool wasError = edit->property("amountError").toBool();
        if (wasError == amount->unreadable)
            continue;
        edit->setProperty("amountError", amount->unreadable);
        if (amount->unreadable)
            applyStyle(edit, {StyleRule(u"QLineEdit"_s).border(kMiscRed)});
        else
            clearStyle(edit);
    }
}

// Brings amounts that the model worked out itself into the fields of an existing row; the row's
// account, third party and label are left as they are.
void MiscEntryView::syncRowTexts(MiscEntryRow* row, const misc::MiscLine& line)
{
    // Only the fields whose text differs are touched, so the cursor of the one being typed in stays.
    if (row->debit->text() != line.debit.text)
        row->debit->setText(line.debit.text);
    if (row->credit->text() != line.credit.text)
        row->credit->setText(line.credit.text);
    // Needed even when the texts were just replaced, because setText does not trigger the handlers
    // that otherwise update the marks.
    markAmountErrors(row, line);
}

// The index is a position in the model's lines. It serves for m_rows as well, since rebuildRows
// leaves both in the same order.
int MiscEntryView::rowIndex(std::uint64_t key) const { return m_model->indexOf(key); }

void MiscEntryView::rebuildRows()
{
    // Rows of lines that remain are kept; rows of lines that went are dropped; new lines get
    // new rows, all in the model's order.
    std::vector<MiscEntryRow*> next;
    next.reserve(m_model->lines().size());
    for (const misc::MiscLine& line : m_model->lines()) {
        auto found =
            std::find_if(m_rows.begin(), m_rows.end(), [&](MiscEntryRow* r) { return r && r->key() == line.key; });
        // A row that is kept has its old slot set to null, so whatever is not null after the loop
        // belongs to a line that is gone. The search skips the emptied slots for the same reason.
        if (found != m_rows.end()) {
            next.push_back(*found);
            *found = nullptr;
        } else {
            next.push_back(makeRow(line, m_rowsLayout->parentWidget()));
        }
    }
    // A removed row may be the sender of the click that removed it: it goes at the next turn,
    // out of the layout at once.
    for (MiscEntryRow* gone : m_rows)
        if (gone) {
            m_rowsLayout->removeWidget(gone);
            gone->hide();
            gone->deleteLater();
        }
    m_rows = std::move(next);
    // Only rows out of place are inserted. After a removal the kept rows have already closed up
    // and nothing moves; a line added as the third has index -1 in the layout and goes in at 2.
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rowsLayout->indexOf(m_rows[size_t(i)]) != i)
            m_rowsLayout->insertWidget(i, m_rows[size_t(i)]);
    // A new line's row is made last: Tab would reach it after the form's buttons.
    stackAsLaidOut(m_rowsLayout);
}

void MiscEntryView::addLine()
{
    // The model changes first, because rebuildRows finds the new row by comparing its lines with
    // the rows on screen; refresh then updates the remove buttons, including the new one.
    m_model->addLine();
    rebuildRows();
    refresh();
}

void MiscEntryView::removeLine(std::uint64_t key)
{
    // The keyboard on the row going (its remove button) goes to the same place of the row that
    // takes its place, or of the row now last, rather than on to whatever follows in the form.
    const int index = rowIndex(key);
    // An index outside the rows, such as that of a key no longer found, gives a null row instead
    // of an access past the list.
    QWidget* going = index >= 0 && index < int(m_rows.size()) ? m_rows[size_t(index)] : nullptr;
    // Made while the row still exists, and held until the method returns, after the rows have been
    // rebuilt and the buttons refreshed.
    const FocusKeep keep(m_rowFocus, m_rowsLayout->parentWidget(), {going});
    m_model->removeLine(index);
    rebuildRows();
    refresh();
}

void MiscEntryView::balanceLastLine()
{
    m_model->balanceLastLine();
    // The last row and the last line belong together, as both lists share one order. Only this row
    // is synchronised, and syncRowTexts leaves alone a field that already shows the right text.
    if (!m_rows.empty())
        syncRowTexts(m_rows.back(), m_model->lines().back());
    refresh();
    qCDebug(lcUi).noquote() << "misc entry" << (m_model->balanced() ? "balanced" : "difference")
                            << m_model->totals().difference.toString(2);
}

void MiscEntryView::setEntryDate(QDate day)
{
    // Only the day changes: an entry started at 14:30 and moved to another day keeps 14:30 as its
    // time.
    m_model->setDate(QDateTime(day, m_model->date().time()));
    if (m_date)
        m_date->setDate(day);
    refresh();
}

// Does nothing while a save runs, so the input being recorded stays in place in case the service
// refuses it.
void MiscEntryView::reset()
{
    if (m_model->saving())
        return;
    discardDraft();
    m_model->reset();
    // Clearing a field that holds text fires textChanged, which writes the empty text to the model
    // and calls refresh while m_rows still holds the old rows. That works because refresh touches
    // nothing of a row but its remove button.
    m_label->clear();
    m_reference->clear();
    rebuildRows();
    refresh();
}

// Handlers call this after each change to the model, and it can run any number of times. It leaves
// the input fields alone, so a refresh on every keystroke does not move the cursor.
void MiscEntryView::refresh()
{
    // A theme change can arrive while the form is still loading, when none of the widgets used
    // below exist.
    if (!m_form)
        return;
    const misc::MiscTotals& totals = m_model->totals();
    m_totalDebit->setText(miscAmount(totals.debit));
    m_totalCredit->setText(miscAmount(totals.credit));
    m_balance->setState(m_model->balanceState(), m_model->balanceValue());
    const bool balanced = m_model->balanced();
    const QColor tone = balanced ? kMiscGreen : kMiscAmber;
    m_badge->setText(balanced ? Strings::of(u"misc.balanced"_s)
                              : Strings::of(u"misc.difference"_s, {{u"amount"_s, miscAmount(totals.difference)}}));
    // A style sheet polishes the label again: set it only when the tone changes.
    if (!m_badge->property("balanced").isValid() || m_badge->property("balanced").toBool() != balanced) {
        QColor soft = tone;
        soft.setAlphaF(0.12);
        // The text reads on the tint it sits on, in the light and the dark themes alike.
        applyStyle(m_badge, {StyleRule(u"QLabel"_s)
                                 .color(readableOnTint(tone, 0.12, Palette::current().background()))
                                 .background(soft)
                                 .radius(8)
                                 .padding(u"4px 10px"_s)
                                 .fontWeight(600)});
        // Stored for the comparison in the next refresh; the theme handler clears it to force the
        // style to be set again.
        m_badge->setProperty("balanced", balanced);
    }
    m_error->setText(m_model->error().value_or(QString()));
    m_error->setVisible(m_model->error().has_value());
    const bool saving = m_model->saving();
    // Off while the save runs, each keeps the keyboard it had for when the answer is in.
    setEnabledKeepingFocus(m_save, m_model->canSave());
    m_save->setText(Strings::of(saving ? u"misc.saving"_s : u"misc.save"_s));
    setEnabledKeepingFocus(m_clear, !saving);
    // Minimising while a save runs would dock a draft of an entry that is being recorded.
    setEnabledKeepingFocus(m_minimise, !saving && m_model->dockDirty());
    // One answer holds for the whole form, so the remove buttons of all rows go on and off
    // together.
    const bool removable = m_model->canRemoveLines();
    for (MiscEntryRow* row : m_rows)
        if (row->remove->isEnabled() != removable)
            row->remove->setEnabled(removable);

    // The map is built afresh each time and holds only what is possible now. Out of balance, it
    // has create and, when there is input to keep, minimize; while a save runs it is empty.
    ShortcutHandlers handlers;
    if (!saving && balanced) {
        handlers.emplace(u"save"_s, [this] { save(); });
        handlers.emplace(u"validate"_s, [this] { save(); });
    }
    if (!saving)
        handlers.emplace(u"create"_s, [this] { reset(); });
    if (!saving && m_model->dockDirty())
        handlers.emplace(u"minimize"_s, [this] { minimise(); });
    // The scope is made on the first refresh and kept; later calls only replace its handlers.
    if (!m_shortcuts)
        m_shortcuts = new ShortcutScope(this, std::move(handlers));
    else
        m_shortcuts->setHandlers(std::move(handlers));
}

void MiscEntryView::minimise()
{
    // Checked here as well as on the button, because the shortcut and the dock also lead to this
    // method. Before load has attached the form there is no sheet to minimise.
    if (m_model->saving() || !m_attached)
        return;
    minimizeSheet();
}

void MiscEntryView::onMinimized()
{
    // Marked finished before the callback runs: if the callback closes the form, the destructor
    // then only detaches and does not dock the same input a second time.
    m_model->setFinished();
    if (m_afterMinimise)
        m_afterMinimise();
}

// Both the button and the shortcuts come here, so the conditions are tested again whatever state
// the controls show.
void MiscEntryView::save()
{
    if (!m_loaded || !m_model->canSave())
        return;
    // The check yields either the key of an error message or the body to send. On an error the
    // message is shown, no request starts and the form stays editable.
    const misc::MiscEntryModel::SaveCheck check = m_model->checkSave();
    if (check.errorKey) {
        m_model->setError(Strings::of(*check.errorKey));
        refresh();
        return;
    }
    // Set before the request starts, so that the refresh below withdraws the shortcuts and
    // disables clear and minimise; the input can then be neither reset nor docked while it is
    // being recorded.
    m_model->setSaving(true);
    m_model->setError(std::nullopt);
    refresh();
    launch(runSave(check.body), u"misc entry save"_s);
}

// The body is taken by value and so lives in the coroutine, which goes on after save has returned
// and its check is gone.
QCoro::Task<void> MiscEntryView::runSave(Json body)
{
    QPointer<MiscEntryView> self(this);
    // What a save that outlives the form still needs: the dock and its draft's id, the window.
    QPointer<SheetDock> sheets(dock());
    QPointer<QWidget> window(this->window());
    // Copied before the await, as the id can no longer be asked of the form if it closes
    // meanwhile.
    const QString draftId = dockId();
    const DossierToken token = m_company.token();
    ApiClientBookkeeping& books = m_api.bookkeeping();
    std::optional<JournalEntry> saved;
    QString failure;
    try {
        JournalEntry entry = co_await books.recordEntry(token, std::move(body));
        saved = std::move(entry);
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        qCWarning(lcUi) << "misc entry save failed:" << e.what();
        failure = Strings::of(u"misc.save_failed"_s);
    }
    // Success is handled before asking whether the form still exists, since a recorded entry must
    // be announced and its draft removed in either case.
    if (saved) {
        const QString ref = saved->journal.code + u' ' + saved->formattedNumber();
        const QString text = Strings::of(u"misc.saved"_s, {{u"ref"_s, ref}});
        qCDebug(lcUi).noquote() << "misc entry saved" << ref;
        if (self) {
            // Finished comes before m_afterSave, which may close the form: the destructor would
            // otherwise dock the entry just recorded as a new draft.
            self->m_model->setFinished();
            self->discardDraft();
            MessageBar::show(self.data(), text, kSavedBarColour, kMiscSnackTime);
            // The saving mark stays: the workspace replaces this form with a fresh one now.
            if (self->m_afterSave)
                self->m_afterSave();
        } else {
            // The form went while the entry was being recorded (and docked its input on the way
            // out): that draft is the entry just saved, so it goes, and the window says so.
            if (sheets)
                sheets->remove(draftId);
            if (window)
                MessageBar::show(window, text, kSavedBarColour, kMiscSnackTime);
        }
        co_return;
    }
    // With the form gone, a failure has no place to be shown here; input docked by the destructor
    // stays in the dock and can be opened again.
    if (!self)
        co_return;
    // Ending the saving state before refresh lets it give back the buttons and shortcuts. The
    // lines are untouched, so the user can correct the entry and save again.
    self->m_model->setSaving(false);
    self->m_model->setError(failure);
    self->refresh();
}

} // namespace kv
