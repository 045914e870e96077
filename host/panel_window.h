#pragma once
// The quick panel's window: frameless, on top, 460 x 640, opaque dark (no blur behind it). It
// holds the panel's root view; Esc goes to the model when no view inside takes it.
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

namespace kv::host {

inline constexpr QSize kPanelSize{460, 640};

// Where the panel's top-left corner goes beside a tray icon of geometry `icon` on a screen whose
// available area is `available`: centred on the icon, 8 px from the area's left and right edges
// (the right limit wins on a narrow screen), 6 px below an icon in the upper half of the screen,
// else 6 px above it, and kept inside the area from top to bottom.
QPoint panelOrigin(const QRect& available, const QRect& icon);

class PanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit PanelWindow(QWidget* content, QWidget* parent = nullptr);

    void setOnEscape(std::function<void()> onEscape) { m_onEscape = std::move(onEscape); }
    QWidget* content() const { return m_content; }

Q_SIGNALS:
    // The window lost the activation (a click elsewhere).
    void deactivated();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_content;
    std::function<void()> m_onEscape;
};

} // namespace kv::host
