#pragma once
// Trading a single-sign-on token for a session, and settling what the service asks on the
// way: approval by a trusted device, an authenticator code, or the creation of the user's
// firm when there is no account yet.
//
// A sign-on link never acts while the app-lock gate is closed: the flow waits, and
// gateChanged() lets it go on once the gate opens. When the ticket opens a session for
// another user than the one signed in, the user is asked first; on refusal the new session
// is given back to the service and the current one stays.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/company.h"
#include "models/json_read.h"

namespace kv {

class ApiClient;
class ApiException;

// The firm proposal as the proposal view lists it: each row names its label key and holds its
// value as trimmed text; rows whose text is empty are left out.
struct SsoProposalRow {
    QString labelKey;
    QString value;
    bool operator==(const SsoProposalRow&) const = default;
};
struct SsoProposalFirm {
    QString name; // the heading; empty when the proposal gives none
    std::vector<SsoProposalRow> rows;
};
struct SsoProposal {
    std::optional<SsoProposalRow> user; // "sso.firm_user": name and e-mail
    std::vector<SsoProposalFirm> firms;
};
SsoProposal describeSsoProposal(const Json& prefill);

class SsoFlow : public QObject {
    Q_OBJECT
public:
    enum class State { WaitingForGate, Working, SecondFactor, FirmProposal, Empty, Failed, Done };

    struct Hooks {
        // Whether the app-lock gate lets the application through (open when absent).
        std::function<bool()> gateOpen;
        // Pushes the new device's approval wait; completes with its result when it closes.
        std::function<QCoro::Task<bool>(Json challenge)> waitForApproval;
        // Asks whether a session of `incoming` may replace the one of `current`. Without
        // this hook the current session always stays.
        std::function<QCoro::Task<bool>(CurrentUser current, CurrentUser incoming)> confirmReplace;
    };

    SsoFlow(ApiClient& api, QString token, Hooks hooks, QObject* parent = nullptr);

    // The exchange (it waits for the gate when the gate is closed).
    QCoro::Task<void> run();
    // Runs the exchange when it waited for the gate and the gate is now open.
    void gateChanged();
    QCoro::Task<void> submitTotp(QString code);
    QCoro::Task<void> createFirm();
    // "sso.cancel", "sso.firm_later" and "sso.signin": back to the first route.
    void finish();

    State state() const { return m_state; }
    const std::optional<QString>& failure() const { return m_failure; }
    const std::optional<QString>& fieldError() const { return m_fieldError; }
    bool hasTotpTicket() const { return m_totpTicket.has_value(); }
    bool hasFirmTicket() const { return m_firmTicket.has_value(); }
    const std::optional<Json>& firmProposal() const { return m_proposal; }
    // Waiting for the gate or for an answer: one request at a time, no action offered.
    bool isWorking() const { return m_state == State::Working || m_state == State::WaitingForGate; }
    // True once the user refused to replace the signed-in session.
    bool replacementRefused() const { return m_refused; }

Q_SIGNALS:
    void changed();
    // Return to the application's first route.
    void done();

private:
    QCoro::Task<void> handle(ApiException failure);
    void fail(const QString& message);
    void setState(State state);
    std::function<QCoro::Task<bool>(CurrentUser)> confirmer();

    ApiClient& m_api;
    QString m_token;
    Hooks m_hooks;
    State m_state = State::Working;
    bool m_started = false;
    bool m_refused = false;
    std::optional<QString> m_failure;
    std::optional<QString> m_fieldError;
    std::optional<QString> m_totpTicket;
    std::optional<QString> m_firmTicket;
    std::optional<Json> m_proposal;
};

} // namespace kv
