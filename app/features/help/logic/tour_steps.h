#pragma once
// A guided tour as the engine walks it: steps that each point at an anchor of the screen (or at
// nothing: a centred bubble), and the controller of one run through them. The controller knows
// no screen; the overlay follows it and the tour's script supplies the steps and hears the end.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace kv {

struct TourStep {
    std::optional<QString> anchor;
    std::optional<QString> fallback; // used when the anchor is not on screen
    QString titleKey;
    QString bodyKey;
    QString icon;
    // Run each time the step is entered, before its target is measured.
    std::function<QCoro::Task<void>()> onEnter;
    double padding = 6;
    double radius = 12;

    bool hasTarget() const { return anchor || fallback; }
};

class TourController : public QObject {
    Q_OBJECT
public:
    // `initialIndex` is clamped into the list, which must not be empty.
    TourController(std::vector<TourStep> steps, int initialIndex, std::function<void(bool completed)> onFinish,
                   std::function<void(int index)> onStep, QObject* parent = nullptr);

    const std::vector<TourStep>& steps() const { return m_steps; }
    int count() const { return int(m_steps.size()); }
    int index() const { return m_index; }
    const TourStep& current() const { return m_steps[std::size_t(m_index)]; }
    bool active() const { return m_active; }
    bool onLast() const { return m_index == count() - 1; }

    // On the last step: finishes as completed.
    void next();
    void previous();
    void skip() { finish(false); }

Q_SIGNALS:
    void changed();

private:
    void finish(bool completed);

    std::vector<TourStep> m_steps;
    int m_index = 0;
    bool m_active = true;
    std::function<void(bool)> m_onFinish;
    std::function<void(int)> m_onStep;
};

} // namespace kv
