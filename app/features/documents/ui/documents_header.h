#pragma once
// The two headers of the documents tab: the desktop header (title, search field and the
// tab's commands, laid out by the width it is given) and the compact header of narrow
// windows (title, filters button with its badge, refresh, import, a menu and the search).
// Both keep their widgets for the tab's life and follow the state on `sync()`, so the
// search field keeps its focus and text while the tab changes around it.
#include <QWidget>

#include "features/documents/logic/documents_rules.h"

class QLabel;
class QLineEdit;
class QMenu;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kv {

class DocumentActions;
class DocumentsState;
class ProgressRing;

// What the headers run that belongs to the view (pickers, dialogs).
struct DocumentsCommands {
    std::function<void()> pickFiles;
    std::function<void()> newCustomerInvoice;
    std::function<void()> exportFiltered;
    std::function<void()> openFiltersSheet;
};

class DocumentsHeader : public QWidget {
    Q_OBJECT
public:
    DocumentsHeader(DocumentsState& state, DocumentActions& actions, DocumentsCommands commands,
                    QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    const DocumentsHeaderLayout& currentLayout() const { return m_layout; }
    QToolButton* selectModeButton() const { return m_selectMode; }
    QToolButton* refreshButton() const { return m_refresh; }
    QToolButton* moreButton() const { return m_more; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* invoiceButton() const { return m_invoice; }
    QPushButton* importButton() const { return m_import; }
    QMenu* moreMenu() const { return m_moreMenu; }
    // Follows the state: texts of the search, enabled commands, the busy ring.
    void sync();

protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void applyLayout(const DocumentsHeaderLayout& layout);
    void applyTexts();
    void fitSearch();

    DocumentsState& m_state;
    DocumentsCommands m_commands;
    DocumentsHeaderLayout m_layout;
    bool m_laidOut = false;
    QVBoxLayout* m_rows = nullptr;
    QHBoxLayout* m_first = nullptr;
    QHBoxLayout* m_second = nullptr;
    QLabel* m_title = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_selectMode = nullptr;
    QToolButton* m_refresh = nullptr;
    QPushButton* m_export = nullptr;
    ProgressRing* m_exportRing = nullptr;
    QWidget* m_exportBox = nullptr;
    QPushButton* m_invoice = nullptr;
    QPushButton* m_import = nullptr;
    QWidget* m_exportGuard = nullptr;
    QWidget* m_invoiceGuard = nullptr;
    QWidget* m_importGuard = nullptr;
    QToolButton* m_more = nullptr;
    QWidget* m_moreGuard = nullptr;
    QMenu* m_moreMenu = nullptr;
    QWidget* m_bookAll = nullptr;
};

class DocumentsPhoneHeader : public QWidget {
    Q_OBJECT
public:
    DocumentsPhoneHeader(DocumentsState& state, DocumentActions& actions, DocumentsCommands commands,
                         QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QToolButton* filtersButton() const { return m_filters; }
    QLabel* filtersBadge() const { return m_badge; }
    QMenu* menu() const { return m_menu; }
    void sync();

protected:
    void changeEvent(QEvent*) override;

private:
    void applyTexts();
    void rebuildMenu();

    DocumentsState& m_state;
    DocumentActions& m_actions;
    DocumentsCommands m_commands;
    QLabel* m_title = nullptr;
    QToolButton* m_filters = nullptr;
    QLabel* m_badge = nullptr;
    QToolButton* m_refresh = nullptr;
    QToolButton* m_import = nullptr;
    QToolButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
    QLineEdit* m_search = nullptr;
};

// Binds a search field to the state's search text (typing reloads, debounced).
void bindDocumentsSearch(QLineEdit* field, DocumentsState& state);

} // namespace kv
