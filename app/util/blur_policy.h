#pragma once
// Whether modals may blur what lies behind them, and the run-wide switch that turns the blur off
// after slow openings. Pure and headless: the widgets measure paint times and report them here.
#include <QList>

namespace kv {

class BlurPolicy {
public:
    // Openings whose median frame time is above this are slow (equal is not).
    static constexpr double slowFrameMs = 20.0;
    // Fewer samples than this say nothing about the machine.
    static constexpr int minSamples = 4;
    // A non-nested modal samples this many frames of its opening, then reports them.
    static constexpr int framesPerOpening = 12;

    // The one policy of the process.
    static BlurPolicy& instance();

    // Median (the upper one for an even count) strictly above 20 ms; fewer than four: not slow.
    static bool isSlow(const QList<double>& frameMs);

    // Counts slow openings in a row; two in a row switch the blur off for the rest of the run.
    void recordOpening(const QList<double>& frameMs);

    struct Inputs {
        bool modalBlurPreference = true; // the user's modal-blur appearance choice
        bool nested = false;             // another backdrop route is already open
        bool platformReducesMotion = false;
        bool platformHighContrast = false;
    };
    bool allowed(const Inputs& in) const;

    // Backdrop routes currently installed.
    int openCount() const { return m_openCount; }
    // Installs a route and answers whether it is nested (another one was already open).
    bool install()
    {
        const bool nested = m_openCount > 0;
        ++m_openCount;
        return nested;
    }
    void dispose()
    {
        if (m_openCount > 0)
            --m_openCount;
    }

    int slowStreak() const { return m_slowStreak; }
    bool disabledForRun() const { return m_disabledForRun; }

    // Tests start from a fresh run.
    void resetForTest() { *this = BlurPolicy{}; }

private:
    int m_openCount = 0;
    int m_slowStreak = 0;
    bool m_disabledForRun = false;
};

} // namespace kv
