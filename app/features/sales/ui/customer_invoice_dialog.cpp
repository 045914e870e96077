/*
 * Shows the form of a new customer invoice or credit note, sends it to the service and hands the
 * invoice's number to the caller. m_form holds the data: handlers write each change into it and
 * call refresh(), which sets totals, choices and enabled states from it. load() fetches the
 * customers after the first show, and submit() sends the body. While m_busy is set, the dialog
 * takes no close, minimize or second submit. All ways out meet in close(), which fills the answer
 * shared with showCustomerInvoice() and works once; after each wait the coroutines check that the
 * dialog still stands and is open.
 */
#include "features/sales/ui/customer_invoice_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/sales/ui/sales_metrics.h"
#include "features/sales/ui/sales_texts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dock/minimize_button.h"
#include "kit/dock/sheet_dock.h"
#include "kit/fields/date_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/dossier_records.h"
#include "services/endpoints/third_parties.h"
#include "shell/shortcut_dispatcher.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::sales_metrics;

// `answer` is a holder shared with the caller, who reads it after the dialog has ended. The form
// starts at the present moment, before a draft is applied over it.
CustomerInvoiceDialog::CustomerInvoiceDialog(ApiClient& api, Company company, std::optional<Json> draft,
                                             SheetDock* dock, Answer answer, QWidget* parent)
    : WideAlertDialog(parent), MinimizableEditor(dock), m_api(api), m_company(std::move(company)),
      m_answer(std::move(answer)), m_form(invoice::InvoiceForm::startingAt(QDateTime::currentDateTime()))
{
    setObjectName(u"customerInvoice"_s);
    // A draft is applied at once: its content is there (and docked again on a close) even when
    // the customers never arrive; its customer waits for them.
    if (draft)
        m_form.applyDraft(*draft);
    setTone(DialogTone::neutral);
    setTitle(Strings::of(u"customer_invoice.title"_s));
    setIcon(makeIcon(icon::receiptLong, PaletteRole::accent));
    setScrollable(true);
    setDismissible(false);
    // Has to follow applyDraft(): the text fields and line rows take their first content from the
    // form here, and refresh() does not write them later.
    buildContent();
    m_cancel = makeButton(u"invoice-cancel"_s, ButtonVariant::Text);
    m_cancel->setText(Strings::of(u"common.cancel"_s));
    connect(m_cancel, &QPushButton::clicked, this, [this] { launch(requestClose(), u"invoice close"_s); });
    addAction(m_cancel);
    m_create = makeButton(u"invoice-create"_s, ButtonVariant::Filled);
    m_create->setText(Strings::of(u"customer_invoice.create"_s));
    m_create->setIcon(makeIcon(icon::send, PaletteRole::onAccent));
    m_create->setToolTip(Strings::of(u"customer_invoice.create"_s));
    connect(m_create, &QPushButton::clicked, this, [this] { launch(submit(), u"invoice create"_s); });
    addAction(m_create);
    attachDock();
    // Needs both action buttons as well as the content, since it sets the enabled state of each.
    refresh();
    // While the dialog is on top these belong to it and go no further down, busy or not.
    const auto create = [this] {
        // The same conditions that enable the create button, so a shortcut cannot do what the
        // button would not.
        if (!m_busy && !m_loading && m_form.valid())
            launch(submit(), u"invoice create"_s);
    };
    new ShortcutScope(this, {{u"save"_s, create},
                             {u"validate"_s, create},
                             {u"minimize"_s,
                              [this] {
                                  if (!m_busy)
                                      minimizeSheet();
                              }},
                             {u"close"_s, [this] {
                                  if (!m_busy)
                                      launch(requestClose(), u"invoice close"_s);
                              }}});
}

CustomerInvoiceDialog::~CustomerInvoiceDialog()
{
    // Set first, so that a close() reached from here on does nothing. The dock is left while
    // m_form and this class's overrides still exist; from a base destructor virtual calls no
    // longer reach them.
    m_closed = true;
    detachDock();
}

QString CustomerInvoiceDialog::dockKind() const { return SheetKind::customerInvoice(); }

QString CustomerInvoiceDialog::dockTitle() const
{
    const ThirdParty* customer = m_form.customer();
    return invoice::dockTitle(customer ? customer->name : QString());
}

QString CustomerInvoiceDialog::dockCompanyCode() const
{
    // A company without a code, or with an empty one, goes by its name.
    return m_company.code && !m_company.code->isEmpty() ? *m_company.code : m_company.name;
}

// The caller gets no number, the same as after a cancel.
void CustomerInvoiceDialog::onMinimized() { close(std::nullopt); }

QSize CustomerInvoiceDialog::sizeHint() const
{
    // The form's width, which the scrolling card does not ask for by itself.
    QSize size = WideAlertDialog::sizeHint();
    const QMargins padding = contentPadding();
    // The width only grows: the base's wish stands when it is larger than the content with its
    // padding.
    size.setWidth(std::max(size.width(), invoiceContent + padding.left() + padding.right()));
    return size;
}

void CustomerInvoiceDialog::buildContent()
{
    auto* content = new QWidget;
    content->setFixedWidth(invoiceContent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());

    auto* top = new QHBoxLayout;
    QLabel* hint = styledLabel(Strings::of(u"customer_invoice.hint"_s), TextStyle::bodySmall);
    hint->setWordWrap(true);
    setTextRole(hint, PaletteRole::inkMuted);
    top->addWidget(hint, 1);
    auto* minimize = new MinimizeButton([this] {
        if (!m_busy)
            minimizeSheet();
    });
    minimize->setObjectName(u"invoice-minimize"_s);
    m_minimize = minimize;
    top->addWidget(minimize, 0, Qt::AlignTop);
    column->addLayout(top);

    // The ring and m_body share the column; refresh() shows one of them, by m_loading.
    m_spinner = new Spinner;
    column->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(Spacing::gap());
    column->addWidget(m_body);

    auto* choices = new QHBoxLayout;
    m_customer = new SelectField;
    m_customer->setObjectName(u"invoice-customer"_s);
    m_customer->setHint(Strings::of(u"customer_invoice.customer"_s));
    m_customer->setSearchThreshold(6);
    connect(m_customer, &SelectField::changeRequested, this, [this](const QVariant& v) {
        // A null value is the cleared choice and must not become customer 0.
        m_form.customerId = v.isNull() ? std::nullopt : std::optional<std::int64_t>(v.toLongLong());
        refresh();
    });
    choices->addWidget(m_customer, 3);
    m_kind = new SelectField;
    m_kind->setObjectName(u"invoice-kind"_s);
    m_kind->setHint(Strings::of(u"customer_invoice.kind"_s));
    // The item values are the creditNote flag itself, so the handler needs no mapping.
    m_kind->setItems({{false, Strings::of(u"customer_invoice.kind_invoice"_s), {}},
                      {true, Strings::of(u"customer_invoice.kind_credit_note"_s), {}}});
    m_kind->setInteractive(true);
    connect(m_kind, &SelectField::changeRequested, this, [this](const QVariant& v) {
        m_form.creditNote = v.toBool();
        refresh();
    });
    choices->addWidget(m_kind, 2);
    body->addLayout(choices);

    auto* dates = new QHBoxLayout;
    m_date = makeButton(u"invoice-date"_s, ButtonVariant::Outlined);
    m_date->setIcon(makeIcon(icon::calendarToday, PaletteRole::inkMuted));
    connect(m_date, &QPushButton::clicked, this, [this] { launch(pickDate(false), u"invoice date"_s); });
    m_dueDate = makeButton(u"invoice-due-date"_s, ButtonVariant::Outlined);
    m_dueDate->setIcon(makeIcon(icon::event, PaletteRole::inkMuted));
    connect(m_dueDate, &QPushButton::clicked, this, [this] { launch(pickDate(true), u"invoice due date"_s); });
    dates->addWidget(m_date);
    dates->addWidget(m_dueDate);
    dates->addStretch(1);
    body->addLayout(dates);

    m_subject = new QLineEdit(m_form.subject);
    m_subject->setObjectName(u"invoice-subject"_s);
    m_subject->setPlaceholderText(Strings::of(u"customer_invoice.subject"_s));
    // textEdited comes from the user's typing and not from setText(), so writing the field from
    // code would not come back here.
    connect(m_subject, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_form.subject = t;
        refresh();
    });
    body->addWidget(m_subject);
    m_communication = new QLineEdit(m_form.communication);
    m_communication->setObjectName(u"invoice-communication"_s);
    m_communication->setMaxLength(communicationLimit);
    m_communication->setPlaceholderText(Strings::of(u"customer_invoice.communication"_s));
    connect(m_communication, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_form.communication = t;
        refresh();
    });
    body->addWidget(m_communication);

    body->addWidget(
        weightedLabel(styledLabel(Strings::of(u"customer_invoice.lines"_s), TextStyle::titleSmall), QFont::DemiBold));
    // The rows have a layout of their own, so rebuildLines() can clear it without touching the
    // rest of the form.
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(Spacing::tight * 2);
    body->addLayout(m_lines);
    m_addLine = makeButton(u"invoice-add-line"_s, ButtonVariant::Text);
    m_addLine->setIcon(makeIcon(icon::add, PaletteRole::accent));
    m_addLine->setText(Strings::of(u"customer_invoice.add_line"_s));
    connect(m_addLine, &QPushButton::clicked, this, [this] {
        // The row count changed, so the rows are built anew before refresh() counts the totals.
        m_form.lines.push_back(invoice::InvoiceLine{});
        rebuildLines();
        refresh();
    });
    body->addWidget(m_addLine, 0, Qt::AlignLeft);
    auto* rule = new Hairline;
    body->addWidget(rule);
    m_totals = weightedLabel(styledLabel(QString(), TextStyle::amount), QFont::Bold);
    m_totals->setObjectName(u"invoice-totals"_s);
    m_totals->setAlignment(Qt::AlignRight);
    body->addWidget(m_totals);
    m_errorLabel = textLabel(QString());
    m_errorLabel->setObjectName(u"invoice-error"_s);
    m_errorLabel->setWordWrap(true);
    setTextColour(m_errorLabel, toneColour(Tone::red));
    body->addWidget(m_errorLabel);
    setContent(content);
    rebuildLines();
}

// Makes one row for each line of the form. The handlers hold the line's index, not its address, as
// the vector may move its lines when it grows. After a line is added or removed the rows must be
// built again, or an index would point at another line.
void CustomerInvoiceDialog::rebuildLines()
{
    // The old rows leave the dialog at once: left standing until their deletion, a Tab could
    // still reach them, and their going would take the keyboard along. It stays at its place.
    const FocusKeep keep(m_linesFocus, this);
    clearLayout(m_lines);
    for (int i = 0; i < static_cast<int>(m_form.lines.size()); ++i) {
        const invoice::InvoiceLine& line = m_form.lines[static_cast<size_t>(i)];
        auto* row = new QWidget;
        // Counted from 1 in the object name, while the handlers' index counts from 0.
        row->setObjectName(u"invoice-line-"_s + QString::number(i + 1));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* description = new QLineEdit(line.description);
        description->setObjectName(u"invoice-description"_s);
        description->setPlaceholderText(Strings::of(u"customer_invoice.line_description"_s));
        connect(description, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            m_form.lines[static_cast<size_t>(i)].description = t;
            refresh();
        });
        layout->addWidget(description, 1);
        auto* amount = new QLineEdit(line.amount);
        amount->setObjectName(u"invoice-amount"_s);
        amount->setAlignment(Qt::AlignRight);
        amount->setFixedWidth(invoiceAmount);
        amount->setPlaceholderText(Strings::of(u"customer_invoice.line_net"_s));
        connect(amount, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            m_form.lines[static_cast<size_t>(i)].amount = t;
            refresh();
        });
        layout->addWidget(amount);
        auto* rate = new SelectField;
        rate->setObjectName(u"invoice-rate"_s);
        rate->setFixedWidth(invoiceRate);
        QList<SelectItem> rates;
        for (const int r : invoice::offeredRates())
            rates.append({r, QString::number(r) + u" %"_s, {}});
        rate->setItems(rates);
        // The items hold int values, so the rate is brought to a whole int as well: 21 % is 21
        // times kScale in micros() and gives 21.
        rate->setValue(static_cast<int>(line.vatRate.rounded(0).micros() / Decimal::kScale));
        rate->setInteractive(true);
        connect(rate, &SelectField::changeRequested, this, [this, i, rate](const QVariant& v) {
            m_form.lines[static_cast<size_t>(i)].vatRate = Decimal(v.toInt());
            // refresh() does not know the rate fields, so the handler sets the new value itself.
            rate->setValue(v);
            refresh();
        });
        layout->addWidget(rate);
        auto* remove = new QToolButton;
        remove->setObjectName(u"invoice-remove-line"_s);
        remove->setIcon(makeIcon(icon::deleteOutline, PaletteRole::inkMuted));
        remove->setToolTip(Strings::of(u"common.delete"_s));
        remove->setAutoRaise(true);
        // An invoice keeps at least one line, so the last one cannot be removed.
        remove->setEnabled(m_form.lines.size() > 1);
        connect(remove, &QToolButton::clicked, this, [this, i] {
            // Rebuilding deletes this very button, so it waits until the click has been dealt
            // with. With the dialog as context the call is dropped if the dialog goes first.
            QTimer::singleShot(0, this, [this, i] {
                // Looked at again because another removal may have run in between: of two clicks
                // queued on two lines, the second finds one line left and does nothing.
                if (m_form.lines.size() <= 1 || i >= static_cast<int>(m_form.lines.size()))
                    return;
                m_form.lines.erase(m_form.lines.begin() + i);
                rebuildLines();
                refresh();
            });
        });
        layout->addWidget(remove);
        m_lines->addWidget(row);
    }
    showAddedNow(m_lines);
}

// Brings the widgets in line with m_form, m_busy, m_loading and m_error, and is called after a
// change to any of them. The text fields and line rows are left alone, so the cursor stays where
// the user types.
void CustomerInvoiceDialog::refresh()
{
    m_spinner->setVisible(m_loading);
    m_body->setVisible(!m_loading);
    QList<SelectItem> customers;
    for (const ThirdParty& party : m_form.customers)
        customers.append({QVariant::fromValue<qlonglong>(party.id), party.code + u" · "_s + party.name, {}});
    // This runs on each keystroke, so the items are set again only when their number differs, as
    // when the loaded customers replace the empty list.
    if (customers.size() != m_customer->items().size())
        m_customer->setItems(customers);
    // The id is read only once customer() has found its record; until then the field shows no
    // choice.
    m_customer->setValue(m_form.customer() ? QVariant::fromValue<qlonglong>(*m_form.customerId) : QVariant());
    m_customer->setInteractive(!m_busy);
    m_kind->setValue(m_form.creditNote);
    m_kind->setInteractive(!m_busy);
    const DateFormat format = dateFormat();
    m_date->setText(Strings::of(u"customer_invoice.date"_s) + u" "_s + format.format(m_form.date));
    m_dueDate->setText(Strings::of(u"customer_invoice.due_date"_s) + u" "_s
                       + (m_form.dueDate ? format.format(*m_form.dueDate) : u"-"_s));
    const invoice::InvoiceTotals totals = m_form.totals();
    m_totals->setText(Strings::of(u"documents.net"_s) + u" "_s + sales::money(totals.net) + u"   "_s
                      + Strings::of(u"documents.vat"_s) + u" "_s + sales::money(totals.vat) + u"   "_s
                      + Strings::of(u"documents.gross"_s) + u" "_s + sales::money(totals.gross()));
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    // The line rows are not in this list and stay open during a submit, which has already made its
    // body by then.
    for (QWidget* w :
         {static_cast<QWidget*>(m_date), static_cast<QWidget*>(m_dueDate), static_cast<QWidget*>(m_subject),
          static_cast<QWidget*>(m_communication), static_cast<QWidget*>(m_addLine), m_minimize})
        setEnabledKeepingFocus(w, !m_busy);
    // Off while the invoice is made: the button pressed from the keyboard keeps its place for
    // when the answer is in, rather than the keyboard going to the dialog's next control.
    setEnabledKeepingFocus(m_cancel, !m_busy);
    // submit() checks the same conditions again, since keys and shortcuts reach it without the
    // button.
    setEnabledKeepingFocus(m_create, !m_busy && !m_loading && m_form.valid());
}

void CustomerInvoiceDialog::showEvent(QShowEvent* event)
{
    WideAlertDialog::showEvent(event);
    // A dialog can be shown more than once, but the filters and the load belong to the first time.
    // They wait for it because the walk below needs the dialog in its place under the Navigator.
    if (m_started)
        return;
    m_started = true;
    // A click beside the card asks as the cancel button does: the layers around the card hear it.
    for (QWidget* around = parentWidget(); around && !qobject_cast<Navigator*>(around); around = around->parentWidget())
        around->installEventFilter(this);
    launch(load(), u"invoice customers"_s);
}

bool CustomerInvoiceDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched != this && !m_closed) {
        auto* around = static_cast<QWidget*>(watched);
        // The press is in the watched layer's coordinates; both it and the card are mapped to the
        // window so that they can be compared.
        const QPoint at = around->mapTo(window(), static_cast<QMouseEvent*>(event)->position().toPoint());
        const QRect card(mapTo(window(), QPoint(0, 0)), size());
        Navigator* nav = Navigator::of(this);
        const Route* own = nav ? nav->routeOf(this) : nullptr;
        // With a date picker or a question on top, this dialog is not the topmost route and a
        // press beside the card is not meant for it.
        if (!card.contains(at) && own && nav->topmost() == own && !m_busy)
            launch(requestClose(), u"invoice close"_s);
    }
    return WideAlertDialog::eventFilter(watched, event);
}

// Reads the customers once. A failure still ends the loading state: the form appears with the
// message, and what a draft brought can be seen and docked.
QCoro::Task<void> CustomerInvoiceDialog::load()
{
    QPointer<CustomerInvoiceDialog> self(this);
    // Taken before the wait, so that the request does not lean on members of a dialog that may go
    // meanwhile.
    ApiClient& api = m_api;
    const DossierToken token = m_company.token();
    std::optional<std::vector<ThirdParty>> customers;
    std::optional<QString> failure;
    try {
        ThirdPartyQuery query;
        query.type = u"customer"_s;
        customers = co_await api.thirdParties().thirdParties(token, query);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // Both are needed: a closed dialog may still exist for a while, and a deleted one must not be
    // read at all.
    if (!self || self->m_closed)
        co_return;
    self->m_loading = false;
    if (customers)
        self->m_form.setCustomers(std::move(*customers));
    // Also clears an earlier message when the load went well.
    self->m_error = failure;
    qCDebug(lcUi).noquote() << "customerInvoice loaded" << (failure ? "failed" : "ok");
    self->refresh();
    // The form now shows in place of the ring: the card takes its height once it is laid out.
    self->placeAgain();
    QTimer::singleShot(0, self, [self] {
        if (self)
            self->placeAgain();
    });
}

QCoro::Task<void> CustomerInvoiceDialog::submit()
{
    // The Ctrl+S path does not look at m_loading, so this check is what stops it while the
    // customers are on their way.
    if (m_busy || m_loading || m_closed || !m_form.valid())
        co_return;
    QPointer<CustomerInvoiceDialog> self(this);
    // Set before the wait: a second press meanwhile returns at the check above, and no second
    // invoice is asked for.
    m_busy = true;
    m_error.reset();
    refresh();
    ApiClient& api = m_api;
    const DossierToken token = m_company.token();
    // Made before the wait, so the service gets the form as it stood when the user pressed create.
    Json body = m_form.body();
    // The outer optional tells whether the service answered, the inner one whether that answer
    // carried a number.
    std::optional<std::optional<QString>> number;
    std::optional<QString> failure;
    try {
        number = co_await api.dossierRecords().createCustomerInvoice(token, std::move(body));
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self || self->m_closed)
        co_return;
    self->m_busy = false;
    if (!number) {
        // The dialog stays open with the form untouched, so the user can correct it and try again.
        self->m_error = failure;
        self->refresh();
        co_return;
    }
    // The invoice is made, so its draft is dropped before the dialog closes.
    self->discardDraft();
    // An invoice without a number ends with an empty text, not with none: none is what a cancel
    // gives.
    self->close(number->value_or(QString()));
}

QCoro::Task<void> CustomerInvoiceDialog::requestClose()
{
    if (m_busy || m_closed)
        co_return;
    QPointer<CustomerInvoiceDialog> self(this);
    // The dialog can go while this waits, hence the check of `self` before closing.
    const bool leave = co_await confirmDiscard();
    if (self && leave)
        self->close(std::nullopt);
}

QCoro::Task<void> CustomerInvoiceDialog::pickDate(bool due)
{
    if (m_busy || m_closed)
        co_return;
    QPointer<CustomerInvoiceDialog> self(this);
    DatePickerOptions options;
    // A due date is offered from the invoice's own day onwards.
    options.firstDate = due ? m_form.date.date() : QDate(2020, 1, 1);
    options.lastDate = QDate(2100, 1, 1);
    options.title = Strings::of(due ? u"customer_invoice.due_date"_s : u"customer_invoice.date"_s);
    const QDate initial = due && m_form.dueDate ? m_form.dueDate->date() : m_form.date.date();
    // The invoice date may have been moved past the due date. With a due date of 10 March and an
    // invoice date of 20 March, the range starts on the 10th, so that the picker's first day is
    // within it.
    if (initial < *options.firstDate)
        options.firstDate = initial;
    const std::optional<QDate> picked = co_await showDatePicker(this, initial, options);
    if (!self || self->m_closed || !picked)
        co_return;
    // The due date is a plain day at midnight, while the invoice date keeps the time of day it
    // had.
    if (due)
        self->m_form.dueDate = QDateTime(*picked, QTime(0, 0));
    else
        self->m_form.date = QDateTime(*picked, self->m_form.date.time());
    self->refresh();
}

// The one way out, for a made invoice, a cancel and a minimize alike. The first call wins, so a
// late one cannot overwrite the answer.
void CustomerInvoiceDialog::close(std::optional<QString> result)
{
    if (m_closed)
        return;
    // The answer is written before finish(), because that ends the wait in showCustomerInvoice(),
    // which then reads it.
    m_closed = true;
    *m_answer = std::move(result);
    finish(m_answer->has_value() ? std::optional<QVariant>(QVariant(**m_answer)) : std::nullopt);
}

void CustomerInvoiceDialog::keyPressEvent(QKeyEvent* event)
{
    // Accepted even while busy, so the key does not reach the base dialog or a parent and close
    // something there.
    if (event->key() == Qt::Key_Escape) {
        if (!m_busy)
            launch(requestClose(), u"invoice close"_s);
        event->accept();
        return;
    }
    // Taken whether or not the form can be sent, so the key does nothing else behind the dialog.
    if (event->key() == Qt::Key_S && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        if (!m_busy && m_form.valid())
            launch(submit(), u"invoice create"_s);
        event->accept();
        return;
    }
    WideAlertDialog::keyPressEvent(event);
}

// Opens the dialog and completes with the invoice's number: empty when it was made without one,
// none when it was cancelled or minimized, or when no Navigator is found. A draft passed in goes
// before one in the dock.
QCoro::Task<std::optional<QString>> showCustomerInvoice(QWidget* context, ApiClient& api, Company company,
                                                        SheetDock* dock, std::optional<Json> draft)
{
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return std::nullopt;
    // The dossier's new invoice still in the dock is the one this opens: attaching withdraws it
    // from the dock, so opening afresh would otherwise lose it.
    if (!draft && dock)
        for (const DockedSheet& sheet : dock->sheets())
            if (sheet.id == invoice::dockId(company.token())) {
                draft = sheet.data;
                break;
            }
    // Shared, so that the answer outlives the dialog. The company is moved away just below, so its
    // token has to be used before that.
    auto answer = std::make_shared<std::optional<QString>>();
    auto* dialog = new CustomerInvoiceDialog(api, std::move(company), std::move(draft), dock, answer);
    DialogOptions options;
    options.name = u"customerInvoice"_s;
    // The dialog's own event filter handles a press beside the card, asking first and holding
    // still while busy; the Navigator must not dismiss it on its own.
    options.barrierDismissible = false;
    (void)co_await nav->showDialog(dialog, options);
    co_return *answer;
}

} // namespace kv
