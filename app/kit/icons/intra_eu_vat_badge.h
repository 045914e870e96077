#pragma once
// Whether a party's VAT number is valid for trade within the EU (VIES), as the EU flag: in
// full colour when it is, greyed and faded when it is not. The badge keeps its size either way,
// so a column of them stays aligned.
#include <QWidget>

class QPainter;

namespace kv {

// Paints the badge `size` wide (4:3) with its top left corner at `topLeft`; lists that paint
// their cells draw it without a widget.
void paintIntraEuVatBadge(QPainter& painter, const QPointF& topLeft, int size, bool valid);

class IntraEuVatBadge : public QWidget {
    Q_OBJECT
public:
    IntraEuVatBadge(bool valid, int size, QWidget* parent = nullptr);

    bool isValid() const { return m_valid; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_valid;
    int m_size;
};

} // namespace kv
