/*
 * Loads each avatar picture through a shared store and paints it as a cropped rounded square, or
 * paints initials where there is none. The store hands out an entry at once and fills it from a
 * coroutine; the widget takes a finished entry directly or waits for its signal. Image and
 * backdrop are then held by the widget itself, so painting does not depend on the entry.
 */
#include "features/messenger/ui/messenger_avatar.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "features/messenger/logic/messenger_avatar_rules.h"
#include "kit/controls/remote_image.h"
#include "theme/palette.h"
#include "theme/tones.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr qint64 kAvatarBytes = 2 * 1024 * 1024;

} // namespace

std::optional<QColor> MessengerAvatarPictures::backdropOf(const QImage& image)
{
    // One fixed byte order, red first and alpha last, whatever format the picture was decoded to.
    // A null image converts to a null one and gets no backdrop.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull())
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(qsizetype(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), qsizetype(rgba.width()) * 4);
    switch (messenger::backdropFor(bytes)) {
    case messenger::Backdrop::Dark:
        return QColor::fromRgba(tone::kLogoBackdropDark);
    case messenger::Backdrop::White:
        return QColor::fromRgba(tone::kLogoBackdropLight);
    case messenger::Backdrop::None:
        break;
    }
    return std::nullopt;
}

// The entry may still be loading. A caller has to look at `done` before it connects: finished() is
// emitted once, so a connection made afterwards would wait for ever.
MessengerAvatarPictures::Entry* MessengerAvatarPictures::entryFor(const QString& url)
{
    const QString key = messenger::avatarKey(url);
    if (Entry* known = m_entries.value(key))
        return known;
    // Stored before it runs: avatars of the same key asking in the same frame share it.
    auto* entry = new Entry;
    entry->setParent(this);
    m_entries.insert(key, entry);
    QPointer<Entry> target(entry);
    launch(
        [target, url]() -> QCoro::Task<void> {
            // SVG drawings are read at their own width and height by the image reader.
            const std::optional<QImage> image = co_await RemoteImageLoader::shared().load(QUrl(url), kAvatarBytes);
            if (!target)
                co_return;
            if (image && !image->isNull())
                target->picture = Picture{*image, backdropOf(*image)};
            // Picture, flag, signal, in this order: whoever the signal wakes finds the result
            // complete.
            target->done = true;
            Q_EMIT target->finished();
        },
        u"messenger: avatar"_s);
    return entry;
}

MessengerAvatar::MessengerAvatar(MessengerAvatarPictures* pictures, Options options, QWidget* parent)
    : QWidget(parent), m_pictures(pictures), m_options(std::move(options))
{
    setObjectName(u"messengerAvatar"_s);
    setFixedSize(m_options.size, m_options.size);
    prepare();
}

void MessengerAvatar::setUrl(const QString& url)
{
    if (url == m_options.url)
        return;
    m_options.url = url;
    prepare();
}

QString MessengerAvatar::shownInitials() const
{
    return m_options.initials.isEmpty() ? messenger::initialsOf(m_options.name) : m_options.initials;
}

void MessengerAvatar::prepare()
{
    // Left connected, the former address finishing late would run takeEntry() on the new entry,
    // whose picture may not be in yet, and blank the one shown.
    if (m_entry)
        disconnect(m_entry, nullptr, this, nullptr);
    m_entry = nullptr;
    const QString url = m_options.url.trimmed();
    if (url.isEmpty() || !m_pictures) {
        m_shown = {};
        m_backdrop.reset();
        update();
        return;
    }
    m_entry = m_pictures->entryFor(url);
    if (m_entry->done) {
        takeEntry();
        return;
    }
    connect(m_entry, &MessengerAvatarPictures::Entry::finished, this, &MessengerAvatar::takeEntry);
}

void MessengerAvatar::takeEntry()
{
    if (!m_entry)
        return;
    // A finished entry without a picture is a failed loading: the former picture goes and the
    // initials come back.
    if (m_entry->picture) {
        m_shown = m_entry->picture->image;
        m_backdrop = m_entry->picture->backdrop;
    } else {
        m_shown = {};
        m_backdrop.reset();
    }
    update();
}

void MessengerAvatar::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, m_options.size, m_options.size);
    const qreal radius = 0.28 * m_options.size;
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    if (!m_shown.isNull()) {
        p.setClipPath(clip);
        if (m_backdrop)
            p.fillPath(clip, *m_backdrop);
        // Covers the square: cropped, never distorted.
        const QSizeF scaled = QSizeF(m_shown.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 by 100 picture in a 38 box is scaled to 76 by 38 and starts at x = -19, so 19 are
        // cut off on either side.
        const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        p.drawImage(target, m_shown);
        return;
    }
    p.fillPath(clip, palette.accentSoft());
    QFont f = font();
    f.setBold(true);
    // Size 38 gives 13 pixels. Sizes of 2 or less would round down to 0, which Qt does not accept
    // as a pixel size.
    f.setPixelSize(std::max(1, int(0.36 * m_options.size)));
    p.setFont(f);
    p.setPen(palette.accent());
    p.drawText(box, Qt::AlignCenter, shownInitials());
}

} // namespace kv
