#pragma once
// The update offered: its version, its notes (plain text, in a tinted box) and, for a copy we
// installed ourselves, the button that downloads, verifies and installs it and restarts into
// it. A copy someone else installed (a system package, the build tree) is only told about it.
// While an update runs, neither a click beside the dialog nor Escape closes it: its failure
// must stay in view.
#include <QPointer>
#include <QString>

#include <functional>

#include <QCoro/QCoroTask>

#include "features/account_security/logic/update/update_installer.h"
#include "kit/dialogs/wide_alert_dialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kv {

class ToneLabel;

// What the dialog does with the offer: install it (reporting bytes and total) and restart
// into it. No install: the copy is managed elsewhere and the dialog informs only.
struct UpdateRun {
    std::function<QCoro::Task<UpdateFailure>(std::function<void(qint64, qint64)> progress)> install;
    std::function<void()> restart;
};

class UpdateDialog : public WideAlertDialog {
    Q_OBJECT
public:
    UpdateDialog(UpdateOffer offer, UpdateRun run, QWidget* parent = nullptr);

    bool busy() const { return m_busy; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> update();
    void setProgress(qint64 received, qint64 total);
    void refresh();
    void applyTexts();

    UpdateOffer m_offer;
    UpdateRun m_run;
    bool m_busy = false;
    bool m_failed = false;
    double m_progress = 0;
    QLabel* m_body = nullptr;
    QWidget* m_notes = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_downloading = nullptr;
    ToneLabel* m_error = nullptr;
    QPushButton* m_later = nullptr;
    QPushButton* m_now = nullptr;
};

// Opens the dialog over `context`'s window and completes when it closes.
QCoro::Task<void> showUpdateDialog(QWidget* context, UpdateOffer offer, UpdateRun run);

} // namespace kv
