#pragma once
// The signed-in user as a round avatar: the photo when one is known and loads, else the
// initials on a colour derived from the e-mail address; optionally with a dot at its lower
// right in the colour of the synchronisation's status.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "models/company.h"

namespace kv {

class UserAvatar : public QWidget {
    Q_OBJECT
public:
    UserAvatar(std::optional<CurrentUser> user, int size, QWidget* parent = nullptr);

    static QString initialsOf(const CurrentUser* user);
    static QColor tintOf(const CurrentUser* user);

    // The signed-in user's photo address; empty shows the initials.
    void setPhotoUrl(const QUrl& url);
    bool showsPhoto() const { return !m_photo.isNull(); }

    // A dot that overlaps the circle's edge by a pixel (so the widget is one wider and higher),
    // in the colour `dotColour` gives for the status `source` (the offline layer) publishes,
    // repainted on each `changed` of it. A source that goes away takes the dot with it.
    template <typename Source, typename Signal>
    void showSyncStatus(Source* source, Signal changed, std::function<QColor()> dotColour)
    {
        if (followSyncSource(source, std::move(dotColour)) && source)
            connect(source, changed, this, qOverload<>(&QWidget::update));
    }
    void hideSyncStatus() { followSyncSource(nullptr, nullptr); }
    bool showsSyncDot() const { return !m_syncSource.isNull(); }
    QColor syncDotColour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> fetch(QUrl url, int generation);
    // false when `source` is already followed.
    bool followSyncSource(QObject* source, std::function<QColor()> dotColour);

    std::optional<CurrentUser> m_user;
    int m_size;
    QPointer<QObject> m_syncSource;
    std::function<QColor()> m_dotColour;
    QUrl m_url;
    QImage m_photo;
    int m_generation = 0;
};

} // namespace kv
