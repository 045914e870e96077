#pragma once
// The theme the screens' tests draw in, and where their pictures go.
#include <QApplication>
#include <QQueue>
#include <QString>
#include <QStyle>
#include <QWidget>

#include "support/save_picture.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/app_preferences.h"

// Whether the application already draws in `theme`: its palette, fonts, style sheet and the
// roles it publishes are those `theme` would install.
inline bool themeInForce(const kv::ThemeData& theme)
{
    const kv::Palette& published = kv::ThemeHub::instance().palette();
    const kv::FontSetup& fonts = kv::TextStyles::current();
    return published.roles == theme.palette.roles && published.density == theme.palette.density
           && published.reduceMotion == theme.palette.reduceMotion && published.scale == theme.palette.scale
           && fonts.uiFamily == theme.fonts.uiFamily && fonts.monoFamily == theme.fonts.monoFamily
           && fonts.scale == theme.fonts.scale && fonts.amountScale == theme.fonts.amountScale
           && qApp->styleSheet() == theme.styleSheet && qApp->palette() == theme.qpalette
           && qApp->font() == kv::TextStyles::font(kv::TextStyle::bodyMedium, theme.fonts);
}

// The default appearance in theme `id`, without motion: routes and views change at once, so
// a test waits for what they show, not for their motion (a test of a motion asks for it).
// A theme already in force is not installed again: that would only polish every widget of the
// window anew (twice: the style, then the style sheet), most of what a screen's case costs when
// it resets the theme it never left.
inline void useTheme(const QString& id, bool reduceMotion = true)
{
    kv::AppPreferencesState state;
    state.themeId = id;
    state.reduceMotion = reduceMotion;
    if (themeInForce(kv::Theme::fromSpec(kv::Theme::specFor(state, false), state)))
        return;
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
