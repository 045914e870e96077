#pragma once
// The counterparty logos the service knows for one dossier, by party id and by name, and the way
// a party finds its own: its id first, else its name written loosely (case and spacing aside).
// The session loads one for the open dossier (session/party_logos.h); avatars only read it.
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

#include "models/json_read.h"
#include "util/notifier.h"

namespace kv {

class PartyLogoTable {
public:
    // "id:<id>" and "n:<normalised name>" -> logo address; empty at start.
    Notifier<QMap<QString, QString>> map;

    std::optional<QString> lookup(const std::optional<QString>& id, const std::optional<QString>& name) const;
    static QString norm(const QString& name);
    // The keyed table of the service's rows ({"id", "name", "url"}); rows without an address are
    // left out, and the first of two parties with one name keeps it.
    static QMap<QString, QString> fromRows(const std::vector<Json>& rows);
};

} // namespace kv
