#pragma once
// Everything the documents tab does with one listed document: the details panel (under an
// unfolded row and in the document sheet), the status badge, booking one document or every
// pending one, setting aside and restoring, correcting a line's account, and the doors to
// the preview, the system's viewer, the editor, the new customer invoice, e-mail, history
// and the graph. It works on the tab's state (busy marks, reloads, swapped-in records) and
// shows its outcome in the window's snack bar or in dialogs over `view`.
//
// Every operation checks, after each wait, that the view is still there, and catches only
// the service's refusals (their message is shown as sent).
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "features/documents/logic/documents_state.h"
#include "models/document.h"
#include "util/async.h"
#include "util/screen_action.h"

namespace kv {

class DocumentActions : public QObject {
    Q_OBJECT
public:
    DocumentActions(DocumentsState& state, QWidget* view);

    DocumentsState& state() const { return m_state; }
    QWidget* view() const { return m_view; }

    // ---- widgets -------------------------------------------------------------------------
    // The details of one document (lines, files, links, duplicates, warning, footer).
    QWidget* details(const ImportedDocument& document, QWidget* parent);
    static QWidget* statusBadge(const QString& status, QWidget* parent);
    // The header's "book all" button (follows the state by itself).
    QWidget* bookAllButton(QWidget* parent);

    // ---- operations (each completes when what it opened closed) ---------------------------
    QCoro::Task<void> openDocumentSheet(ImportedDocument document);
    QCoro::Task<void> preview(ImportedDocument document);
    void open(const QString& address);
    QCoro::Task<void> book(ImportedDocument document);
    QCoro::Task<void> bookAll();
    QCoro::Task<void> ignore(ImportedDocument document, bool restore);
    QCoro::Task<void> correct(ImportedDocument document, ImportedDocumentLine line, Account account);
    QCoro::Task<void> openEditor(ImportedDocument document);
    QCoro::Task<void> newCustomerInvoice();
    QCoro::Task<void> sendByMail(ImportedDocument document);
    // The duplicates of a document, from its row badge.
    QCoro::Task<void> openDuplicatesFromBadge(ImportedDocument document);
    void openThirdParty(std::int64_t thirdPartyId);
    void openGraph(const ImportedDocument& document);

    // ---- what the details' other buttons and chips open ------------------------------------
    // A PDF file of the document in the preview panel (a file chip).
    QCoro::Task<void> previewFile(ImportedDocument document, DocumentFile file);
    // The document's record history, and its history on the sibling product's side.
    QCoro::Task<void> showHistory(ImportedDocument document);
    QCoro::Task<void> showSiblingHistory(ImportedDocument document);
    // A linked document's number into the search, so the list behind shows it.
    void searchLinked(const QString& number);

    // Runs one of the operations above from a click: after the click has been handled (a
    // busy mark rebuilds the rows, and with them the button that was pressed).
    template <typename F>
    void later(F operation)
    {
        QTimer::singleShot(0, this, [operation = std::move(operation)]() mutable {
            launch(std::move(operation), QStringLiteral("documents action"));
        });
    }

    // The window's snack bar over the view.
    void snack(const QString& text, const QColor& colour);

    // Which of the document's actions runs under its busy mark ("book", "ignore"), so that its
    // button shows the progress; none when nothing of this document runs here.
    std::optional<QString> runningAction(std::int64_t documentId) const;

private:
    bool shown() const { return !m_view.isNull(); }
    void clearBusy();
    BusySwitch rowBusy(std::int64_t id, QString action);
    void failed(const ActionResult& outcome);
    QCoro::Task<void> bookAllSteps(std::optional<QString> direction, std::optional<QString> type);

    DocumentsState& m_state;
    QPointer<QWidget> m_view;
    std::optional<std::pair<std::int64_t, QString>> m_running;
};

} // namespace kv
