#pragma once
// The screens' tests put a navigator into a plain window, as the shell does, and look for what
// the route on top shows.
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "kit/navigation/navigator.h"
#include "support/wait.h"

namespace kvtest {

// A shown window of `size` filled by a navigator; the window owns it.
inline kv::Navigator* showNavigatorWindow(std::unique_ptr<QWidget>& window, QSize size)
{
    window = std::make_unique<QWidget>();
    window->resize(size);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* nav = new kv::Navigator(window.get());
    layout->addWidget(nav);
    window->show();
    return nav;
}

// The T shown by the route on top, once it is there (an earlier one may still wait for its
// deferred delete), with the route's animations finished; null when none comes.
template <typename T>
T* topmostOf(QWidget* window, kv::Navigator* nav)
{
    T* found = nullptr;
    kvtest::runUntil([&] {
        found = nullptr;
        for (T* candidate : window->findChildren<T*>())
            if (nav->topmost() && nav->routeOf(candidate) == nav->topmost())
                found = candidate;
        return found != nullptr;
    });
    if (found) {
        nav->finishAnimations();
        kvtest::drainEvents();
    }
    return found;
}

} // namespace kvtest
