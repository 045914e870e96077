#include "shell/quiet_moments.h"

#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "kit/navigation/navigator.h"
#include "util/memory_return.h"

namespace kv {

namespace {

// Longer than a page's transition, after which its content is deleted.
constexpr int kAfterPageClosedMs = 1500;

int pageCount(const Navigator& navigator)
{
    const auto& routes = navigator.routes();
    return int(std::count_if(routes.begin(), routes.end(),
                             [](const Route* route) { return route && route->kind() == RouteKind::page; }));
}

} // namespace

void returnMemoryAtQuietMoments(Navigator* navigator)
{
    auto* settle = new QTimer(navigator);
    settle->setSingleShot(true);
    settle->setInterval(kAfterPageClosedMs);
    QObject::connect(settle, &QTimer::timeout, navigator, [] { returnFreedMemory(); });
    auto pages = std::make_shared<int>(pageCount(*navigator));
    QObject::connect(navigator, &Navigator::topmostChanged, settle, [navigator, settle, pages] {
        const int now = pageCount(*navigator);
        if (now < *pages)
            settle->start();
        *pages = now;
    });
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, settle, [](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            returnFreedMemory();
    });
}

} // namespace kv
