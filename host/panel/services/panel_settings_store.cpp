/*
 * Keeps every panel setting as one prefixed QSettings entry and turns what is stored there back
 * into the type asked for. Keys pass through fullKey or are built from the prefix and a user id,
 * so a reader and its writer meet at the same entry. Pins and recents are kept per user and share
 * one list reader. Nothing is cached here: each read asks QSettings again.
 */
#include "panel/services/panel_settings_store.h"

using namespace Qt::StringLiterals;

namespace kv::panel {

// m_settings refers to *m_owned, so m_owned has to be declared, and thus initialised, before it.
PanelSettingsStore::PanelSettingsStore() : m_owned(std::make_unique<QSettings>()), m_settings(*m_owned) {}

PanelSettingsStore::PanelSettingsStore(QSettings& settings) : m_settings(settings) {}

PanelSettingsStore::~PanelSettingsStore() = default;

QString PanelSettingsStore::fullKey(const QString& key) { return key.startsWith(kPrefix) ? key : kPrefix + key; }

QString PanelSettingsStore::text(const QString& key) const { return m_settings.value(fullKey(key)).toString(); }

void PanelSettingsStore::setText(const QString& key, const QString& value) { m_settings.setValue(fullKey(key), value); }

bool PanelSettingsStore::flag(const QString& key, bool fallback) const
{
    const QString name = fullKey(key);
    // A missing value would read as false and so hide a fallback of true.
    if (!m_settings.contains(name))
        return fallback;
    return m_settings.value(name).toBool();
}

void PanelSettingsStore::setFlag(const QString& key, bool value) { m_settings.setValue(fullKey(key), value); }

std::optional<bool> PanelSettingsStore::protection() const
{
    const QString name = fullKey(u"protect"_s);
    // Keeps "nothing stored yet" apart from a stored false.
    if (!m_settings.contains(name))
        return std::nullopt;
    return m_settings.value(name).toBool();
}

QStringList PanelSettingsStore::list(const QString& key) const
{
    // Unlike the other readers this takes the key complete; the callers below add the prefix
    // themselves.
    const QVariant value = m_settings.value(key);
    // A file-backed store writes a list of one as its one text.
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    // A missing key gives an invalid variant, which ends here as an empty list.
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QStringList texts;
    for (const QVariant& item : value.toList()) {
        // One item that is no text rejects the whole list: "a" followed by a number gives nothing,
        // not "a".
        if (item.typeId() != QMetaType::QString)
            return {};
        texts << item.toString();
    }
    return texts;
}

QStringList PanelSettingsStore::pins(qint64 userId) const
{
    return list(kPrefix + u"pins."_s + QString::number(userId));
}

void PanelSettingsStore::setPins(qint64 userId, const QStringList& ids)
{
    m_settings.setValue(kPrefix + u"pins."_s + QString::number(userId), ids);
}

QStringList PanelSettingsStore::recents(qint64 userId) const
{
    return list(kPrefix + u"recents."_s + QString::number(userId));
}

void PanelSettingsStore::setRecents(qint64 userId, const QStringList& ids)
{
    // Keeps the front of the list: of ten ids the last two are dropped.
    m_settings.setValue(kPrefix + u"recents."_s + QString::number(userId), ids.mid(0, kMaxRecents));
}

QString PanelSettingsStore::language() const
{
    const QString stored = text(u"language"_s);
    return stored.isEmpty() ? u"fr"_s : stored;
}

void PanelSettingsStore::remove(const QString& key) { m_settings.remove(fullKey(key)); }

} // namespace kv::panel
