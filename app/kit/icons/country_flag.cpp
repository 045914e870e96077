/*
 * Shows country flags from SVG files, looked up by a two-letter code through one cache that both
 * widgets share. Each paint event asks for the renderer again, so a changed code needs only a
 * repaint. Without a picture, one widget paints a themed tile with the code and the other paints
 * nothing.
 */
#include "kit/icons/country_flag.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <memory>

#include "theme/palette.h"

namespace kv {

namespace {

// The application's own pictures first, then Debian's iso-flags-svg (named the same way).
const QStringList& flagFolders()
{
    static const QStringList folders = {QStringLiteral(":/assets/flags/"),
                                        QStringLiteral("/usr/share/iso-flags-svg/country-4x3/")};
    return folders;
}

bool isTwoAsciiLetters(const QString& code)
{
    return code.size() == 2 && code.at(0) >= u'a' && code.at(0) <= u'z' && code.at(1) >= u'a' && code.at(1) <= u'z';
}

// The codes ISO 3166 leaves to private use ("aa", "qm".."qz", "xa".."xz", "zz") name no country;
// the system's flag set draws a placeholder for "zz", which would hide that the code is unknown.
bool isPrivateUseCode(const QString& code)
{
    // Reads two characters unchecked, so the letter test must come first.
    const QChar a = code.at(0), b = code.at(1);
    return code == QStringLiteral("aa") || code == QStringLiteral("zz") || a == u'x' || (a == u'q' && b >= u'm');
}

void paintFlagBox(QPainter& p, const QRectF& box, double radius, QSvgRenderer* renderer)
{
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p.save();
    p.setClipPath(clip);
    // Fills the box even when the picture is not 4:3; the overflow is cut off by the clip. The
    // mode is set on the shared renderer before each drawing.
    renderer->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
    renderer->render(&p, box);
    p.restore();
}

} // namespace

// Expects lower case: "DE" gives nullptr. The cache owns the renderer and entries are not removed,
// so callers keep a plain pointer and must not delete it.
QSvgRenderer* flagRenderer(const QString& code)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    if (!isTwoAsciiLetters(code)) // the code becomes part of a path: letters only
        return nullptr;
    if (isPrivateUseCode(code))
        return nullptr;
    const auto it = cache.constFind(code);
    if (it != cache.constEnd())
        return it->get();
    std::shared_ptr<QSvgRenderer> renderer;
    for (const QString& folder : flagFolders()) {
        const QString path = folder + code + QStringLiteral(".svg");
        if (!QFile::exists(path))
            continue;
        auto candidate = std::make_shared<QSvgRenderer>(path);
        // A file that exists but does not parse falls through to the next folder.
        if (candidate->isValid()) {
            renderer = candidate;
            break;
        }
    }
    // A miss is stored as a null entry too, so the disk is not searched on each repaint; a picture
    // installed later shows only after a restart.
    cache.insert(code, renderer);
    return renderer.get();
}

CountryFlag::CountryFlag(QString code, int width, double radius, QWidget* parent)
    : QWidget(parent), m_code(std::move(code)), m_width(width), m_radius(radius)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    // The fallback tile takes its colours from the palette, so it must follow theme changes.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

// Rounds to whole pixels: width 18 gives 13.5, so 14.
QSize CountryFlag::sizeHint() const { return {m_width, int(std::lround(m_width * 0.75))}; }

QString CountryFlag::fallbackText() const
{
    // Must match the lookup in paintEvent, or the text would disagree with what is drawn.
    const QString code = m_code.trimmed().toLower();
    return code.size() == 2 && flagRenderer(code) ? QString() : m_code.toUpper();
}

void CountryFlag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, m_width, m_width * 0.75);
    const QString code = m_code.trimmed().toLower();
    if (QSvgRenderer* renderer = code.size() == 2 ? flagRenderer(code) : nullptr) {
        paintFlagBox(p, box, m_radius, renderer);
        return;
    }
    const Palette& palette = Palette::current();
    QPainterPath tile;
    tile.addRoundedRect(box, m_radius, m_radius);
    p.fillPath(tile, palette.surfaceAlt());
    QFont font = p.font();
    // Width 20 gives 7 pixels; the floor of 1 is there because a font's pixel size must be above
    // zero.
    font.setPixelSize(std::max(1, int(std::lround(m_width * 0.36))));
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(palette.inkMuted());
    p.drawText(box, Qt::AlignCenter, m_code.toUpper());
}

PhoneCountryFlag::PhoneCountryFlag(QString code, int width, QWidget* parent)
    : QWidget(parent), m_code(std::move(code)), m_width(width)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize PhoneCountryFlag::sizeHint() const { return {m_width, int(std::lround(m_width * 0.75))}; }

void PhoneCountryFlag::setCode(const QString& code)
{
    if (code == m_code)
        return;
    m_code = code;
    update();
}

void PhoneCountryFlag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The code is lower-cased but not trimmed here, so one with spaces around it leaves the box
    // empty.
    if (QSvgRenderer* renderer = flagRenderer(m_code.toLower()))
        paintFlagBox(p, QRectF(0, 0, m_width, m_width * 0.75), 3, renderer);
}

} // namespace kv
