#pragma once
// The interface language of the whole application: French at start, Dutch, English and
// German offered; kept under the preference "kestravon.locale".
#include <QString>
#include <QStringList>

#include "util/notifier.h"

namespace kv {

class Preferences;

class AppLocale {
public:
    static AppLocale& instance();

    // The current interface language code.
    Notifier<QString> code{QStringLiteral("fr")};

    static const QStringList& offered();

    void setPreferences(Preferences* prefs) { m_prefs = prefs; }

    // Makes an offered language current and stores it; anything else is ignored.
    // `user` tells that the person chose it (rather than the account's profile).
    void set(const QString& language, bool user = false);
    // Whether the person chose a language on this device (kept with the preferences): the
    // account's language then no longer replaces it when the account is read again.
    bool chosenByUser() const;

    // Applies the stored language, when it is one of the offered ones.
    void restore();

private:
    Preferences* m_prefs = nullptr;
};

} // namespace kv
