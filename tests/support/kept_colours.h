#pragma once
// What a theme change left behind: the widgets under `root` whose own style sheet still
// writes a colour of the former theme that the theme now in force does not have (a text, a
// ground or a line baked in when the widget was made).
#include <QCoreApplication>
#include <QEvent>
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
    const auto add = [&](const QColor& was, const QColor& is) {
        if (was != is)
            formerOnly << kv::StyleRule::sheetColour(was);
    };
    add(former.ink(), now.ink());
    add(former.inkMuted(), now.inkMuted());
    add(former.surface(), now.surface());
    add(former.surfaceAlt(), now.surfaceAlt());
    add(former.border(), now.border());
    QStringList kept;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        const QString sheet = w->styleSheet();
        for (const QString& colour : formerOnly)
            if (sheet.contains(colour, Qt::CaseInsensitive)) {
                kept << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
                            + QStringLiteral(": ") + sheet;
                break;
            }
    }
    return kept;
}

} // namespace kvtest
