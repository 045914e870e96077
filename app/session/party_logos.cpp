#include "session/party_logos.h"

#include "services/endpoints/third_parties.h"

namespace kv {

QString PartyLogos::norm(const QString& name) { return name.simplified().toLower(); }

QCoro::Task<void> PartyLogos::ensure(ApiClientThirdParties& api, QString token)
{
    ApiClientThirdParties* client = &api;
    co_await ensure([client](QString t) { return client->thirdPartyLogos(std::move(t)); }, std::move(token));
}

QCoro::Task<void> PartyLogos::ensure(Fetch fetch, QString token)
{
    if (m_token == token)
        co_return;
    map.set({});
    m_token = token;
    const std::weak_ptr<bool> alive = m_alive;
    try {
        const std::vector<Json> rows = co_await fetch(token);
        if (alive.expired())
            co_return;
        if (m_token != token)
            co_return; // another dossier was asked for meanwhile
        QMap<QString, QString> next;
        for (const Json& row : rows) {
            const Json* urlValue = json::at(row, "url");
            if (!urlValue || !urlValue->is_string())
                continue;
            const QString url = json::fromUtf8(urlValue->get<std::string>());
            const Json* idValue = json::at(row, "id");
            if (!json::absent(idValue))
                next.insert(QStringLiteral("id:")
                                + (idValue->is_string() ? json::fromUtf8(idValue->get<std::string>())
                                                        : json::fromUtf8(idValue->dump())),
                            url);
            const Json* nameValue = json::at(row, "name");
            if (nameValue && nameValue->is_string()) {
                const QString name = json::fromUtf8(nameValue->get<std::string>());
                const QString key = QStringLiteral("n:") + norm(name);
                if (!name.trimmed().isEmpty() && !next.contains(key))
                    next.insert(key, url);
            }
        }
        map.set(next);
    } catch (...) {
        if (!alive.expired() && m_token == token)
            m_token.reset();
    }
}

std::optional<QString> PartyLogos::lookup(const std::optional<QString>& id, const std::optional<QString>& name) const
{
    const auto& m = map.value();
    if (id) {
        const auto it = m.constFind(QStringLiteral("id:") + *id);
        if (it != m.constEnd())
            return *it;
    }
    if (name && !name->trimmed().isEmpty()) {
        const auto it = m.constFind(QStringLiteral("n:") + norm(*name));
        return it != m.constEnd() ? std::optional<QString>(*it) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace kv
