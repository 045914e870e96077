#pragma once
// The application's guided tour: it asks whether to take it on the demonstration firm or on
// the user's own dossiers, opens and leaves the demonstration for the user, moves between the
// dossier list and a dossier as the steps ask, records the progress in the tour state, pauses
// when the dossier is left mid-way or the session ends, and starts once by itself in a
// demonstration dossier. One per window; what it asks of the window is a `TourWorld`.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/help/logic/tour_engine.h"
#include "util/app_preferences.h"
#include "util/clock.h"
#include "util/notifier.h"

namespace kv {

enum class TourScope { demo, own };

class TourWorld {
public:
    virtual ~TourWorld() = default;
    virtual bool isPhone() const = 0;
    virtual bool demoActive() const = 0;
    // None: cancelled or dismissed.
    virtual QCoro::Task<std::optional<TourScope>> askScope() = 0;
    virtual void closeHelp() = 0;
    // Back to the window's first page, closing an open dossier.
    virtual void popToFirst() = 0;
    // Each throws when the service refuses or cannot be reached.
    virtual QCoro::Task<void> startDemo() = 0;
    virtual QCoro::Task<void> exitDemo() = 0;
    virtual void notify(const QString& key) = 0;

    // What the dossier list and the workspace offer while shown. A dossier is open while
    // `selectTab` is offered.
    virtual bool dossierOpen() const = 0;
    virtual QCoro::Task<void> openFirstCompany() = 0;
    virtual QCoro::Task<void> closeCompany() = 0;
    // Whether the open dossier selected the tab (false when it has no such tab or none is open).
    virtual QCoro::Task<bool> selectTab(const QString& tab) = 0;
};

// The offer rule: pending is offered, declined and done are not; later is offered when it has
// no time, not again in the run it was chosen in, and else once 24 hours have passed.
bool shouldOfferTour(const TourState& state, const QDateTime& now, const QDateTime& sessionStart);
// A run left before its end: a step reached beyond the first, neither done nor declined.
bool isUnfinishedTour(const TourState& state);

class TourRunner : public QObject {
    Q_OBJECT
public:
    TourRunner(TourEngine& engine, TourWorld& world, AppPreferences& preferences, QObject* parent = nullptr);
    ~TourRunner() override;

    // Tests move time themselves: `sleep` waits, `now` says the time (local), both together.
    void setTime(SleepFor sleep, Now now);

    int length() const;
    Notifier<bool> running{false};
    // Taken the first time it is read in this run.
    QDateTime sessionStart();

    QCoro::Task<void> start();
    bool shouldOffer();
    void later();
    void decline();
    // The workspace's dossier has loaded and is the current page.
    QCoro::Task<void> offerInCompany();
    // The workspace went away.
    void onCompanyClosed();
    // Stops without recording: the next start resumes where this one was.
    void pause();

    TourController* controller() const { return m_controller.data(); }

private:
    void begin(bool startedDemo, int index);
    QCoro::Task<void> finished(bool completed);
    std::vector<TourStep> buildSteps();
    QCoro::Task<void> toCompanies();
    QCoro::Task<void> toCompany(std::optional<QString> tab, std::optional<QString> fallbackTab);
    QCoro::Task<void> waitUntil(std::function<bool()> condition, std::chrono::milliseconds limit);
    QCoro::Task<void> delay(std::chrono::milliseconds ms);

    TourEngine& m_engine;
    TourWorld& m_world;
    AppPreferences& m_preferences;
    SleepFor m_sleep;
    Now m_now;
    std::optional<QDateTime> m_sessionStart;
    QPointer<TourController> m_controller;
    bool m_starting = false; // between a start and its launch (the scope question, the demonstration)
    bool m_paused = false;
    bool m_startedDemo = false;
    bool m_startedOnce = false;
};

} // namespace kv
