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

#include <optional>

#include "models/company.h"

namespace kv {

class OfflineHub;

class UserAvatar : public QWidget {
    Q_OBJECT
public:
    UserAvatar(std::optional<CurrentUser> user, int size, QWidget* parent = nullptr);

    static QString initialsOf(const CurrentUser* user);
    static QColor tintOf(const CurrentUser* user);

    // The signed-in user's photo address; empty shows the initials.
    void setPhotoUrl(const QUrl& url);
    bool showsPhoto() const { return !m_photo.isNull(); }

    // Follows the status this hub publishes with a dot that overlaps the circle's edge by a
    // pixel (so the widget is one wider and higher); none removes the dot.
    void showSyncStatus(OfflineHub* hub);
    bool showsSyncDot() const { return !m_hub.isNull(); }
    QColor syncDotColour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> fetch(QUrl url, int generation);

    std::optional<CurrentUser> m_user;
    int m_size;
    QPointer<OfflineHub> m_hub;
    QUrl m_url;
    QImage m_photo;
    int m_generation = 0;
};

} // namespace kv
