// libFuzzer driver for preferences.json: the input is the file as found at start (written by
// an older version, edited by hand, cut short by a full disk). The store reads it, then every
// reader of a stored value at start takes what it needs: the appearance and layout choices,
// the tour of a user, the grid layouts, the synchronised values, the interface language, the
// time zone and the service address. Any of them may fall back to its default; a crash, a
// sanitizer report or an exception is a finding.
#include <QFile>

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "l10n/app_locale.h"
#include "util/app_preferences.h"
#include "util/preferences.h"
#include "util/service_address.h"
#include "util/user_time.h"

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path = kvfuzz::scratchFolder() + QStringLiteral("/preferences.json");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    Preferences store(path);
    for (const QString& key : store.keys(QString())) {
        (void)store.string(key);
        (void)store.value(key);
    }

    AppPreferences appearance;
    appearance.init(&store);
    appearance.loadTourState(QStringLiteral("42"));
    (void)appearance.allGridStates();
    (void)appearance.gridState(QStringLiteral("bank.transactions"));
    (void)appearance.offlineEnabled(QStringLiteral("AB12"));
    (void)appearance.helpPanelWidth();
    (void)appearance.syncDirty();
    (void)appearance.syncUser();
    // What the user's other computers receive, and what this one makes of their values.
    const auto synced = appearance.syncedValues();
    appearance.applySynced(synced);

    AppLocale locale;
    locale.setPreferences(&store);
    locale.restore();

    UserTime zone;
    zone.setPreferences(&store);
    zone.restore();

    (void)chooseServiceAddress(QString(), store.string(QString(kServiceAddressPreference)),
                               QStringLiteral("https://api.kestravon.example"));
    return 0;
}
