#pragma once
// The phone layout's start screen: the brand scene for the hold time, then a fade and a slight
// zoom over the application beneath; it says `done` once gone.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "mobile/logic/splash_timeline.h"

namespace kv {

class MobileSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHold = SplashTimeline::kHold;
    // `elapsed`: time since the splash started (none: a real stopwatch).
    explicit MobileSplash(std::chrono::milliseconds hold, std::function<std::chrono::milliseconds()> elapsed = {},
                          QWidget* parent = nullptr);
    const SplashTimeline& timeline() const { return m_timeline; }
    // Repaints for the time now and ends the splash once its time is over (the ticks call it).
    void advance();
    bool finished() const { return m_finished; }

Q_SIGNALS:
    void done();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::chrono::milliseconds now() const;

    SplashTimeline m_timeline;
    std::function<std::chrono::milliseconds()> m_elapsed;
    QElapsedTimer m_clock;
    QTimer m_ticks;
    bool m_finished = false;
};

} // namespace kv
