#include "shell/startup_view.h"

#include <QApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/message_bar.h"
#include "l10n/strings.h"
#include "offline/offline_texts.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "shell/root_view.h"
#include "theme/metrics.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

StartupView::StartupView(std::unique_ptr<FeatureRegistry> features, QWidget* parent)
    : QWidget(parent), m_features(std::move(features))
{
    setObjectName(u"rootView"_s); // what the host window holds
    // The whole window's registry: the menu bar above the root view reads the tabs from it too.
    FeatureRegistry::attach(this, m_features.get());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void StartupView::start(StartupSteps steps)
{
    QPointer<StartupView> self(this);
    launch(
        [self, steps = std::move(steps)]() mutable -> QCoro::Task<void> {
            std::optional<QString> failedStep;
            StartupResult result;
            try {
                result = co_await runStartup(std::move(steps));
            } catch (const StartupError& e) {
                failedStep = e.step();
                qCWarning(lcStartup).noquote() << "start-up failed:" << QString::fromUtf8(e.what());
            } catch (...) {
                failedStep = u"start-up"_s;
                qCWarning(lcStartup) << "start-up failed";
            }
            if (!self)
                co_return;
            if (failedStep)
                self->showFailure(*failedStep);
            else
                self->showRoot(result.client, result.storeNotice, result.offline);
            Q_EMIT self->finished();
        },
        u"start-up"_s);
}

StartupView::~StartupView()
{
    // The views go before the client, which became a child first: a screen that closes may
    // still call it (the dossier list reloads when the workspace above it ends).
    delete m_root;
    // Destroying the client aborts the requests still under way, and the coroutines that
    // await them would resume inside its destructor. The window only goes as the program
    // ends: the client is left to the process then.
    if (m_client && m_client->httpClient() && m_client->httpClient()->inFlight() > 0)
        m_client->setParent(nullptr);
}

void StartupView::showRoot(ApiClient* client, const StoreNotice& storeNotice, OfflineHub* offline)
{
    // The theme of the stored appearance is in force before the first frame of the root view.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        followAppearance(*app);
    client->setParent(this);
    m_client = client;
    RootView::SessionServices services;
    services.offline = offline;
    m_root = new RootView(*client, *m_features, std::move(services), this);
    layout()->addWidget(m_root);
    if (client->storedSessionUnreadable()) {
        // Said once, over the first frame: the user signs in as if for the first time.
        qCWarning(lcStartup) << "the keyring did not answer: no stored session";
        QTimer::singleShot(0, m_root, [root = m_root] {
            MessageBar::show(root, Strings::of(u"frame.keyring_unavailable"_s), kNeutralBarColour,
                             std::chrono::seconds(10));
        });
    }
    if (const QString notice = storeNoticeText(storeNotice); !notice.isEmpty()) {
        // Waiting changes lost or set aside are said where the user looks first, long enough
        // to read a folder's name: the sync log that also holds it is opened by few.
        QTimer::singleShot(0, m_root, [root = m_root, notice] {
            MessageBar::show(root, notice, kNeutralBarColour, std::chrono::minutes(2),
                             MessageBar::Action{Strings::of(u"offline.notice.ok"_s), [] {}});
        });
    }
}

void StartupView::showFailure(const QString& step)
{
    m_failed = true;
    auto* page = new QWidget(this);
    page->setObjectName(u"startupFailure"_s);
    auto* title = new QLabel(Strings::of(u"frame.startup_failed"_s), page);
    title->setTextFormat(Qt::PlainText);
    title->setFont(TextStyles::titleLarge());
    title->setAlignment(Qt::AlignCenter);
    auto* detail = new QLabel(Strings::of(u"frame.startup_failed_detail"_s, {{u"step"_s, step}}), page);
    detail->setObjectName(u"startupFailureDetail"_s);
    detail->setTextFormat(Qt::PlainText);
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignCenter);
    auto* quit = new QPushButton(Strings::of(u"frame.quit"_s), page);
    setButtonVariant(quit, ButtonVariant::Filled);
    connect(quit, &QPushButton::clicked, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(Spacing::gap());
    column->addStretch(1);
    column->addWidget(title);
    column->addWidget(detail);
    column->addWidget(quit, 0, Qt::AlignHCenter);
    column->addStretch(1);
    layout()->addWidget(page);
}

} // namespace kv
