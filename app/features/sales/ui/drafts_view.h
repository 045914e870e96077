#pragma once
// The drafts tab: the client's sales drafts in the sibling product that the firm may work on,
// the mandate it works under, the selection for the inbox's ZIP and print batches, and the
// draft dialog one card opens.
//
// Object names: "view:drafts", "drafts-refresh", "drafts-mandate", "drafts-level-<level>",
// "drafts-empty", "drafts-error", "draft-card-<token>", "drafts-selection-bar".
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/sales/logic/drafts_rules.h"
#include "shell/workspace_context.h"
#include "util/clock.h"
#include "util/doc_selection.h"

class QScrollArea;

namespace kv {

class ApiClient;
class ShortcutScope;

class DraftsView : public QWidget {
    Q_OBJECT
public:
    DraftsView(ApiClient& api, DossierScope scope, std::function<void()> onMandateLost, QWidget* parent = nullptr);
    ~DraftsView() override;

    QCoro::Task<void> load();
    QCoro::Task<void> open(Json draft);
    DocSelection& selection() { return *m_selection; }
    const std::vector<Json>& drafts() const { return m_drafts; }
    bool loading() const { return m_loading; }

private:
    void rebuild();
    QWidget* card(const Json& draft);
    QString zone() const;

    ApiClient& m_api;
    DossierScope m_scope;
    std::function<void()> m_onMandateLost;
    QPointer<DocSelection> m_selection;
    QScrollArea* m_scroll = nullptr;
    bool m_loading = true;
    std::optional<QString> m_error;
    Json m_mandate = Json::object();
    std::vector<Json> m_drafts;
    int m_generation = 0;
    bool m_opening = false;
    ShortcutScope* m_shortcuts = nullptr;
};

// One draft as the service holds it, with its PDF, editing and sending; completes when closed.
QCoro::Task<void> showDraftDialog(QWidget* context, ApiClient& api, DossierScope scope, QString token);
// The edit dialog of one draft under its lock; true when it saved. `tickers` time the lock's
// renewals (Qt's timers when none).
QCoro::Task<bool> showDraftEditDialog(QWidget* context, ApiClient& api, DossierScope scope, Json draft,
                                      TickerFactory tickers = {});

} // namespace kv
