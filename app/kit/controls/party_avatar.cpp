/*
 * Draws a party as a rounded square showing a loaded picture or, without one, initials on a tint
 * of a colour computed from the name. rebuild() asks the logo table for an address and, when it
 * differs from the last one, drops the picture or starts fetch(), which fills m_image later;
 * paintEvent() chooses by whether that image is null. m_generation ties each load to the address
 * it was started for. Initials and colour depend on the name alone, so paintInitialsAvatar() works
 * without a widget.
 */
#include "kit/controls/party_avatar.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>

#include "kit/controls/drawn_looks.h"
#include "kit/controls/remote_image.h"
#include "models/party_logo_table.h"
#include "theme/palette.h"

namespace kv {

namespace {

// colorOf() indexes this by a hash modulo 10, so length and modulus change together; reordering
// the entries gives parties other colours.
constexpr QRgb kPartyColours[10] = {0xFF6366F1, 0xFF10B981, 0xFFF59E0B, 0xFFEC4899, 0xFF0EA5E9,
                                    0xFF8B5CF6, 0xFFEF4444, 0xFF14B8A6, 0xFFF97316, 0xFF3B82F6};

const QStringList& legalFormWords()
{
    static const QStringList words =
        QStringLiteral("sa nv srl sprl bv bvba sc scrl asbl vzw sas sarl gmbh ltd inc cv comm sca snc srls")
            .split(u' ');
    return words;
}

// The first `count` user-perceived characters.
QString leadingGraphemes(const QString& text, int count)
{
    // Counting graphemes keeps a surrogate pair or an accented letter whole. The finder answers -1
    // past the end, so a shorter text comes back complete.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

namespace detail {

void paintInitials(QPainter& p, const QRectF& box, const QString& text, double size, const QColor& colour, int weight,
                   double letterSpacing)
{
    QFont font = p.font();
    font.setPixelSize(std::max(1, int(std::lround(size * 0.38))));
    font.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

void paintCover(QPainter& p, const QRectF& box, const QImage& image)
{
    // A 200x100 image in a 40x40 box becomes 80x40 and starts 20 px left of it. Nothing is clipped
    // here; the caller sets the clip first.
    const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
                        scaled.height());
    p.drawImage(target, image);
}

} // namespace detail

// "Blue & Door SRL" gives BD: the ampersand turns into a blank and the legal form is dropped. The
// single word "Mid-Town" gives MI, and a name of nothing but legal forms a question mark.
QString PartyAvatar::initials(const std::optional<QString>& name)
{
    QString cleaned = name.value_or(QString());
    // The loop sees UTF-16 units, so surrogate halves must pass or characters outside the basic
    // plane would be blanked.
    for (QChar& c : cleaned)
        if (!c.isLetterOrNumber() && !c.isSpace() && c != u'\'' && c != u'-' && !c.isSurrogate() && !c.isMark())
            c = u' ';
    // Lists paint an avatar on every row: the expression is compiled once.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList words;
    for (const QString& w : cleaned.split(blanks, Qt::SkipEmptyParts))
        if (!legalFormWords().contains(w.toLower()))
            words << w;
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return leadingGraphemes(words.front(), 2).toUpper();
    return (leadingGraphemes(words.at(0), 1) + leadingGraphemes(words.at(1), 1)).toUpper();
}

QColor PartyAvatar::colorOf(const std::optional<QString>& name)
{
    // Case and outer blanks do not count. "ab" gives 97 * 31 + 98 = 3105, hence entry 5; an empty
    // name gives entry 0.
    quint32 h = 0;
    for (const QChar c : name.value_or(QString()).trimmed().toLower())
        h = (h * 31u + c.unicode()) & 0x7FFFFFFFu;
    return QColor::fromRgba(kPartyColours[h % 10]);
}

PartyAvatar::PartyAvatar(QString name, std::optional<QString> id, int size, QWidget* parent)
    : PartyAvatar(std::move(name), std::move(id), size, nullptr, parent)
{}

PartyAvatar::PartyAvatar(QString name, std::optional<QString> id, int size, PartyLogoTable* logos, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_id(std::move(id)), m_size(size), m_logos(logos)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    if (m_logos) {
        connect(&m_logos->map, &NotifierBase::changed, this, &PartyAvatar::rebuild);
        // The table goes with its session; the avatar may outlive it for a moment.
        connect(&m_logos->map, &QObject::destroyed, this, [this] {
            // Cleared before rebuild(), which would otherwise call lookup() on a table being
            // destroyed.
            m_logos = nullptr;
            rebuild();
        });
    }
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    rebuild();
}

void PartyAvatar::rebuild()
{
    const QString url = m_logos ? m_logos->lookup(m_id, m_name).value_or(QString()) : QString();
    if (url == m_url)
        return;
    m_url = url;
    // Raised for an emptied address too, so a load still under way cannot bring the old logo back.
    ++m_generation;
    if (url.isEmpty()) {
        m_image = QImage();
        update();
        return;
    }
    // The previous picture stays while the new one loads.
    fetch(url, m_generation);
}

QCoro::Task<void> PartyAvatar::fetch(QString url, int generation)
{
    QPointer<PartyAvatar> self(this);
    const auto image = co_await RemoteImageLoader::shared().load(QUrl(url));
    // The pointer is tested first because m_generation belongs to a widget that may be gone. Going
    // from address A to B and back makes three generations, so the first load of A is dropped too.
    if (!self || generation != m_generation)
        co_return;
    m_image = image.value_or(QImage());
    update();
}

void PartyAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, m_size, m_size);
    const double radius = m_size * 0.32;
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    if (!m_image.isNull()) {
        p.setClipPath(clip);
        detail::paintCover(p, box, m_image);
        return;
    }
    paintInitialsAvatar(p, box, m_name);
}

void PartyAvatar::paintInitialsAvatar(QPainter& p, const QRectF& box, const QString& name)
{
    const Palette& palette = Palette::current();
    const bool dark = palette.roles.dark;
    const QColor base = colorOf(name);
    const QString letters = initials(name);
    const QFont font = p.font();
    // The key holds what the lambda draws from besides the box: letters, colour, theme and font.
    // Leaving one out would give two different looks the same key.
    const QString look = letters + u'\n' + QString::number(base.rgba(), 16) + (dark ? u'd' : u'l') + font.key();
    drawOnce(p, box, look, [&](QPainter& g, const QRectF& inImage) {
        g.setFont(font);
        const double radius = inImage.width() * 0.32;
        QPainterPath clip;
        clip.addRoundedRect(inImage, radius, radius);
        QColor fill = base;
        fill.setAlphaF(dark ? 0.22f : 0.14f);
        g.setRenderHint(QPainter::Antialiasing);
        g.fillPath(clip, fill);
        const QColor ink = mix(base, dark ? QColor(Qt::white) : QColor(Qt::black), dark ? 0.35 : 0.20);
        detail::paintInitials(g, inImage, letters, inImage.width(), ink);
    });
}

} // namespace kv
