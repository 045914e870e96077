/*
 * Keeps a JSON object in memory and mirrors it to one file. The constructor loads the file once;
 * lookups then use memory alone, while setters and effective removals rewrite the whole file
 * through save(). File errors are not reported, so memory can be ahead of the disk.
 */
#include "util/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "util/json_text.h"

namespace kv {

namespace {
std::string key8(const QString& key) { return key.toStdString(); }
} // namespace

Preferences::Preferences(QString filePath) : m_path(std::move(filePath))
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    auto parsed = parseJson(data);
    // Any other top-level JSON, such as an array, leaves the default empty object, which the key
    // lookups rely on.
    if (parsed.is_object())
        m_values = std::move(parsed);
}

Preferences& Preferences::shared()
{
    static Preferences store = [] {
        const QString dir =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kestravon");
        QDir().mkpath(dir);
        // The owner's execute bit is what lets the process enter the directory.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return Preferences(dir + QStringLiteral("/preferences.json"));
    }();
    return store;
}

std::optional<QString> Preferences::string(const QString& key) const
{
    // A value of another type reads as absent: a stored true gives none here, but value() returns
    // it.
    auto it = m_values.find(key8(key));
    if (it == m_values.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

void Preferences::setString(const QString& key, const QString& value) { setValue(key, value.toStdString()); }

std::optional<nlohmann::ordered_json> Preferences::value(const QString& key) const
{
    auto it = m_values.find(key8(key));
    if (it == m_values.end())
        return std::nullopt;
    return *it;
}

void Preferences::setValue(const QString& key, const nlohmann::ordered_json& value)
{
    m_values[key8(key)] = value;
    save();
}

bool Preferences::contains(const QString& key) const { return m_values.contains(key8(key)); }

void Preferences::remove(const QString& key)
{
    // Removing an unknown key causes no disk write.
    if (m_values.erase(key8(key)) > 0)
        save();
}

QStringList Preferences::keys(const QString& prefix) const
{
    QStringList out;
    const std::string p = key8(prefix);
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        if (it.key().compare(0, p.size(), p) == 0)
            out.append(QString::fromStdString(it.key()));
    return out;
}

void Preferences::save() const
{
    if (m_path.isEmpty())
        return;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Restricted before any content is written, so the temporary file is not readable by others
    // meanwhile.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = m_values.dump(2);
    file.write(text.data(), static_cast<qint64>(text.size()));
    // commit() replaces the old file only if all writes succeeded; otherwise the previous contents
    // stay.
    if (file.commit())
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace kv
