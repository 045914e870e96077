#pragma once
// Everything the documents tab does with one listed document: the details panel (under an
// unfolded row and in the document sheet), the status badge, booking one document or every
// pending one, setting aside and restoring, correcting a line's account, and the doors to
// the preview, the system's viewer, the editor, the new customer invoice, e-mail, history
// and the graph. It works on the tab's state (busy marks, reloads, swapped-in records) and
// shows its outcome in the window's snack bar or in dialogs over `view`.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "features/documents/logic/documents_state.h"
#include "models/document.h"

namespace kv {

class DocumentActions : public QObject {
    Q_OBJECT
public:
    DocumentActions(DocumentsState& state, QWidget* view);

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

private:
    DocumentsState& m_state;
    QPointer<QWidget> m_view;
};

} // namespace kv
