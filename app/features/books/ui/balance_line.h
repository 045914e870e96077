#pragma once
// The 2 px status line under a form's totals: whether debit and credit balance, at a glance.
#include <QColor>
#include <QPointer>
#include <QWidget>

#include "util/balance_geometry.h"

#include <QVariantAnimation>

namespace kv {

class BalanceLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 2;
    static constexpr int kChangeMs = 240;
    static constexpr int kSweepMs = 1200;

    // The colours of the two halves, each a left-to-right gradient (equal stops: a plain fill).
    struct Fill {
        QColor leftFrom, leftTo, rightFrom, rightTo;
        bool operator==(const Fill&) const = default;
    };
    static Fill fillFor(BalanceState state, bool dark, const QColor& onSurface);

    explicit BalanceLine(BalanceState state = BalanceState::empty, double gap = 0, QWidget* parent = nullptr);

    void setState(BalanceState state, double gap = 0);
    BalanceState state() const { return m_state; }
    double gap() const { return m_gap; }

    // The halves and fill drawn now (mid-animation values while one runs).
    BalanceHalves shownHalves() const;
    Fill shownFill() const { return m_shownFill; }
    QVariantAnimation* changeAnimation() const { return m_change; }
    QVariantAnimation* sweepAnimation() const { return m_sweep; }
    // Ends a running change at once (tests and reduced motion).
    void finishChange();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, kHeight}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    double drawWidth() const;
    void retarget(bool animate);
    void updateSweep();

    BalanceState m_state;
    double m_gap;
    // Halves as fractions of the width, so a resize needs no animation.
    double m_fromLeft = 0, m_fromRight = 0, m_toLeft = 0, m_toRight = 0;
    double m_progress = 1;
    Fill m_fromFill, m_toFill, m_shownFill;
    QPointer<QVariantAnimation> m_change;
    QPointer<QVariantAnimation> m_sweep;
    double m_sweepValue = 0;
};

} // namespace kv
