#pragma once
// Qt's animations on time the test moves: while one of these lives, every QAbstractAnimation
// of the thread advances only when step() says so, so a fade is walked through frame by frame
// instead of waited for.
#include <QAbstractAnimation>
#include <QAnimationDriver>
#include <QCoreApplication>
#include <QEvent>

#include <chrono>

namespace kvtest {

class ManualAnimations : public QAnimationDriver {
public:
    ManualAnimations() { install(); }
    ~ManualAnimations() override { uninstall(); }
    ManualAnimations(const ManualAnimations&) = delete;
    ManualAnimations& operator=(const ManualAnimations&) = delete;

    qint64 elapsed() const override { return m_elapsed; }

    // Moves the animations' time on by `by` and lets the widgets handle what that changed
    // (repaints, deletions the end of an animation asked for).
    void step(std::chrono::milliseconds by)
    {
        m_elapsed += by.count();
        advance();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    qint64 m_elapsed = 0;
};

} // namespace kvtest
