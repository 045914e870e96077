#pragma once
// A control that needs the service: while the offline layer reports the service out of
// reach, its child is drawn at 45 % with the tooltip "offline.requires_connection" and takes
// no mouse or keyboard input; the child's own state is left alone. Without an offline layer
// the service counts as reachable.
#include <QWidget>

class QGraphicsOpacityEffect;

namespace kv {

class RequiresConnection : public QWidget {
    Q_OBJECT
public:
    // The opacity of the child while the service is out of reach.
    static constexpr double kBlockedOpacity = 0.45;

    explicit RequiresConnection(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return m_child; }
    bool blocked() const { return m_blocked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setBlocked(bool blocked);
    // The "kv.ui" line of the control's state, while it is on screen.
    void trace() const;
    void watch(QWidget* widget);
    void applyTexts();

    QWidget* m_child;
    bool m_blocked = false;
    QGraphicsOpacityEffect* m_dim = nullptr;
};

} // namespace kv
