/*
 * Paints a file kind's icon on a rounded square, for the widget itself and for callers that bring
 * their own painter. The widget's paintEvent goes through the same static paint, so both look
 * alike. Colours are read at each paint, so a theme change needs only a repaint.
 */
#include "kit/controls/import_kind_tile.h"

#include <QPainter>

#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "theme/palette.h"
#include "theme/theme.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {
constexpr double kTileRadius = 8;
} // namespace

// The match is exact and case-sensitive: "PDF" gets the fallback icon.
QStringView importKindIcon(const QString& kind)
{
    if (kind == u"pdf")
        return icon::pictureAsPdf;
    if (kind == u"image")
        return icon::image;
    if (kind == u"xml")
        return icon::code;
    if (kind == u"zip")
        return icon::folderZip;
    return icon::insertDriveFile;
}

ImportKindTile::ImportKindTile(QString kind, int size, QWidget* parent)
    : QWidget(parent), m_kind(std::move(kind)), m_size(size)
{
    setObjectName(u"importKindTile"_s);
    setFixedSize(size, size);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void ImportKindTile::paint(QPainter& p, const QRectF& box, const QString& kind)
{
    const Palette& pal = ThemeHub::instance().palette();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.accentSoft());
    p.drawRoundedRect(box, kTileRadius, kTileRadius);
    // The side follows the width alone: a 40 by 40 box at the origin gets a 20 by 20 icon at (10,
    // 10).
    const double side = box.width() / 2.0;
    const QRectF icon(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    drawIcon(p, icon, importKindIcon(kind), pal.accent());
    p.restore();
}

void ImportKindTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_kind);
}

} // namespace kv
