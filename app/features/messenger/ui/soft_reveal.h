#pragma once
// Shows its child or nothing. A change between the two fades over 160 ms on the kit's curve,
// the content rising 4 px into place as it appears and sinking as it goes (at once under
// reduced motion); a change of the child's content while it is shown is shown at once. The
// mention menu comes and goes through it.
#include <QWidget>

class QVariantAnimation;

namespace kv {

class SoftRevealEffect;

class SoftReveal : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 160;
    static constexpr double kRise = 4;

    // Takes `child` in; it starts hidden.
    explicit SoftReveal(QWidget* child, QWidget* parent = nullptr);

    void setRevealed(bool revealed);
    // What was asked last; the box stays on screen while it fades out.
    bool revealed() const { return m_revealed; }
    // How far the fade has come: 0 hidden, 1 fully shown.
    double progress() const { return m_progress; }
    // How far the content is drawn below its place.
    double shift() const { return kRise * (1 - m_progress); }
    QWidget* child() const { return m_child; }

private:
    void apply(double progress);

    QWidget* m_child = nullptr;
    bool m_revealed = false;
    double m_progress = 0;
    QVariantAnimation* m_fade = nullptr;
    SoftRevealEffect* m_effect = nullptr;
};

} // namespace kv
