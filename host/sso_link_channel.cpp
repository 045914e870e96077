/*
 * Checks an incoming link's spelling, then either sends it over the method channel or holds it
 * until the application asks. The switch is m_ready, which the first getInitial call turns on and
 * nothing here turns off. That call arrives through the channel, so attach() has to run before
 * links can flow live; links delivered earlier wait in m_pending.
 */
#include "sso_link_channel.h"

#include <QUrl>

#include "util/async.h"

namespace kv::host {

namespace {
constexpr QLatin1String kScheme{"kestravon"};
constexpr QLatin1String kGetInitial{"getInitial"};
constexpr QLatin1String kLink{"link"};
} // namespace

SsoLinkChannel& SsoLinkChannel::shared()
{
    static SsoLinkChannel* instance = new SsoLinkChannel(); // kept for the life of the process
    return *instance;
}

SsoLinkChannel::SsoLinkChannel(QObject* parent) : QObject(parent) {}

bool SsoLinkChannel::isAccepted(const QString& link)
{
    if (!QUrl(link, QUrl::StrictMode).isValid())
        return false;
    // Read from the text itself: QUrl folds the scheme and host to lower case, and only
    // the exact spellings are accepted.
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    if (colon < 0 || QStringView(link).left(colon) != kScheme)
        return false;
    QStringView rest = QStringView(link).mid(colon + 1);
    if (!rest.startsWith(QLatin1String("//")))
        return false;
    rest = rest.mid(2);
    qsizetype end = rest.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    QStringView host = rest.left(end);
    const qsizetype at = host.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        host = host.mid(at + 1);
    const qsizetype port = host.indexOf(QLatin1Char(':'));
    if (port >= 0)
        host = host.left(port);
    return host == QLatin1String("sso") || host == QLatin1String("open");
}

void SsoLinkChannel::attach(ChannelMessenger* messenger)
{
    m_channel.emplace(messenger, ChannelSide::Host, QString(channel_name::ssoLink));
    m_channel->setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) { return handle(call); }), this);
}

ChannelResult SsoLinkChannel::handle(const MethodCall& call)
{
    if (call.method != kGetInitial)
        return ChannelResult::notImplemented();
    m_ready = true;
    // Emptying the slot while reading it makes a second getInitial answer null instead of
    // repeating the link.
    const std::optional<QString> pending = std::exchange(m_pending, std::nullopt);
    return ChannelResult::success(pending ? QVariant(*pending) : QVariant());
}

bool SsoLinkChannel::deliver(const QString& link)
{
    if (!isAccepted(link))
        return false;
    if (m_ready && m_channel) {
        // Nothing is awaited: the application answers "link" with nothing.
        launch(m_channel->invokeMethod(QString(kLink), QVariant(link)), QStringLiteral("link delivery"));
    } else {
        // A newer link replaces one still waiting.
        m_pending = link;
    }
    Q_EMIT linkAccepted();
    return true;
}

} // namespace kv::host
