#pragma once
// The documents tab of the company workspace: the dossier's documents page by page, the
// imports waiting for validation and the uploads in progress. The view owns the tab's state
// (DocumentsState) and its document actions, lays out the header, the filters, the banner
// and panel slots, the selection bar and the list, and answers the tab's shortcuts.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "features/documents/logic/documents_state.h"
#include "features/documents/logic/import_uploads_entry.h"
#include "shell/shortcut_dispatcher.h"

class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace kv {

class NarrowFormWatch;
class DocumentActions;
class ImportUploads;
class DocumentSelectionBar;
class DocumentsActiveLine;
class DocumentsFilterBar;
class DocumentsHeader;
class DocumentsPageView;
class DocumentsPhoneHeader;
class LiveResultsBase;

class DocumentsView : public QWidget {
    Q_OBJECT
public:
    DocumentsView(ApiClient& api, Company company, FiscalYear fiscalYear,
                  std::function<void(const QString&)> onSelectTab, DocumentsState::Dependencies deps = {},
                  ImportUploadsEntry uploads = {}, QWidget* parent = nullptr);
    ~DocumentsView() override;

    // What a followed panel link leaves for the next documents tab of the same session.
    static void setPendingLink(Session& session, std::optional<QString> search,
                               std::optional<QString> brevalundDocumentId)
    {
        DocumentsState::setPendingLink(session, std::move(search), std::move(brevalundDocumentId));
    }

    DocumentsState& state() { return *m_state; }
    DocumentActions& actions() { return *m_actions; }
    bool compact() const { return m_compact; }
    DocumentsHeader* desktopHeader() const { return m_header; }
    DocumentsPhoneHeader* phoneHeader() const { return m_phoneHeader; }
    DocumentsFilterBar* filterBar() const { return m_filterBar; }
    DocumentsActiveLine* compactActiveLine() const { return m_compactLine; }
    // The page on screen (none while loading, failing, or in "to_validate").
    DocumentsPageView* pageView() const;
    QWidget* listArea() const { return m_listArea; }
    DocumentSelectionBar* selectionBar() const { return m_selectionBar; }
    // The search field of the layout in force.
    QLineEdit* searchField() const;
    // The shortcut table's handlers as they stand (an absent id is unavailable).
    ShortcutHandlers shortcutActions();

    // The view's operations other pieces call.
    void pickFiles();
    void importFiles(const QStringList& files);
    void newCustomerInvoice();
    void exportFiltered();

protected:
    void showEvent(QShowEvent*) override;

private:
    void scheduleSync();
    void sync();
    void rebuildList();
    void applyCompact(bool compact);
    void openCurrent();
    void syncSelectionBar();
    void traceShown();

    std::unique_ptr<DocumentsState> m_state;
    DocumentActions* m_actions = nullptr;
    std::function<void(const QString&)> m_onSelectTab;
    NarrowFormWatch* m_form = nullptr;
    bool m_compact = false;
    bool m_gridMode = false;
    bool m_listBuiltPending = false;
    bool m_syncQueued = false;
    bool m_linkOpened = false;
    QVBoxLayout* m_column = nullptr;
    DocumentsHeader* m_header = nullptr;
    DocumentsPhoneHeader* m_phoneHeader = nullptr;
    DocumentsFilterBar* m_filterBar = nullptr;
    DocumentsActiveLine* m_compactLine = nullptr;
    QWidget* m_aiBanner = nullptr;
    QWidget* m_importPanel = nullptr;
    ImportUploads* m_uploads = nullptr;
    DocumentSelectionBar* m_selectionBar = nullptr;
    // What the selection bar's own actions were last made for.
    int m_extraActionsFor = -1;
    QWidget* m_listArea = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QPointer<QWidget> m_list;
    ShortcutScope* m_shortcuts = nullptr;
    // What the list was last built for: a change rebuilds it.
    int m_listMode = -1;
    // The last "documents shown" line, written again only when it changes.
    QString m_lastTrace;
};

} // namespace kv
