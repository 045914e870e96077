#pragma once
// The theme the screens' tests draw in, and where their pictures go.
#include <QApplication>
#include <QQueue>
#include <QString>
#include <QStyle>
#include <QWidget>

#include "theme/theme.h"
#include "util/app_preferences.h"

// The default appearance in theme `id`, without motion: routes and views change at once, so
// a test waits for what they show, not for their motion (a test of a motion asks for it).
inline void useTheme(const QString& id, bool reduceMotion = true)
{
    kv::AppPreferencesState state;
    state.themeId = id;
    state.reduceMotion = reduceMotion;
    kv::applyTheme(*qApp, state, false);
    // The first theme brings the style sheet and the interface font together: the style sheet
    // polishes the widgets in no set order, and one polished before its parent had the new font
    // keeps the old one, so the first picture of a run came out in the fallback font. Polished
    // again parents first, each takes the font from above it.
    QQueue<QWidget*> next;
    for (QWidget* window : QApplication::topLevelWidgets())
        next.enqueue(window);
    while (!next.isEmpty()) {
        QWidget* w = next.dequeue();
        w->style()->unpolish(w);
        w->style()->polish(w);
        for (QObject* child : w->children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
                next.enqueue(widget);
    }
}

// Where pictures of the screens are saved (KV_SHOT_DIR); empty: none are taken.
inline QString shotDir() { return qEnvironmentVariable("KV_SHOT_DIR"); }

// Paints `host` in the palette's background and ink: the ground of a picture of loose widgets.
inline void paintAsScreen(QWidget& host, const kv::Palette& pal)
{
    QPalette qp = host.palette();
    qp.setColor(QPalette::Window, pal.background());
    qp.setColor(QPalette::WindowText, pal.ink());
    qp.setColor(QPalette::ButtonText, pal.ink());
    host.setPalette(qp);
    host.setAutoFillBackground(true);
}
