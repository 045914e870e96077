// A dossier's workspace leaves nothing behind once it closes: with every tab of the real
// features visited and the workspace popped, no object it made is still alive, no widget of
// any class outlives it, and the objects that outlive every dossier (the application, the
// session, its dock, the theme and locale hubs, the shared picture loader) keep no more
// children than they had before it opened. Anything left is memory the program never gives
// back, however many dossiers the user opens afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaMethod>
#include <QPointer>

#include <map>
#include <vector>

#include "features/workspace/ui/company_screen.h"
#include "kit/controls/remote_image.h"
#include "kit/dock/sheet_dock.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "session/session_keeper.h"
#include "shell/shortcut_dispatcher.h"
#include "support/features.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "shell/session_parts.h"
#include "theme/palette.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

using Counts = std::map<QString, int>;

// How many widgets of each class exist, wherever they hang.
Counts widgetCounts()
{
    Counts counts;
    for (QWidget* widget : QApplication::allWidgets())
        ++counts[QString::fromLatin1(widget->metaObject()->className())];
    return counts;
}

// How many objects of each class hang below `roots`, at any depth.
Counts descendantCounts(const std::vector<QObject*>& roots)
{
    Counts counts;
    for (QObject* root : roots) {
        if (!root)
            continue;
        for (QObject* child : root->findChildren<QObject*>())
            ++counts[QString::fromLatin1(child->metaObject()->className())];
    }
    return counts;
}

// Reads how many connections each signal of an object has (QObject keeps the count protected).
struct ReceiverCount : QObject {
    static int of(const QObject* object, const QMetaMethod& signal)
    {
        const QByteArray code = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
        return static_cast<const ReceiverCount*>(object)->receivers(code.constData());
    }
};

// How many connections each signal of `roots` and of their descendants has, by class and signal:
// a connection made for a closed view that stays is a closure the program keeps.
Counts connectionCounts(const std::vector<QObject*>& roots)
{
    Counts counts;
    const auto add = [&counts](const QObject* object) {
        const QMetaObject* meta = object->metaObject();
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            if (const int n = ReceiverCount::of(object, method))
                counts[QString::fromLatin1(meta->className()) + u"::"_s + QString::fromLatin1(method.methodSignature())] +=
                    n;
        }
    };
    for (QObject* root : roots) {
        if (!root)
            continue;
        add(root);
        for (QObject* child : root->findChildren<QObject*>())
            add(child);
    }
    return counts;
}

// The classes of which there are more in `after` than in `before`, with how many more.
QString grown(const Counts& before, const Counts& after)
{
    QString text;
    for (const auto& [name, count] : after) {
        const auto was = before.find(name);
        const int more = count - (was == before.end() ? 0 : was->second);
        if (more > 0)
            text += name + u" +"_s + QString::number(more) + u'\n';
    }
    return text;
}

class WorkspaceReleaseTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        kvtest::registerFeatures();
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        hub = std::make_unique<OfflineHub>(LocalStore::unavailable(), u"device"_s,
                                           OfflineContracts(std::vector<OfflineContract>{}));
        sessions = std::make_unique<SessionKeeper>(*api);
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        FeatureRegistry::attach(window.get(), &kvtest::testRegistry());
        auto* list = new QWidget;
        list->setObjectName(u"dossierList"_s);
        nav->open(RouteKind::page, list, {});
        nav->finishAnimations();
        ShortcutDispatcher::instance().install();
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
        ShortcutDispatcher::instance().uninstall();
        sessions.reset();
        kvtest::testRegistry().clear();
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
        nav->finishAnimations();
    }

    // Opens the first dossier as the list does, shows each of its tabs, then closes it; answers
    // every object the workspace held just before it closed.
    std::vector<QPointer<QObject>> visitAndClose()
    {
        const QString token = QString::fromStdString(seed().dossiers.at(0).publicToken);
        auto* screen = new CompanyScreen(*api, kvtest::testRegistry(),
                                         ScreenScope{.sessions = sessions.get(), .offline = hub.get()},
                                         DossierOpening{.dossier = DossierToken{token}});
        nav->open(RouteKind::page, screen, {});
        nav->finishAnimations();
        kvtest::runUntil([&] { return screen->page() != CompanyScreen::Page::loading; });
        settle();
        EXPECT_EQ(screen->page(), CompanyScreen::Page::workspace);
        for (const QString& tab : screen->order()) {
            screen->selectTab(tab);
            settle();
        }
        std::vector<QPointer<QObject>> held{screen};
        for (QObject* child : screen->findChildren<QObject*>())
            held.emplace_back(child);
        QPointer<QWidget> content(screen);
        nav->pop();
        nav->finishAnimations();
        kvtest::runUntil([&] { return content.isNull(); });
        settle();
        return held;
    }

    // The objects that outlive every dossier.
    std::vector<QObject*> longLived() const
    {
        Session* session = sessions->current();
        return {QCoreApplication::instance(),
                &ThemeHub::instance(),
                session,
                session ? &sessionDock(*session) : nullptr,
                &RemoteImageLoader::shared(),
                &AppLocale::instance().code,
                api.get(),
                hub.get(),
                window.get()};
    }

    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<OfflineHub> hub;
    std::unique_ptr<SessionKeeper> sessions;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
};

TEST_F(WorkspaceReleaseTest, AClosedDossierLeavesNoObjectOfItsOwnBehind)
{
    // The first visits make what lives as long as the program (the shared picture loader's
    // network, fonts, styles, and the pan gestures Qt keeps of the last scroll areas until
    // later ones take their place); the next must then leave everything as it found it.
    (void)visitAndClose();
    (void)visitAndClose();
    const Counts widgetsBefore = widgetCounts();
    const Counts childrenBefore = descendantCounts(longLived());
    const Counts connectionsBefore = connectionCounts(longLived());

    const std::vector<QPointer<QObject>> held = visitAndClose();
    ASSERT_GT(held.size(), 100u) << "the workspace showed hardly anything";

    Counts alive;
    for (const QPointer<QObject>& object : held)
        if (object)
            ++alive[QString::fromLatin1(object->metaObject()->className())];
    EXPECT_EQ(grown({}, alive), QString()) << "objects of the closed workspace still alive";
    EXPECT_EQ(grown(widgetsBefore, widgetCounts()), QString()) << "widgets that outlived the workspace";
    EXPECT_EQ(grown(childrenBefore, descendantCounts(longLived())), QString())
        << "objects the long-lived ones kept of the workspace";
    EXPECT_EQ(grown(connectionsBefore, connectionCounts(longLived())), QString())
        << "connections of the closed workspace the long-lived ones still hold";
}

} // namespace
