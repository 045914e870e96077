#pragma once
// A bank's brand as a small rounded square in its colour. The mark is our own neutral monogram
// (the bank's initials), or a white-tinted SVG when the application ships one for the bank.
#include <QWidget>

#include <optional>

#include "util/bank_branding.h"

namespace kv {

class BankBadge : public QWidget {
    Q_OBJECT
public:
    BankBadge(BankBrand brand, int size, std::optional<double> radius = std::nullopt, QWidget* parent = nullptr);

    // Paints the badge into `box` (shared with the journal chip, which tints by bank).
    static void paint(class QPainter& p, const QRectF& box, const BankBrand& brand,
                      std::optional<double> radius = std::nullopt);

    const BankBrand& brand() const { return m_brand; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BankBrand m_brand;
    int m_size;
    std::optional<double> m_radius;
};

} // namespace kv
