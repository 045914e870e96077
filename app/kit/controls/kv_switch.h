#pragma once
// On/off switch. Controlled: a click or Space asks for the opposite of the value it shows
// through `toggleRequested`; without a handler (`setInteractive(false)`) it is dimmed and inert.
#include <QWidget>

class QLabel;
class QPainter;
class QVariantAnimation;

namespace kv {

// The switch's look at a moment, for a row of a drawn list that paints one where the widget
// would stand (the widget paints itself through the same function).
struct SwitchLook {
    double position = 0.0; // 0 off .. 1 on
    double press = 0.0;    // 0 .. 1 thumb stretch
    bool interactive = true;
    bool hovered = false;
    bool focusGlow = false;
};
// The switch's size, and its look painted centred in `box` (its height that size's).
QSize switchSize();
void paintSwitch(QPainter& painter, const QRectF& box, const SwitchLook& look);

class KvSwitch : public QWidget {
    Q_OBJECT
public:
    explicit KvSwitch(QWidget* parent = nullptr);

    void setValue(bool on);
    bool value() const { return m_on; }
    // The switch reacts only when its owner listens for changes.
    void setInteractive(bool interactive);
    bool isInteractive() const { return m_interactive; }
    bool isPressed() const { return m_pressed; }
    double thumbWidth() const;

    QSize sizeHint() const override { return {38, 32}; }
    // Forces the keyboard-focus glow (for the look sheet); normally it follows keyboard focus.
    void setFocusHighlight(bool on);
    void setHoverLook(bool on);

public Q_SLOTS:
    void toggle();

Q_SIGNALS:
    void toggleRequested(bool wanted);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void animate();

    bool m_on = false;
    bool m_interactive = true;
    bool m_pressed = false;
    bool m_hovered = false;
    bool m_focusGlow = false;
    double m_pos = 0.0;   // 0 off .. 1 on
    double m_press = 0.0; // 0 .. 1 thumb stretch
    double m_fromPos = 0.0, m_fromPress = 0.0;
    QVariantAnimation* m_anim = nullptr;
};

// A list row with a title, a subtitle, an optional leading widget and a switch at the end; a
// click anywhere on the row asks for the opposite value.
class SwitchTile : public QWidget {
    Q_OBJECT
public:
    explicit SwitchTile(const QString& title, const QString& subtitle = {}, QWidget* leading = nullptr,
                        QWidget* parent = nullptr);
    void setValue(bool on);
    void setInteractive(bool interactive);
    void setDense(bool dense);
    KvSwitch* switchWidget() const { return m_switch; }

Q_SIGNALS:
    void toggleRequested(bool wanted);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void applyColours();
    KvSwitch* m_switch;
    QLabel* m_title;
    QLabel* m_subtitle;
    bool m_hovered = false;
};

} // namespace kv
