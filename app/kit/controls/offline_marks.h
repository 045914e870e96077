#pragma once
// What the views show of the offline layer: the strip above the dossier list and the workspace
// while the service is out of reach (or answers come from the device), and the badge of a
// record that waits in the outbox. They show what their owner reads from the layer.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "kit/controls/small_controls.h"

class QPushButton;
class QVariantAnimation;

namespace kv {

// What the strip says of the offline layer at one moment.
struct OfflineStrip {
    bool shown = false;
    QString text; // on one line, dates written in the zone asked for
    // What the debug line tells of the layer along with it.
    bool online = true;
    int pending = 0;
};
// Reads the strip from the offline layer, its dates in `zone`; none there: a strip not shown.
using ReadOfflineStrip = std::function<OfflineStrip(const QString& zone)>;

// The strip above the dossier list and the workspace: shown while the service is out of reach
// or answers come from the device, with what the layer says about it on one line, cut with an
// ellipsis, and the link "help.learn_more" to the help page "offline/overview". Its owner reads
// the layer for it and calls refresh() on each change; without a read it takes no room.
// Appearing, leaving and changes of height slide over kAnimationMs from the top.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 240;
    static constexpr double kFillOpacity = 0.12;
    static inline const QString kHelpPage = QStringLiteral("offline/overview");

    // `zone` gives the user's time zone for the dates it writes (none: the default zone).
    OfflineBanner(ReadOfflineStrip read, std::function<QString()> zone, QWidget* parent = nullptr);

    // Reads the layer again (it announced a change).
    void refresh() { rebuild(); }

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

    ReadOfflineStrip m_read;
    std::function<QString()> m_zone;
    QPushButton* m_link = nullptr;
    QVariantAnimation* m_slide = nullptr;
    QString m_text;
    bool m_shown = false;
    bool m_built = false;
};

// "offline.pending_badge" in the warning colour with a cloud-upload icon and the hint
// "offline.pending_badge_hint" as its tooltip.
class PendingSyncBadge : public StatusBadge {
    Q_OBJECT
public:
    explicit PendingSyncBadge(QWidget* parent = nullptr);
};

} // namespace kv
