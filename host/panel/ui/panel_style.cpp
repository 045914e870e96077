/*
 * Supplies the colours, symbols, fonts and small widgets that the panel's views share. Colours are
 * plain functions, and the palette, the style sheet, the gradient and the group tints are built
 * from them, so a change to one role reaches its users. The palette and the sheet cover different
 * ground: the palette sets colour roles on one widget, while the sheet carries rules for fields,
 * lists, scroll bars, menus and tool tips beneath a root.
 */
#include "panel_style.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <QWidget>

#include "kit/controls/motion.h"
#include "theme/style_sheet.h"

using namespace Qt::StringLiterals;

namespace kv::panel::style {

QColor sky() { return QColor(56, 189, 248); }
QColor violet() { return QColor(124, 58, 237); }
QColor violetSoft() { return QColor(167, 139, 250); }
QColor night() { return QColor(11, 16, 32); }
QColor surface() { return QColor(18, 26, 46); }
QColor line() { return QColor(35, 45, 69); }
QColor ink() { return QColor(231, 234, 243); }
QColor muted() { return QColor(154, 163, 184); }
QColor ok() { return QColor(74, 222, 128); }
QColor warn() { return QColor(251, 191, 36); }
QColor error() { return QColor(248, 113, 113); }
// White at 15 of 255, about 6 percent, so the fill lightens whatever is beneath it instead of
// hiding it. Painted over itself it gets brighter.
QColor field() { return QColor(255, 255, 255, 15); }
QColor fieldLine() { return QColor(255, 255, 255, 23); }
QColor onBrand() { return QColor(255, 255, 255); }
QColor unread() { return QColor(34, 211, 238); }

QColor group(QxHit::Group group)
{
    // There is no default label, which lets a compiler warn when a group is added without a
    // colour. The return after the switch serves values outside the enumeration.
    switch (group) {
    case QxHit::Group::sale:
        return sky();
    case QxHit::Group::purchase:
        return violetSoft();
    case QxHit::Group::credit_note:
        return QColor(244, 114, 182);
    case QxHit::Group::bank:
        return ok();
    case QxHit::Group::import:
        return warn();
    case QxHit::Group::message:
        return unread();
    case QxHit::Group::cloud:
        return QColor(129, 140, 248);
    }
    return sky();
}

QLinearGradient brand(const QRectF& area)
{
    // The end points are in the coordinates of the area, so the brush fits only a shape painted in
    // that place. Each avatar in a list therefore needs a gradient of its own.
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, sky());
    gradient.setColorAt(1, violet());
    return gradient;
}

QPixmap symbol(const QString& name, const QColor& colour, int size, qreal ratio)
{
    // The pixmap is created in device pixels: size 16 at ratio 2 gives 32 by 32, later laid out as
    // 16 by 16.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(u":/panel/"_s + name + u".svg"_s);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // SourceIn keeps the alpha of what was just rendered and replaces its colour, so the symbol's
    // shape survives and its own colours do not. The fill has to follow the render, on a pixmap
    // that started transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    painter.end();
    // Set after the drawing, so that the render and the fill above work in raw pixels and cover
    // the whole pixmap.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QIcon symbolIcon(const QString& name, const QColor& colour, int size) { return QIcon(symbol(name, colour, size)); }

void applyPalette(QWidget* widget)
{
    QPalette palette = widget->palette();
    // The three groups get the same colours so the panel does not change its look when its window
    // loses focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, night());
        palette.setColor(group, QPalette::Base, surface());
        palette.setColor(group, QPalette::AlternateBase, surface());
        palette.setColor(group, QPalette::WindowText, ink());
        palette.setColor(group, QPalette::Text, ink());
        palette.setColor(group, QPalette::ButtonText, ink());
        palette.setColor(group, QPalette::Button, surface());
        palette.setColor(group, QPalette::Highlight, sky());
        palette.setColor(group, QPalette::HighlightedText, night());
        palette.setColor(group, QPalette::PlaceholderText, muted());
        palette.setColor(group, QPalette::ToolTipBase, surface());
        palette.setColor(group, QPalette::ToolTipText, ink());
        palette.setColor(group, QPalette::Mid, line());
        palette.setColor(group, QPalette::Light, line());
        palette.setColor(group, QPalette::Dark, night());
    }
    // Has to come after the loop, which would otherwise overwrite the muted text of disabled
    // widgets with ink.
    palette.setColor(QPalette::Disabled, QPalette::Text, muted());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, muted());
    widget->setPalette(palette);
}

QFont sized(QFont font, int px, QFont::Weight weight)
{
    font.setPixelSize(px);
    font.setWeight(weight);
    return font;
}

QLabel* label(QWidget* parent, int px, int weight, const QColor& colour, bool wrap)
{
    auto* l = new QLabel(parent);
    // Names and other data are shown as typed; with automatic detection a text that looks like
    // markup would be rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    QFont font = l->font();
    font.setPixelSize(px);
    font.setWeight(QFont::Weight(weight));
    l->setFont(font);
    l->setWordWrap(wrap);
    tint(l, colour);
    return l;
}

void tint(QLabel* label, const QColor& colour) { setTextColour(label, colour); }

QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain widget paints no background by itself; without this the colour set below would not
    // appear.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    // The qualified name is needed because the local variable line hides the colour function.
    palette.setColor(QPalette::Window, style::line());
    line->setPalette(palette);
    return line;
}

void applySheet(QWidget* root)
{
    QColor selected = sky();
    selected.setAlpha(60);
    // The scroll bar is reduced to its handle: the arrow buttons get no height, and the track and
    // page areas are transparent. The handle keeps at least 24 px so it can still be grabbed in a
    // very long list.
    applyStyle(root,
               {StyleRule(u"QLineEdit"_s).transparentBackground().noBorder().color(ink()).padding(0),
                StyleRule(u"QLabel"_s).color(ink()).transparentBackground(),
                StyleRule(u"QListView"_s).transparentBackground().noBorder(),
                StyleRule(u"QPdfView"_s).background(night()).noBorder(),
                StyleRule(u"QScrollBar:vertical"_s).transparentBackground().width(6).noBorder().set(u"margin", 0),
                StyleRule(u"QScrollBar::handle:vertical"_s).background(line()).radius(3).minHeight(24),
                StyleRule(u"QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"_s).set(u"height", 0),
                StyleRule(u"QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"_s).transparentBackground(),
                StyleRule(u"QMenu"_s).background(surface()).color(ink()).border(line()),
                StyleRule(u"QMenu::item:selected"_s).background(selected),
                StyleRule(u"QToolTip"_s).background(surface()).color(ink()).border(line())});
}

int moveMs() { return Motion::reduced() ? 120 : 360; }

} // namespace kv::panel::style
