#pragma once
// The themes the screens' tests draw in, and where their pictures go.
#include <QApplication>
#include <QString>

#include "theme/theme.h"
#include "util/app_preferences.h"

// The default appearance in theme `id`.
inline void useTheme(const QString& id)
{
    kv::AppPreferencesState state;
    state.themeId = id;
    kv::applyTheme(*qApp, state, false);
}

// The same without motion: views swap at once, so the tests look at the view in place, not
// at a cross-fade.
inline void useThemeWithoutMotion(const QString& id)
{
    kv::AppPreferencesState state;
    state.themeId = id;
    state.reduceMotion = true;
    kv::applyTheme(*qApp, state, false);
}

// Where pictures of the screens are saved (KV_SHOT_DIR); empty: none are taken.
inline QString shotDir()
{
    return qEnvironmentVariable("KV_SHOT_DIR");
}
