#pragma once
// The workspace's journals tab: the dossier's journals (cards per type, or one data grid in
// grid mode), the numbering series of its imported documents with the journal each goes to,
// and the rules that route documents to journals. Journals are created and edited in the
// journal editor, switched on or off and deleted with an undo through the trash; a series is
// routed by creating a rule, to an existing journal or to one made on the spot.
//
// One busy mark covers every row: while an operation runs on an id, the rows of that id (a
// journal's or a rule's) keep their controls disabled; the others stay usable.
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

#include "features/books/logic/journals_model.h"
#include "models/bookkeeping.h"
#include "models/company.h"
#include "util/live_query.h"

namespace kv {

class OfflineHub;

class ApiClient;
class ShortcutScope;

struct JournalsData {
    std::vector<Journal> journals;
    std::vector<JournalRule> rules;
    std::vector<DocumentSeries> series;
};

class JournalsView : public QWidget {
    Q_OBJECT
public:
    // `offline`: the offline layer of this run, where a deletion may still wait (none: online only).
    JournalsView(ApiClient& api, Company company, OfflineHub* offline, QWidget* parent = nullptr);
    ~JournalsView() override;

    LiveQuery<JournalsData>& query() { return *m_query; }
    const journals::BusyMark& busy() const { return m_busy; }

    // The view's operations, each awaited by the button that starts it (and by tests).
    QCoro::Task<void> editJournal(std::optional<Journal> journal);
    QCoro::Task<void> toggleJournal(Journal journal, bool active);
    QCoro::Task<void> deleteJournal(Journal journal);
    QCoro::Task<void> toggleRule(JournalRule rule, bool active);
    QCoro::Task<void> deleteRule(JournalRule rule);
    QCoro::Task<void> assignSeries(DocumentSeries series);

Q_SIGNALS:
    // The busy mark changed (rows follow it).
    void busyChanged();

private:
    using Operation = std::function<QCoro::Task<void>()>;

    QCoro::Task<JournalsData> fetch();
    // Runs `action` under the busy mark `id` and reloads after it succeeded; a refusal shows
    // the service's message in red and reloads nothing.
    QCoro::Task<void> run(std::int64_t id, Operation action);
    QCoro::Task<bool> confirm(QString text);
    void message(const QString& text, bool error);
    // The trash bar with its undo, which restores record `id` of `resource` ("journals",
    // "journal_rules") and reloads.
    void offerUndo(const QString& resource, std::int64_t id);
    QCoro::Task<std::vector<Account>> loadAccounts();
    // The editor, open until the service accepted its body (the journal then) or it was cancelled.
    QCoro::Task<std::optional<Journal>> openEditor(std::optional<Journal> journal, std::vector<Account> accounts,
                                                   journals::JournalEditorModel::Presets presets);
    void setBusy(std::optional<std::int64_t> id);
    void applyBusy();

    QWidget* buildPage(const JournalsData& data);
    QWidget* journalGroup(const journals::JournalGroup& group);
    QWidget* journalRow(const Journal& journal);
    QWidget* journalsGrid(const std::vector<Journal>& journals);
    QWidget* seriesSection(const JournalsData& data);

    ApiClient& m_api;
    QPointer<OfflineHub> m_offline;
    Company m_company;
    DossierToken m_token;
    LiveQuery<JournalsData>* m_query = nullptr;
    ShortcutScope* m_shortcuts = nullptr;
    journals::BusyMark m_busy;
    std::optional<std::vector<Account>> m_accounts;
    // The controls of the rows on screen, by the id that disables them.
    std::vector<std::pair<std::int64_t, QPointer<QWidget>>> m_rowControls;
    std::vector<QPointer<QWidget>> m_assignButtons;
};

// A card with a title, an optional hint and the given children, as each section of the view.
QWidget* journalsSectionCard(const QString& title, const QString& hint, const QList<QWidget*>& children,
                             const QString& objectName = {});

} // namespace kv
