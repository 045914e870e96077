#include "kit/icons/icon.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QtGlobal>

#include <algorithm>
#include <cassert>
#include <optional>

#include "kit/icons/material_icon_table.h"
#include "theme/follow_theme.h"

namespace kv {

namespace {

// Opacity of a disabled icon, as the painted icons had it.
constexpr double kDisabledOpacity = 0.38;

const QHash<QStringView, char16_t>& codepoints()
{
    static const QHash<QStringView, char16_t> table = [] {
        QHash<QStringView, char16_t> out;
        out.reserve(qsizetype(materialicons::kCodepointCount));
        for (std::size_t i = 0; i < materialicons::kCodepointCount; ++i)
            out.insert(QStringView(materialicons::kCodepoints[i].name), materialicons::kCodepoints[i].code);
        return out;
    }();
    return table;
}

// The font's family once it is loaded; empty when it could not be (said once).
const QString& iconFamily()
{
    static const QString family = [] {
        const QString path = QString::fromUtf8(materialicons::kFontPath);
        const int id = QFile::exists(path) ? QFontDatabase::addApplicationFont(path) : -1;
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qWarning("The icon font %s could not be loaded (package fonts-material-design-icons-iconfont): "
                     "icons are not drawn.",
                     qUtf8Printable(path));
            return QString();
        }
        return families.first();
    }();
    return family;
}

std::optional<char16_t> lookUp(QStringView name)
{
    const char16_t code = iconCodepoint(name);
    // Every name the code draws is in kit/icons/icon_names.h and checked against the font.
    assert(code != 0 && "an icon name the Material Icons font does not have");
    if (code == 0)
        return std::nullopt;
    return code;
}

class FontIconEngine : public QIconEngine {
public:
    FontIconEngine(QString name, std::optional<PaletteRole> role, QColor colour)
        : m_name(std::move(name)), m_role(role), m_colour(std::move(colour))
    {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor colour = m_role ? roleColour(Palette::current(), *m_role) : m_colour;
        if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * kDisabledOpacity);
        drawIcon(*painter, QRectF(rect), m_name, colour);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // `size` is in device pixels (QIcon::pixmap multiplies by the ratio before asking).
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), (QSizeF(size) / scale).toSize()), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new FontIconEngine(m_name, m_role, m_colour); }
    QString key() const override { return QStringLiteral("kv-material-icon"); }
    QString iconName() override { return m_name; }

private:
    QString m_name;
    std::optional<PaletteRole> m_role;
    QColor m_colour;
};

// What a label shows through setIconPixmap, kept on the label: the picture a theme change draws
// again is the latest one asked for, however often the label's icon changed.
constexpr const char* kFollowedIcon = "kvFollowedIcon";
constexpr const char* kFollowedRole = "kvFollowedIconRole";
constexpr const char* kFollowedSide = "kvFollowedIconSide";

void drawFollowedIcon(QLabel* label)
{
    const QString name = label->property(kFollowedIcon).toString();
    const auto role = PaletteRole(label->property(kFollowedRole).toInt());
    const int side = label->property(kFollowedSide).toInt();
    label->setPixmap(makeIcon(name, role).pixmap(side, side));
}

} // namespace

void setIconPixmap(QLabel* label, QStringView name, PaletteRole role, int side)
{
    const bool following = label->property(kFollowedIcon).isValid();
    label->setProperty(kFollowedIcon, name.toString());
    label->setProperty(kFollowedRole, int(role));
    label->setProperty(kFollowedSide, side);
    if (following)
        drawFollowedIcon(label);
    else
        followTheme(label, [label] { drawFollowedIcon(label); });
}

char16_t iconCodepoint(QStringView name) { return codepoints().value(name, 0); }

bool iconFontLoaded() { return !iconFamily().isEmpty(); }

void drawIcon(QPainter& painter, const QRectF& box, QStringView name, PaletteRole role)
{
    drawIcon(painter, box, name, roleColour(Palette::current(), role));
}

void drawIcon(QPainter& painter, const QRectF& box, QStringView name, const QColor& colour)
{
    const std::optional<char16_t> code = lookUp(name);
    const double side = std::min(box.width(), box.height());
    if (!code || side <= 0 || !iconFontLoaded())
        return;
    QFont font(iconFamily());
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    font.setHintingPreference(QFont::PreferNoHinting);
    // The glyphs fill the em square: a font of the box's size draws the 24-unit grid in it.
    // Pixel sizes are whole, so a fractional box scales the painter instead.
    const int pixels = std::max(1, qRound(side));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(box.center());
    if (pixels != side)
        painter.scale(side / pixels, side / pixels);
    font.setPixelSize(pixels);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(-pixels / 2.0, -pixels / 2.0, pixels, pixels), Qt::AlignCenter, QString(QChar(*code)));
    painter.restore();
}

QIcon makeIcon(QStringView name, PaletteRole role)
{
    lookUp(name);
    return QIcon(new FontIconEngine(name.toString(), role, QColor()));
}

QIcon makeIcon(QStringView name, const QColor& colour)
{
    lookUp(name);
    return QIcon(new FontIconEngine(name.toString(), std::nullopt, colour));
}

} // namespace kv
