#pragma once
// How one page of documents is drawn: the data grid's columns, row marks and row actions,
// and the list layout's header (server-side sort), desktop row and compact row. The rows
// act through the tab's state (selection, cursor, unfolded row) and its document actions.
#include <QList>
#include <QWidget>

#include "features/documents/logic/documents_state.h"
#include "kit/grid/data_grid.h"
#include "kit/grid/grid_model.h"
#include "models/document.h"

namespace kv {

class DocumentActions;

// The grid's columns, in this order (indexes into documentGridColumns()).
enum DocumentGridColumn : int {
    kDocColPreview,
    kDocColDate,
    kDocColType,
    kDocColNumber,
    kDocColThirdParty,
    kDocColSubject,
    kDocColNet,
    kDocColVat,
    kDocColGross,
    kDocColDue,
    kDocColPaid,
    kDocColStatus,
    kDocColDirection,
    kDocColOrigin,
    kDocColCount
};

// Width of the grid's row actions column: preview, PDF, edit, open, book.
inline constexpr double kDocumentGridActionsWidth = 156;
// Index of each row action in a row's actions.
enum DocumentGridAction : int { kDocActPreview, kDocActPdf, kDocActEdit, kDocActOpen, kDocActBook };

// The fourteen grid columns of a documents page (grid id "documents").
QList<GridColumn> documentGridColumns(DocumentsState& state, DocumentActions& actions);
// The rows of a page for the grid (records, row keys "document:<id>", row marks).
std::shared_ptr<const GridRows> documentGridRows(std::vector<ImportedDocument> documents, QDate today);
// The grid with its columns, selection column, callbacks and row actions for one page;
// `footer` is the pagination bar. The rows keep their documents: hand them over when the
// page is not read again, or let them be copied from the page.
DataGrid* makeDocumentsGrid(DocumentsState& state, DocumentActions& actions, std::vector<ImportedDocument> documents,
                            QWidget* footer, QWidget* parent);
DataGrid* makeDocumentsGrid(DocumentsState& state, DocumentActions& actions, const DocumentsPage& page, QWidget* footer,
                            QWidget* parent);

// The list header with the server sort of the state.
QWidget* makeDocumentListHeader(DocumentsState& state, QWidget* parent);
// One desktop row, with its details under it when unfolded.
QWidget* makeDocumentRow(DocumentsState& state, DocumentActions& actions, const ImportedDocument& document,
                         bool highlighted, QWidget* parent);
// One compact row (windows under 720 px), with its details when unfolded.
QWidget* makeDocumentPhoneRow(DocumentsState& state, DocumentActions& actions, const ImportedDocument& document,
                              QWidget* parent);

// "documents.type." and the type, translated (the label of the type chip).
QString documentTypeLabel(const ImportedDocument& document);

} // namespace kv
