/*
 * Shows the form that creates a recurring entry template: it loads the accounts and third parties
 * of the company, builds the fields, and posts the result to the service. Edits go straight into
 * m_form, which holds the draft and does the arithmetic; refresh() then derives the totals, the
 * badge, the balance line and the state of the buttons from it. The entry lines exist twice, as
 * drafts in m_form.lines and as rows in m_lines, and both must keep the same order. save() works
 * only after load() has succeeded, and the editor reports its end through finished(), which the
 * dialog function at the bottom turns into its answer.
 */
#include "features/books/ui/recurring_template_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/books/ui/balance_line.h"
#include "features/books/ui/date_field.h"
#include "kit/controls/buttons.h"
#include "kit/controls/journal_chip.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/fields/account_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/dossier_records.h"
#include "services/endpoints/third_parties.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

const QColor kRteGreen = toneColour(Tone::green);
const QColor kRteAmber = toneColour(Tone::amber);
const QColor kRteRed = toneColour(Tone::red);
// The headings, the line fields and the totals all use these two widths, so the amount columns
// stay aligned; the rows end in a remove button, where the headings and totals leave a gap of the
// same width.
constexpr int kRteAmountWidth = 120;
constexpr int kRteRemoveWidth = 32;

// The number format and language are read at each call, so a label keeps its old format until its
// text is set again.
QString rteAmount(const Decimal& value)
{
    return formatAmount(value, AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value());
}

// A field with its caption above it.
QWidget* rteLabelled(const QString& caption, QWidget* field, int width = 0)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(styledLabel(caption, TextStyle::labelMedium, {.align = Qt::AlignLeft | Qt::AlignVCenter}));
    column->addWidget(field);
    // A width of 0 leaves the size to the surrounding layout, which is what the stretching fields
    // need.
    if (width > 0)
        box->setFixedWidth(width);
    return box;
}

// Used when a line is built and again on each change of its text, so an amount that was already
// unreadable is marked as soon as its row appears.
void rteMarkError(QLineEdit* edit, bool error)
{
    edit->setProperty("amountError", error);
    markInvalid(edit, error);
}

} // namespace

// The form is made from m_company and m_now because the parameters have been moved from by then;
// both members must therefore be declared before m_form.
RecurringTemplateEditor::RecurringTemplateEditor(ApiClient& api, Company company, Now now, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_now(std::move(now)),
      m_form(m_company.journals, nowFrom(m_now).date())
{
    setObjectName(u"recurringTemplateEditor"_s);
    setFixedWidth(960);
    m_stack = new QStackedLayout(this);
    m_loadingPage = new QWidget;
    m_loadingPage->setFixedHeight(200);
    auto* spin = new QVBoxLayout(m_loadingPage);
    spin->addWidget(new Spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingPage);
    // This page starts with an empty layout; load() puts an error message with a retry into it
    // when a request fails.
    m_failurePage = new QWidget;
    new QVBoxLayout(m_failurePage);
    m_stack->addWidget(m_failurePage);

    // Cancel and create are made here but not laid out in the editor:
    // showRecurringTemplateEditor() hands them to the dialog as its actions.
    m_cancel = new QPushButton(Strings::of(u"common.cancel"_s));
    m_cancel->setObjectName(u"recurringEditorCancel"_s);
    setButtonVariant(m_cancel, ButtonVariant::Text);
    connect(m_cancel, &QPushButton::clicked, this, [this] { Q_EMIT finished(false); });
    m_create = new QPushButton(makeIcon(u"check", PaletteRole::onAccent), Strings::of(u"recurring.create"_s));
    m_create->setObjectName(u"recurringEditorCreate"_s);
    setButtonVariant(m_create, ButtonVariant::Filled);
    connect(m_create, &QPushButton::clicked, this, [this] { launch(save(), u"recurring template save"_s); });
    // Stays off until refresh() first runs on a built form and finds it balanced.
    m_create->setEnabled(false);

    launch(load(), u"recurring template load"_s);
}

// Fetches what the form needs and then shows either the form or the failure page. It can run again
// from the retry, so each run takes a number and only the latest may touch the pages: if run 1 is
// still waiting when run 2 starts, run 1 finds 1 != 2 on its return and stops.
QCoro::Task<void> RecurringTemplateEditor::load()
{
    QPointer<RecurringTemplateEditor> self(this);
    const std::uint64_t run = ++m_loadRun;
    m_stack->setCurrentWidget(m_loadingPage);
    QString failure;
    bool ok = false;
    std::vector<Account> accounts;
    std::vector<ThirdParty> parties;
    try {
        // Both tasks are started before the first await, so the two requests run side by side
        // instead of one after the other. The results stay in locals until both are in, which
        // keeps a half-finished load out of the members.
        auto accountsTask = m_api.bookkeeping().accounts(m_company.token());
        auto partiesTask = m_api.thirdParties().thirdParties(m_company.token());
        std::vector<Account> a = co_await std::move(accountsTask);
        std::vector<ThirdParty> p = co_await std::move(partiesTask);
        accounts = std::move(a);
        parties = std::move(p);
        ok = true;
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The editor may have been destroyed during the awaits, so self is tested first; m_loadRun is
    // a member and can't be read without it.
    if (!self || run != m_loadRun)
        co_return;
    if (!ok) {
        // Old messages are removed so that repeated failures don't pile up on the page. They go by
        // deleteLater because the retry callback of such a message may be what started this run.
        for (ErrorMessage* old : m_failurePage->findChildren<ErrorMessage*>(Qt::FindDirectChildrenOnly))
            old->deleteLater();
        auto* error = new ErrorMessage(failure, [this] { launch(load(), u"recurring template retry"_s); });
        error->setObjectName(u"recurringEditorFailure"_s);
        m_failurePage->layout()->addWidget(error);
        m_stack->setCurrentWidget(m_failurePage);
        co_return;
    }
    // Set before buildForm(), which reads both lists to fill the pickers.
    m_accounts = std::move(accounts);
    m_parties = std::move(parties);
    // Opens the way for save(), which does nothing before this.
    m_loaded = true;
    buildForm();
    m_stack->setCurrentWidget(m_formPage);
    qCDebug(lcUi).noquote() << "recurring editor shown" << m_accounts.size();
}

// Builds the whole form page around m_form and stores the widgets that refresh(), setError() and
// the line methods use later. The order matters: the total labels, balance line and badge must
// exist before the closing rebuildLines() and refresh().
void RecurringTemplateEditor::buildForm()
{
    // On a second build the old page leaves the stack at once but is deleted later, so events
    // still under way don't meet a destroyed widget.
    if (m_formPage) {
        m_stack->removeWidget(m_formPage);
        m_formPage->deleteLater();
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"recurringEditorForm"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(440);
    m_formPage = scroll;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Journal, label, reference.
    auto* first = new QHBoxLayout;
    first->setSpacing(12);
    auto* journal = new SelectField;
    journal->setObjectName(u"recurringEditorJournal"_s);
    QList<SelectItem> journals;
    for (const Journal& j : RecurringTemplateForm::journalChoices(m_company.journals))
        journals.append(SelectItem{QVariant::fromValue<qlonglong>(j.id), j.code + u"  "_s + j.label, {}});
    journal->setItems(journals);
    journal->setSearchThreshold(6);
    if (m_form.journal)
        journal->setValue(QVariant::fromValue<qlonglong>(m_form.journal->id));
    // The handler stores the chosen journal in the form and also sets the value on the field. Ids
    // travel as qlonglong in the variant and are read back with toLongLong() for the comparison.
    connect(journal, &SelectField::changeRequested, this, [this, journal](const QVariant& value) {
        for (const Journal& j : m_company.journals)
            if (j.id == value.toLongLong())
                m_form.journal = j;
        journal->setValue(value);
        refresh();
    });
    first->addWidget(rteLabelled(Strings::of(u"misc.journal"_s), journal, 220));
    auto* label = new QLineEdit;
    label->setObjectName(u"recurringEditorLabel"_s);
    label->setText(m_form.label);
    // Connected after setText(), so filling in the label doesn't call refresh() while the page is
    // still being built.
    connect(label, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.label = text;
        refresh();
    });
    first->addWidget(rteLabelled(Strings::of(u"recurring.label"_s), label), 1);
    auto* reference = new QLineEdit;
    reference->setObjectName(u"recurringEditorReference"_s);
    // The reference has no part in the totals, so it is stored without a refresh() and typing in
    // it doesn't emit formChanged.
    connect(reference, &QLineEdit::textChanged, this, [this](const QString& text) { m_form.reference = text; });
    first->addWidget(rteLabelled(Strings::of(u"misc.reference"_s), reference, 160));
    column->addLayout(first);

    // Frequency, dates, third party.
    auto* second = new QHBoxLayout;
    second->setSpacing(12);
    auto* frequency = new SelectField;
    frequency->setObjectName(u"recurringEditorFrequency"_s);
    QList<SelectItem> frequencies;
    // The frequency string is itself the stored value; only the text shown is translated, under a
    // key made by adding that string to "recurring.frequency.".
    for (const QString& f : RecurringTemplateForm::frequencies())
        frequencies.append(SelectItem{f, Strings::of(u"recurring.frequency."_s + f), {}});
    frequency->setItems(frequencies);
    frequency->setValue(m_form.frequency);
    connect(frequency, &SelectField::changeRequested, this, [this, frequency](const QVariant& value) {
        m_form.frequency = value.toString();
        frequency->setValue(value);
    });
    second->addWidget(rteLabelled(Strings::of(u"recurring.frequency"_s), frequency, 160));

    // DateField keeps no date: the editor stores the pick and shows it back.
    auto nextHolder = std::make_shared<QPointer<DateField>>();
    // The callback needs the field it is being passed to, which has no address to capture yet. The
    // shared holder bridges this: it is empty during construction, is filled right after, and
    // becomes null again if the field is destroyed.
    auto* next = new DateField(Strings::of(u"recurring.next_date"_s), m_form.nextDate, [this, nextHolder](QDate d) {
        m_form.nextDate = d;
        if (*nextHolder)
            (*nextHolder)->setDate(d);
    });
    *nextHolder = next;
    next->setObjectName(u"recurringEditorNextDate"_s);
    second->addWidget(next, 0, Qt::AlignBottom);

    auto* endBox = new QHBoxLayout;
    endBox->setSpacing(2);
    // This callback goes through members, so it needs no holder, but m_clearEnd is only made
    // further down; both must be set before a date can be picked.
    m_endDate = new DateField(Strings::of(u"recurring.end_date"_s), m_form.endDate, [this](QDate d) {
        m_form.endDate = d;
        m_endDate->setDate(d);
        m_clearEnd->setVisible(true);
    });
    m_endDate->setObjectName(u"recurringEditorEndDate"_s);
    endBox->addWidget(m_endDate);
    m_clearEnd = new QToolButton;
    m_clearEnd->setObjectName(u"recurringEditorClearEnd"_s);
    m_clearEnd->setIcon(makeIcon(u"close", PaletteRole::inkMuted));
    m_clearEnd->setToolTip(Strings::of(u"recurring.end_date_clear"_s));
    m_clearEnd->setAutoRaise(true);
    m_clearEnd->setVisible(m_form.endDate.has_value());
    // The end date is optional: clearing empties the form's value and the field, then hides the
    // button, as there is nothing left to clear.
    connect(m_clearEnd, &QToolButton::clicked, this, [this] {
        m_form.endDate.reset();
        m_endDate->setDate(std::nullopt);
        m_clearEnd->setVisible(false);
    });
    endBox->addWidget(m_clearEnd);
    auto* endWidget = new QWidget;
    endWidget->setLayout(endBox);
    endBox->setContentsMargins(0, 0, 0, 0);
    second->addWidget(endWidget, 0, Qt::AlignBottom);

    auto* party = new SelectField;
    party->setObjectName(u"recurringEditorThirdParty"_s);
    QList<SelectItem> parties;
    // Id 0 is the entry for no third party; the handler below relies on it.
    parties.append(SelectItem{QVariant::fromValue<qlonglong>(0), Strings::of(u"common.none_option"_s), {}});
    for (const ThirdParty& p : m_parties)
        parties.append(SelectItem{QVariant::fromValue<qlonglong>(p.id), p.name, {}});
    party->setItems(parties);
    party->setSearchThreshold(6);
    party->setValue(QVariant::fromValue<qlonglong>(m_form.thirdParty ? m_form.thirdParty->id : 0));
    connect(party, &SelectField::changeRequested, this, [this, party](const QVariant& value) {
        // Emptied before the search, so choosing 0, or an id that isn't in m_parties, leaves the
        // template without a third party.
        m_form.thirdParty.reset();
        for (const ThirdParty& p : m_parties)
            if (p.id == value.toLongLong() && value.toLongLong() != 0)
                m_form.thirdParty = p;
        party->setValue(value);
    });
    second->addWidget(rteLabelled(Strings::of(u"recurring.third_party"_s), party), 1);
    column->addLayout(second);

    // Column headings.
    auto* headings = new QHBoxLayout;
    headings->setSpacing(8);
    // The stretches 5 and 4 and the spacing of 8 repeat those in lineWidget(); changing them in
    // one place only would shift the headings away from their columns.
    headings->addWidget(
        styledLabel(Strings::of(u"misc.account"_s), TextStyle::titleSmall, {.align = Qt::AlignLeft | Qt::AlignVCenter}),
        5);
    headings->addWidget(
        styledLabel(Strings::of(u"misc.label"_s), TextStyle::titleSmall, {.align = Qt::AlignLeft | Qt::AlignVCenter}),
        4);
    for (const QString& key : {u"misc.debit"_s, u"misc.credit"_s}) {
        auto* heading =
            styledLabel(Strings::of(key), TextStyle::titleSmall, {.align = Qt::AlignRight | Qt::AlignVCenter});
        heading->setFixedWidth(kRteAmountWidth);
        headings->addWidget(heading);
    }
    headings->addSpacing(kRteRemoveWidth);
    column->addLayout(headings);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* linesBox = new QWidget;
    m_lines = new QVBoxLayout(linesBox);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(6);
    column->addWidget(linesBox);

    // Add, balance, totals.
    auto* totals = new QHBoxLayout;
    totals->setSpacing(8);
    auto* add = new QPushButton(makeIcon(u"add", PaletteRole::accent), Strings::of(u"misc.add_line"_s));
    add->setObjectName(u"recurringEditorAddLine"_s);
    setButtonVariant(add, ButtonVariant::Text);
    // The form gets its line first, because addLineRow() builds the row for the last draft in
    // m_form.lines.
    connect(add, &QPushButton::clicked, this, [this] {
        m_form.addLine();
        addLineRow();
        refresh();
    });
    totals->addWidget(add);
    auto* balance =
        new QPushButton(makeIcon(u"balance", PaletteRole::accent), Strings::of(u"misc.balance_last_line"_s));
    balance->setObjectName(u"recurringEditorBalance"_s);
    setButtonVariant(balance, ButtonVariant::Text);
    // The amounts are worked out in the form, then copied into the last row, and refresh() brings
    // the totals and the badge up to date.
    connect(balance, &QPushButton::clicked, this, [this] {
        m_form.balanceLastLine();
        syncLastLine();
        refresh();
    });
    totals->addWidget(balance);
    totals->addStretch(1);
    QFont bold = TextStyles::font(TextStyle::amount);
    bold.setBold(true);
    m_totalDebit = styledLabel({}, TextStyle::amount, {.align = Qt::AlignRight | Qt::AlignVCenter});
    m_totalDebit->setObjectName(u"recurringEditorTotalDebit"_s);
    m_totalDebit->setFont(bold);
    m_totalDebit->setFixedWidth(kRteAmountWidth);
    m_totalCredit = styledLabel({}, TextStyle::amount, {.align = Qt::AlignRight | Qt::AlignVCenter});
    m_totalCredit->setObjectName(u"recurringEditorTotalCredit"_s);
    m_totalCredit->setFont(bold);
    m_totalCredit->setFixedWidth(kRteAmountWidth);
    totals->addWidget(m_totalDebit);
    totals->addWidget(m_totalCredit);
    totals->addSpacing(kRteRemoveWidth);
    column->addLayout(totals);

    m_balanceLine = new BalanceLine;
    column->addWidget(m_balanceLine);

    auto* badgeRow = new QHBoxLayout;
    badgeRow->addStretch(1);
    // refresh() takes this label as the sign that the form is built, so the other widgets it
    // writes to are made above it.
    m_badge = styledLabel({}, TextStyle::labelLarge, {.align = Qt::AlignLeft | Qt::AlignVCenter});
    m_badge->setObjectName(u"recurringEditorBadge"_s);
    m_badge->setContentsMargins(10, 4, 10, 4);
    badgeRow->addWidget(m_badge);
    column->addLayout(badgeRow);

    m_error = styledLabel({}, TextStyle::bodyMedium, {.align = Qt::AlignRight | Qt::AlignVCenter});
    m_error->setObjectName(u"recurringEditorError"_s);
    m_error->setWordWrap(true);
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, kRteRed);
    m_error->setPalette(red);
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);

    scroll->setWidget(page);
    m_stack->addWidget(m_formPage);
    rebuildLines();
    refresh();
    // Focus waits for the next turn of the event loop, because load() makes this page current only
    // after buildForm() returns. With the label as context, the call is dropped if the label is
    // destroyed first.
    QTimer::singleShot(0, label, [label] { label->setFocus(Qt::OtherFocusReason); });
}

// Makes all rows anew from the drafts, row i for m_form.lines[i]. It is meant for a fresh page;
// later changes touch single rows.
void RecurringTemplateEditor::rebuildLines()
{
    clearLayout(m_lines);
    for (std::size_t i = 0; i < m_form.lines.size(); ++i)
        m_lines->addWidget(lineWidget(i, m_lines->parentWidget()));
}

// A line added, removed or balanced changes its own row: the other rows stay as they are, with
// what is being typed in them and the keyboard.
void RecurringTemplateEditor::addLineRow()
{
    m_lines->addWidget(lineWidget(m_form.lines.size() - 1, m_lines->parentWidget()));
    // Made last, the line would be reached by Tab after the form's buttons.
    stackAsLaidOut(m_lines);
    // Adding a line can change whether lines may be removed, so the remove buttons of the older
    // rows are updated too.
    syncLineRows();
    showAddedNow(m_lines);
}

// Takes the line out of the form and its row out of the layout, and does nothing when the form
// doesn't allow a removal.
void RecurringTemplateEditor::removeLineRow(QWidget* row)
{
    if (!m_form.canRemoveLines())
        return;
    // The keyboard on the line going (its remove button) goes to the same place of the line that
    // takes its place, or of the line now last, rather than on to whatever follows in the form.
    const FocusKeep keep(m_lineFocus, m_lines->parentWidget(), {row});
    // The index must be read before the rows are renumbered. With rows 0, 1 and 2, removing row 1
    // drops lines[1]; syncLineRows() then gives the former row 2 the index 1, which is where its
    // draft now is.
    m_form.removeLine(indexOf(row));
    m_lines->removeWidget(row);
    discardWidget(row);
    syncLineRows();
}

// Copies the amounts of the last draft into the fields of the last row, after the form has changed
// them by itself.
void RecurringTemplateEditor::syncLastLine()
{
    if (m_lines->count() == 0 || m_form.lines.empty())
        return;
    QWidget* last = m_lines->itemAt(m_lines->count() - 1)->widget();
    const RecurringLineDraft& draft = m_form.lines.back();
    // The pairs hold copies of both amounts, because setText() fires textChanged, whose handler
    // writes into this same draft. A field that already shows the right text is skipped, as
    // setText() would move its cursor and clear its undo history.
    for (auto [name, text] :
         {std::pair{u"recurringEditorDebit"_s, draft.debit}, std::pair{u"recurringEditorCredit"_s, draft.credit}})
        if (auto* edit = last->findChild<QLineEdit*>(name); edit && edit->text() != text)
            edit->setText(text);
}

// Restores the link between rows and drafts after lines were added or removed: each row's
// lineIndex becomes its place in the layout.
void RecurringTemplateEditor::syncLineRows()
{
    const bool removable = m_form.canRemoveLines();
    for (int i = 0; i < m_lines->count(); ++i) {
        QWidget* row = m_lines->itemAt(i)->widget();
        row->setProperty("lineIndex", i);
        if (auto* remove = row->findChild<QToolButton*>(u"recurringEditorRemoveLine"_s))
            setEnabledKeepingFocus(remove, removable);
    }
}

// Gives the draft index last written on the row, so it is right only if syncLineRows() has run
// since the last removal. A row without the property would read as 0.
std::size_t RecurringTemplateEditor::indexOf(const QWidget* row)
{
    return std::size_t(row->property("lineIndex").toInt());
}

// Builds the row for one draft. The handlers capture the row and ask indexOf() when they run,
// since an index captured here would point to the wrong draft once an earlier line is removed. The
// draft reference serves only during building, as adding a line may move the vector's elements.
QWidget* RecurringTemplateEditor::lineWidget(std::size_t index, QWidget* parent)
{
    // Every part is made in its parent: a row made apart and laid in afterwards takes the
    // application's style sheet again at each level it is inserted at.
    const RecurringLineDraft& draft = m_form.lines[index];
    auto* row = new QWidget(parent);
    row->setObjectName(u"recurringEditorLine"_s);
    row->setProperty("lineIndex", int(index));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);

    std::optional<AccountRef> current;
    if (draft.account)
        current = AccountRef{draft.account->id, draft.account->number, draft.account->label};
    auto* account = new AccountPicker(
        m_accounts,
        [this, row](const Account& chosen) {
            if (const std::size_t index = indexOf(row); index < m_form.lines.size())
                m_form.lines[index].account = chosen;
            refresh();
        },
        current, Strings::of(u"misc.account_hint"_s), 420, row);
    account->setObjectName(u"recurringEditorAccount"_s);
    line->addWidget(account, 5);

    auto* label = new QLineEdit(draft.label, row);
    label->setObjectName(u"recurringEditorLineLabel"_s);
    label->setPlaceholderText(Strings::of(u"misc.label"_s));
    // A line's label doesn't count in the totals, so it is stored without a refresh().
    connect(label, &QLineEdit::textChanged, this, [this, row](const QString& text) {
        if (const std::size_t index = indexOf(row); index < m_form.lines.size())
            m_form.lines[index].label = text;
    });
    line->addWidget(label, 4);

    const QString zero = rteAmount(Decimal());
    // Makes the debit and the credit field alike; the flag decides which side of the draft the
    // field reads and writes.
    auto amountEdit = [&](const QString& name, const QString& text, bool debit) {
        auto* edit = new QLineEdit(text, row);
        edit->setObjectName(name);
        edit->setAlignment(Qt::AlignRight);
        edit->setFont(TextStyles::font(TextStyle::amount));
        edit->setPlaceholderText(zero);
        edit->setFixedWidth(kRteAmountWidth);
        rteMarkError(edit, debit ? draft.debitUnreadable() : draft.creditUnreadable());
        // The text is stored exactly as typed, even when it can't be read as an amount: the draft
        // judges it, the field is marked accordingly, and the totals follow at once.
        connect(edit, &QLineEdit::textChanged, this, [this, row, edit, debit](const QString& typed) {
            const std::size_t index = indexOf(row);
            if (index >= m_form.lines.size())
                return;
            RecurringLineDraft& target = m_form.lines[index];
            (debit ? target.debit : target.credit) = typed;
            rteMarkError(edit, debit ? target.debitUnreadable() : target.creditUnreadable());
            refresh();
        });
        return edit;
    };
    line->addWidget(amountEdit(u"recurringEditorDebit"_s, draft.debit, true));
    line->addWidget(amountEdit(u"recurringEditorCredit"_s, draft.credit, false));

    auto* remove = new QToolButton(row);
    remove->setObjectName(u"recurringEditorRemoveLine"_s);
    remove->setIcon(makeIcon(u"close", PaletteRole::inkMuted));
    remove->setToolTip(Strings::of(u"misc.remove_line"_s));
    remove->setAutoRaise(true);
    remove->setFixedSize(kRteRemoveWidth, kRteRemoveWidth);
    remove->setEnabled(m_form.canRemoveLines());
    // The removal already updates form and rows; refresh() then recomputes the totals without the
    // line.
    connect(remove, &QToolButton::clicked, this, [this, row] {
        removeLineRow(row);
        refresh();
    });
    line->addWidget(remove);
    return row;
}

// Brings everything derived from m_form and m_saving up to date. It changes no draft, so it can be
// called after any edit; before the form is built it returns without doing anything.
void RecurringTemplateEditor::refresh()
{
    if (!m_badge)
        return;
    m_totalDebit->setText(rteAmount(m_form.totalDebit()));
    m_totalCredit->setText(rteAmount(m_form.totalCredit()));
    const bool balanced = m_form.balanced();
    const QColor colour = balanced ? kRteGreen : kRteAmber;
    m_badge->setText(balanced ? Strings::of(u"misc.balanced"_s)
                              : Strings::of(u"misc.difference"_s, {{u"amount"_s, rteAmount(m_form.difference())}}));
    m_badge->setProperty("balanced", balanced);
    QColor soft = colour;
    // Alpha 31 of 255 is about 12 percent, a pale tint of the colour used for the text.
    soft.setAlpha(31);
    applyStyle(m_badge, {StyleRule(u"QLabel"_s).color(colour).background(soft).radius(6)});
    const bool empty = m_form.totalDebit() == Decimal() && m_form.totalCredit() == Decimal();
    // The first condition that holds wins. With both totals at zero the line shows the empty state
    // even during a save; otherwise a running save hides whether the entry balances. With 100 in
    // debit and nothing in credit, outside a save, an unbalanced form shows the difference state.
    m_balanceLine->setState(empty      ? BalanceState::empty
                            : m_saving ? BalanceState::saving
                            : balanced ? BalanceState::balanced
                                       : BalanceState::difference,
                            m_form.gap());
    // Off while the save runs, each keeps the keyboard it had for when the answer is in.
    setEnabledKeepingFocus(m_create, !m_saving && balanced);
    // Cancel is off as well, so its finished(false) can't answer the dialog while the creation
    // request is running.
    setEnabledKeepingFocus(m_cancel, !m_saving);
    // Emitted last, so that listeners find the labels and buttons already updated.
    Q_EMIT formChanged();
}

// An empty text hides the message, which is how save() clears an earlier error. Before the form is
// built there is no label and the call has no effect.
void RecurringTemplateEditor::setError(const QString& text)
{
    if (!m_error)
        return;
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// Checks the form, posts it and ends the editor on success; on failure the form stays open with
// its contents and an error, ready for another try. A second call during a running save returns at
// once.
QCoro::Task<void> RecurringTemplateEditor::save()
{
    if (m_saving || !m_loaded)
        co_return;
    // The button only looks at the balance, so the form's full check is still needed here; a
    // refusal is shown without sending a request.
    const RecurringRefusal refusal = m_form.check();
    if (refusal != RecurringRefusal::none) {
        setError(recurringRefusalText(refusal));
        co_return;
    }
    QPointer<RecurringTemplateEditor> self(this);
    // Set before refresh(), which reads it to switch the buttons off, and before the await, so a
    // second click can't start another creation.
    m_saving = true;
    setError({});
    refresh();
    const Json body = m_form.body();
    // The failure is kept in a local and shown after the self test, because the editor may no
    // longer exist when the request ends.
    std::optional<QString> failure;
    try {
        co_await m_api.dossierRecords().createRecurringEntry(m_company.token(), body);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    // Cleared before refresh(), otherwise the buttons would stay off after a failure.
    m_saving = false;
    if (failure) {
        setError(*failure);
        refresh();
        co_return;
    }
    qCDebug(lcUi).noquote() << "recurring template created";
    // No refresh() comes before this on success, so both buttons are still off while the dialog
    // closes.
    Q_EMIT finished(true);
}

// Answers true when a template was created, false on cancel, and nothing when there is no
// navigator or the dialog closed without a boolean. Company and Now come by value because the
// coroutine outlives the call's temporaries; api is a reference and must live until the dialog
// ends.
QCoro::Task<std::optional<bool>> showRecurringTemplateEditor(QWidget* context, ApiClient& api, Company company, Now now)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(u"recurringTemplateDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"repeat", PaletteRole::accent));
    dialog->setTitle(Strings::of(u"recurring.new"_s));
    // Loading starts in this constructor, so the requests are already under way when the dialog
    // appears.
    auto* editor = new RecurringTemplateEditor(api, std::move(company), std::move(now));
    dialog->setContent(editor);
    dialog->addAction(editor->cancelButton());
    dialog->addAction(editor->createButton());
    // The dialog is the context object, so the connection ends with it and finish() isn't called
    // on a destroyed dialog.
    QObject::connect(editor, &RecurringTemplateEditor::finished, dialog,
                     [dialog](bool created) { dialog->finish(created); });
    DialogOptions options;
    options.name = u"recurring-template"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // The type is tested before converting, as toBool() would turn an answer of another type into
    // a plain true or false.
    if (!answer || answer->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return answer->toBool();
}

} // namespace kv
