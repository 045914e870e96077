#pragma once
// The panel's words and formats, in the language the application last told the panel
// ("qx.panel.language", read again at every use): its texts are the "panel." area of the
// application's catalogues.
#include <QString>

#include <optional>

#include "l10n/strings.h"
#include "panel_ports.h"

namespace kv::panel {

class QxText {
public:
    explicit QxText(const QxPanelSettings* settings) : m_settings(settings) {}

    // "fr", "nl", "en" or "de": any other stored value reads as French.
    QString language() const;
    // The text of "panel." + key; a key no catalogue holds comes back as it is.
    QString t(const QString& key, const StringArgs& args = {}) const;
    // A euro amount in fr_BE, nl_BE or de_BE (English reads as French Belgian).
    std::optional<QString> amount(std::optional<double> value) const;
    // "31/03/2024" from a text starting "2024-03-31"; other texts of ten characters or more as
    // they are.
    static std::optional<QString> date(const std::optional<QString>& iso);
    std::optional<QString> regime(const std::optional<QString>& code) const;
    QString groupTitle(QxHit::Group group) const;
    // The size on disk, in SI units, in the panel's language.
    QString dataSize(qint64 bytes) const;
    // Today's local date as "yyyy-MM-dd".
    static QString isoToday();

private:
    const QxPanelSettings* m_settings;
};

} // namespace kv::panel
