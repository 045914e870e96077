#pragma once
// The workspace's cloud tab: the dossier's archive by category and year, searched and filtered
// page by page, opening a document in the preview (PDF files and pictures) or saving it. Each
// time the tree loads it brings the dossier's mirror up to date in the background; when the
// service cannot be reached it lists the mirrored files instead, read-only. Rows are picked for
// the shared selection bar ("cloud:" keys); phone-sized windows trade the tree panel for a row
// of category chips.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "models/company.h"
#include "models/json_read.h"
#include "services/cloud_sync_io.h"
#include "util/clock.h"

class QAbstractButton;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class Session;
class DocSelection;
class DocumentSelectionBar;
class ShortcutScope;

class CloudView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        DebounceFactory debounces;  // the search timer; Qt's when unset
        QString mirrorRoot;         // the mirror's root; its usual place when empty
        Session* session = nullptr; // the signed-in user's: its background batches
    };
    CloudView(ApiClient& api, Company company, QString initialSearch, Options options, QWidget* parent = nullptr);
    CloudView(ApiClient& api, Company company, QString initialSearch = {}, QWidget* parent = nullptr);
    ~CloudView() override;

    bool isOffline() const { return m_offline; }
    int page() const { return m_page; }
    std::int64_t total() const { return m_total; }
    const std::vector<Json>& items() const { return m_items; }
    DocSelection& selection() const { return *m_selection; }
    // Whether the category chips stand in for the tree panel (phone-sized windows).
    bool isCompact() const { return m_compact; }

    // "cloud:" and the document's id.
    static QString rowKey(std::int64_t id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> loadAll();
    QCoro::Task<void> loadItems();
    QCoro::Task<void> fallbackOffline(QString failure);
    QCoro::Task<void> backgroundSync();
    QCoro::Task<void> open(Json document);
    QCoro::Task<void> openLocal(LocalCloudFile file);
    void select(std::optional<QString> category, std::optional<int> year);
    void onSearch();
    void reloadFirstPage();
    void openSyncSettings();
    void rebuild();
    void rebuildTree();
    void rebuildChips();
    void applyCompact();
    void applyShortcuts();
    void rebuildList();
    void rebuildOffline();
    std::optional<std::int64_t> userId() const;

    ApiClient& m_api;
    Company m_company;
    Options m_options;

    bool m_loading = true;
    QString m_error;
    bool m_offline = false;
    Json m_tree = Json::array();
    QStringList m_parties;
    QStringList m_tags;
    std::vector<Json> m_items;
    QStringList m_tokens;
    std::int64_t m_total = 0;
    std::optional<std::int64_t> m_took;
    int m_page = 1;
    std::optional<QString> m_category;
    std::optional<int> m_year;
    std::optional<QString> m_party;
    std::optional<QString> m_tag;
    int m_requests = 0;
    QString m_limitNote;
    std::vector<LocalCloudFile> m_localFiles;
    std::unique_ptr<DebounceTimer> m_searchTimer;
    DocSelection* m_selection = nullptr;
    bool m_compact = false;

    QStackedWidget* m_stack = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_treePanel = nullptr;
    QWidget* m_treeDivider = nullptr;
    QListWidget* m_treeList = nullptr;
    QWidget* m_chipsBar = nullptr;
    QWidget* m_chips = nullptr;
    QHBoxLayout* m_chipsLayout = nullptr;
    QHBoxLayout* m_searchLine = nullptr;
    QHBoxLayout* m_toolbar = nullptr;
    DocumentSelectionBar* m_selectionBar = nullptr;
    ShortcutScope* m_shortcuts = nullptr;
    QLabel* m_limitLabel = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_partySelect = nullptr;
    QComboBox* m_tagSelect = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QWidget* m_pager = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QLabel* m_pageText = nullptr;
    QListWidget* m_offlineList = nullptr;
};

} // namespace kv
