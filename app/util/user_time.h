#pragma once
// The user's time zone: applied for the formatters and kept under "kestravon.user_timezone".
#include <QString>
#include <QTimeZone>

#include "util/notifier.h"

namespace kv {

class Preferences;

class UserTime {
public:
    static UserTime& instance();

    // The zone in force; "Europe/Brussels" until one is applied.
    Notifier<QString> zone{QStringLiteral("Europe/Brussels")};

    void setPreferences(Preferences* prefs) { m_prefs = prefs; }

    // Applies the named zone ("Europe/Brussels" when the name is unknown) and stores it.
    void remember(const QString& name);
    // Applies the stored zone, "Europe/Brussels" when none is stored or it is unknown.
    void restore();

    QTimeZone timeZone() const { return QTimeZone(zone.value().toUtf8()); }

private:
    Preferences* m_prefs = nullptr;
};

} // namespace kv
