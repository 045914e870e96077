#pragma once
// The small coloured chip of the bank view's cards: a label in one of the fixed status colours
// on the same colour at 12 %, an optional icon before it, cut with an ellipsis at its width.
#include <QWidget>

#include <functional>

#include "features/bank/logic/card_statements_state.h"

namespace kv {

class BankChipWidget : public QWidget {
    Q_OBJECT
public:
    explicit BankChipWidget(BankChip chip, int maxWidth = kDefaultMaxWidth, QWidget* parent = nullptr);
    static constexpr int kDefaultMaxWidth = 240;

    const BankChip& chip() const { return m_chip; }
    // A chip with an action shows a hand and runs it on a click.
    void setAction(std::function<void()> action);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The label as painted at the chip's present width, and whether it had to be cut; a cut
    // label is given whole in the tooltip.
    QString shownText() const;
    bool isCut() const { return shownText() != m_chip.text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double textLeft() const;
    void updateToolTip();

    BankChip m_chip;
    int m_maxWidth;
    std::function<void()> m_action;
};

} // namespace kv
