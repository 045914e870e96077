#pragma once
// The kit's circular progress indicator: a turning arc in the accent colour. It turns only
// while visible, and stands still (a three-quarter arc) under reduced motion.
#include <QWidget>

class QVariantAnimation;

namespace kv {

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int diameter = 28, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    double m_angle = 0;
    QVariantAnimation* m_turn = nullptr;
};

// A spinner centred in a page that fills whatever holds it.
QWidget* centredSpinner(QWidget* parent = nullptr);

} // namespace kv
