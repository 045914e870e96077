#pragma once
// The quick panel's settings in the host's own QSettings, every key under "qx.panel.". A key
// is given whole ("qx.panel.offline") or without the prefix ("offline"); both name the same
// setting. A value of the wrong kind reads as QSettings reads it: a text under a flag by its
// Boolean reading, anything but texts under a pins or recents key as an empty list.
#include <QSettings>

#include <memory>

#include "panel/model/panel_ports.h"

namespace kv::panel {

class PanelSettingsStore : public QxPanelSettings {
public:
    static constexpr QLatin1String kPrefix{"qx.panel."};
    static constexpr int kMaxRecents = 8;

    // The host's QSettings (organisation and application names of the program).
    PanelSettingsStore();
    // Over `settings`, which outlives this store (tests: a file of their own).
    explicit PanelSettingsStore(QSettings& settings);
    ~PanelSettingsStore() override;

    QString text(const QString& key) const override;
    void setText(const QString& key, const QString& value) override;
    bool flag(const QString& key, bool fallback) const override;
    void setFlag(const QString& key, bool value) override;
    std::optional<bool> protection() const override;
    QStringList pins(qint64 userId) const override;
    void setPins(qint64 userId, const QStringList& ids) override;
    QStringList recents(qint64 userId) const override;
    void setRecents(qint64 userId, const QStringList& ids) override;
    QString language() const override;

    void remove(const QString& key);

    // "qx.panel.enabled" when `key` lacks the prefix.
    static QString fullKey(const QString& key);

private:
    QStringList list(const QString& key) const;

    std::unique_ptr<QSettings> m_owned;
    QSettings& m_settings;
};

} // namespace kv::panel
