#pragma once
// This desktop's stand-in for a phone's lifecycle notices: the phone window's own states.
// Active is resumed, deactivated is inactive, minimised or hidden is hidden.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "mobile/logic/app_lifecycle.h"

namespace kv {

class WindowLifecycle : public QObject {
    Q_OBJECT
public:
    WindowLifecycle(LifecycleSource& source, QObject* parent = nullptr);
    // Follows `window` from now on (a later window replaces it).
    void follow(QWidget* window);
    // What a window in this state stands for.
    static AppLifecycle stateOf(bool visible, bool minimised, bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report();

    LifecycleSource& m_source;
    QPointer<QWidget> m_window;
    std::optional<AppLifecycle> m_last;
};

} // namespace kv
