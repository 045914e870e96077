#pragma once
// The tooltips of a painted view: what lies under the pointer (a chip, a block, a cell, a
// heading) names its own text and its own resting time, and the tip shows once the pointer has
// rested that long on the same thing. Moving to another thing starts its own wait; leaving,
// pressing or hiding the view takes the tip away. (The style's wake-up delay is one value for
// the whole application, and these differ by what they name.)
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace kv {

class HoverTip : public QObject {
    Q_OBJECT
public:
    struct Tip {
        QString text;
        std::chrono::milliseconds after{0};
        bool operator==(const Tip&) const = default;
    };
    // `at` tells what a point of `owner` shows, if anything.
    HoverTip(QWidget* owner, std::function<std::optional<Tip>(QPoint)> at);
    // What the pointer rests on, waiting for its time or shown.
    const std::optional<Tip>& pending() const { return m_pending; }
    QTimer& timer() { return m_timer; }

protected:
    // For an owner that shows one thing all over: the pointer's moves inside it need not be
    // followed, only its coming and going.
    enum class Follow { pointer, enterOnly };
    HoverTip(QWidget* owner, std::function<std::optional<Tip>(QPoint)> at, Follow follow);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restAt(QPoint pos);
    void clear();
    void show();

    QPointer<QWidget> m_owner;
    std::function<std::optional<Tip>(QPoint)> m_at;
    std::optional<Tip> m_pending;
    QTimer m_timer;
};

} // namespace kv
