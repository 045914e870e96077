#pragma once
// The one running tour of a window: starting one ends the one before (its end handled, its
// overlay gone) before the new overlay shows; the end of a tour removes its overlay before its
// owner hears of it. What shows a controller's overlay is the window's business.
#include <QObject>
#include <QPointer>

#include <functional>

#include "features/help/logic/tour_steps.h"

namespace kv {

class TourEngine : public QObject {
    Q_OBJECT
public:
    // Shows the overlay of a controller and answers what removes it.
    using ShowOverlay = std::function<std::function<void()>(TourController*)>;

    explicit TourEngine(ShowOverlay show, QObject* parent = nullptr);
    ~TourEngine() override;

    TourController* start(std::vector<TourStep> steps, int initialIndex, std::function<void(bool)> onFinish,
                          std::function<void(int)> onStep);
    // True from a start until its tour finished, even before its overlay is gone.
    bool isRunning() const { return m_current && m_current->active(); }
    TourController* current() const { return m_current.data(); }
    // Skips the current tour, if any.
    void stop();

Q_SIGNALS:
    void runningChanged();

private:
    ShowOverlay m_show;
    QPointer<TourController> m_current;
};

} // namespace kv
