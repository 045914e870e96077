#pragma once
// The floating view of the user's export jobs at the window's bottom-right corner: a pill that
// sums them up, or a panel that lists them with their progress and actions. It keeps nothing of
// its own: what shows, opened or hidden, is the registry's. While it shows nothing it takes no
// room, so every click reaches the screen below.
#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "features/exports/logic/export_jobs.h"
#include "util/clock.h"

class QGraphicsOpacityEffect;
class QPixmap;

namespace kv {

class ExportJobsDock : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 250;
    static constexpr int kBadgeTurnMs = 1600;
    static constexpr int kMotionMs = 320;

    // `parent` is the window's frame the dock floats over; `now` the clock of the estimates.
    // Without a registry yet (the session's user is not known) it shows nothing.
    ExportJobsDock(ExportJobs* jobs, QWidget* parent, Now now = {});
    void setJobs(ExportJobs* jobs);

    enum class Form { none, pill, panel };
    Form form() const { return m_form; }
    // The ticker of the running estimates; active only while a job is.
    bool ticking() const { return m_ticker.isActive(); }
    // Rebuilds what the ticker moves, as one tick does.
    void tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void place();
    QWidget* makePill();
    QWidget* makePanel();
    QWidget* makeRow(const ExportJobInfo& job);
    // The change of form: the old form's picture leaves from `where`, the new one comes in.
    void leave(const QPixmap& picture, const QRect& where);
    void enter();

    QPointer<ExportJobs> m_jobs;
    Now m_now;
    Form m_form = Form::none;
    QWidget* m_content = nullptr;
    QTimer m_ticker;
    QGraphicsOpacityEffect* m_fade = nullptr;
    // The picture of the form coming in, over the dock while it does.
    QPointer<QWidget> m_entering;
    // The shell's corner the pill sits in, when the dock floats over a shell.
    QPointer<QWidget> m_corner;
};

} // namespace kv
