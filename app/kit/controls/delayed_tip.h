#pragma once
// A tooltip that appears after its own hover time (the style's wake-up delay is one value for the
// whole application), and goes when the pointer leaves or presses.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace kv {

class DelayedTip : public QObject {
    Q_OBJECT
public:
    DelayedTip(QWidget* owner, std::chrono::milliseconds delay, std::function<QString()> text);
    QTimer& timer() { return m_timer; }
    // What the tip shows now.
    QString text() const { return m_text ? m_text() : QString(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show();
    QPointer<QWidget> m_owner;
    std::function<QString()> m_text;
    QTimer m_timer;
};

} // namespace kv
