/*
 * Empties the table, remembers the token and fills the table from the fetched rows, unless the
 * session went or another token was asked for during the wait.
 */
#include "session/party_logos.h"

#include "services/endpoints/third_parties.h"

namespace kv {

QCoro::Task<void> PartyLogos::ensure(ApiClientThirdParties& api, QString token)
{
    ApiClientThirdParties* client = &api;
    co_await ensure([client](QString t) { return client->thirdPartyLogos(DossierToken{std::move(t)}); },
                    std::move(token));
}

QCoro::Task<void> PartyLogos::ensure(Fetch fetch, QString token)
{
    if (m_token == token)
        co_return;
    map.set({});
    // Set before the wait, so a second call for the same token returns at once while the first is
    // loading.
    m_token = token;
    const std::weak_ptr<bool> alive = m_alive;
    try {
        const std::vector<Json> rows = co_await fetch(token);
        if (alive.expired())
            co_return;
        if (m_token != token)
            co_return; // another dossier was asked for meanwhile
        map.set(fromRows(rows));
    } catch (...) {
        if (!alive.expired() && m_token == token)
            m_token.reset();
    }
}

} // namespace kv
