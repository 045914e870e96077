#pragma once
// The invitation laid over the conversation while files are dragged over the pane: a tinted box
// with a dashed border, what may be dropped and how many pieces already wait. It never takes
// the pointer: clicks and drops pass through it to the pane. It fades in rising a few pixels
// into place, and fades out the same way (at once under reduced motion).
#include <QWidget>

class QVariantAnimation;

namespace kv {

class MessengerDropOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 10;
    static constexpr double kRadius = 14;
    static constexpr double kDash = 6;
    static constexpr double kGap = 4;
    static constexpr int kFadeMs = 160;
    static constexpr double kRise = 4;
    static constexpr double kBadge = 44;

    explicit MessengerDropOverlay(QWidget* parent = nullptr);

    // The files already pending, told in a pill under the subtitle (none at 0).
    void setPending(int pending);
    int pending() const { return m_pending; }
    // Shows or hides the invitation through its fade; it stays visible until it has faded out.
    void setShown(bool shown);
    bool shown() const { return m_shown; }
    // How far the fade has come: 0 hidden, 1 fully shown.
    double reveal() const { return m_reveal; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_pending = 0;
    bool m_shown = false;
    double m_reveal = 0;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace kv
