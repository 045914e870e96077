#pragma once
// A person or company of the messenger as a small rounded square: the picture behind the
// service's address once it has loaded, else the initials on the accent's soft tint. A picture
// that is partly see-through gets a plain backdrop, dark behind a light logo, white behind a
// dark one.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace kv {

struct MessengerAvatarPicture {
    QImage image;
    std::optional<QColor> backdrop;
};

// One loading of a picture, shared by every avatar of the same key.
class MessengerAvatarLoading : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool done = false;
    std::optional<MessengerAvatarPicture> picture; // none: failed
Q_SIGNALS:
    void finished();
};

// The pictures of the avatars, each address (by its picture key) loaded once while the owner
// lives, a failure kept as a failure. Its owner hands it to every avatar it shows.
class MessengerAvatarPictures : public QObject {
    Q_OBJECT
public:
    using Picture = MessengerAvatarPicture;
    using Entry = MessengerAvatarLoading;

    explicit MessengerAvatarPictures(QObject* parent = nullptr) : QObject(parent) {}
    Entry* entryFor(const QString& url);
    // The backdrop of a decoded picture.
    static std::optional<QColor> backdropOf(const QImage& image);

private:
    QHash<QString, Entry*> m_entries;
};

class MessengerAvatar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString url;
        QString name;
        QString initials; // empty: computed from the name
        int size = 38;
    };
    MessengerAvatar(MessengerAvatarPictures* pictures, Options options, QWidget* parent = nullptr);

    // A new address prepares the picture again; the one shown stays until the new one is ready.
    void setUrl(const QString& url);
    bool showsPicture() const { return !m_shown.isNull(); }
    QString shownInitials() const;

    QSize sizeHint() const override { return {m_options.size, m_options.size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void prepare();
    void takeEntry();

    QPointer<MessengerAvatarPictures> m_pictures;
    Options m_options;
    QPointer<MessengerAvatarPictures::Entry> m_entry;
    QImage m_shown;
    std::optional<QColor> m_backdrop;
};

} // namespace kv
