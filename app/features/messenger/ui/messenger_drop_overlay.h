#pragma once
// The invitation laid over the conversation while files are dragged over the pane: a tinted box
// with a dashed border, what may be dropped and how many pieces already wait. It never takes
// the pointer: clicks and drops pass through it to the pane.
#include <QWidget>

namespace kv {

class MessengerDropOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 10;
    static constexpr double kRadius = 14;
    static constexpr double kDash = 6;
    static constexpr double kGap = 4;

    explicit MessengerDropOverlay(QWidget* parent = nullptr);

    // The files already pending, told in a pill under the subtitle (none at 0).
    void setPending(int pending);
    int pending() const { return m_pending; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_pending = 0;
};

} // namespace kv
