/*
 * Paints a round avatar from one of two sources, a loaded photo or initials on a tint, with an
 * optional status dot on top. setPhotoUrl() starts the coroutine fetch(), and a generation counter
 * makes sure that the latest address wins. followSyncSource() ties the dot, the widget's size and
 * the repaint connections to one watched object, and lets go of them when it is replaced or
 * destroyed.
 */
#include "kit/controls/user_avatar.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>

#include "kit/controls/party_avatar.h"
#include "kit/controls/remote_image.h"
#include "theme/palette.h"

namespace kv {

namespace {
constexpr int kSyncDotOverlap = 1;
constexpr qreal kSyncDotShare = 0.34;
constexpr qreal kSyncDotRing = 2;

// tintOf() picks by position, so reordering or resizing this table changes the colours users
// already have.
constexpr QRgb kUserColours[6] = {0xFF0369A1, 0xFF6D28D9, 0xFF047857, 0xFFB45309, 0xFFBE185D, 0xFF4338CA};

// One character, never half a surrogate pair.
QString firstCharacter(const QString& text)
{
    if (text.isEmpty())
        return QString();
    return text.left(text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1);
}
} // namespace

// Words that do not start with a letter or digit are dropped, then the first and last remaining
// give the initials: "Ada (Bo) Cole" becomes "AC" and "Ada" becomes "A". Without a usable word the
// e-mail's first character serves, and after that a middle dot.
QString UserAvatar::initialsOf(const CurrentUser* user)
{
    if (!user)
        return QStringLiteral("\u00b7");
    QStringList words;
    for (const QString& w :
         user->name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const uint first =
            w.at(0).isHighSurrogate() && w.size() > 1 ? QChar::surrogateToUcs4(w.at(0), w.at(1)) : w.at(0).unicode();
        if (QChar::isLetterOrNumber(first))
            words << w;
    }
    if (!words.isEmpty()) {
        QString out = firstCharacter(words.front());
        if (words.size() >= 2)
            out += firstCharacter(words.back());
        return out.toUpper();
    }
    if (!user->email.isEmpty())
        return firstCharacter(user->email).toUpper();
    return QStringLiteral("\u00b7");
}

QColor UserAvatar::tintOf(const CurrentUser* user)
{
    QString key;
    if (user)
        key = !user->email.isEmpty() ? user->email : user->name;
    // The key's UTF-16 units are added up: "ab" gives 97 + 98 = 195, and 195 % 6 = 3 picks the
    // fourth colour. An empty key gives the first.
    quint64 sum = 0;
    for (const QChar c : key)
        sum += c.unicode();
    return QColor::fromRgba(kUserColours[sum % 6]);
}

UserAvatar::UserAvatar(std::optional<CurrentUser> user, int size, QWidget* parent)
    : QWidget(parent), m_user(std::move(user)), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

// Returning false for the source already followed keeps showSyncStatus() from connecting its
// signal twice; the new dotColour is then dropped as well.
bool UserAvatar::followSyncSource(QObject* source, std::function<QColor()> dotColour)
{
    if (m_syncSource == source)
        return false;
    if (m_syncSource)
        disconnect(m_syncSource, nullptr, this, nullptr);
    m_syncSource = source;
    m_dotColour = source ? std::move(dotColour) : nullptr;
    // The QPointer is already null when destroyed() arrives, so sizeHint() answers without the
    // dot's extra pixel.
    if (source)
        connect(source, &QObject::destroyed, this, [this] { setFixedSize(sizeHint()); });
    setFixedSize(sizeHint());
    update();
    return true;
}

QColor UserAvatar::syncDotColour() const { return m_syncSource && m_dotColour ? m_dotColour() : QColor(); }

QSize UserAvatar::sizeHint() const
{
    const int side = m_syncSource ? m_size + kSyncDotOverlap : m_size;
    return {side, side};
}

void UserAvatar::setPhotoUrl(const QUrl& url)
{
    if (url == m_url)
        return;
    m_url = url;
    // Raised for an empty address too, so a load still running cannot bring the old photo back.
    ++m_generation;
    m_photo = QImage();
    update();
    if (!url.isEmpty())
        fetch(url, m_generation);
}

QCoro::Task<void> UserAvatar::fetch(QUrl url, int generation)
{
    QPointer<UserAvatar> self(this);
    const auto image = co_await RemoteImageLoader::shared().load(url);
    // self is tested first, as m_generation may not be read once the widget is gone. If A is
    // replaced by B, A's late reply carries 1 against 2 and is dropped.
    if (!self || generation != m_generation)
        co_return;
    m_photo = image.value_or(QImage());
    update();
}

void UserAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, m_size, m_size);
    QPainterPath circle;
    circle.addEllipse(box);
    if (!m_photo.isNull()) {
        p.save();
        p.setClipPath(circle);
        detail::paintCover(p, box, m_photo);
        p.restore();
    } else {
        const CurrentUser* user = m_user ? &*m_user : nullptr;
        p.fillPath(circle, tintOf(user));
        detail::paintInitials(p, box, initialsOf(user), m_size, Qt::white, 700, 0.2);
    }
    if (!m_syncSource)
        return;
    const qreal dot = m_size * kSyncDotShare;
    const qreal end = m_size + kSyncDotOverlap;
    // For a size of 40 the dot is 13.6 wide and spans 27.4 to 41, one pixel past the circle.
    const QRectF dotBox(end - dot, end - dot, dot, dot);
    p.setPen(QPen(Palette::current().surface(), kSyncDotRing));
    p.setBrush(syncDotColour());
    // The ring is drawn inside the dot's box, so the dot keeps its size.
    p.drawEllipse(dotBox.adjusted(kSyncDotRing / 2, kSyncDotRing / 2, -kSyncDotRing / 2, -kSyncDotRing / 2));
}

} // namespace kv
