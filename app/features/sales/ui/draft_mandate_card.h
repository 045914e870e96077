#pragma once
// The state of a dossier's drafts mandate (none, asked for, or active with its levels) and the
// request for one. Hidden until the mandate is read and while the dossier is not linked to the
// sibling product.
//
// Object names: "draftMandateCard", "mandate-state", "mandate-request"; the request dialog
// "draftMandateRequest" with "mandate-ask-edit", "mandate-ask-send", "mandate-message",
// "mandate-cancel" and "mandate-send".
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "models/dossier_token.h"
#include "models/json_read.h"

class QLabel;
class QPushButton;

namespace kv {

class ApiClient;

class DraftMandateCardView : public QWidget {
    Q_OBJECT
public:
    DraftMandateCardView(ApiClient& api, DossierToken dossier, QWidget* parent = nullptr);
    ~DraftMandateCardView() override;

    QCoro::Task<void> load();
    QCoro::Task<void> request();
    bool busy() const { return m_busy; }

private:
    void refresh();

    ApiClient& m_api;
    DossierToken m_company;
    std::optional<Json> m_answer;
    bool m_busy = false;
    int m_generation = 0;
    QLabel* m_state = nullptr;
    QPushButton* m_request = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace kv
