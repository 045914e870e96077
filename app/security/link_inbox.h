#pragma once
// Every kestravon:// link that reaches the application, in arrival order.
//
// Links come from three places: the launch arguments, the link that started the
// program (asked of the host once with "getInitial"), and every later link the host
// forwards with "link" on the sign-on link channel. The inbox only passes them on:
// what a link means is decided by its listeners. Sign-on links carry tickets, so the
// inbox never logs, keeps or shows a link's text.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

#include "util/method_channel.h"

namespace kv {

class LinkInbox : public QObject {
    Q_OBJECT
public:
    // The process-wide inbox; listeners connect before start() runs, so that the launch
    // links reach them too.
    static LinkInbox& instance();

    explicit LinkInbox(QObject* parent = nullptr);

    // Publishes each launch link, installs the application's handler on the sign-on link
    // channel of `messenger`, then asks the host for the link that started the program
    // and publishes it. A not-implemented or failed answer counts as no link. Never
    // throws. The launch links are published before the first suspension.
    QCoro::Task<> start(QStringList launchLinks, ChannelMessenger* messenger);

Q_SIGNALS:
    void linkReceived(const QString& link);

private:
    void receive(const QVariant& link);

    std::optional<MethodChannel> m_channel;
};

} // namespace kv
