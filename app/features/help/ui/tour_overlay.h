#pragma once
// What the user sees while a guided tour runs: the window dimmed but for a rounded cut-out
// around the step's target, a ring pulsing around it, the bubble with the step's texts and
// buttons beside it, an arrow from the bubble to the target and, on the last step, confetti.
// It covers the shell above the navigator (the app-lock gate stays above it), keeps the focus
// and every key of its window, runs each step's entry action, scrolls the target into view,
// and measures it again while the screen settles or the window changes size.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/help/logic/tour_geometry.h"
#include "kit/controls/card_shadow.h"
#include "util/clock.h"

class QGraphicsOpacityEffect;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVariantAnimation;

namespace kv {

class TourController;
class TourBubble;
class AccentTile;

class TourOverlay : public QWidget {
    Q_OBJECT
public:
    // Over `shell`, for `controller`, which must outlive it or end first.
    TourOverlay(TourController* controller, QWidget* shell);
    ~TourOverlay() override;

    // Tests: the waits between the moves (a turn of the event loop by default) and the later
    // re-measures (the window's timers by default).
    using Schedule = std::function<void(int ms, std::function<void()>)>;
    void setTime(SleepFor sleep, Schedule schedule);

    std::optional<QRectF> highlight() const;
    tour_geometry::Side side() const { return m_side; }
    int shownIndex() const { return m_shownIndex; }
    TourBubble* bubble() const { return m_bubble; }
    bool confettiRunning() const;
    // The step being entered is the one shown (tests wait for it).
    bool settled() const { return m_settled; }
    // Measures the target again now, without the glide.
    void retarget(bool animate);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> enterStep();
    std::optional<QRectF> measure() const;
    QWidget* target() const;
    void place();
    void handleKey(QKeyEvent* event);
    void startConfetti();
    void traceRing();

    QPointer<TourController> m_controller;
    QPointer<QWidget> m_shell;
    TourBubble* m_bubble = nullptr;
    QWidget* m_confetti = nullptr;
    QVariantAnimation* m_move = nullptr;
    QVariantAnimation* m_pulse = nullptr;
    QVariantAnimation* m_fade = nullptr;
    QVariantAnimation* m_burst = nullptr;
    SleepFor m_sleep;
    Schedule m_schedule;
    std::optional<QRectF> m_from;
    std::optional<QRectF> m_target;
    tour_geometry::Side m_side = tour_geometry::Side::center;
    int m_generation = 0;
    int m_shownIndex = 0;
    bool m_confettiFired = false;
    bool m_settled = false;
    QString m_tracedRing; // the last place of the ring told
    CardShadow m_shadow;
};

// The step's card: progress, its texts, and the buttons that move the tour.
class TourBubble : public QWidget {
    Q_OBJECT
public:
    TourBubble(TourController* controller, QWidget* parent);
    void showStep(int index);
    int naturalHeight(int width) const;
    // The height to give the bubble now: the natural one, or on its way there from the last
    // step's while the switch runs.
    int shownHeight(int width) const;
    // The progress bar's share as drawn now.
    double shownProgress() const;
    // A change of step: the progress, the content (faded and slid in from the right) and the
    // height move together over 240 ms, at once under reduced motion.
    QVariantAnimation* switchAnimation() const { return m_switch; }

Q_SIGNALS:
    // A frame of the switch: the overlay places the bubble at its height of the moment.
    void switching();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<TourController> m_controller;
    void switchFrame(double v);
    // Whether the skip button needs a row of its own for the card's inner width.
    bool skipAbove(int inner) const;
    void arrangeActions(int width);

    int m_index = -1;
    double m_progress = 0;
    double m_progressFrom = 0;
    int m_heightFrom = 0;
    QVariantAnimation* m_switch = nullptr;
    QWidget* m_content = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QLabel* m_counter;
    QToolButton* m_close;
    QScrollArea* m_scroll;
    AccentTile* m_tile;
    QLabel* m_title;
    QLabel* m_body;
    QPushButton* m_skip;
    QPushButton* m_previous;
    QPushButton* m_next;
    QGridLayout* m_actions;
    QString m_icon;
};

} // namespace kv
