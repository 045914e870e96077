#pragma once
// What a theme change left behind: the widgets under `root` whose own style sheet, or a palette
// set on them by hand, still holds a colour of the former theme that the theme now in force does
// not have (a text, a ground or a line baked in when the widget was made).
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "theme/palette.h"
#include "theme/style_sheet.h"

namespace kvtest {

inline QStringList keptColours(const QWidget* root, const kv::Palette& former)
{
    // What a view made again replaces waits for its deletion: gone first, it is not counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const kv::Palette& now = kv::Palette::current();
    QStringList formerOnly;
    QList<QColor> formerColours;
    const auto add = [&](const QColor& was, const QColor& is) {
        if (was != is) {
            formerOnly << kv::StyleRule::sheetColour(was);
            formerColours << was;
        }
    };
    add(former.ink(), now.ink());
    add(former.inkMuted(), now.inkMuted());
    add(former.surface(), now.surface());
    add(former.surfaceAlt(), now.surfaceAlt());
    add(former.border(), now.border());
    QStringList kept;
    const auto nameOf = [](const QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (w->testAttribute(Qt::WA_SetPalette))
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                const auto r = QPalette::ColorRole(role);
                if (w->palette().isBrushSet(QPalette::Active, r)
                    && formerColours.contains(w->palette().color(QPalette::Active, r))) {
                    kept << nameOf(w) + QStringLiteral(": palette role ") + QString::number(role);
                    break;
                }
            }
        const QString sheet = w->styleSheet();
        for (const QString& colour : formerOnly)
            if (sheet.contains(colour, Qt::CaseInsensitive)) {
                kept << nameOf(w) + QStringLiteral(": ") + sheet;
                break;
            }
    }
    return kept;
}

} // namespace kvtest
