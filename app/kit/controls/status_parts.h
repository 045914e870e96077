#pragma once
// Small parts of the kit's dialogs and forms: the status colours of texts (warning, success,
// error, information) taken from the theme in force, a label that keeps its colour across
// theme changes, a hairline and a small progress ring.
#include <QColor>
#include <QLabel>
#include <QWidget>

#include <functional>

namespace kv {

namespace kit {
// The status colours of texts: on the light themes the amber, green and red of the status
// texts; the dark themes give readable forms. Usable as colour sources of a ToneLabel.
QColor warningTone();
QColor successTone();
QColor errorTone();
QColor infoTone();
} // namespace kit

// A word-wrapped plain-text label whose colour is asked again on every theme change.
class ToneLabel : public QLabel {
    Q_OBJECT
public:
    ToneLabel(std::function<QColor()> colour, QWidget* parent = nullptr);
    void setColourSource(std::function<QColor()> colour);
    // Shows the text, or hides the label when it is empty.
    void showText(const QString& text);

private:
    void applyColour();
    std::function<QColor()> m_colour;
};

// A 1-pixel line in the theme's border colour, across (the default) or upright.
class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(QWidget* parent = nullptr);
    explicit Hairline(Qt::Orientation orientation, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// A small progress ring (stroke 2) in the accent colour, or in the given colour (e.g. the ink on
// a filled button).
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int size = 14, QWidget* parent = nullptr);
    void setColour(const QColor& colour);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    int m_size;
    int m_timer = 0;
    int m_angle = 0;
    QColor m_colour;
};

} // namespace kv
