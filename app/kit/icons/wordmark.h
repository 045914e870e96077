#pragma once
// The product's name set in the brand's type: the first four letters in a plain colour, the
// rest through the brand gradient, on one shared baseline.
#include <QColor>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QPainter;

namespace kv {

// The brand's own typeface is not shipped by the distribution; this packaged geometric bold
// face stands in for it everywhere the wordmark is drawn.
inline constexpr const char* kWordmarkFontFamily = "Inter Display";

class WordmarkPainter {
public:
    static QString text() { return QStringLiteral("Kestravon"); }
    // The font of the wordmark at `size` (0.88 x size, bold).
    static QFont font(double size);
    // The wordmark's shrink-wrapped box at `size`.
    static QSizeF measure(double size);
    // Paints the wordmark with the top-left corner of its box at `topLeft`.
    static void paint(QPainter& p, QPointF topLeft, double size, const QColor& colour);
};

// The wordmark as a widget; without a colour it follows the theme's ink.
class Wordmark : public QWidget {
    Q_OBJECT
public:
    explicit Wordmark(double size, std::optional<QColor> colour = std::nullopt, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    std::optional<QColor> m_colour;
};

} // namespace kv
