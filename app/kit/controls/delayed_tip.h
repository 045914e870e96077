#pragma once
// A tooltip that appears after its own hover time (the style's wake-up delay is one value for the
// whole application), and goes when the pointer leaves or presses: a `HoverTip` whose owner shows
// one text all over.
#include <QString>

#include <chrono>
#include <functional>

#include "kit/controls/hover_tip.h"

namespace kv {

class DelayedTip : public HoverTip {
    Q_OBJECT
public:
    DelayedTip(QWidget* owner, std::chrono::milliseconds delay, std::function<QString()> text);
    // What the tip shows now.
    QString text() const { return m_text ? m_text() : QString(); }

private:
    std::function<QString()> m_text;
};

} // namespace kv
