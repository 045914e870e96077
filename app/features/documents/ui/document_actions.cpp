/*
 * Carries out what the user asks of a listed document, mostly as coroutines that work on the tab's
 * state and open dialogs over the view. Booking, setting aside and correcting share one path: the
 * request runs as a step inside runAction and leaves its answer in a local, and that local decides
 * between updating the list and reporting a failure. The view or this object may go away during a
 * wait, so code that goes on to use them checks both first. The running action kept here and the
 * busy id in the state belong together and are set and cleared as a pair.
 */
#include "features/documents/ui/document_actions.h"

#include <QUrl>

#include "features/documents/logic/document_details_rules.h"
#include "features/documents/ui/book_all_dialogs.h"
#include "features/documents/ui/document_details.h"
#include "features/documents/ui/document_sheet.h"
#include "features/documents/ui/documents_doors.h"
#include "kit/controls/buttons.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/small_controls.h"
#include "kit/dialogs/document_preview.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/documents.h"
#include "services/endpoints/history.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "theme/tones.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr std::chrono::seconds kSnackTime{4};

// The preview asks for the address only while the service is reachable; everything it needs
// is copied into the coroutine.
QCoro::Task<QString> resolvePreviewAddress(ApiClient& api, DossierToken companyToken, QString address)
{
    QString resolved = co_await api.previewUrl(std::move(companyToken), std::move(address));
    co_return resolved;
}

} // namespace

// The view owns this object as its QObject child, so closing the view ends both. That is why the
// coroutines below hold a QPointer to themselves and test it before shown(), which reads a member.
// The state is held by reference and has to outlive this object.
DocumentActions::DocumentActions(DocumentsState& state, QWidget* view) : QObject(view), m_state(state), m_view(view) {}

void DocumentActions::snack(const QString& text, const QColor& colour)
{
    // Without a view there is no window to show the message in, and it is dropped.
    if (m_view)
        MessageBar::show(m_view, text, colour, kSnackTime);
}

std::optional<QString> DocumentActions::runningAction(std::int64_t documentId) const
{
    // Both records must name the document. With 42 running "book" and busy id 42, asking for 42
    // gives "book" and asking for 43 gives nothing; once the state's busy id has moved on, 42
    // gives nothing either.
    if (m_running && m_running->first == documentId && m_state.busyId() == documentId)
        return m_running->second;
    return std::nullopt;
}

void DocumentActions::clearBusy()
{
    m_running.reset();
    m_state.setBusyId(std::nullopt);
}

// ---- widgets ------------------------------------------------------------------------------------

QWidget* DocumentActions::details(const ImportedDocument& document, QWidget* parent)
{
    return new DocumentDetails(*this, document, parent);
}

QWidget* DocumentActions::statusBadge(const QString& status, QWidget* parent)
{
    const docdetails::BadgeLook look = docdetails::statusBadge(status);
    auto* badge = new StatusBadge(Strings::of(look.labelKey), toneColour(look.tone), {}, false, parent);
    badge->setObjectName(u"statusBadge"_s);
    return badge;
}

QWidget* DocumentActions::bookAllButton(QWidget* parent)
{
    auto* button = new PrimaryButton(QString(), {}, makeIcon(u"done_all", PaletteRole::onAccent));
    button->setObjectName(u"bookAllButton"_s);
    // The guard wraps the button and is what the caller receives, so the caller places the guard
    // in its layout.
    auto* guard = new RequiresConnection(button, parent);
    // Sets the text and the action from the state, once now and again on each change. The action
    // is removed while a booking of all runs, and when the status filter is one of the three named
    // here; no filter, or another status, leaves it in place.
    auto follow = [this, button] {
        button->setText(Strings::of(m_state.bookingAll() ? u"documents.book_all_running"_s : u"documents.book_all"_s));
        const std::optional<QString>& status = m_state.filters().status;
        const bool statusAllows =
            !status || (*status != u"to_validate" && *status != u"booked" && *status != u"ignored");
        if (!m_state.bookingAll() && statusAllows)
            button->setAction([this] { later([this] { return bookAll(); }); });
        else
            button->setAction({});
    };
    follow();
    // The button is the connection's context, so the updates stop when it is destroyed.
    connect(&m_state, &DocumentsState::changed, button, follow);
    return guard;
}

// ---- the sheet, the preview and outside addresses -------------------------------------------------

QCoro::Task<void> DocumentActions::openDocumentSheet(ImportedDocument document)
{
    Navigator* nav = m_view ? Navigator::of(m_view) : nullptr;
    if (!nav)
        co_return;
    DialogOptions options;
    options.name = u"documentSheet"_s;
    // The sheet gets this object too, so what is done from inside it goes through the same
    // operations and busy marks.
    co_await nav->showDialog(new DocumentSheet(*this, std::move(document)), options);
}

QCoro::Task<void> DocumentActions::preview(ImportedDocument document)
{
    // A document without a PDF address has nothing to preview, and the call ends without a
    // message.
    if (!m_view || !document.pdfUrl || document.pdfUrl->isEmpty())
        co_return;
    const docdetails::AmountFormat amounts = docdetails::AmountFormat::current();
    const QString title = docdetails::typeAndNumber(document);
    const QString subtitle = docdetails::previewSubtitle(document, amounts);
    const QString address = *document.pdfUrl;
    ApiClient* api = &m_state.api();
    const DossierToken token = m_state.token();
    // The lambda is not a coroutine itself: it hands copies to a function that takes them by
    // value. The address and token therefore live in that coroutine's own frame, even if the
    // resolver is gone before the answer arrives. The API client is held by address and must still
    // exist by then.
    PreviewUrlResolver resolve = [api, token, address] { return resolvePreviewAddress(*api, token, address); };
    co_await showDocumentPreview(m_view, api->history(), title, address, std::move(resolve), subtitle);
}

QCoro::Task<void> DocumentActions::previewFile(ImportedDocument document, DocumentFile file)
{
    if (!m_view || !file.fileUrl || file.fileUrl->isEmpty())
        co_return;
    const QString address = *file.fileUrl;
    ApiClient* api = &m_state.api();
    const DossierToken token = m_state.token();
    PreviewUrlResolver resolve = [api, token, address] { return resolvePreviewAddress(*api, token, address); };
    // The file's name is the title here, and the document's short label tells which document it
    // belongs to.
    co_await showDocumentPreview(m_view, api->history(), file.name, address, std::move(resolve), document.shortLabel());
}

void DocumentActions::open(const QString& address)
{
    if (address.isEmpty())
        return;
    // The desktop refused: the address is on the clipboard now, and the user is told so.
    if (!FileSaver::instance().openUrl(QUrl(address)) && shown())
        snack(Strings::of(u"documents.link_copied"_s, {{u"url"_s, address}}), kNeutralBarColour);
}

void DocumentActions::searchLinked(const QString& number)
{
    if (!number.isEmpty())
        m_state.searchFor(number);
}

// ---- booking ------------------------------------------------------------------------------------

BusySwitch DocumentActions::rowBusy(std::int64_t id, QString action)
{
    // The id and action are captured by value, because the switch is used after this call has
    // returned.
    return [this, id, action](bool on) {
        if (on) {
            // Recorded before the busy id, since setting that id rebuilds the rows: a button built
            // then asks runningAction and must already find its action.
            m_running = std::pair{id, action};
            m_state.setBusyId(id);
        } else if (shown()) {
            clearBusy();
        }
    };
}

// A refusal leaves the document as it was; an answer that could not be read may follow a change
// made, so the list shows what the service now holds rather than offering the same change again.
void DocumentActions::failed(const ActionResult& outcome)
{
    snack(outcome.message, outcome.unsure() ? kErrorBarColour : kNeutralBarColour);
    if (outcome.unsure())
        m_state.reload();
}

QCoro::Task<void> DocumentActions::book(ImportedDocument document)
{
    // A plain this could dangle after a wait; the QPointer turns null when the object is
    // destroyed.
    QPointer<DocumentActions> self(this);
    // The busy mark rebuilds the rows, and with them the button whose click started this: it
    // is set once that click has been handled.
    co_await yieldToEventLoop();
    if (!self || !self->shown())
        co_return;
    const std::int64_t id = document.id;
    const DossierToken token = m_state.token();
    // Stays empty unless the step gets its answer, so below it separates success from failure
    // without a look at the outcome.
    std::optional<QString> reference;
    BusySwitch busy = rowBusy(id, u"book"_s);
    // Capturing by reference works because the locals live in this coroutine's frame, which stays
    // suspended until runAction has finished with the step.
    ActionStep step = [&]() -> QCoro::Task<void> {
        ApiClientDocuments& documents = m_state.api().documents();
        reference = co_await documents.bookDocument(token, id);
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self || !self->shown())
        co_return;
    if (reference) {
        snack(Strings::of(u"documents.booked_snack"_s, {{u"ref"_s, *reference}}), kSavedBarColour);
        // Booking changes the document on the service's side, so the list is fetched again and not
        // patched.
        m_state.reload();
    } else {
        failed(outcome);
    }
}

QCoro::Task<void> DocumentActions::bookAll()
{
    QPointer<DocumentActions> self(this);
    // The running flag rebuilds the header, and with it the button whose click started this:
    // it is set once that click has been handled.
    co_await yieldToEventLoop();
    if (!self || !self->shown())
        co_return;
    // Two quick clicks can both be waiting in the event loop. The first sets the flag, and the
    // second finds it here and stops, so the question is not asked twice.
    if (m_state.bookingAll())
        co_return;
    // The filters are read once and handed on, so the count in the question and the booking that
    // follows use the same direction and type, even if the user changes a filter while the
    // question is open.
    const std::optional<QString> direction = m_state.apiDirection();
    const std::optional<QString> type = m_state.apiType();
    // Switching on needs no check, as the view was tested just before. Switching off comes after
    // waits, so it is left out once the view is gone.
    BusySwitch busy = [this](bool on) {
        if (on || shown())
            m_state.setBookingAll(on);
    };
    ActionStep step = [&]() -> QCoro::Task<void> { co_await bookAllSteps(direction, type); };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self || !self->shown())
        co_return;
    if (!outcome.done())
        snack(outcome.message, outcome.unsure() ? kErrorBarColour : kNeutralBarColour);
    // Runs whatever the outcome, including a question answered with no or a count of zero, so the
    // list matches the service again even after a failure.
    m_state.reload();
}

// Runs in a fixed order: count, ask, book, show the result. It ends only when the result dialog
// closes, so the reload in bookAll waits for that as well. Direction and type arrive by value and
// stay valid across the waits.
QCoro::Task<void> DocumentActions::bookAllSteps(std::optional<QString> direction, std::optional<QString> type)
{
    QPointer<DocumentActions> self(this);
    ApiClientDocuments& documents = m_state.api().documents();
    const docdetails::BookAllCount count = docdetails::bookAllCountArgs(direction, type, m_state.fiscalYear());
    DocumentListOptions options;
    options.page = count.page;
    // Only the total is used, for the question and for the check on zero; the records on the page
    // are ignored.
    const PagedResult<ImportedDocument> page = co_await documents.documents(
        m_state.token(), count.direction, count.from, count.perPage, count.status, count.to, count.type, options);
    if (!self || !self->shown())
        co_return;
    if (page.total == 0) {
        snack(Strings::of(u"documents.book_all_nothing"_s), kNeutralBarColour);
        co_return;
    }
    const bool confirmed = co_await confirmBookAll(Navigator::of(m_view), page.total);
    // A cancelled question ends here without a message, before anything has been booked.
    if (!self || !self->shown() || !confirmed)
        co_return;
    BookAllResult result = co_await documents.bookAllDocuments(m_state.token(), direction, type);
    if (!self || !self->shown())
        co_return;
    co_await showBookAllResult(Navigator::of(m_view), std::move(result));
}

// ---- setting aside and correcting ------------------------------------------------------------------

QCoro::Task<void> DocumentActions::ignore(ImportedDocument document, bool restore)
{
    QPointer<DocumentActions> self(this);
    // The busy mark rebuilds the rows, and with them the button whose click started this: it
    // is set once that click has been handled.
    co_await yieldToEventLoop();
    if (!self || !self->shown())
        co_return;
    const std::int64_t id = document.id;
    const DossierToken token = m_state.token();
    std::optional<ImportedDocument> answered;
    // Setting aside and restoring share this mark, so runningAction reports "ignore" for both; the
    // restore flag only reaches the service.
    BusySwitch busy = rowBusy(id, u"ignore"_s);
    ActionStep step = [&]() -> QCoro::Task<void> {
        ApiClientDocuments& documents = m_state.api().documents();
        answered = co_await documents.ignoreDocument(token, id, restore);
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self || !self->shown())
        co_return;
    // Only the status changes: the copy shown gets it, the list is not asked again.
    if (answered)
        m_state.replaceDocument(docdetails::withStatus(document, answered->status));
    else
        failed(outcome);
}

QCoro::Task<void> DocumentActions::correct(ImportedDocument document, ImportedDocumentLine line, Account account)
{
    QPointer<DocumentActions> self(this);
    std::optional<ImportedDocumentLine> answered;
    const DossierToken token = m_state.token();
    ActionStep step = [&]() -> QCoro::Task<void> {
        ApiClientDocuments& documents = m_state.api().documents();
        answered = co_await documents.correctDocumentLine(token, document.id, line.id, account.id);
    };
    // No busy switch is passed: a correction leaves the rows unmarked, and runningAction does not
    // report it.
    const ActionResult outcome = co_await runAction(this, nullptr, std::move(step));
    if (!self || !self->shown())
        co_return;
    if (!answered) {
        failed(outcome);
        co_return;
    }
    // Two lines corrected in a row: the second builds on the copy the first swapped in.
    ImportedDocument base = std::move(document);
    if (const auto& page = m_state.documentsQuery().value())
        for (const ImportedDocument& listed : page->data)
            if (listed.id == base.id)
                base = listed;
    m_state.replaceDocument(docdetails::withCorrectedLine(std::move(base), line.id, *answered));
}

// ---- doors ---------------------------------------------------------------------------------------

QCoro::Task<void> DocumentActions::openEditor(ImportedDocument document)
{
    // A merged document is read only: its sheet stands in for the editor.
    if (document.isMerged()) {
        co_await openDocumentSheet(std::move(document));
        co_return;
    }
    if (!m_view)
        co_return;
    QPointer<DocumentActions> self(this);
    const bool saved = co_await showDocumentEditor(m_view, m_state.api(), m_state.session(), m_state.accounts(),
                                                   m_state.company(), std::move(document));
    // Closing the editor without saving leaves the list alone. After a save, self is tested before
    // shown(), as the editor may have stayed open longer than the tab.
    if (saved && self && self->shown())
        m_state.reload();
}

QCoro::Task<void> DocumentActions::newCustomerInvoice()
{
    if (!m_view)
        co_return;
    QPointer<DocumentActions> self(this);
    const std::optional<QString> number =
        co_await showCustomerInvoiceDialog(m_view, m_state.api(), m_state.session(), m_state.company());
    // No value means there is no invoice to announce. An empty number is different: it still
    // counts as created and appears as "-" in the message.
    if (!number || !self || !self->shown())
        co_return;
    snack(Strings::of(u"customer_invoice.created"_s, {{u"number"_s, number->isEmpty() ? u"-"_s : *number}}),
          kSavedBarColour);
    m_state.reload();
}

QCoro::Task<void> DocumentActions::sendByMail(ImportedDocument document)
{
    if (!m_view)
        co_return;
    // The text line and the id below describe the same document, one entry each; the dialog takes
    // lists.
    const QStringList items{docdetails::mailAttachmentLine(document)};
    const std::vector<std::int64_t> ids{document.id};
    co_await showSendDocumentsDialog(m_view, m_state.api(), m_state.session(), m_state.company(), items,
                                     docdetails::mailSubject(document), ids);
}

QCoro::Task<void> DocumentActions::openDuplicatesFromBadge(ImportedDocument document)
{
    if (!m_view)
        co_return;
    co_await showDocumentDuplicates(*this, std::move(document));
}

void DocumentActions::openThirdParty(std::int64_t thirdPartyId)
{
    if (!m_view)
        return;
    // The launched coroutine gets copies and a guarded view pointer, not this, so it does not
    // depend on this object staying alive. The view is tested again when it runs, because it may
    // have closed in between.
    QPointer<QWidget> view = m_view;
    ApiClient* api = &m_state.api();
    const Company company = m_state.company();
    launch(
        [view, api, company, thirdPartyId]() -> QCoro::Task<void> {
            if (view)
                co_await openThirdPartySheet(view, *api, company, thirdPartyId);
        },
        u"documents third party"_s);
}

void DocumentActions::openGraph(const ImportedDocument& document)
{
    if (!m_view)
        return;
    QPointer<QWidget> view = m_view;
    const Company company = m_state.company();
    // The graph finds its node by this key: document 42 becomes "document:42".
    const QString node = u"document:"_s + QString::number(document.id);
    ApiClient* api = &m_state.api();
    // Guarded like the view, since the session is not owned here and could end first.
    QPointer<Session> session = m_state.session();
    launch(
        [view, api, session, company, node]() -> QCoro::Task<void> {
            // Opened with the user's session: its zone, and the dock its sheets minimise into.
            if (view)
                co_await openGraphFocus(view, *api, session, company, node);
        },
        u"documents graph"_s);
}

QCoro::Task<void> DocumentActions::showHistory(ImportedDocument document)
{
    if (!m_view)
        co_return;
    // The session supplies the time zone for the history; the label names the document in it.
    co_await openSubjectHistory(m_view, m_state.api(), m_state.token(), document.id, u"documents"_s,
                                docdetails::historyLabel(document), Session::zoneOf(m_state.session()));
}

QCoro::Task<void> DocumentActions::showSiblingHistory(ImportedDocument document)
{
    // The rule is checked here as well as the view, so a call for a document that offers no such
    // history does nothing.
    if (!m_view || !docdetails::offersSiblingHistory(document))
        co_return;
    co_await showBrevalundDocumentHistory(m_view, m_state.api(), m_state.token(), document.id,
                                          docdetails::historyLabel(document));
}

} // namespace kv
