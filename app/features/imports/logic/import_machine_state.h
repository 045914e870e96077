#pragma once
// The scene beside the import panel's title, as numbers: which finished file is being fed into
// the machine and how far, how many cards wait on the belt and how much the machine hums. The
// widget only draws what this says, so the feeding order, its pace and its catching up after a
// burst of results are tested headless on a clock the test moves.
#include <QEasingCurve>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "features/imports/logic/import_batch_controller.h"
#include "util/clock.h"

namespace kv {

// Frames and the time they show: a repeating ticker for the frames and a monotonic reading.
struct AnimationClock {
    TickerFactory frames;
    std::function<std::chrono::milliseconds()> now;
};
// About sixty frames a second on the steady clock.
AnimationClock realAnimationClock();

class ImportMachineState : public QObject {
    Q_OBJECT
public:
    static constexpr int kFeedMs = 600;
    static constexpr int kFastFeedMs = 360; // when more than two results wait
    static constexpr int kHumMs = 1200;     // one way; the hum goes back and forth
    static constexpr int kHumSettleMs = 240;
    static constexpr int kMaxWaiting = 5; // older results are skipped
    static constexpr int kMaxWaitingCards = 3;
    static constexpr int kCardSlideMs = 240; // the waiting cards move to their new places
    static constexpr std::chrono::milliseconds kFrame{16};

    // `reduced` tells whether the user asked for reduced motion; it is read on every sync.
    ImportMachineState(AnimationClock clock, std::function<bool()> reduced, QObject* parent = nullptr);
    ~ImportMachineState() override;

    // What the batch says now: the items whose analysis ended, in that order, and how many run.
    void update(std::vector<ImportBatchItemPtr> finished, int running);
    // Another batch: nothing of it has been fed yet.
    void restart();
    // The scene is not shown: it stops moving and feeds nothing until shown again.
    void setShown(bool shown);
    // Runs the feed scheduler on what the batch last said.
    void sync();

    int fedCount() const { return m_fedCount; }
    const ImportBatchItemPtr& current() const { return m_current; }
    bool feeding() const { return m_feedRunning; }
    int feedDurationMs() const { return m_feedMs; }
    double feedValue() const;
    bool humming() const { return m_hum == Hum::repeating; }
    bool humSettling() const { return m_hum == Hum::settling; }
    double humValue() const;
    // How many cards wait on the belt once they have moved to their places.
    int waitingCards() const { return std::min(m_running, kMaxWaitingCards); }
    // The number of cards as the belt shows it now: between the last number and the new one
    // while the cards slide.
    double waitingShown() const;
    bool cardsSliding() const { return m_cardsSliding; }
    // Where each waiting card stands now, from the back of the stack to the front: a card
    // that comes slides out from under the one behind it and a card that goes slides back
    // under it, fading as it does.
    struct Card {
        double left = 0;
        double bottom = 0;
        double opacity = 0;
    };
    std::vector<Card> waitingCardPlaces() const;
    bool reduced() const { return m_reduced(); }

    // One frame of the scene.
    struct Frame {
        double t = 0;
        double travel = 0;
        double chew = 0;
        double stampIn = 0;
        double stampOut = 0;
        double hum = 0;
    };
    Frame frame() const;

    // The curve applied to where `t` lies between `begin` and `end`, clamped to 0..1.
    static double interval(double t, double begin, double end, const QEasingCurve& curve = QEasingCurve());
    static const QEasingCurve& standardCurve();
    static const QEasingCurve& easeOutBack();

Q_SIGNALS:
    // Something the drawing reads changed.
    void frameChanged();

private:
    enum class Hum { rest, repeating, settling };
    void tick();
    void updateTicker();
    std::chrono::milliseconds now() const { return m_clock.now(); }

    AnimationClock m_clock;
    std::function<bool()> m_reduced;
    std::unique_ptr<Ticker> m_ticker;
    std::vector<ImportBatchItemPtr> m_finished;
    int m_running = 0;
    bool m_shown = true;

    int m_fedCount = 0;
    ImportBatchItemPtr m_current;
    bool m_feedRunning = false;
    int m_feedMs = kFeedMs;
    std::chrono::milliseconds m_feedStart{0};

    Hum m_hum = Hum::rest;
    double m_humFrom = 0; // where the hum was when it last started or began settling
    std::chrono::milliseconds m_humStart{0};

    double m_cardsFrom = 0; // the number shown when the cards last began to slide
    bool m_cardsSliding = false;
    std::chrono::milliseconds m_cardsStart{0};
};

} // namespace kv
