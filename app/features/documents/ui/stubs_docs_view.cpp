// Stand-ins for the document rows and the document actions until their own branches are
// merged here; each block steps aside by itself once the real source sits beside this file.
// Nothing real lives here.
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "features/documents/ui/document_actions.h"
#include "features/documents/ui/document_rows.h"
#include "l10n/strings.h"

namespace kv {

#if !__has_include("document_actions.cpp")
// The surrounding test is made when this file is compiled, and the quoted name is looked up in
// this file's own directory first. The view becomes the QObject parent, so the actions are deleted
// with it.
DocumentActions::DocumentActions(DocumentsState& state, QWidget* view) : QObject(view), m_state(state), m_view(view) {}
QWidget* DocumentActions::details(const ImportedDocument& document, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("#") + QString::number(document.id), parent);
    label->setObjectName(QStringLiteral("documentDetails"));
    return label;
}
// Shows the raw status code as it comes, without a translated label or a colour.
QWidget* DocumentActions::statusBadge(const QString& status, QWidget* parent)
{
    auto* label = new QLabel(status, parent);
    // QLabel guesses the format by default, so a text that looks like markup would be rendered as
    // rich text; this keeps it literal.
    label->setTextFormat(Qt::PlainText);
    return label;
}
QWidget* DocumentActions::bookAllButton(QWidget* parent)
{
    auto* button = new QPushButton(Strings::of(QStringLiteral("documents.book_all")), parent);
    button->setObjectName(QStringLiteral("bookAllButton"));
    return button;
}
// These complete at once with no effect, so code awaiting them runs on as if the user had
// finished. The co_return has to stay: without it the body would be an ordinary function that
// returns no task.
QCoro::Task<void> DocumentActions::openDocumentSheet(ImportedDocument) { co_return; }
QCoro::Task<void> DocumentActions::preview(ImportedDocument) { co_return; }
void DocumentActions::open(const QString&) {}
QCoro::Task<void> DocumentActions::book(ImportedDocument) { co_return; }
QCoro::Task<void> DocumentActions::bookAll() { co_return; }
QCoro::Task<void> DocumentActions::ignore(ImportedDocument, bool) { co_return; }
QCoro::Task<void> DocumentActions::correct(ImportedDocument, ImportedDocumentLine, Account) { co_return; }
QCoro::Task<void> DocumentActions::openEditor(ImportedDocument) { co_return; }
QCoro::Task<void> DocumentActions::newCustomerInvoice() { co_return; }
QCoro::Task<void> DocumentActions::sendByMail(ImportedDocument) { co_return; }
QCoro::Task<void> DocumentActions::openDuplicatesFromBadge(ImportedDocument) { co_return; }
void DocumentActions::openThirdParty(std::int64_t) {}
void DocumentActions::openGraph(const ImportedDocument&) {}
#endif

#if !__has_include("document_rows.cpp")
QList<GridColumn> documentGridColumns(DocumentsState&, DocumentActions&) { return {}; }
// The empty braces give a null shared_ptr, not an object with zero rows, so a caller must test it
// before use.
std::shared_ptr<const GridRows> documentGridRows(const std::vector<ImportedDocument>&, QDate) { return {}; }
DataGrid* makeDocumentsGrid(DocumentsState&, DocumentActions&, const DocumentsPage&, QWidget* footer, QWidget* parent)
{
    auto* grid = new DataGrid(parent);
    grid->setObjectName(QStringLiteral("documentsGrid"));
    grid->setFooter(footer);
    return grid;
}
QWidget* makeDocumentListHeader(DocumentsState&, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("documentListHeader"));
    return header;
}
// The row is a snapshot: it reads the state once and connects to no signal, so a change of the
// expanded document shows only when the row is built again. The unnamed bool has no effect here.
QWidget* makeDocumentRow(DocumentsState& state, DocumentActions& actions, const ImportedDocument& document, bool,
                         QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("documentRow:") + QString::number(document.id));
    auto* layout = new QHBoxLayout(row);
    // A document without a number shows its id instead, so the label for id 42 reads "42".
    auto* label = new QLabel(document.number.value_or(QString::number(document.id)), row);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    // expandedId() is optional, and an empty optional equals no id, so nothing unfolds while no
    // document is expanded. The details are parented to the row and deleted with it.
    if (state.expandedId() == document.id)
        layout->addWidget(actions.details(document, row));
    return row;
}
// Builds the same widget as the wide row, including the unfolded details; the false passed on
// fills the parameter that makeDocumentRow ignores.
QWidget* makeDocumentPhoneRow(DocumentsState& state, DocumentActions& actions, const ImportedDocument& document,
                              QWidget* parent)
{
    return makeDocumentRow(state, actions, document, false, parent);
}
#endif

} // namespace kv
