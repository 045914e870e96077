#pragma once
// The application's mark, drawn in code so the splash can animate its three strokes and shine.
#include <QWidget>

class QPainter;

namespace kv {

struct BrandMarkState {
    double stroke1 = 1.0; // left
    double stroke2 = 1.0; // diagonal
    double stroke3 = 1.0; // right
    double shine = 0.0;   // no sweep unless strictly between 0 and 1
    friend bool operator==(const BrandMarkState&, const BrandMarkState&) = default;
};

class BrandMarkPainter {
public:
    // Paints the square mark of side `size` with its top-left corner at `origin`.
    static void paint(QPainter& p, QPointF origin, double size, const BrandMarkState& state);
    // Whether a new state needs a repaint.
    static bool shouldRepaint(const BrandMarkState& before, const BrandMarkState& after) { return !(before == after); }
};

// The mark as a widget (64 points by default); callers animate it through `setState`.
class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(int size = 64, QWidget* parent = nullptr);
    void setState(const BrandMarkState& state);
    const BrandMarkState& state() const { return m_state; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_size;
    BrandMarkState m_state;
};

} // namespace kv
