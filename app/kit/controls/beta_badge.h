#pragma once
// The small beta mark beside the product name, switched on and off by the remote switches; a
// click explains the beta and offers to send feedback by e-mail.
#include <QMargins>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace kv {

class DelayedTip;
template <typename T>
class Notifier;

class BetaBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTipDelayMs = 350;

    // `padding` is kept around the badge. `switchOn` defaults to the remote switch.
    explicit BetaBadge(QMargins padding = {}, QWidget* parent = nullptr, Notifier<bool>* switchOn = nullptr);

    QString text() const;
    DelayedTip* tip() const { return m_tip; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont labelFont() const;
    void applyTexts();

    QMargins m_padding;
    DelayedTip* m_tip = nullptr;
};

// The beta dialog over the navigator of `context`; ends when it closes.
QCoro::Task<void> showBetaInfo(QWidget* context);

} // namespace kv
