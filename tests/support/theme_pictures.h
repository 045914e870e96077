#pragma once
// A screen's picture in the light and the dark theme, saved as <prefix>-<name>-<theme>.png in
// the pictures folder (KV_SHOT_DIR; none taken without it); the light theme is put back.
#include <QDir>
#include <QString>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

#include "support/screen_theme.h"
#include "support/wait.h"

namespace kvtest {

// `settle` runs after each change of theme (finishing a navigator's motion, for one).
inline void shootInThemes(QWidget* window, const QString& prefix, const QString& name,
                          const std::function<void()>& settle = {})
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    for (const QString& theme : {QStringLiteral("papier"), QStringLiteral("encre")}) {
        useTheme(theme);
        if (settle)
            settle();
        drainEvents();
        EXPECT_TRUE(kvtest::savePicture(window->grab(),
                                        dir + u'/' + prefix + u'-' + name + u'-' + theme + QStringLiteral(".png")));
    }
    useTheme(QStringLiteral("papier"));
}

} // namespace kvtest
