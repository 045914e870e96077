/*
 * Turns rows of counterparties into one flat map of logo addresses and answers look-ups from it.
 * fromRows and lookup build their keys alike, with an "id:" or "n:" prefix and norm for names, so
 * a change to either key form must be made in both.
 */
#include "models/party_logo_table.h"

namespace kv {

QString PartyLogoTable::norm(const QString& name) { return name.simplified().toLower(); }

QMap<QString, QString> PartyLogoTable::fromRows(const std::vector<Json>& rows)
{
    QMap<QString, QString> next;
    for (const Json& row : rows) {
        const Json* urlValue = json::at(row, "url");
        if (!urlValue || !urlValue->is_string())
            continue;
        const QString url = json::fromUtf8(urlValue->get<std::string>());
        const Json* idValue = json::at(row, "id");
        // A numeric id 42 and the text "42" both give the key "id:42". A later row with the same
        // id replaces the earlier address.
        if (!json::absent(idValue))
            next.insert(QStringLiteral("id:")
                            + (idValue->is_string() ? json::fromUtf8(idValue->get<std::string>())
                                                    : json::fromUtf8(idValue->dump())),
                        url);
        const Json* nameValue = json::at(row, "name");
        if (nameValue && nameValue->is_string()) {
            const QString name = json::fromUtf8(nameValue->get<std::string>());
            const QString key = QStringLiteral("n:") + norm(name);
            // A blank name gets no key, or nameless parties would share "n:".
            if (!name.trimmed().isEmpty() && !next.contains(key))
                next.insert(key, url);
        }
    }
    return next;
}

std::optional<QString> PartyLogoTable::lookup(const std::optional<QString>& id,
                                              const std::optional<QString>& name) const
{
    const auto& m = map.value();
    if (id) {
        const auto it = m.constFind(QStringLiteral("id:") + *id);
        if (it != m.constEnd())
            return *it;
    }
    // Also reached when an id was given but has no logo.
    if (name && !name->trimmed().isEmpty()) {
        const auto it = m.constFind(QStringLiteral("n:") + norm(*name));
        return it != m.constEnd() ? std::optional<QString>(*it) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace kv
