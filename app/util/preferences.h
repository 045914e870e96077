#pragma once
// The application's key-value preference store: one JSON file in the user's config folder,
// written whole and atomically, readable by the user only. Secrets never go here.
#include <QString>
#include <QStringList>

#include <optional>

#include <nlohmann/json.hpp>

namespace kv {

class Preferences {
public:
    // An empty path keeps the values in memory only (tests, or a store that failed to open).
    explicit Preferences(QString filePath = {});

    // The process-wide store in the XDG config folder.
    static Preferences& shared();

    std::optional<QString> string(const QString& key) const;
    void setString(const QString& key, const QString& value);
    std::optional<nlohmann::ordered_json> value(const QString& key) const;
    void setValue(const QString& key, const nlohmann::ordered_json& value);
    bool contains(const QString& key) const;
    void remove(const QString& key);
    // Every stored key that begins with `prefix`, in stored order.
    QStringList keys(const QString& prefix) const;

private:
    void save() const;

    QString m_path;
    nlohmann::ordered_json m_values = nlohmann::ordered_json::object();
};

} // namespace kv
