#pragma once
// The open dossier's table of counterparty logos, loaded once when a dossier opens. It is the
// signed-in user's: each session has its own, so a table loaded for one user is never shown to
// the next.
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "models/json_read.h"
#include "models/party_logo_table.h"

namespace kv {

class ApiClientThirdParties;

class PartyLogos : public PartyLogoTable {
public:
    using Fetch = std::function<QCoro::Task<std::vector<Json>>(QString token)>;
    // Loads the dossier's table unless it is already loaded or loading. Never throws; a failure
    // forgets the dossier so the next opening asks again.
    QCoro::Task<void> ensure(ApiClientThirdParties& api, QString token);
    QCoro::Task<void> ensure(Fetch fetch, QString token);

private:
    std::optional<QString> m_token;
    // A load still under way when the session goes finds the table gone and writes nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kv
