#pragma once
// The bar across the top of the company workspace: the back button when a route lies below
// the workspace, the dossier's avatar, name, number and demo badge on the left; the fiscal-year
// selector and the workspace's secondary actions (as buttons, or one menu on narrow bars) on the
// right. It keeps no state of its own: the workspace hands it everything on every build and it
// rebuilds its content only when that differs from the last time.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/workspace/logic/workspace_rules.h"
#include "models/company.h"

class QHBoxLayout;
class QMenu;
class QToolButton;

namespace kv {

class ApiClient;
class Session;
class FiscalYearSelector;

struct WorkspaceBarState {
    // None: the empty bar of the failure page.
    std::optional<Company> company;
    std::optional<FiscalYear> fiscalYear;
    // The right part (fiscal year and actions); off on the no-fiscal-year page.
    bool showActions = false;
    workspace::BarLayout layout;
    bool syncing = false;
    // The menu offers the invitation of the dossier's client to the sibling product.
    bool offerActivation = false;
    bool showBack = false;
    int topInset = 0;
};

struct WorkspaceBarActions {
    std::function<void()> back;
    std::function<void(const FiscalYear&)> fiscalYearChosen;
    std::function<void()> managePeriods;
    std::function<void()> sync;
    std::function<void()> mailReport;
    std::function<void()> activation;
};

class WorkspaceBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    // `session`: the signed-in user's; its demo shows the badge.
    WorkspaceBar(WorkspaceBarActions actions, Session* session, QWidget* parent = nullptr);

    void setState(const WorkspaceBarState& state);
    // Builds the content again even when the state is the same (language or theme changed).
    void refresh();
    // The signed-in user's account button, last in the bar; kept across rebuilds.
    void setAccountButton(QWidget* button);
    QWidget* accountButton() const { return m_account.data(); }
    // The notification bell, before the account button; kept across rebuilds (none: no bell).
    void setBell(QWidget* bell);
    QWidget* bell() const { return m_bell.data(); }
    // The messenger's inbox button, before the bell; kept across rebuilds (none: no button).
    void setInbox(QWidget* inbox);
    QWidget* inbox() const { return m_inbox.data(); }

    // What is shown, for tests and tools.
    FiscalYearSelector* fiscalYearSelector() const;
    QToolButton* button(const QString& name) const;
    QMenu* secondaryMenu() const;
    QString nameText() const;
    QString numberText() const;
    bool isSyncRingShown() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    QString signature(const WorkspaceBarState& state) const;
    // `glyph` is a name of kit/icons/icon_names.h; `outlined` picks the open lock over the closed one.
    QToolButton* iconButton(const QString& name, QStringView glyph, bool outlined, int iconSize, const QString& tooltip,
                            std::function<void()> action);
    void buildIdentity(QWidget* content, QHBoxLayout* row);
    void buildActions(QWidget* content, QHBoxLayout* row);

    QPointer<Session> m_session;
    WorkspaceBarActions m_actions;
    WorkspaceBarState m_state;
    QString m_signature;
    QPointer<QWidget> m_content;
    QPointer<FiscalYearSelector> m_selector;
    QPointer<QMenu> m_menu;
    QPointer<QWidget> m_account;
    QPointer<QWidget> m_bell;
    QPointer<QWidget> m_inbox;
};

} // namespace kv
