#pragma once
// The host's single receiver of kestravon:// links, and its side of the sign-on link
// channel.
//
// Only links of the scheme "kestravon" whose host is "sso" or "open" are accepted, and
// passed on as the text they arrived as. Until the application has asked "getInitial",
// only the latest accepted link waits; from then on every accepted link is sent at once
// with "link". Each accepted link also asks for the main window to come to the front.
// Links are never logged: sign-on links carry tickets.
#include <QObject>
#include <QString>

#include <optional>

#include "util/method_channel.h"

namespace kv::host {

class SsoLinkChannel : public QObject {
    Q_OBJECT
public:
    // The process-wide instance, created on first use and kept for the life of the process.
    static SsoLinkChannel& shared();

    explicit SsoLinkChannel(QObject* parent = nullptr);

    // Serves "getInitial" on `messenger`'s sign-on link channel. What waits and whether
    // the application has asked already are kept across attachments.
    void attach(ChannelMessenger* messenger);

    // False for a link that is not accepted (nothing else happens); true once the link
    // was sent with "link" or kept as the waiting one.
    bool deliver(const QString& link);

    // Scheme exactly "kestravon", host exactly "sso" or "open".
    static bool isAccepted(const QString& link);

    bool isReady() const { return m_ready; }
    bool hasPending() const { return m_pending.has_value(); }

Q_SIGNALS:
    // An accepted link arrived: the main window should come to the front.
    void linkAccepted();

private:
    ChannelResult handle(const MethodCall& call);

    std::optional<MethodChannel> m_channel;
    bool m_ready = false;
    std::optional<QString> m_pending;
};

} // namespace kv::host
