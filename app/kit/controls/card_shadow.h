#pragma once
// The soft shadow under a floating card (a dialog that does not fill the window). A widget cannot
// draw outside its own rect, so the widget that holds the card paints it, behind the card. The
// blurred picture is kept until the card's size changes.
#include <QImage>
#include <QSize>

class QPainter;
class QRect;

namespace kv {

class CardShadow {
public:
    // Black at `alpha`, `offsetY` down, blurred over `blur`, under a card with corners of `radius`.
    CardShadow(int offsetY, int blur, double alpha, double radius);
    // The shadow of the kit's floating dialogs: black at 25 %, 16 down, blurred over 40.
    static CardShadow dialog(double radius) { return CardShadow(16, 40, 0.25, radius); }
    void paint(QPainter& painter, const QRect& card);
    // Drops the kept picture (the next paint blurs afresh).
    void reset() { m_for = QSize(); }

private:
    int m_offsetY;
    int m_blur;
    double m_alpha;
    double m_radius;
    QImage m_image;
    QSize m_for;
};

} // namespace kv
