#pragma once
// What a theme change left behind: the widgets under `root` whose own style sheet, or a palette
// set on them by hand, still holds a colour of the former theme that the theme now in force does
// not have (a text, a ground or a line baked in when the widget was made).
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "support/wait.h"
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
    // A widget by its name, else its class and, for a text, its first words.
    const auto nameOf = [](const QWidget* w) {
        if (!w->objectName().isEmpty())
            return w->objectName();
        QString name = QString::fromLatin1(w->metaObject()->className());
        if (const auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty())
            name += QStringLiteral(" \"") + label->text().left(24) + u'"';
        return name;
    };
    const auto keptInPalette = [&](const QWidget* w) {
        if (!w->testAttribute(Qt::WA_SetPalette))
            return false;
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = QPalette::ColorRole(role);
            if (w->palette().isBrushSet(QPalette::Active, r)
                && formerColours.contains(w->palette().color(QPalette::Active, r)))
                return true;
        }
        return false;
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
