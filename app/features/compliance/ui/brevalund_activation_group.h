#pragma once
// The card that follows the invitation of a linked dossier's client to the sibling product:
// the invitation's state as the service tells it. Inviting and withdrawing belong to the
// integrations, which take this card over when they come.
#include <QCoro/QCoroTask>

#include "features/compliance/ui/compliance_parts.h"
#include "models/company.h"

namespace kv {

class ApiClient;

class BrevalundActivationGroup : public CpGroup {
    Q_OBJECT
public:
    BrevalundActivationGroup(ApiClient& api, Company company, QWidget* parent = nullptr);
    QCoro::Task<void> load();

private:
    void show(const QString& status);
    ApiClient& m_api;
    Company m_company;
};

} // namespace kv
