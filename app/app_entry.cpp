#include "app_entry.h"

#include <QFont>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>

#include "security/link_inbox.h"
#include "util/async.h"
#include "util/service_address.h"

namespace kv {

namespace {

using namespace std::chrono_literals;

constexpr auto kPingTimeout = 10s;
constexpr auto kPingRetry = 15s;

// Stand-in root view until the application frame exists: the product name and whether
// the service answers.
class PlaceholderRootView : public QWidget {
public:
    explicit PlaceholderRootView(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("rootView"));
        // The host's window colour shows only where the application has not painted.
        setAutoFillBackground(true);

        auto* name = new QLabel(QStringLiteral("Kestravon"), this);
        name->setObjectName(QStringLiteral("productName"));
        name->setTextFormat(Qt::PlainText);
        name->setAlignment(Qt::AlignCenter);
        QFont font = name->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 2);
        name->setFont(font);

        m_status = new QLabel(QStringLiteral("Checking the service…"), this);
        m_status->setObjectName(QStringLiteral("serviceStatus"));
        m_status->setTextFormat(Qt::PlainText);
        m_status->setAlignment(Qt::AlignCenter);

        auto* layout = new QVBoxLayout(this);
        layout->addStretch(1);
        layout->addWidget(name);
        layout->addWidget(m_status);
        layout->addStretch(1);
    }

    QLabel* status() const { return m_status; }

private:
    QLabel* m_status = nullptr;
};

// Pings the service until it answers or the view is gone. The network manager and its
// replies belong to this coroutine, not to the view: a reply destroyed with the view
// would never finish and would leave the coroutine suspended for good.
QCoro::Task<> watchService(QPointer<PlaceholderRootView> view, QUrl pingUrl)
{
    QNetworkAccessManager network;
    for (;;) {
        QNetworkRequest request(pingUrl);
        request.setTransferTimeout(int(std::chrono::duration_cast<std::chrono::milliseconds>(kPingTimeout).count()));
        const std::unique_ptr<QNetworkReply> reply(network.get(request));
        co_await reply.get();
        if (!view)
            co_return;
        const bool answered = reply->error() == QNetworkReply::NoError;
        view->status()->setText(answered ? QStringLiteral("The service answers.")
                                         : QStringLiteral("The service does not answer."));
        if (answered)
            co_return;
        co_await QCoro::sleepFor(kPingRetry);
        if (!view)
            co_return;
    }
}

} // namespace

QWidget* startApplication(ChannelMessenger* messenger, const QStringList& launchLinks, QWidget* parent)
{
    // Links first: the launch links are published before anything else can listen for
    // later ones, and the host is asked for the starting link from the event loop.
    launch(LinkInbox::instance().start(launchLinks, messenger), QStringLiteral("link inbox"));

    auto* root = new PlaceholderRootView(parent);
    launch(watchService(QPointer<PlaceholderRootView>(root), serviceEndpoint(serviceAddress(), QStringLiteral("/v1/ping"))),
           QStringLiteral("service check"));
    return root;
}

} // namespace kv
