#pragma once
// A party looked up on the Peppol network: whether it is registered, its identifier, its
// access point and the documents it accepts. The first look-up may take the service's last
// check; a stale one is checked again at once, and "Actualiser" checks again on demand.
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

#include "kit/dialogs/alert_dialog.h"
#include "models/peppol.h"
#include "models/third_party.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class PeppolMark;
class ProgressRing;

class PeppolParticipantDialog : public AlertDialog {
    Q_OBJECT
public:
    // `zone`: the user's, in which the check's time is told.
    PeppolParticipantDialog(ApiClient& api, DossierToken companyToken, ThirdParty party, QString zone,
                            QWidget* parent = nullptr);

    const std::optional<PeppolLookupResult>& result() const { return m_result; }
    const std::optional<QString>& error() const { return m_error; }
    bool isBusy() const { return m_busy; }
    // Starts a look-up; `refresh` asks the service to check again rather than answer its last check.
    void lookUp(bool refresh);

Q_SIGNALS:
    // The close button was pressed: what the dialog holds now is its answer.
    void closing();

private:
    QCoro::Task<void> load(bool refresh);
    // The look-up again with a fresh check, after a stale first answer; it shows no busy mark.
    QCoro::Task<void> checkAgain();
    void refreshContent();

    ApiClient& m_api;
    DossierToken m_token;
    ThirdParty m_party;
    QString m_zone;
    std::optional<PeppolLookupResult> m_result;
    std::optional<QString> m_error; // the message of the last failed look-up
    bool m_busy = false;
    PeppolMark* m_mark = nullptr;
    ProgressRing* m_ring = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_shown = nullptr;
    QPushButton* m_refresh = nullptr;
};

// Shows the dialog over `context`; answers the last look-up it holds when closed, none when
// it holds none.
QCoro::Task<std::optional<PeppolLookupResult>> showPeppolParticipantDialog(QWidget* context, ApiClient& api,
                                                                           DossierToken companyToken, ThirdParty party);

} // namespace kv
