/*
 * Runs the invoice entry form: it loads the accounts, VAT codes and parties, builds the widgets
 * once and keeps them in step with m_model, which holds the input. An edit is written to the model
 * first, then refresh() redraws the figures, marks, summary and shortcuts from it. m_rows runs
 * parallel to the model's lines, so adding or removing a line has to change both. Loading, asking
 * the number, creating a party and saving are coroutines that can outlast the view; they hold a
 * QPointer to it and check that before they touch members again. Input left unsaved goes to the
 * dock as a draft, which load() puts back.
 */
#include "features/books/ui/invoice_entry_view.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/books/ui/date_field.h"
#include "features/books/ui/new_third_party_dialog.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/reachability.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/dock/docked_sheet.h"
#include "kit/dock/minimize_button.h"
#include "kit/dock/sheet_dock.h"
#include "kit/fields/account_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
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
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/theme_catalogue.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Worked out once when the program starts and kept for its run, unlike the palette colours that
// refresh() looks up anew.
const QColor kInvGreen = toneColour(Tone::green);
const QColor kInvRed = toneColour(Tone::red);
const QColor kInvDebit = toneColour(Tone::blue);
const QColor kInvCredit = toneColour(Tone::violet);
constexpr qint64 kInvNoVat = 0; // the "(sans TVA)" item: service ids start at 1

QString invTr(const QString& key, const StringArgs& args = {}) { return Strings::of(key, args); }

void invColour(QWidget* widget, const QColor& colour) { setTextColour(widget, colour); }

QLineEdit* invEdit(const QString& name, const QString& placeholder, QWidget* parent = nullptr)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    keepHintWhole(edit);
    return edit;
}

// A field with its label above, as the other forms of the kit show it.
QWidget* invLabelled(QLabel* label, QWidget* field, int width = 0)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    label->setFont(TextStyles::font(TextStyle::labelMedium));
    column->addWidget(label);
    column->addWidget(field);
    // A width of 0 leaves the size to the layout, as for the party field, which takes the room the
    // journal leaves.
    if (width > 0)
        box->setFixedWidth(width);
    return box;
}

QWidget* invCard(QWidget* parent = nullptr)
{
    auto* card = new FormCard(parent);
    return card;
}

// Gives the rate in whole percents: it is rounded first and the decimal's scale is then divided
// out, so 21 gives "21" and 12.4 gives "12". The VAT select and the summary both use it, which
// keeps their texts alike.
QString invRateText(const VatCode& code)
{
    return QString::number(code.rate.toDecimal().rounded(0).micros() / Decimal::kScale);
}

} // namespace

InvoiceLineRow::InvoiceLineRow(QWidget* parent) : QWidget(parent) {}

// Sets up the spinner and failure pages and starts load(). The form's widgets do not exist until
// buildForm() has run, so code reached before that must not use pointers such as m_party or
// m_save.
InvoiceEntryView::InvoiceEntryView(ApiClient& api, Company company, SheetDock* dock, std::function<void()> afterSave,
                                   std::function<void()> afterMinimise, QDateTime now, QWidget* parent)
    : QWidget(parent), MinimizableEditor(dock), m_api(api), m_model(std::move(company), std::move(now)),
      m_afterSave(std::move(afterSave)), m_afterMinimise(std::move(afterMinimise))
{
    setObjectName(u"invoiceEntryView"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    auto* loading = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new Spinner(28, loading), 0, Qt::AlignCenter);
    // The first page added is index 0 and the one a QStackedWidget shows at the start; retryLoad()
    // returns to it by that number, so it has to stay first.
    m_stack->addWidget(loading);

    m_failurePage = new QWidget;
    auto* failureColumn = new QVBoxLayout(m_failurePage);
    failureColumn->addStretch();
    m_failureText = styledLabel(QString(), TextStyle::bodyMedium);
    m_failureText->setObjectName(u"invoiceLoadFailure"_s);
    m_failureText->setAlignment(Qt::AlignCenter);
    m_failureText->setWordWrap(true);
    failureColumn->addWidget(m_failureText);
    auto* retry = makeButton(u"invoiceRetry"_s, ButtonVariant::Outlined);
    retry->setText(invTr(u"common.retry"_s));
    connect(retry, &QPushButton::clicked, this, [this] { retryLoad(); });
    failureColumn->addWidget(retry, 0, Qt::AlignCenter);
    failureColumn->addStretch();
    m_stack->addWidget(m_failurePage);

    // Starts without handlers. They come with the first refresh() that has a form, so there is
    // nothing for a key to save or clear while the lists load.
    m_shortcuts = new ShortcutScope(this, {});
    // Back online, the number may have moved while the form could not ask.
    connect(&Reachability::instance(), &Reachability::changed, this, [this](bool reachable) {
        // Before the first load is through there is no number to renew, and load() asks for it at
        // its own end.
        if (reachable && m_loaded)
            launch(askNumber(), u"invoice number"_s);
    });
    launch(load(), u"invoice load"_s);
}

// finished is set by a booked save and by onMinimized(), so a booked invoice leaves no draft and a
// minimised one is not docked again. A form that did not load has no input to keep and is just
// detached.
InvoiceEntryView::~InvoiceEntryView()
{
    // Leaving with input that was neither saved nor minimised keeps it as the dossier's draft;
    // a save still running ends on its own and removes that draft when it succeeds.
    if (m_loaded && !m_model.finished)
        dockIfDirtyAndDetach();
    else
        detachDock();
}

QString InvoiceEntryView::dockKind() const { return SheetKind::invoiceEntry(); }

QString InvoiceEntryView::dockCompanyCode() const
{
    const Company& company = m_model.company();
    // A code that is absent and one that is empty are treated alike: the company's name stands in.
    return company.code && !company.code->isEmpty() ? *company.code : company.name;
}

// ---- loading -----------------------------------------------------------------------------------

void InvoiceEntryView::retryLoad()
{
    // Back to the spinner page; load() replaces it with the form or with the failure text.
    m_stack->setCurrentIndex(0);
    launch(load(), u"invoice load"_s);
}

QCoro::Task<void> InvoiceEntryView::load()
{
    // These are taken before the first await. After it the view may be gone, and a member may be
    // read only once self has been checked.
    QPointer<InvoiceEntryView> self(this);
    ApiClient& api = m_api;
    const DossierToken token = m_model.company().token();
    std::optional<QString> failure;
    std::vector<Account> accounts;
    std::vector<VatCode> codes;
    std::vector<ThirdParty> parties;
    try {
        // The three lists are asked for at once and used only once all have come.
        auto accountsTask = api.bookkeeping().accounts(token);
        auto codesTask = api.bookkeeping().vatCodes(token);
        auto partiesTask = api.thirdParties().thirdParties(token);
        // The requests already run when they are awaited, so waiting for one after the other takes
        // about as long as the slowest, not the sum of the three.
        accounts = co_await std::move(accountsTask);
        codes = co_await std::move(codesTask);
        parties = co_await std::move(partiesTask);
    } catch (const ApiException& e) {
        // A refusal by the service shows its own message, other exceptions the general text. One
        // failed list is enough: the form does not open with the remaining two.
        failure = e.message;
    } catch (const std::exception&) {
        failure = invTr(u"invoice.load_failed"_s);
    }
    if (!self)
        co_return;
    if (failure) {
        // The failure page carries the retry button, whose click starts load() again from the
        // beginning.
        m_loadFailure = failure;
        m_failureText->setText(*failure);
        m_stack->setCurrentWidget(m_failurePage);
        qCDebug(lcUi) << "invoice load failed";
        co_return;
    }
    m_loadFailure.reset();
    m_model.setLoaded(std::move(accounts), std::move(codes), std::move(parties));
    // The dock is asked for the draft only after the last await, with the view known to be there,
    // so closing the form during the load leaves the dock untouched. The draft is applied on top
    // of the loaded lists.
    if (SheetDock* d = dock())
        if (const auto draft = d->take(dockId()))
            m_model.applyDraft(draft->data);
    // Built at the first successful load. buildForm() reads the entry date and the journals from
    // the model, so the lists and the draft must be in by now.
    if (!m_form)
        buildForm();
    // A draft may hold several lines. Their rows must exist before applyDirection() and refresh(),
    // which walk m_rows and make none.
    syncRows();
    refreshPartyField();
    // setText() does not emit textEdited, so filling the fields here does not run the handlers
    // that write to the model.
    m_reference->setText(m_model.reference);
    m_communication->setText(m_model.communication);
    m_label->setText(m_model.label);
    m_total->setText(m_model.totalText);
    m_date->setDate(m_model.entryDate().date());
    m_due->setDate(m_model.dueDate() ? std::optional<QDate>(m_model.dueDate()->date()) : std::nullopt);
    // Called outright because refresh() calls it only when the direction changes, and at the first
    // load the direction labels are still empty.
    applyDirection();
    refresh();
    m_stack->setCurrentWidget(m_form);
    attachDock();
    // Set once the widgets are filled. From here on the destructor may dock the input, runSave()
    // accepts a save and a return of the connection asks for the number.
    m_loaded = true;
    // The party is what a paper invoice is entered by first.
    m_party->setFocus();
    qCDebug(lcUi).noquote() << "invoice form shown lines" << m_model.lines().size();
    Q_EMIT loaded();
    // Asked last and not waited for: the form can be used at once, and the number in the facts
    // line is renewed when the answer comes.
    launch(askNumber(), u"invoice number"_s);
}

// Fetches the journals again and redraws, since the document number shown is worked out by the
// model from them. It runs after a load, after a booking and when the service can be reached
// again, so two asks can overlap.
QCoro::Task<void> InvoiceEntryView::askNumber()
{
    QPointer<InvoiceEntryView> self(this);
    // Numbers the asks so that only the latest counts. If ask 1 is answered after ask 2 has
    // started, 1 no longer equals m_numberAsk, which is 2, and the older answer is dropped.
    const std::uint64_t ask = ++m_numberAsk;
    ApiClientBookkeeping& books = m_api.bookkeeping();
    std::optional<std::vector<Journal>> journals;
    try {
        std::vector<Journal> answer = co_await books.journals(m_model.company().token());
        journals = std::move(answer);
    } catch (const std::exception&) {
        journals.reset(); // the number shown stays until the next ask
    }
    // self has to be tested first, because m_numberAsk is read through the view. A failed ask ends
    // here too and leaves the model as it was.
    if (!self || ask != m_numberAsk || !journals)
        co_return;
    m_model.updateJournals(std::move(*journals));
    refresh();
    qCDebug(lcUi).noquote() << "invoice number" << m_model.documentNumber(invTr(u"invoice.auto_number"_s));
}

// ---- building ----------------------------------------------------------------------------------

void InvoiceEntryView::buildForm()
{
    // The page grows with the view. Below its minimum, which is at least 780 + 14 + 320 + 2 x 16 =
    // 1146 wide for the lines, the gap, the summary and the margins, it scrolls instead of
    // squeezing the columns.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_form = scroll;
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    // Title row.
    auto* titleRow = new QHBoxLayout;
    auto* title = styledLabel(invTr(u"invoice.title"_s), TextStyle::titleLarge);
    QFont semiBold = title->font();
    semiBold.setWeight(QFont::DemiBold);
    title->setFont(semiBold);
    title->setObjectName(u"invoiceTitle"_s);
    titleRow->addWidget(title, 1);
    m_minimize = new MinimizeButton([this] { minimizeSheet(); }, Shortcuts::display(u"minimize"_s).value_or(QString()));
    m_minimize->setObjectName(u"invoiceMinimize"_s);
    titleRow->addWidget(m_minimize);
    column->addLayout(titleRow);

    // Header card.
    auto* header = invCard();
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 16, 16, 16);
    headerColumn->setSpacing(10);

    auto* first = new QHBoxLayout;
    m_journal = new SelectField;
    m_journal->setObjectName(u"invoiceJournal"_s);
    m_journal->setSearchThreshold(6);
    QList<SelectItem> journals;
    // The id goes in as a qint64 QVariant, the same type refresh() passes to setValue(), so that
    // the two compare equal.
    for (const Journal& journal : m_model.invoiceJournals())
        journals.append({QVariant::fromValue<qint64>(journal.id), journal.code + u"  "_s + journal.label, {}});
    m_journal->setItems(journals);
    // The select hands over just an id, which is looked up among the model's journals at that
    // moment. Choosing the journal already in use does nothing. For another one, applyDirection()
    // refills the VAT codes and accounts of the rows before refresh() draws the figures.
    connect(m_journal, &SelectField::changeRequested, this, [this](const QVariant& value) {
        for (const Journal& journal : m_model.invoiceJournals())
            if (journal.id == value.toLongLong() && (!m_model.journal() || m_model.journal()->id != journal.id)) {
                m_model.chooseJournal(journal);
                applyDirection();
                refresh();
            }
    });
    first->addWidget(invLabelled(new QLabel(invTr(u"invoice.journal"_s)), m_journal, 230));

    m_party = invEdit(u"invoiceParty"_s, QString());
    m_partyModel = new QStringListModel(this);
    m_partyCompleter = new QCompleter(m_partyModel, this);
    // The model has already picked the offers for the typed text; a second match by the completer
    // could drop some of them.
    m_partyCompleter->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // setWidget() instead of the line edit's setCompleter(): the completer then places its popup
    // at the field but does not write into it. The name comes from pickParty() through
    // refreshPartyField().
    m_partyCompleter->setWidget(m_party);
    connect(m_party, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The offers are kept beside the names in the same order, since the popup knows only the
        // names and a pick must lead back to the party itself.
        m_partyOffers = m_model.partySuggestions(text);
        QStringList names;
        for (const ThirdParty& party : m_partyOffers)
            names << party.name;
        m_partyModel->setStringList(names);
        m_partyCompleter->complete();
    });
    connect(m_partyCompleter, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) {
                // With an unfiltered popup the row picked is also the position in m_partyOffers,
                // so two parties of the same name are still told apart.
                if (index.row() >= 0 && index.row() < static_cast<int>(m_partyOffers.size()))
                    pickParty(m_partyOffers[static_cast<size_t>(index.row())]);
            });
    // Text typed without a pick never stands for a party: leaving puts the chosen one back.
    connect(m_party, &QLineEdit::editingFinished, this, [this] {
        // While the offers are open the text is still a search and is left as typed.
        if (!m_partyCompleter->popup()->isVisible())
            refreshPartyField();
    });
    auto* newParty = new QToolButton;
    newParty->setObjectName(u"invoiceNewParty"_s);
    newParty->setIcon(makeIcon(u"person_add", PaletteRole::inkMuted));
    newParty->setToolTip(invTr(u"invoice.new_third_party"_s));
    newParty->setAutoRaise(true);
    connect(newParty, &QToolButton::clicked, this, [this] { launch(createParty(), u"invoice new party"_s); });
    auto* partyRow = new QWidget;
    auto* partyLine = new QHBoxLayout(partyRow);
    partyLine->setContentsMargins(0, 0, 0, 0);
    partyLine->addWidget(m_party, 1);
    partyLine->addWidget(newParty);
    // Made without text: applyDirection() writes supplier or customer here, and the matching words
    // in m_referenceLabel and m_autoNote.
    m_partyLabel = new QLabel;
    first->addWidget(invLabelled(m_partyLabel, partyRow), 1);
    headerColumn->addLayout(first);

    m_retainment = styledLabel(QString(), TextStyle::bodyMedium);
    m_retainment->setObjectName(u"invoiceRetainment"_s);
    m_retainment->setWordWrap(true);
    // The fill takes the warning colour at 26 of 255, about 10 %, and the edge at 102, which is 40
    // %. Both are settled here; refresh() only sets the text of the box and shows or hides it.
    const QColor warning = roleColour(ThemeHub::instance().palette(), PaletteRole::warning);
    QColor warningFill = warning;
    warningFill.setAlpha(26);
    QColor warningEdge = warning;
    warningEdge.setAlpha(102);
    applyStyle(
        m_retainment,
        {StyleRule(u"QLabel"_s).color(warning).background(warningFill).border(warningEdge).radius(8).padding(8)});
    m_retainment->hide();
    headerColumn->addWidget(m_retainment);

    auto* second = new QHBoxLayout;
    // The callback reads m_date when a day is picked, by which time this assignment is done. It
    // puts the day in the model and then in the field itself.
    m_date = new DateField(invTr(u"invoice.date"_s), m_model.entryDate().date(), [this](QDate day) {
        m_model.setEntryDate(day);
        m_date->setDate(day);
        refresh();
    });
    m_date->setObjectName(u"invoiceDate"_s);
    second->addWidget(m_date);
    // Starts without a day; load() fills in the due date the model holds, if there is one.
    m_due = new DateField(invTr(u"invoice.due_date"_s), std::nullopt, [this](QDate day) {
        m_model.setDueDate(day);
        m_due->setDate(day);
        refresh();
    });
    m_due->setObjectName(u"invoiceDueDate"_s);
    second->addWidget(m_due);
    m_reference = invEdit(u"invoiceReference"_s, QString());
    // Reference, communication and label change no figure, so they skip the full refresh() and
    // update just what hangs on there being input to keep: the minimise button and the shortcuts.
    connect(m_reference, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.reference = text;
        refreshMinimise();
    });
    m_referenceLabel = new QLabel;
    second->addWidget(invLabelled(m_referenceLabel, m_reference), 1);
    m_communication = invEdit(u"invoiceCommunication"_s, u"+++000/0000/00101+++"_s);
    connect(m_communication, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.communication = text;
        refreshMinimise();
    });
    second->addWidget(invLabelled(new QLabel(invTr(u"invoice.structured_communication"_s)), m_communication), 1);
    headerColumn->addLayout(second);

    auto* third = new QHBoxLayout;
    m_label = invEdit(u"invoiceLabel"_s, QString());
    connect(m_label, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.label = text;
        refreshMinimise();
    });
    third->addWidget(invLabelled(new QLabel(invTr(u"invoice.label_optional"_s)), m_label), 1);
    m_total = invEdit(u"invoiceTotal"_s, amountText(Decimal()));
    m_total->setAlignment(Qt::AlignRight);
    m_total->setFont(TextStyles::font(TextStyle::amount));
    // The text is stored as typed and read by the model. A full refresh() follows because the
    // amount left to allocate depends on it.
    connect(m_total, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.totalText = text;
        refresh();
    });
    third->addWidget(invLabelled(new QLabel(invTr(u"invoice.total_incl_input"_s)), m_total, 170));
    m_remaining = styledLabel(QString(), TextStyle::amount);
    m_remaining->setObjectName(u"invoiceRemaining"_s);
    m_remaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_remaining->setMinimumHeight(32);
    third->addWidget(invLabelled(new QLabel(invTr(u"invoice.to_allocate"_s)), m_remaining, 150));
    headerColumn->addLayout(third);

    m_facts = styledLabel(QString(), TextStyle::bodySmall);
    m_facts->setObjectName(u"invoiceFacts"_s);
    headerColumn->addWidget(m_facts);
    column->addWidget(header);

    // Lines and summary, side by side.
    auto* body = new QHBoxLayout;
    body->setSpacing(14);
    auto* lines = invCard();
    lines->setMinimumWidth(780);
    auto* linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(16, 12, 16, 12);
    auto* heads = new QGridLayout;
    // These widths repeat the ones makeRow() gives its widgets, so that the heads stand above
    // their fields; a change belongs in both places. The 0 marks the label column, which has no
    // fixed width and takes the spare room.
    const std::pair<const char16_t*, int> headKeys[] = {{u"invoice.col_side", 36},  {u"invoice.account", 240},
                                                        {u"invoice.label", 0},      {u"invoice.base", 130},
                                                        {u"invoice.vat_code", 170}, {u"invoice.vat", 90}};
    for (int i = 0; i < 6; ++i) {
        auto* head = styledLabel(invTr(QString::fromUtf16(headKeys[i].first)), TextStyle::labelMedium);
        if (headKeys[i].second)
            head->setFixedWidth(headKeys[i].second);
        if (i >= 3)
            head->setAlignment(Qt::AlignRight);
        heads->addWidget(head, 0, i);
    }
    heads->setColumnStretch(2, 1);
    // Column 6 has no head: it keeps room for the remove button at the end of a row.
    heads->setColumnMinimumWidth(6, 28);
    linesColumn->addLayout(heads);
    // Stays empty here; syncRows() puts the line rows in.
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(6);
    linesColumn->addLayout(m_rowsLayout);
    m_sideNote = styledLabel(QString(), TextStyle::bodySmall);
    m_sideNote->setObjectName(u"invoiceSideNote"_s);
    setTextTone(m_sideNote, TextTone::muted);
    linesColumn->addWidget(m_sideNote);
    auto* totalsRow = new QHBoxLayout;
    m_addLine = makeButton(u"invoiceAddLine"_s, ButtonVariant::Text);
    m_addLine->setText(invTr(u"invoice.add_line"_s));
    m_addLine->setIcon(makeIcon(icon::add, PaletteRole::accent));
    m_addLine->installEventFilter(this);
    // syncRows() makes the row for the line just added, so m_rows.back() below is that new row.
    // refresh() also switches on the remove button of the first line, which is off while it stands
    // alone.
    connect(m_addLine, &QPushButton::clicked, this, [this] {
        m_model.addLine();
        syncRows();
        refresh();
        // A line is added to be filled: the keyboard goes to its account.
        m_rows.back()->account->field()->setFocus(Qt::OtherFocusReason);
    });
    totalsRow->addWidget(m_addLine);
    totalsRow->addStretch();
    // Takes the label pointer by reference and so fills the member passed in. The values stay
    // empty until refresh() writes them.
    const auto total = [&](const QString& key, QLabel*& value, bool large) {
        auto* box = new QVBoxLayout;
        auto* caption = styledLabel(invTr(key), TextStyle::labelSmall);
        setTextTone(caption, TextTone::muted);
        caption->setAlignment(Qt::AlignRight);
        value = styledLabel(QString(), large ? TextStyle::titleMedium : TextStyle::amount);
        value->setAlignment(Qt::AlignRight);
        if (large) {
            QFont bold = value->font();
            bold.setBold(true);
            value->setFont(bold);
        }
        box->addWidget(caption);
        box->addWidget(value);
        totalsRow->addSpacing(18);
        totalsRow->addLayout(box);
    };
    total(u"invoice.base"_s, m_totalBase, false);
    total(u"invoice.vat"_s, m_totalVat, false);
    total(u"invoice.total_incl"_s, m_totalIncl, true);
    m_totalBase->setObjectName(u"invoiceTotalBase"_s);
    m_totalVat->setObjectName(u"invoiceTotalVat"_s);
    m_totalIncl->setObjectName(u"invoiceTotalIncl"_s);
    linesColumn->addLayout(totalsRow);
    body->addWidget(lines, 1);

    m_summary = invCard();
    m_summary->setObjectName(u"invoiceSummary"_s);
    m_summary->setFixedWidth(320);
    auto* summaryColumn = new QVBoxLayout(m_summary);
    summaryColumn->setContentsMargins(16, 12, 16, 12);
    auto* summaryTitle = styledLabel(invTr(u"invoice.vat_summary"_s), TextStyle::titleSmall);
    summaryColumn->addWidget(summaryTitle);
    m_summaryRows = new QVBoxLayout;
    summaryColumn->addLayout(m_summaryRows);
    summaryColumn->addStretch();
    body->addWidget(m_summary, 0, Qt::AlignTop);
    column->addLayout(body);

    m_error = messageLabel(u"invoiceError"_s, TextTone::fixedRed);
    column->addWidget(m_error);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    m_clear = makeButton(u"invoiceClear"_s, ButtonVariant::Text);
    m_clear->setText(invTr(u"invoice.clear"_s));
    // The tip shows the key named "create", the one refreshShortcuts() ties to clear().
    m_clear->setToolTip(Shortcuts::tip(invTr(u"invoice.clear"_s), u"create"_s));
    connect(m_clear, &QPushButton::clicked, this, [this] { clear(); });
    actions->addWidget(m_clear);
    m_save = new PrimaryButton(
        invTr(u"invoice.save"_s), [this] { save(); }, makeIcon(icon::check, PaletteRole::onAccent));
    m_save->setObjectName(u"invoiceSave"_s);
    m_save->setToolTip(Shortcuts::tip(invTr(u"invoice.save"_s), u"save"_s));
    actions->addWidget(m_save);
    column->addLayout(actions);
    m_autoNote = styledLabel(QString(), TextStyle::bodySmall);
    setTextTone(m_autoNote, TextTone::muted);
    column->addWidget(m_autoNote, 0, Qt::AlignRight);
    column->addStretch();

    // Adds the third page without showing it; load() makes it current once the fields are filled.
    m_stack->addWidget(m_form);
}

// Makes the widgets of one line, empty and not yet in m_rows. The handlers hold the row and ask
// rowIndex() when they run, not an index fixed here: after the second of three lines is removed,
// the third row answers with 1 instead of 2.
InvoiceLineRow* InvoiceEntryView::makeRow()
{
    auto* row = new InvoiceLineRow;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    row->side = styledLabel(QString(), TextStyle::labelMedium, {.parent = row});
    row->side->setFixedWidth(36);
    row->side->setAlignment(Qt::AlignCenter);
    line->addWidget(row->side);
    row->account = new AccountPicker(
        m_model.accountsForDirection(),
        [this, row](const Account& account) {
            const int index = rowIndex(row);
            // The model takes the pick first, then fillRow() shows what the line holds as a
            // result, its VAT code included.
            m_model.pickAccount(index, account);
            qCDebug(lcUi).noquote() << "invoice line" << index + 1 << "account" << account.number;
            fillRow(index);
            refresh();
        },
        std::nullopt, invTr(u"invoice.account_hint"_s), 460, row);
    row->account->setObjectName(u"invoiceLineAccount"_s);
    row->account->setFixedWidth(240);
    line->addWidget(row->account);
    row->label = invEdit(u"invoiceLineLabel"_s, invTr(u"invoice.label"_s), row);
    connect(row->label, &QLineEdit::textEdited, this, [this, row](const QString& text) {
        m_model.setLineLabel(rowIndex(row), text);
        refreshMinimise();
    });
    line->addWidget(row->label, 1);
    row->amount = invEdit(u"invoiceLineAmount"_s, amountText(Decimal()), row);
    row->amount->setFixedWidth(130);
    row->amount->setAlignment(Qt::AlignRight);
    row->amount->setFont(TextStyles::font(TextStyle::amount));
    // Goes to the model as typed, even when it cannot be read. No fillRow() follows, so the text
    // and cursor are left to the person typing while the figures move along.
    connect(row->amount, &QLineEdit::textEdited, this, [this, row](const QString& text) {
        m_model.setAmountText(rowIndex(row), text);
        refresh();
    });
    line->addWidget(row->amount);
    row->vatCode = new SelectField(row);
    row->vatCode->setObjectName(u"invoiceLineVatCode"_s);
    row->vatCode->setFixedWidth(170);
    row->vatCode->setSearchThreshold(6);
    connect(row->vatCode, &SelectField::changeRequested, this, [this, row](const QVariant& value) {
        const int index = rowIndex(row);
        // Stays empty when the id matches no code. That is how the entry without VAT gets here:
        // its value is 0 and real ids start at 1.
        std::optional<VatCode> chosen;
        for (const VatCode& code : m_model.vatCodes())
            if (code.id == value.toLongLong())
                chosen = code;
        m_model.chooseVatCode(index, chosen);
        qCDebug(lcUi).noquote() << "invoice line" << index + 1 << "vat" << (chosen ? chosen->code : u"none"_s);
        fillRow(index);
        refresh();
    });
    line->addWidget(row->vatCode);
    row->vat = styledLabel(QString(), TextStyle::amount, {.parent = row});
    row->vat->setFixedWidth(90);
    row->vat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(row->vat);
    row->remove = new QToolButton(row);
    row->remove->setObjectName(u"invoiceLineRemove"_s);
    row->remove->setIcon(makeIcon(icon::close, PaletteRole::inkMuted));
    row->remove->setAutoRaise(true);
    // Removes the line from the model and the row from m_rows together, as the two are matched by
    // position. The last remaining line cannot go. A row already taken out gives index -1, so a
    // further click before its deletion does nothing.
    connect(row->remove, &QToolButton::clicked, this, [this, row] {
        const int index = rowIndex(row);
        if (index < 0 || m_model.lines().size() < 2)
            return;
        m_model.removeLine(index);
        m_rows.erase(m_rows.begin() + index);
        // Deleted later because the click being handled comes from a button inside this very row.
        // Hiding it makes it leave the screen at once.
        row->deleteLater();
        row->hide();
        refresh();
    });
    line->addWidget(row->remove);
    return row;
}

// The position in m_rows is also the line's index in the model, as long as both lists change
// together. A row no longer listed gives -1.
int InvoiceEntryView::rowIndex(const InvoiceLineRow* row) const
{
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

// Brings the row widgets to the model's number of lines. Lines are added at the end and a
// removed line takes its own row along, so the other rows keep their widgets, focus and cursor.
void InvoiceEntryView::syncRows()
{
    const auto& lines = m_model.lines();
    // Surplus rows go from the end, as after clear(). Deleting a widget also takes it out of its
    // layout.
    while (m_rows.size() > lines.size()) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    while (m_rows.size() < lines.size()) {
        auto* row = makeRow();
        // The VAT codes go in before fillRow() chooses one of them, and the row joins m_rows
        // before it too, since fillRow() finds it by index. Only rows made here are filled; a
        // caller that changed an existing line refills it itself.
        row->vatCode->setItems(vatItems());
        m_rows.push_back(row);
        m_rowsLayout->addWidget(row);
        fillRow(static_cast<int>(m_rows.size()) - 1);
    }
}

// Writes one line of the model into its row. Account, label and amount are touched only where they
// differ, because setting a text moves the cursor. An index outside the rows, such as the -1 of
// rowIndex(), is ignored.
void InvoiceEntryView::fillRow(int index)
{
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
        return;
    InvoiceLineRow* row = m_rows[static_cast<size_t>(index)];
    const InvoiceLine& line = m_model.lines()[static_cast<size_t>(index)];
    if (row->amount->text() != line.amountText)
        row->amount->setText(line.amountText);
    if (row->label->text() != line.label)
        row->label->setText(line.label);
    std::optional<AccountRef> ref;
    // Without an account the reference stays empty, and the picker is cleared if it still shows
    // one.
    if (line.account)
        ref = AccountRef{line.account->id, line.account->number, line.account->label};
    if (row->account->chosenText() != (ref ? ref->toString() : QString())) {
        row->account->setValue(ref);
        row->account->field()->setCursorPosition(0); // the number first, not the label's end
    }
    // A line without a code selects the entry vatItems() puts first, by the same value.
    row->vatCode->setValue(line.vatCode ? QVariant::fromValue<qint64>(line.vatCode->id)
                                        : QVariant::fromValue<qint64>(kInvNoVat));
}

// ---- refreshing --------------------------------------------------------------------------------

QString InvoiceEntryView::amountText(Decimal value) const
{
    // Format and language are looked up at each call, so a changed preference shows with the next
    // refresh().
    return formatAmount(value, AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value());
}

QList<SelectItem> InvoiceEntryView::vatItems() const
{
    // The entry without VAT comes first, followed by the codes of the current direction. A code X
    // at 21 reads "X (21 %)".
    QList<SelectItem> codes{{QVariant::fromValue<qint64>(kInvNoVat), invTr(u"invoice.no_vat"_s), {}}};
    for (const VatCode& code : m_model.vatCodesForDirection())
        codes.append({QVariant::fromValue<qint64>(code.id), code.code + u" ("_s + invRateText(code) + u" %)"_s, {}});
    return codes;
}

// Switches the form between purchase and sale: captions, note, VAT codes, accounts and party. It
// does not call refresh(), which calls it in turn, so the two cannot loop.
void InvoiceEntryView::applyDirection()
{
    const bool purchase = m_model.isPurchase();
    m_partyLabel->setText(invTr(purchase ? u"invoice.supplier"_s : u"invoice.customer"_s));
    m_referenceLabel->setText(invTr(purchase ? u"invoice.supplier_invoice_number"_s : u"invoice.invoice_number"_s));
    m_autoNote->setText(invTr(purchase ? u"invoice.auto_note_supplier"_s : u"invoice.auto_note_customer"_s));
    const QList<SelectItem> codes = vatItems();
    const auto accounts = m_model.accountsForDirection();
    for (InvoiceLineRow* row : m_rows) {
        row->vatCode->setItems(codes);
        row->account->setAccounts(accounts);
    }
    // Once the choices of the rows are replaced, each row is set again from its line, so the code
    // and account shown are those the model now holds.
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        fillRow(i);
    refreshPartyField();
    // Remembered so that refresh() comes back here only when the journal's direction differs from
    // the one drawn.
    m_lastDirection = purchase;
}

// Puts the chosen party's name back into the field, or empties it when none is chosen; whatever
// was typed as a search is lost. An equal text is left alone to keep the cursor.
void InvoiceEntryView::refreshPartyField()
{
    const QString name = m_model.thirdParty() ? m_model.thirdParty()->name : QString();
    if (m_party->text() != name)
        m_party->setText(name);
}

// Redraws from the model what depends on the figures, the direction and the save. It leaves the
// texts of the input fields alone unless the direction changed, so it can run at each keystroke.
// The direction comes first, because it refills the rows that the loop below goes through.
void InvoiceEntryView::refresh()
{
    if (!m_form)
        return;
    if (m_lastDirection != m_model.isPurchase())
        applyDirection();
    if (m_model.journal())
        m_journal->setValue(QVariant::fromValue<qint64>(m_model.journal()->id));
    // One side holds for the whole invoice, so the lines share the same letter and colour.
    const bool debit = m_model.linesDebit();
    const bool single = m_model.lines().size() == 1;
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        InvoiceLineRow* row = m_rows[static_cast<size_t>(i)];
        row->side->setText(debit ? u"D"_s : u"C"_s);
        row->side->setToolTip(invTr(debit ? u"invoice.side_debit"_s : u"invoice.side_credit"_s));
        const QColor chip = debit ? kInvDebit : kInvCredit;
        QColor chipFill = chip;
        // 31 of 255 tints the chip at about 12 %; the same share goes to readableOnTint() below,
        // so the ink is chosen for the tint really drawn.
        chipFill.setAlpha(31);
        // The letter reads on its tint in the light and the dark themes alike.
        const QColor ink = readableOnTint(chip, chipFill.alphaF(), Palette::current().surface());
        applyStyle(row->side, {StyleRule(u"QLabel"_s).color(ink).background(chipFill).radius(6)});
        row->vat->setText(amountText(m_model.lineVat(i)));
        // A typed amount that does not read is marked where it stands, never taken as zero.
        const bool unreadable = m_model.amountReading(i) == AmountReading::unreadable;
        row->amount->setProperty("kvError", unreadable);
        markInvalid(row->amount, unreadable);
        row->amount->setToolTip(unreadable ? invTr(u"invoice.amount_unreadable_hint"_s) : QString());
        // The remove handler keeps the same rule: one line has to stay.
        row->remove->setEnabled(!single);
    }
    m_sideNote->setText(invTr(m_model.sideNoteKey()));
    m_totalBase->setText(amountText(m_model.totalBase()));
    m_totalVat->setText(amountText(m_model.totalVat()));
    m_totalIncl->setText(amountText(m_model.totalInclusive()));

    // Three cases: no amount to show gives a muted dash, exactly zero the green tick, and anything
    // else the red sign with the amount, whether too much or too little is allocated.
    const auto remaining = m_model.remaining();
    if (!remaining) {
        m_remaining->setText(u"-"_s);
        invColour(m_remaining, roleColour(ThemeHub::instance().palette(), PaletteRole::inkMuted));
    } else if (remaining->isZero()) {
        m_remaining->setText(u"\u2713 "_s + amountText(*remaining));
        invColour(m_remaining, kInvGreen);
    } else {
        m_remaining->setText(u"\u26A0 "_s + amountText(*remaining));
        invColour(m_remaining, kInvRed);
    }
    // A blank total, or one of spaces, is simply not filled in yet. Only text from which the model
    // gets no amount is marked.
    const bool totalUnreadable = !m_model.totalText.trimmed().isEmpty() && !m_model.enteredTotal();
    markInvalid(m_total, totalUnreadable);

    if (const auto rates = m_model.retainmentWarning()) {
        m_retainment->setText(
            u"\u26A0 "_s
            + invTr(u"tp.retainment_invoice_warning"_s,
                    {{u"social"_s, QString::number(rates->social)}, {u"fiscal"_s, QString::number(rates->fiscal)}}));
        m_retainment->show();
    } else {
        m_retainment->hide();
    }

    // The period is the month of the entry date: a day in March shows as 03/ and the year.
    const QDate day = m_model.entryDate().date();
    const auto fact = [](const QString& key, const QString& value) {
        return invTr(u"common.labelled"_s, {{u"label"_s, invTr(key)}, {u"value"_s, value}});
    };
    m_facts->setText(fact(u"invoice.period"_s, day.toString(u"MM/yyyy")) + u"    "_s
                     + fact(u"invoice.document_number"_s, m_model.documentNumber(invTr(u"invoice.auto_number"_s)))
                     + u"    "_s
                     + fact(u"invoice.col_side"_s, invTr(debit ? u"invoice.side_debit"_s : u"invoice.side_credit"_s)));

    showMessage(m_error, m_model.errorText);
    // The caption and the state of the button both follow saving, so runSave() has to call
    // refresh() each time it changes that flag and stays on the form.
    m_save->setText(invTr(m_model.saving ? u"invoice.saving"_s : u"invoice.save"_s));
    // Off while the save runs, it keeps the keyboard it had for when the answer is in.
    setEnabledKeepingFocus(m_save, !m_model.saving);
    refreshSummary();
    refreshMinimise();
}

// Any typed text is input the dock keeps: the button and its shortcut follow each keystroke.
void InvoiceEntryView::refreshMinimise()
{
    // Minimising while a save runs would dock a draft of an invoice that may already be booked.
    m_minimize->setEnabled(m_model.dockDirty() && !m_model.saving);
    // The minimise key depends on the same two conditions as the button, so key and button agree.
    refreshShortcuts();
}

QString InvoiceEntryView::summaryCodeText(const InvoiceVatGroup& group) const
{
    return group.vatCode ? group.vatCode->code + u" \u00B7 "_s + invRateText(*group.vatCode) + u" %"_s
                         : invTr(u"invoice.no_vat"_s);
}

void InvoiceEntryView::refreshSummary()
{
    const auto groups = m_model.vatSummary();
    QStringList codes;
    for (const InvoiceVatGroup& group : groups)
        codes << (group.vatCode ? group.vatCode->code : u"none"_s);
    // What the card's last row shows: nothing, the balanced mark, or an amount left.
    const auto left = groups.empty() ? std::nullopt : m_model.remaining();
    // Logs the codes in use and whether the invoice is balanced, before the check below can end
    // the method.
    traceSummary(codes.isEmpty() ? u"-"_s : codes.join(u','), !left            ? u"-"_s
                                                              : left->isZero() ? invTr(u"invoice.balanced"_s)
                                                                               : u"open"_s);
    // Collects what the card would show and compares it with what it shows now, so a keystroke
    // that alters nothing here keeps the widgets. The language stands for the translated captions.
    // A figure added to the card must be added here as well, or a change in it alone would not be
    // drawn.
    ShownLook look;
    look << AppLocale::instance().code.value();
    for (const InvoiceVatGroup& group : groups)
        look << summaryCodeText(group) << amountText(group.base) << amountText(group.vat);
    if (!groups.empty())
        look << amountText(m_model.totalBase()) << amountText(m_model.totalVat())
             << amountText(m_model.totalInclusive())
             << (!left            ? u"-"_s
                 : left->isZero() ? u"="_s
                                  : amountText(*left));
    if (look.isShownIn(m_summaryShown))
        return;
    // takeAt() hands over the layout item but not its widget, so the two are deleted separately.
    // The old grid takes its labels along as their parent.
    while (QLayoutItem* item = m_summaryRows->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        delete item;
    }
    // Made in the card: a tree made apart and laid in afterwards takes the application's style
    // sheet again at each level it is inserted at.
    QWidget* card = m_summaryRows->parentWidget();
    if (groups.empty()) {
        auto* empty = styledLabel(invTr(u"invoice.vat_summary_empty"_s), TextStyle::bodySmall, {.parent = card});
        empty->setWordWrap(true);
        setTextTone(empty, TextTone::muted);
        m_summaryRows->addWidget(empty);
        showAddedNow(m_summaryRows);
        return;
    }
    // A new grid in each redraw: heads, one row per VAT group, the totals, the total with VAT and,
    // when known, what is left to allocate.
    auto* grid = new QWidget(card);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 8, 0, 0);
    int r = 0;
    // Writes into the current row r, seen by reference, so ++r between calls moves down a line.
    // Column 0 stays left-aligned and the amounts go right. The label is returned so that a caller
    // can name it.
    const auto cell = [&](const QString& text, int col, TextStyle style, bool bold = false,
                          std::optional<QColor> colour = std::nullopt) {
        auto* label = styledLabel(text, style, {.parent = grid});
        if (bold) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
        }
        if (colour)
            invColour(label, *colour);
        if (col > 0)
            label->setAlignment(Qt::AlignRight);
        layout->addWidget(label, r, col);
        return label;
    };
    cell(invTr(u"invoice.vat_code"_s), 0, TextStyle::labelSmall);
    cell(invTr(u"invoice.base"_s), 1, TextStyle::labelSmall);
    cell(invTr(u"invoice.vat"_s), 2, TextStyle::labelSmall);
    ++r;
    for (const InvoiceVatGroup& group : groups) {
        cell(summaryCodeText(group), 0, TextStyle::bodySmall);
        cell(amountText(group.base), 1, TextStyle::amount);
        cell(amountText(group.vat), 2, TextStyle::amount);
        ++r;
    }
    cell(invTr(u"invoice.totals"_s), 0, TextStyle::bodySmall, true);
    cell(amountText(m_model.totalBase()), 1, TextStyle::amount, true);
    cell(amountText(m_model.totalVat()), 2, TextStyle::amount, true);
    ++r;
    cell(invTr(u"invoice.total_incl"_s), 0, TextStyle::titleSmall, true);
    cell(amountText(m_model.totalInclusive()), 2, TextStyle::titleSmall, true);
    ++r;
    // Without an amount left to show there is no such row. A balanced invoice shows the word for
    // it in green instead of a zero.
    if (const auto& remaining = left) {
        cell(invTr(u"invoice.to_allocate"_s), 0, TextStyle::bodySmall);
        if (remaining->isZero())
            cell(invTr(u"invoice.balanced"_s), 2, TextStyle::bodySmall, true, kInvGreen)
                ->setObjectName(u"invoiceSummaryBalanced"_s);
        else
            cell(amountText(*remaining), 2, TextStyle::amount, true, kInvRed);
    }
    m_summaryRows->addWidget(grid);
    showAddedNow(m_summaryRows);
}

void InvoiceEntryView::traceSummary(const QString& codes, const QString& remaining)
{
    const QString trace = u"codes "_s + codes + u" to_allocate "_s + remaining;
    // refresh() comes here at each typed amount. Since an open amount is logged as "open" and not
    // by its value, typing 100 and then 1000 into an invoice that stays unbalanced adds no second
    // entry.
    if (trace == m_summaryTrace)
        return;
    m_summaryTrace = trace;
    qCDebug(lcUi).noquote() << "invoice summary" << trace;
}

bool InvoiceEntryView::eventFilter(QObject* watched, QEvent* event)
{
    // Where the add-line button shows once laid out, each time it moves: end-to-end runs click it.
    if (watched == m_addLine && event->type() == QEvent::Paint) {
        const QPoint centre = m_addLine->mapToGlobal(m_addLine->rect().center());
        // Painting also happens without a move, on hover for instance; comparing the centre keeps
        // the log to real changes of place.
        if (centre != m_addLineTrace) {
            m_addLineTrace = centre;
            qCDebug(lcUi).noquote() << "invoice addLine at" << centre.x() << centre.y();
        }
    }
    // The event is passed on, so that the button still gets painted.
    return QWidget::eventFilter(watched, event);
}

QString InvoiceEntryView::summaryText() const
{
    QStringList parts;
    // Takes in the labels at any depth, so the card's title is part of the text, ahead of the
    // grid's cells.
    for (QLabel* label : m_summary->findChildren<QLabel*>())
        parts << label->text();
    return parts.join(u'|');
}

void InvoiceEntryView::refreshShortcuts()
{
    // The four keys are handed over anew at each call, with an empty function where the action is
    // not to be had: saving and clearing during a save, minimising also without input to keep.
    // Both "save" and "validate" lead to save().
    ShortcutHandlers handlers;
    const bool saving = m_model.saving;
    handlers[u"save"_s] = saving ? std::function<void()>() : [this] { save(); };
    handlers[u"validate"_s] = saving ? std::function<void()>() : [this] { save(); };
    handlers[u"create"_s] = saving ? std::function<void()>() : [this] { clear(); };
    handlers[u"minimize"_s] =
        m_model.dockDirty() && !saving ? std::function<void()>([this] { minimizeSheet(); }) : std::function<void()>();
    m_shortcuts->setHandlers(std::move(handlers));
}

// ---- actions -----------------------------------------------------------------------------------

void InvoiceEntryView::pickParty(const ThirdParty& party)
{
    m_model.chooseThirdParty(party);
    qCDebug(lcUi).noquote() << "invoice party" << party.id;
    refreshPartyField();
    // The field and the first line are both redrawn from the model, so whatever the choice did to
    // that line shows. refresh() alone would not write its account, label or VAT code.
    fillRow(0);
    refresh();
}

QCoro::Task<void> InvoiceEntryView::createParty()
{
    QPointer<InvoiceEntryView> self(this);
    std::optional<ThirdParty> created;
    try {
        // The dialog is told the kind of party the direction asks for: the model's
        // thirdPartyType(), with the company's country pack.
        created = co_await showNewThirdPartyDialog(this, m_api, m_model.company().token(), m_model.thirdPartyType(),
                                                   m_model.company().countryPack);
    } catch (const std::exception&) {
        // An exception ends like a dialog closed without a result: the party chosen before stays.
        created.reset();
    }
    if (!self || !created)
        co_return;
    // From here on the new party is handled like a picked one, with the field, the first line and
    // the figures redrawn.
    m_model.addThirdParty(*created);
    refreshPartyField();
    fillRow(0);
    refresh();
}

void InvoiceEntryView::clear()
{
    // The stored draft goes as well, so that input cleared here does not come back the next time
    // the form opens.
    discardDraft();
    m_model.reset();
    // The header texts are the form's: clearing them here keeps the widgets.
    for (QLineEdit* edit : {m_reference, m_communication, m_label, m_total})
        edit->clear();
    syncRows();
    // syncRows() fills only the rows it makes. The first row is still there with its old texts and
    // has to be refilled by itself.
    fillRow(0);
    refreshPartyField();
    refresh();
}

// The button and the two save keys meet here; runSave() decides whether a save may start.
void InvoiceEntryView::save() { launch(runSave(), u"invoice save"_s); }

// Checks the input, books the invoice and shows the outcome. The middle part works with local
// copies alone, because the answer may come after the form is closed; the booking then still
// removes the draft and reports its success.
QCoro::Task<void> InvoiceEntryView::runSave()
{
    // A save already running or a form not yet loaded ends here. Without the first test a second
    // press before the answer could book the invoice twice.
    if (m_model.saving || !m_loaded)
        co_return;
    const InvoiceSaveRequest request = m_model.saveRequest();
    // An error key means the input is incomplete or wrong: nothing is sent, the text is shown and
    // saveEnded() still tells listeners that this attempt is over.
    if (!request.errorKey.isEmpty()) {
        m_model.errorText = invTr(request.errorKey, request.errorArgs);
        refresh();
        Q_EMIT saveEnded();
        co_return;
    }
    // Set and drawn before the request starts, so the button, the keys and minimising are off for
    // the time of the wait. The message of an earlier attempt goes too.
    m_model.saving = true;
    m_model.errorText.clear();
    refresh();

    // What the end of the save needs, held apart from the form: the user may leave it meanwhile.
    QPointer<InvoiceEntryView> self(this);
    QPointer<QWidget> window(this->window());
    QPointer<SheetDock> sheetDock(dock());
    // The draft's id and the token are copied now, since both are read through the view.
    const QString draftId = dockId();
    const DossierToken token = m_model.company().token();
    ApiClient& api = m_api;
    Json body = request.body;
    std::optional<JournalEntry> entry;
    QString failure;
    try {
        JournalEntry answer = co_await api.bookkeeping().recordInvoice(token, std::move(body));
        entry = std::move(answer);
    } catch (const ApiException& e) {
        // The service's own reason is kept for the form; other exceptions give the general text.
        // entry stays empty in both cases, and that is what marks the failure below.
        failure = e.message;
    } catch (const std::exception&) {
        failure = invTr(u"invoice.save_failed"_s);
    }
    if (entry) {
        // Booked: whichever draft of this form stands in the dock now is spent, even when the
        // form went while the answer was on its way.
        if (sheetDock)
            sheetDock->remove(draftId);
        // Journal code and number with a space between: A and 12 give "A 12". Trimming removes the
        // space left over when the code is empty.
        const QString ref = QString(entry->journal.code + u' ' + entry->formattedNumber()).trimmed();
        const QString text =
            invTr(u"invoice.saved"_s,
                  {{u"ref"_s, ref},
                   {u"amount"_s, formatAmount(entry->total(), AppPreferences::instance().state.value().numberFormat,
                                              AppLocale::instance().code.value())}});
        // The message shows on the form while it exists, otherwise on the window it stood in. With
        // both gone it is skipped, though the invoice is booked all the same.
        QWidget* where = self ? static_cast<QWidget*>(self.data()) : window.data();
        if (where)
            MessageBar::show(where, text, kSavedBarColour, kSaveMessageTime);
        qCDebug(lcUi).noquote() << "invoice saved" << ref;
    }
    // The part that has to happen without the form is done; from here on members are used.
    if (!self)
        co_return;
    if (entry) {
        // finished keeps the destructor from docking an invoice already booked. saving is left on
        // here, so a further runSave() on the same input is turned away.
        m_model.finished = true;
        launch(askNumber(), u"invoice number"_s);
        Q_EMIT saveEnded();
        // Called last, as the owner may close the view in it; nothing after this touches a member.
        if (m_afterSave)
            m_afterSave();
        co_return;
    }
    // A failed save gives the form back with its input as it was: refresh() shows the reason and
    // switches the save button and keys on again for another try.
    m_model.saving = false;
    m_model.errorText = failure;
    refresh();
    qCDebug(lcUi) << "invoice save refused";
    Q_EMIT saveEnded();
}

// The input is in the dock by now, and finished tells the destructor not to put it there a second
// time. The callback comes last because it may close the view.
void InvoiceEntryView::onMinimized()
{
    m_model.finished = true;
    qCDebug(lcUi) << "invoice minimised";
    if (m_afterMinimise)
        m_afterMinimise();
}

} // namespace kv
