/*
 * Shows and edits the invoice inbox settings of one company on a stack of three pages: spinner,
 * error and form. The constructor builds the pages and starts load(), which fills the form or
 * records a failure; the retry button runs it again. The save button runs save(), which sends the
 * form's present values and reports the result in a message bar. Both coroutines set their flags
 * and then call showState(), the one place that turns m_loading, m_failure and m_saving into what
 * is visible. Texts are set apart from the building, so a language change can renew them.
 */
#include "features/imports/ui/invoice_inbox_card.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/imports/logic/invoice_inbox_rules.h"
#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/document_imports.h"
#include "theme/palette_role.h"
#include "theme/theme.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr std::chrono::seconds kInboxCopiedFor{1};
// Every journal code gets the same width, so the addresses beside them start at one vertical line.
constexpr int kInboxCodeWidth = 64;
constexpr int kInboxAddressPixels = 13;
constexpr int kInboxSaveSpinner = 14;
constexpr int kInboxAllowedLines = 3;

QString inboxTr(const QString& key) { return Strings::of(key); }

} // namespace

// The order matters: the pages must exist before the language listener and showState() use them,
// and the first load comes last because it calls showState() itself.
InvoiceInboxCard::InvoiceInboxCard(ApiClient& api, Company company, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company))
{
    setObjectName(u"invoiceInboxCard"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new FormCard(this);
    outer->addWidget(card);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 14, 16, 14);
    m_stack = new QStackedWidget(card);
    cardLayout->addWidget(m_stack);

    // Added first, so it has index 0, and the error page after it index 1; showState() selects
    // both by number.
    auto* spinnerPage = new QWidget(m_stack);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    m_spinner = new Spinner(28, spinnerPage);
    m_spinner->setObjectName(u"inboxSpinner"_s);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerPage);

    m_errorPage = new QWidget(m_stack);
    auto* errorLayout = new QVBoxLayout(m_errorPage);
    m_error = styledLabel(QString(), TextStyle::bodyMedium, {.wrap = true, .parent = m_errorPage});
    m_error->setObjectName(u"inboxError"_s);
    m_error->setAlignment(Qt::AlignCenter);
    errorLayout->addStretch();
    errorLayout->addWidget(m_error);
    m_retry = makeButton(u"inboxRetry"_s, ButtonVariant::Outlined, m_errorPage);
    // load() clears the old failure before it asks again, so a click takes the card from the error
    // back to the spinner.
    connect(m_retry, &QPushButton::clicked, this, [this] { launch(load(), u"invoice inbox load"_s); });
    errorLayout->addWidget(m_retry, 0, Qt::AlignCenter);
    errorLayout->addStretch();
    m_stack->addWidget(m_errorPage);

    // Creates the labels, the save button and the journal layout that retranslate() dereferences
    // without a check, so it has to come before the listener.
    buildSettings();
    AppLocale::instance().code.listen(this, [this](const QString&) { retranslate(); });
    // m_loading starts as true, so the spinner is already the current page before the request
    // begins.
    showState();
    launch(load(), u"invoice inbox load"_s);
}

// Builds the form with empty labels and adds it as the last page of the stack. The journal rows
// are left to showJournals(), because their number depends on the settings read.
void InvoiceInboxCard::buildSettings()
{
    m_settingsPage = new QWidget(m_stack);
    auto* pageLayout = new QVBoxLayout(m_settingsPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // The settings tab scrolls as a whole: the card takes the height it needs.
    auto* content = new QWidget(m_settingsPage);
    pageLayout->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* mail = new QLabel(content);
    setIconPixmap(mail, icon::outgoingMail, PaletteRole::accent, 22);
    header->addWidget(mail);
    m_title = styledLabel(QString(), TextStyle::titleMedium, {.wrap = true, .parent = content});
    header->addWidget(m_title, 1);
    m_enabled = new KvSwitch(content);
    m_enabled->setObjectName(u"inboxEnabled"_s);
    // The switch only changes the card's state: the service hears of it on save.
    connect(m_enabled, &KvSwitch::toggleRequested, this, [this](bool wanted) {
        m_enabled->setValue(wanted);
        qCDebug(lcUi).noquote() << u"invoice inbox switch %1"_s.arg(wanted ? u"on"_s : u"off"_s);
    });
    header->addWidget(m_enabled);
    column->addLayout(header);

    m_help = styledLabel(QString(), TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted, .parent = content});
    column->addWidget(m_help);

    m_addressesTitle = styledLabel(QString(), TextStyle::labelLarge, {.wrap = true, .parent = content});
    column->addWidget(m_addressesTitle);
    // A layout of its own for the rows, so that showJournals() can empty and refill it without
    // touching the rest of the column.
    m_journalRows = new QVBoxLayout;
    m_journalRows->setSpacing(4);
    column->addLayout(m_journalRows);

    // The theme's hairline: a framed line would be drawn in the style's dark shade.
    column->addWidget(new Hairline(content));

    m_forwardLabel = styledLabel(QString(), TextStyle::labelMedium, {.wrap = true, .parent = content});
    column->addWidget(m_forwardLabel);
    m_forward = new QLineEdit(content);
    m_forward->setObjectName(u"inboxForward"_s);
    m_forward->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(m_forward);
    m_forwardHelp =
        styledLabel(QString(), TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted, .parent = content});
    column->addWidget(m_forwardHelp);

    m_allowedLabel = styledLabel(QString(), TextStyle::labelMedium, {.wrap = true, .parent = content});
    column->addWidget(m_allowedLabel);
    m_allowed = new QPlainTextEdit(content);
    m_allowed->setObjectName(u"inboxAllowed"_s);
    // Tab moves on to the next control instead of typing a tab character into the list of senders.
    m_allowed->setTabChangesFocus(true);
    // The height follows the font: with a line spacing of 16 and a document margin of 4 it is 16 *
    // 3 + 2 * 4 + 6 = 62 pixels. Longer lists scroll inside the field.
    const int lineHeight = m_allowed->fontMetrics().lineSpacing();
    m_allowed->setFixedHeight(lineHeight * kInboxAllowedLines
                              + 2 * static_cast<int>(m_allowed->document()->documentMargin()) + 6);
    column->addWidget(m_allowed);
    m_allowedHelp =
        styledLabel(QString(), TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted, .parent = content});
    column->addWidget(m_allowedHelp);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    m_saveSpinner = new Spinner(kInboxSaveSpinner, content);
    m_saveSpinner->hide();
    actions->addWidget(m_saveSpinner);
    m_save = new PrimaryButton(
        QString(), [this] { launch(save(), u"invoice inbox save"_s); }, makeIcon(icon::save, PaletteRole::onAccent),
        content);
    m_save->setObjectName(u"inboxSave"_s);
    actions->addWidget(m_save);
    column->addLayout(actions);
    column->addStretch();
    m_stack->addWidget(m_settingsPage);
}

// Sets the fixed texts in the language in force. The journal rows are rebuilt rather than renamed,
// since no pointers to their labels and buttons are kept; what the user typed in the fields is not
// touched.
void InvoiceInboxCard::retranslate()
{
    m_retry->setText(inboxTr(u"common.refresh"_s));
    m_title->setText(inboxTr(u"inbox.title"_s));
    m_help->setText(inboxTr(u"inbox.help"_s));
    m_addressesTitle->setText(inboxTr(u"inbox.addresses"_s));
    m_forwardLabel->setText(inboxTr(u"inbox.forward"_s));
    m_forwardHelp->setText(inboxTr(u"inbox.forward_help"_s));
    m_allowedLabel->setText(inboxTr(u"inbox.allowed"_s));
    m_allowedHelp->setText(inboxTr(u"inbox.allowed_help"_s));
    m_save->setText(inboxTr(u"common.save"_s));
    showJournals();
}

// Rebuilds the rows from m_journals, after a read and after a language change. The old rows go
// first, otherwise each call would add a second set below them. With no journals, one muted line
// takes their place.
void InvoiceInboxCard::showJournals()
{
    clearLayout(m_journalRows);
    if (m_journals.empty()) {
        auto* none = styledLabel(QString(), TextStyle::bodyMedium,
                                 {.wrap = true, .tone = TextTone::muted, .parent = m_settingsPage});
        none->setObjectName(u"inboxNoJournals"_s);
        none->setText(inboxTr(u"inbox.no_journals"_s));
        m_journalRows->addWidget(none);
        return;
    }
    for (const auto& [code, address] : m_journals) {
        auto* row = new QWidget(m_settingsPage);
        row->setObjectName(u"inboxJournal-"_s + code);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* codeLabel = styledLabel(QString(), TextStyle::labelLarge, {.wrap = true, .parent = row});
        // The code stays on one line within its fixed column; the address beside it may wrap and
        // takes the remaining width.
        codeLabel->setWordWrap(false);
        codeLabel->setText(code);
        codeLabel->setFixedWidth(kInboxCodeWidth);
        line->addWidget(codeLabel);
        auto* addressLabel = styledLabel(QString(), TextStyle::bodyMedium, {.wrap = true, .parent = row});
        QFont mono = TextStyles::amount();
        mono.setPixelSize(kInboxAddressPixels);
        addressLabel->setFont(mono);
        addressLabel->setText(address);
        // The address can also be selected by hand, with mouse or keyboard, for copying just a
        // part of it.
        addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        line->addWidget(addressLabel, 1);
        auto* copy = new QToolButton(row);
        copy->setObjectName(u"inboxCopy-"_s + code);
        copy->setIcon(makeIcon(icon::contentCopy, PaletteRole::inkMuted));
        copy->setAutoRaise(true);
        copy->setToolTip(inboxTr(u"common.copy"_s));
        // The lambda holds its own copy of the address. The loop variable refers into m_journals,
        // which load() clears, so a reference could outlive its string.
        connect(copy, &QToolButton::clicked, this, [this, address = address] {
            QGuiApplication::clipboard()->setText(address);
            MessageBar::show(this, inboxTr(u"inbox.copied"_s), kNeutralBarColour, kInboxCopiedFor);
        });
        line->addWidget(copy);
        m_journalRows->addWidget(row);
    }
}

// Loading comes before failure, and the form shows when neither applies. Saving does not change
// the page: it only disables the button and shows the small spinner, so the form stays in view.
void InvoiceInboxCard::showState()
{
    if (m_loading)
        m_stack->setCurrentIndex(0);
    else if (m_failure)
        m_stack->setCurrentIndex(1);
    else
        m_stack->setCurrentWidget(m_settingsPage);
    m_error->setText(m_failure.value_or(QString()));
    m_save->setEnabled(!m_saving);
    m_saveSpinner->setVisible(m_saving);
}

// Reads the settings and fills the form, replacing what stood in its fields. The failure is kept
// in m_failure, because the error page must go on showing it until the next attempt.
QCoro::Task<void> InvoiceInboxCard::load()
{
    // The card can be deleted during the request, for example when the settings close. Until this
    // pointer has been checked after the wait, the code uses locals only, which live in the
    // coroutine's frame.
    QPointer<InvoiceInboxCard> self(this);
    m_loading = true;
    m_failure.reset();
    showState();
    ApiClientDocumentImports& imports = m_api.documentImports();
    const DossierToken token = m_company.token();
    std::optional<Json> settings;
    std::optional<QString> failure;
    try {
        settings = co_await imports.invoiceInboxConfig(token);
    } catch (const std::exception& e) {
        // A malformed answer leaves the card as a failed read too, never turning forever.
        failure = failureText(e);
    }
    if (!self)
        co_return;
    m_loading = false;
    if (failure) {
        // The fields and m_journals keep their earlier contents; only the page changes.
        m_failure = failure;
        qCDebug(lcUi).noquote() << u"invoice inbox failed"_s;
        showState();
        co_return;
    }
    const InboxSettings s = InboxSettings::fromJson(*settings);
    m_enabled->setValue(s.enabled);
    m_forward->setText(s.forwardTo);
    m_allowed->setPlainText(s.allowedSenders);
    // Emptied first, so a second read replaces the journals instead of appending them again.
    m_journals.clear();
    for (const InboxJournal& j : s.journals)
        m_journals.emplace_back(j.code, j.address);
    showJournals();
    showState();
    qCDebug(lcUi).noquote()
        << u"invoice inbox shown: %1 journals, %2"_s.arg(m_journals.size()).arg(s.enabled ? u"on"_s : u"off"_s);
}

// Sends the form as it stands. A call during a running save returns at once, so two updates from
// this card never overlap, even when save() is called without the button.
QCoro::Task<void> InvoiceInboxCard::save()
{
    if (m_saving)
        co_return;
    QPointer<InvoiceInboxCard> self(this);
    m_saving = true;
    showState();
    // The values are read once, before the wait: text typed while the request runs belongs to the
    // next save.
    Json body = inboxSaveBody(m_enabled->value(), m_forward->text(), m_allowed->toPlainText());
    ApiClientDocumentImports& imports = m_api.documentImports();
    const DossierToken token = m_company.token();
    std::optional<QString> failure;
    try {
        co_await imports.updateInvoiceInboxConfig(token, std::move(body));
    } catch (const std::exception& e) {
        // Whatever failed, the saving state ends and the user reads why.
        failure = failureText(e);
    }
    if (!self)
        co_return;
    // Reset before the result is examined, so the button comes back after a failure as well as
    // after a success.
    m_saving = false;
    showState();
    // The failure goes to a message bar and not to m_failure, which would replace the form with
    // the error page and hide the user's input.
    if (failure) {
        qCDebug(lcUi).noquote() << u"invoice inbox save failed"_s;
        MessageBar::show(this, *failure, kErrorBarColour, kSaveMessageTime);
        co_return;
    }
    qCDebug(lcUi).noquote() << u"invoice inbox saved"_s;
    MessageBar::show(this, inboxTr(u"inbox.saved"_s), kSavedBarColour, kSaveMessageTime);
}

} // namespace kv
