#pragma once
// Revenue and expenses month by month, as pairs of rising bars or as two smoothed areas with a
// hover read-out. Painted here rather than with Qt Charts: its series cannot hold the bars'
// fixed width, the staggered rise or the curves' midpoint controls.
#include <QColor>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "features/dashboard/logic/chart_geometry.h"

class QVariantAnimation;

namespace kv {

class MonthlyChart : public QWidget {
    Q_OBJECT
public:
    enum class Kind { bars, area };

    MonthlyChart(Kind kind, QStringList months, std::vector<dashboard::MonthFigures> figures, QColor revenue,
                 QColor expenses, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    int hovered() const { return m_hovered; }
    void setHovered(int index);
    // The month labels as shown (with their year when the months span two years).
    const QStringList& labels() const { return m_labels; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;

private:
    double barProgress(int index) const;
    void paintBars(class QPainter& painter, double plotHeight);
    void paintArea(QPainter& painter, double plotHeight);
    void paintReadout(QPainter& painter);
    void hoverAt(double x);

    Kind m_kind;
    QStringList m_months;
    QStringList m_labels;
    std::vector<dashboard::MonthFigures> m_figures;
    Decimal m_scale;
    QColor m_revenue, m_expenses;
    int m_hovered = -1;
    double m_elapsedMs = 0; // of the rise, 0 before the first frame
    QVariantAnimation* m_rise = nullptr;
};

} // namespace kv
