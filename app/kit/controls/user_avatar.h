#pragma once
// The signed-in user as a round avatar: the photo when one is known and loads, else the
// initials on a colour derived from the e-mail address.
#include <QColor>
#include <QImage>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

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

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> fetch(QUrl url, int generation);

    std::optional<CurrentUser> m_user;
    int m_size;
    QUrl m_url;
    QImage m_photo;
    int m_generation = 0;
};

} // namespace kv
