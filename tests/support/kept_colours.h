#pragma once
// What a theme change left behind: the widgets under `root` whose own style sheet, a palette set
// on them by hand, or a picture drawn into a pixmap (a label's picture, a button's icon) still
// holds a colour of the former theme that the theme now in force does not have (a text, a
// ground, a line or a glyph's colour baked in when the widget was made).
#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>

#include "support/wait.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"

namespace kvtest {

// The grounds, lines and inks of a theme: no fixed tone stands in for them.
inline constexpr kv::PaletteRole kGroundsAndInks[] = {
    kv::PaletteRole::background,   kv::PaletteRole::surface, kv::PaletteRole::surfaceAlt, kv::PaletteRole::border,
    kv::PaletteRole::borderStrong, kv::PaletteRole::ink,     kv::PaletteRole::inkMuted};
// Its accent and status colours, which a fixed tone may equal (the tones of status badges and
// amounts are the light themes' own status colours).
inline constexpr kv::PaletteRole kAccentsAndStatuses[] = {kv::PaletteRole::accent,  kv::PaletteRole::accentSoft,
                                                          kv::PaletteRole::success, kv::PaletteRole::warning,
                                                          kv::PaletteRole::error,   kv::PaletteRole::onAccent};

// The colours of `former`'s roles that can only have stayed from it. A colour the theme in force
// has too (in any role) cannot be told from one taken again, nor an accent or status colour that
// is also a fixed tone every theme shares: holding either is no fault.
inline QList<QRgb> formerOnlyColours(const kv::Palette& former, const kv::Palette& now)
{
    QList<QRgb> inForce;
    for (const kv::PaletteRole role : kGroundsAndInks)
        inForce << kv::roleColour(now, role).rgba();
    for (const kv::PaletteRole role : kAccentsAndStatuses)
        inForce << kv::roleColour(now, role).rgba();
    QList<QRgb> tones;
    for (const kv::Tone tone : {kv::Tone::green, kv::Tone::amber, kv::Tone::red, kv::Tone::slate, kv::Tone::violet,
                                kv::Tone::teal, kv::Tone::blue})
        tones << kv::toneArgb(tone);
    tones << kv::warningAmber(true).rgba() << kv::warningAmber(false).rgba() << kv::tone::onTone().rgba();
    QList<QRgb> only;
    const auto add = [&](kv::PaletteRole role, bool toneMayEqual) {
        const QRgb was = kv::roleColour(former, role).rgba();
        if (!inForce.contains(was) && !(toneMayEqual && tones.contains(was)) && !only.contains(was))
            only << was;
    };
    for (const kv::PaletteRole role : kGroundsAndInks)
        add(role, false);
    for (const kv::PaletteRole role : kAccentsAndStatuses)
        add(role, true);
    return only;
}

// The colour most of a picture's opaque pixels have (a glyph's ink; its soft edges are not
// opaque); none when nothing in it is.
inline std::optional<QRgb> dominantColour(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int bestCount = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                continue;
            if (const int count = ++counts[line[x]]; count > bestCount) {
                bestCount = count;
                best = line[x];
            }
        }
    }
    return bestCount > 0 ? std::optional<QRgb>(best) : std::nullopt;
}

// The picture a widget shows that was drawn before it is painted: a label's pixmap, a button's
// icon (as it draws it when enabled, in its own size).
inline QImage pictureOf(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->pixmap().toImage();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->icon().isNull()) {
        const QSize size = button->iconSize().isValid() ? button->iconSize() : QSize(16, 16);
        return button->icon().pixmap(size, 1.0, QIcon::Normal, QIcon::Off).toImage();
    }
    return {};
}

inline QStringList keptColours(const QWidget* root, const kv::Palette& former)
{
    // What a view made again replaces waits for its deletion: gone first, it is not counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QRgb> formerColours = formerOnlyColours(former, kv::Palette::current());
    QStringList formerOnly;
    for (const QRgb colour : formerColours)
        formerOnly << kv::StyleRule::sheetColour(QColor::fromRgba(colour));
    QStringList kept;
    // A widget by its name, else its class and, for a text, its first words, else the nearest
    // named widget it sits in.
    const auto nameOf = [](const QWidget* w) {
        if (!w->objectName().isEmpty())
            return w->objectName();
        QString name = QString::fromLatin1(w->metaObject()->className());
        const auto* label = qobject_cast<const QLabel*>(w);
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        if (label && !label->text().isEmpty())
            name += QStringLiteral(" \"") + label->text().left(24) + u'"';
        else if (button && !button->text().isEmpty())
            name += QStringLiteral(" \"") + button->text().left(24) + u'"';
        else
            for (const QWidget* up = w->parentWidget(); up; up = up->parentWidget())
                if (!up->objectName().isEmpty()) {
                    name += QStringLiteral(" in ") + up->objectName();
                    break;
                }
        return name;
    };
    const auto keptInPalette = [&](const QWidget* w) {
        if (!w->testAttribute(Qt::WA_SetPalette))
            return false;
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = QPalette::ColorRole(role);
            if (w->palette().isBrushSet(QPalette::Active, r)
                && formerColours.contains(w->palette().color(QPalette::Active, r).rgba()))
                return true;
        }
        return false;
    };
    // White is also the glyph of an icon drawn on a tone or on a picture (and of the style's own
    // clear buttons): in a picture it is not told from a light theme's surface.
    const auto keptInPicture = [&](const QWidget* w) {
        const std::optional<QRgb> ink = dominantColour(pictureOf(w));
        return ink && *ink != kv::tone::onTone().rgba() && formerColours.contains(*ink);
    };
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        const QString sheet = w->styleSheet();
        const bool inSheet = std::any_of(formerOnly.begin(), formerOnly.end(), [&](const QString& colour) {
            return sheet.contains(colour, Qt::CaseInsensitive);
        });
        // A sheet's colours reach the widget's palette too: a palette is looked at only when the
        // sheet holds none of them.
        if (inSheet)
            kept << nameOf(w) + QStringLiteral(": ") + sheet;
        else if (keptInPalette(w))
            kept << nameOf(w) + QStringLiteral(": its palette");
        if (keptInPicture(w))
            kept << nameOf(w) + QStringLiteral(": its picture");
    }
    return kept;
}

// The colours of the theme in force that `root` still holds once `switchTheme` has put another
// theme in force and the events it posted have run.
template <typename Switch>
QStringList keptAfter(const QWidget* root, Switch&& switchTheme)
{
    const kv::Palette former = kv::Palette::current();
    std::forward<Switch>(switchTheme)();
    drainEvents();
    return keptColours(root, former);
}

} // namespace kvtest
