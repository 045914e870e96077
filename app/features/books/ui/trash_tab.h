#pragma once
// The dossier's trash: the deleted records by type and text, their restore one by one or all at
// once, and, for those who manage the dossier's firm, their permanent deletion.
#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "kit/navigation/focus_path.h"
#include "models/company.h"
#include "models/history.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ActionsWrapLayout;
class ApiClient;
class Session;
class TrashTabState;

class TrashTab : public QWidget {
    Q_OBJECT
public:
    // `session`: the signed-in user's, in whose time zone times show (none: the default zone).
    TrashTab(ApiClient& api, Company company, Session* session, QWidget* parent = nullptr);

    TrashTabState& state() const { return *m_state; }
    QLineEdit* searchField() const { return m_search; }
    QPushButton* restoreAllButton() const { return m_restoreAll; }
    bool canPurge() const { return m_canPurge; }

private:
    QWidget* buildList(const TrashList& list);
    QWidget* row(const TrashItem& item, QWidget* parent);
    void syncToolbar();
    void syncChips();
    QCoro::Task<void> restore(TrashItem item);
    QCoro::Task<void> purge(TrashItem item);
    QCoro::Task<void> restoreAll();

    ApiClient& m_api;
    QPointer<Session> m_session;
    Company m_company;
    TrashTabState* m_state = nullptr;
    bool m_canPurge = false;
    QWidget* m_toolbar = nullptr;
    QWidget* m_chips = nullptr;
    ActionsWrapLayout* m_chipLayout = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_restoreAll = nullptr;
    // What the chips show: every change of the tab (a run starting, a row busy) syncs the
    // toolbar, and the chips are made again only when their types, counts or choice changed.
    QByteArray m_chipsShown;
    FocusHold m_chipFocus;
};

} // namespace kv
