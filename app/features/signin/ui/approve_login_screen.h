#pragma once
// The full-page screen on which this signed-in computer, as a trusted device, approves or
// refuses a sign-in that another device of the same user attempts: where and from what the
// attempt comes, the time left, and the number to pick among a few choices.
//
// The decisions themselves live in ApproveLogin (the owner check before an approval, the
// wrong-number answer, the local expiry); this screen shows its state and asks the user to
// confirm a denial. Every text that came from the service is shown as plain text.
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "security/approve_login.h"
#include "theme/metrics.h"
#include "util/clock.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace kv {

class ApiClient;
class DeviceOwnerCheck;
class Spinner;
class FormCard;

struct ApproveLoginScreenOptions {
    // Default: the process-wide device-owner check.
    DeviceOwnerCheck* ownerCheck = nullptr;
    // Default: real one-second timers.
    TickerFactory tickers;
};

class ApproveLoginScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = Widths::approveLoginColumn;
    static constexpr int kPlaceHeight = 180;

    using Options = ApproveLoginScreenOptions;

    // `challenge` is the object the poll delivered, or none (the screen then loads it).
    ApproveLoginScreen(ApiClient& api, QString token, std::optional<Json> challenge, Options options = {},
                       QWidget* parent = nullptr);

    ApproveLogin& approval() const { return *m_approval; }

    // The deny button: asks for confirmation in the kit's alert dialog, then refuses.
    QCoro::Task<void> deny();
    // The close button and the app bar's back button: pops the screen's route.
    void close();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void applyTexts();
    void rebuildDetails();
    void rebuildChoices();

    ApproveLogin* m_approval = nullptr;
    bool m_started = false;
    bool m_closed = false;
    QList<ApproveLogin::Detail> m_shownDetails;
    QString m_shownCountry;
    QStringList m_shownChoices;

    QToolButton* m_back = nullptr;
    QLabel* m_title = nullptr;
    QStackedLayout* m_views = nullptr;
    QWidget* m_loading = nullptr;
    Spinner* m_spinner = nullptr;
    QLabel* m_loadError = nullptr;
    QWidget* m_shown = nullptr;
    QLabel* m_headline = nullptr;
    QWidget* m_place = nullptr;
    FormCard* m_detailsCard = nullptr;
    QVBoxLayout* m_detailRows = nullptr;
    QWidget* m_pending = nullptr;
    QLabel* m_pick = nullptr;
    QLabel* m_expires = nullptr;
    QHBoxLayout* m_chipRow = nullptr;
    QList<QPushButton*> m_chips;
    QLabel* m_error = nullptr;
    QPushButton* m_approve = nullptr;
    QPushButton* m_deny = nullptr;
    QWidget* m_result = nullptr;
    QLabel* m_resultTitle = nullptr;
    QLabel* m_resultHelp = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace kv
