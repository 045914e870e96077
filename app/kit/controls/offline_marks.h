#pragma once
// What the views show of the offline layer: the strip above the dossier list and the workspace
// while the service is out of reach (or answers come from the device), the status line of the
// synchronisation, the badge of a record that waits in the outbox, and the undo of a deletion that moved a record to the dossier's trash
// (the bar that offers it and the undo itself, which drops a deletion still waiting in the
// outbox rather than asking the service to restore what it never deleted).
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>

#include "kit/controls/small_controls.h"
#include "offline/offline_texts.h"

class QPushButton;
class QVariantAnimation;

namespace kv {

class MessageBar;
class OfflineHub;

// The strip above the dossier list and the workspace: shown while the service is out of reach
// or answers come from the device, with what the hub says about it (offlineBannerParts) on one
// line, cut with an ellipsis, and the link "help.learn_more" to the help page
// "offline/overview". It follows the hub's status and cache notice; without a hub it takes no
// room. Appearing, leaving and changes of height slide over kAnimationMs from the top.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 240;
    static constexpr double kFillOpacity = 0.12;
    static inline const QString kHelpPage = QStringLiteral("offline/overview");

    // Follows the hub of this run; `zone` gives the user's time zone for the dates it writes
    // (none: the default zone).
    explicit OfflineBanner(std::function<QString()> zone = {}, QWidget* parent = nullptr);
    // Follows `hub` (none: no offline layer).
    OfflineBanner(OfflineHub* hub, std::function<QString()> zone, QWidget* parent = nullptr);

    // Whether the strip is (or is sliding to be) shown, and its full text.
    bool isShown() const { return m_shown; }
    const QString& text() const { return m_text; }
    QPushButton* helpLink() const { return m_link; }
    // The height the strip is sliding towards.
    int targetHeight() const { return m_shown ? contentHeight() : 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void slideTo(int height);
    void applyColours();
    int contentHeight() const;
    void placeLink();

    QPointer<OfflineHub> m_hub;
    std::function<QString()> m_zone;
    QPushButton* m_link = nullptr;
    QVariantAnimation* m_slide = nullptr;
    QString m_text;
    bool m_shown = false;
    bool m_built = false;
};

// The status of the synchronisation as the account menu shows it: a dot and one line of text
// (syncStatusText), both in the colour of syncStatusTone. Follows the hub of this run, or
// reads as online without one.
class SyncStatusLabel : public QWidget {
    Q_OBJECT
public:
    explicit SyncStatusLabel(QWidget* parent = nullptr);
    SyncStatusLabel(OfflineHub* hub, QWidget* parent);

    static QString text(const SyncSnapshot& status) { return syncStatusText(status); }
    // The theme's colour of the tone: error, accent, success or warning.
    static QColor color(const SyncSnapshot& status);

    const QString& shownText() const { return m_text; }
    QColor shownColour() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    SyncSnapshot current() const;

    QPointer<OfflineHub> m_hub;
    QString m_text;
};

// "offline.pending_badge" in the warning colour with a cloud-upload icon and the hint
// "offline.pending_badge_hint" as its tooltip.
class PendingSyncBadge : public StatusBadge {
    Q_OBJECT
public:
    explicit PendingSyncBadge(QWidget* parent = nullptr);
};

// How long the trash bar offers its undo.
inline constexpr std::chrono::seconds kTrashSnackTime{8};

using UndoStep = std::function<QCoro::Task<void>()>;

// Shows "trash.moved" with the action "common.cancel" in the window of `context`. The action
// awaits `undo`; when it succeeds it calls `afterRestore` (while `context` still exists) and
// says "trash.restored", when it fails "trash.restore_failed" followed by the failure's text.
// Nothing is shown (and nullptr given) when `context` has no window to show a bar in.
MessageBar* showTrashSnack(QWidget* context, std::function<void()> afterRestore, UndoStep undo);

// Undoes the deletion of record `id` of `resource` in dossier `company`: a deletion that still
// waits in the signed-in user's outbox is dropped (the service never hears of it); otherwise,
// and when the deletion reached the service meanwhile, `restore` asks the service to bring the
// record back from the trash. Failures of `restore` reach the caller.
QCoro::Task<void> undoDeletion(QString company, std::int64_t id, QString resource, UndoStep restore);
// The same with a given offline layer (none: there is none).
QCoro::Task<void> undoDeletion(OfflineHub* hub, QString company, std::int64_t id, QString resource, UndoStep restore);

} // namespace kv
