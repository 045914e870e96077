/*
 * Walks one run through a fixed list of steps: a move changes the index, emits changed() and then
 * calls the step callback, until next() on the last step or skip() ends the run through finish().
 */
#include "features/help/logic/tour_steps.h"

#include <algorithm>

namespace kv {

TourController::TourController(std::vector<TourStep> steps, int initialIndex, std::function<void(bool)> onFinish,
                               std::function<void(int)> onStep, QObject* parent)
    : QObject(parent), m_steps(std::move(steps)), m_onFinish(std::move(onFinish)), m_onStep(std::move(onStep))
{
    Q_ASSERT(!m_steps.empty());
    // For an empty list count() - 1 is -1; std::clamp needs an upper bound no lower than its lower
    // one.
    m_index = std::clamp(initialIndex, 0, std::max(0, count() - 1));
}

void TourController::next()
{
    if (!m_active)
        return;
    if (onLast()) {
        finish(true);
        return;
    }
    ++m_index;
    Q_EMIT changed();
    if (m_onStep)
        m_onStep(m_index);
}

void TourController::previous()
{
    if (!m_active || m_index == 0)
        return;
    --m_index;
    Q_EMIT changed();
    if (m_onStep)
        m_onStep(m_index);
}

void TourController::finish(bool completed)
{
    if (!m_active)
        return;
    m_active = false;
    Q_EMIT changed();
    // Taken out first: the handler may end what owns this controller.
    const auto onFinish = std::move(m_onFinish);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    m_onFinish = {};
    if (onFinish)
        onFinish(completed);
}

} // namespace kv
