#pragma once
// The doors of the documents tab to views that other parts of the program build: the export of the filtered list, the file picker, the batch dialog, the import
// panel, the reading-engine banner, the imports waiting for validation and the review of a
// linked import. Until those views exist each door opens a page naming the view it stands
// for, so the tab can be used and tested end to end meanwhile.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/company.h"

namespace kv {

class DocumentsState;

// The page that stands for a view not available yet, opened over `context`'s window.
void openNeighbourPlaceholder(QWidget* context, const QString& viewName);

// Exports the documents of the state's filters.
QCoro::Task<void> exportFilteredDocuments(QWidget* context, DocumentsState& state);
// ZIP of the selected documents in another format.
QCoro::Task<void> exportSelectedDocumentsZip(QWidget* context, DocumentsState& state);
// The files the user picks for import (empty when cancelled).
QCoro::Task<QStringList> pickImportFiles(QWidget* context);
// Hands picked or dropped files to the uploads of the tab.
void importDocumentFiles(QWidget* context, DocumentsState& state, const QStringList& files);
// The review of the import of a linked document of the sibling product.
QCoro::Task<void> openLinkedReview(QWidget* context, DocumentsState& state, QString brevalundDocumentId);
// Opens an import of the to-validate list: its review, or the comparison of a duplicate.
void openImport(QWidget* context, DocumentsState& state, std::int64_t importId, bool duplicate);
// The same for an import the list may not show yet (a row of the upload panel).
void openImport(QWidget* context, DocumentsState& state, const DocumentImport& imp, bool duplicate);
void deleteImport(QWidget* context, DocumentsState& state, std::int64_t importId);

// The banner saying that only XML files are read while no reading engine is set up
// (`openSettings` opens the settings tab); it keeps its room below inside itself.
QWidget* makeAiBanner(std::function<void()> openSettings, QWidget* parent);
// The imports waiting for validation (shown while the status is "to_validate"): compact rows,
// a list or the data grid. `parent` is the tab's list area: the reviews opened from the list
// answer to it.
QWidget* makeImportsToValidateList(DocumentsState& state, bool compact, bool gridMode, QWidget* parent);

} // namespace kv
