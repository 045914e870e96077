#pragma once
// The trusted device's side of a login challenge: shows where the attempt comes from, counts
// the time down, and approves with the number the other device shows, or denies.
//
// Approving asks the device-owner check first whenever it is available (nothing is sent
// unless the owner confirmed), so someone at an unlocked desk cannot let a sign-in through
// with one click. The screen asks the user to confirm a denial before calling deny().
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "util/clock.h"

namespace kv {

class ApiClient;
class DeviceOwnerCheck;

// Where a sign-in comes from: the distinct non-empty texts of "city", "region" and
// "country_code", in that order, joined by ", ".
QString loginPlace(const Json& event);
// A latitude or longitude given as a number or a numeric text; none when it cannot be read.
std::optional<double> loginCoordinate(const Json* value);

struct GeoPoint {
    double lat = 0;
    double lng = 0;
    bool operator==(const GeoPoint&) const = default;
};

class ApproveLogin : public QObject {
    Q_OBJECT
public:
    ApproveLogin(ApiClient& api, QString token, std::optional<Json> challenge, DeviceOwnerCheck* ownerCheck = nullptr,
                 TickerFactory tickers = {}, QObject* parent = nullptr);
    ~ApproveLogin() override;

    // Starts the clock and loads the challenge from the service.
    QCoro::Task<void> start();

    // ---- what the screen shows ----
    const std::optional<Json>& challenge() const { return m_challenge; }
    // "pending", "approved", "denied" or another ended status; empty while nothing is shown.
    QString status() const;
    int secondsLeft() const { return m_left; }
    QStringList choices() const;
    const std::optional<QString>& selected() const { return m_selected; }
    const std::optional<QString>& error() const { return m_error; }
    // The load failure shown instead of the challenge while nothing else is shown.
    const std::optional<QString>& loadError() const { return m_loadError; }
    bool isBusy() const { return m_busy; }
    bool canApprove() const { return !m_busy && m_selected.has_value() && status() == QStringLiteral("pending"); }
    // The time left as m:ss.
    QString clockText() const;

    // One row of the attempt's details: "place", "ip", "isp", "device", "browser" or "time"
    // (labelled "da.field." followed by the key) and its value as plain text. The provider
    // and the browser rows are left out when the service sent no value for them; the place
    // reads "da.field.unknown" when the challenge names no place.
    struct Detail {
        QString key;
        QString value;
        bool operator==(const Detail&) const = default;
    };
    QList<Detail> details() const;
    QString place() const;
    // The "country_code" as sent (a flag is shown only for two characters).
    QString countryCode() const;
    // Both coordinates, or none when either is missing or unreadable.
    std::optional<GeoPoint> position() const;

    // ---- what the user does ----
    void select(const QString& choice);
    QCoro::Task<void> approve();
    // After the user confirmed the denial.
    QCoro::Task<void> deny();

    // One clock tick (the timer's, or a test's).
    void tick();
    // Shows a challenge object.
    void set(const Json& challenge);

Q_SIGNALS:
    void changed();

private:
    ApiClient& m_api;
    QString m_token;
    DeviceOwnerCheck* m_ownerCheck;
    TickerFactory m_tickers;
    std::unique_ptr<Ticker> m_clock;
    std::optional<Json> m_challenge;
    std::optional<QString> m_selected;
    std::optional<QString> m_error;
    std::optional<QString> m_loadError;
    bool m_busy = false;
    int m_left = 0;
};

} // namespace kv
