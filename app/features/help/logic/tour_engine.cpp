/*
 * Runs one tour at a time through a TourController whose end arrives in a callback built by
 * start(). That callback removes the overlay, lets go of the controller, emits runningChanged and
 * calls the owner's onFinish last.
 */
#include "features/help/logic/tour_engine.h"

#include <memory>

namespace kv {

TourEngine::TourEngine(ShowOverlay show, QObject* parent) : QObject(parent), m_show(std::move(show)) {}

TourEngine::~TourEngine()
{
    // Whoever is told of the end must not hear it from a half-destroyed engine.
    if (m_current)
        m_current->disconnect(this);
}

TourController* TourEngine::start(std::vector<TourStep> steps, int initialIndex, std::function<void(bool)> onFinish,
                                  std::function<void(int)> onStep)
{
    if (m_current)
        m_current->skip();
    // The remover is known only once the overlay shows, after the controller exists.
    auto remove = std::make_shared<std::function<void()>>();
    // Filled in after construction, since the callback needs the controller's address before there
    // is one.
    auto made = std::make_shared<QPointer<TourController>>();
    QPointer<TourEngine> self(this);
    auto* controller = new TourController(
        std::move(steps), initialIndex,
        [self, remove, made, onFinish = std::move(onFinish)](bool completed) {
            if (*remove) {
                // The cell is emptied before the call, so a repeated end finds no remover to run
                // twice.
                const auto removeNow = std::move(*remove);
                *remove = {};
                removeNow();
            }
            // Compares identities, so that the end of an earlier controller cannot clear a newer
            // one.
            if (self && self->m_current && self->m_current == *made) {
                // Deferred because the controller may still be on the call stack that led here.
                self->m_current->deleteLater();
                self->m_current = nullptr;
                Q_EMIT self->runningChanged();
            }
            if (onFinish)
                onFinish(completed);
        },
        std::move(onStep), this);
    *made = controller;
    if (m_show)
        *remove = m_show(controller);
    m_current = controller;
    Q_EMIT runningChanged();
    return controller;
}

void TourEngine::stop()
{
    if (m_current)
        m_current->skip();
}

} // namespace kv
