#include "shell/quiet_moments.h"

#include <QFont>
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

// Qt keeps every font engine it made, with the glyphs it drew at that size and weight, until
// its cache passes a ceiling of its own (megabytes): the engines only a closed page's texts used
// (a dossier's figures in their weights and sizes) stayed, glyphs and all, when nothing showed
// them any more. A fresh cache lets them go; the texts on screen take their engines again as
// they draw, which costs milliseconds once.
void dropFontEngines() { QFont::cleanup(); }

} // namespace

void returnMemoryAtQuietMoments(Navigator* navigator)
{
    auto* settle = new QTimer(navigator);
    settle->setSingleShot(true);
    settle->setInterval(kAfterPageClosedMs);
    QObject::connect(settle, &QTimer::timeout, navigator, [navigator] {
        dropFontEngines();
        // The window draws again while it is quiet, taking back the engines of what it shows,
        // rather than at the user's next move.
        navigator->window()->update();
        returnFreedMemory();
    });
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
