#pragma once
// Pull-to-reload for a scrolling list on the desktop: with the list already at its top, a
// drag downwards or a wheel turned further up past a small distance asks for a reload; a
// spinner strip shows above the list while the owner says it is reloading.
#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kv {

class Spinner;

class PullToReload : public QWidget {
    Q_OBJECT
public:
    // How far past the top (in pixels of drag, or wheel angle in eighths of a degree) asks.
    static constexpr int kDragDistance = 64;
    static constexpr int kWheelDistance = 240;

    // Takes `area` into itself.
    PullToReload(QAbstractScrollArea* area, std::function<void()> onReload, QWidget* parent = nullptr);
    QAbstractScrollArea* area() const { return m_area; }
    void setReloading(bool reloading);
    bool reloading() const { return m_reloading; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool atTop() const;
    void ask();

    QPointer<QAbstractScrollArea> m_area;
    std::function<void()> m_onReload;
    QWidget* m_strip = nullptr;
    bool m_reloading = false;
    int m_wheel = 0;
    std::optional<int> m_dragFrom;
};

} // namespace kv
