#pragma once
// One answer of the documents query on screen: the counts line, then the data grid (grid
// mode, wide windows) or the list (header, rows, pagination bar), or the empty state. The
// list's rows follow the state (cursor, unfolded row, selection) through `syncRows()`
// without losing the scroll position; a new answer builds a new page view.
#include <QPointer>
#include <QWidget>

#include <functional>

#include "features/documents/logic/documents_state.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kv {

class DataGrid;
class DocumentActions;
class SelectField;

// The empty content of both lists: icon, message, hint and the button that picks files.
QWidget* makeDocumentsEmptyState(const QString& messageKey, std::function<void()> pickFiles, QWidget* parent);

// The bar under the list or the grid: range, page size (not on phone-sized windows), the
// first / previous / page / next / last buttons.
class DocumentsPaginationBar : public QWidget {
    Q_OBJECT
public:
    DocumentsPaginationBar(DocumentsState& state, const DocumentsPage& page, bool phone, QWidget* parent = nullptr);
    QLabel* rangeLabel() const { return m_range; }
    QLabel* pageLabel() const { return m_pageText; }
    SelectField* perPageSelect() const { return m_perPage; }
    QToolButton* button(const QString& which) const; // "first", "previous", "next", "last"

private:
    QLabel* m_range = nullptr;
    QLabel* m_pageText = nullptr;
    SelectField* m_perPage = nullptr;
    QList<QToolButton*> m_buttons;
};

class DocumentsPageView : public QWidget {
    Q_OBJECT
public:
    DocumentsPageView(DocumentsState& state, DocumentActions& actions, const DocumentsPage& page, bool compact,
                      bool gridMode, std::function<void()> pickFiles, QWidget* parent = nullptr);

    bool showsGrid() const { return m_grid != nullptr; }
    DataGrid* grid() const { return m_grid; }
    QScrollArea* listArea() const { return m_scroll; }
    DocumentsPaginationBar* pagination() const { return m_pager; }
    QLabel* countsLine() const { return m_counts; }
    // The scroll key of this page and filters (each combination keeps its own position).
    QString storageKey() const { return m_storageKey; }
    void syncRows();

private:
    DocumentsState& m_state;
    DocumentActions& m_actions;
    DocumentsPage m_page;
    bool m_compact;
    QString m_storageKey;
    QLabel* m_counts = nullptr;
    DataGrid* m_grid = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsBox = nullptr;
    QVBoxLayout* m_rows = nullptr;
    DocumentsPaginationBar* m_pager = nullptr;
};

} // namespace kv
