#pragma once
// The theme the screens' tests draw in, and where their pictures go.
#include <QApplication>
#include <QString>
#include <QWidget>

#include "theme/theme.h"
#include "util/app_preferences.h"

// The default appearance in theme `id`, without motion: routes and views change at once, so
// a test waits for what they show, not for their motion.
inline void useTheme(const QString& id)
{
    kv::AppPreferencesState state;
    state.themeId = id;
    state.reduceMotion = true;
    kv::applyTheme(*qApp, state, false);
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
