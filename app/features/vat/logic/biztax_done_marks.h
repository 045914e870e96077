#pragma once
// The corporate-tax items the user has ticked as entered in the tax administration's
// application. They live on this device only, per dossier and fiscal year, and survive restarts
// and new versions of the preparation (a key that no longer occurs simply stays).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "models/dossier_token.h"

namespace kv {

class Preferences;

class BiztaxDoneMarks {
public:
    // Reads the marks the store holds at once: a tick written before them would replace them.
    BiztaxDoneMarks(Preferences& store, const DossierToken& companyToken, std::int64_t fiscalYearId);

    static QString storeKey(const DossierToken& companyToken, std::int64_t fiscalYearId);

    bool contains(const QString& key) const { return m_keys.contains(key); }
    const QStringList& keys() const { return m_keys; }
    bool isEmpty() const { return m_keys.isEmpty(); }
    // Sets the mark (flips it without a value) and writes the whole set at once.
    void toggle(const QString& key, std::optional<bool> value = std::nullopt);
    // Empties the set; the stored key stays, with an empty list.
    void reset();

private:
    void load();
    void save();

    Preferences& m_store;
    QString m_key;
    QStringList m_keys; // in the order they were ticked
};

} // namespace kv
