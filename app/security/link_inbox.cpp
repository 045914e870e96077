/*
 * Funnels links from the launch arguments and from the host into one signal. All of them pass
 * through receive(), which drops whatever is not a non-empty string, so listeners never get an
 * empty link. start() handles the arguments first, then installs the handler, then asks for the
 * initial link.
 */
#include "security/link_inbox.h"

namespace kv {

namespace {
constexpr QLatin1String kLinkPrefix{"kestravon://"};
constexpr QLatin1String kGetInitial{"getInitial"};
constexpr QLatin1String kLink{"link"};
} // namespace

LinkInbox& LinkInbox::instance()
{
    static LinkInbox* inbox = new LinkInbox(); // kept for the life of the process
    return *inbox;
}

LinkInbox::LinkInbox(QObject* parent) : QObject(parent) {}

void LinkInbox::receive(const QVariant& link)
{
    if (link.metaType().id() != QMetaType::QString)
        return;
    const QString text = link.toString();
    if (text.isEmpty())
        return;
    Q_EMIT linkReceived(text);
}

QCoro::Task<> LinkInbox::start(QStringList launchLinks, ChannelMessenger* messenger)
{
    // The arguments may hold ordinary options too, so only those with the link prefix go on.
    for (const QString& argument : std::as_const(launchLinks))
        if (argument.startsWith(kLinkPrefix))
            receive(QVariant(argument));

    // The handler is in place before the question below suspends, so a link forwarded during that
    // wait is still published.
    m_channel.emplace(messenger, ChannelSide::Application, QString(channel_name::ssoLink));
    m_channel->setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
                                        if (call.method != kLink)
                                            return ChannelResult::notImplemented();
                                        receive(call.arguments);
                                        return ChannelResult::success();
                                    }),
                                    this);

    const QPointer<LinkInbox> self(this);
    const ChannelResult initial = co_await m_channel->invokeMethod(QString(kGetInitial));
    if (!self)
        co_return;
    if (initial.isSuccess())
        receive(initial.value());
}

} // namespace kv
