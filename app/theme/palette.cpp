/*
 * Holds the one palette in force and announces a new one only when a field differs.
 */
#include "theme/palette.h"

namespace kv {

const Palette& Palette::current() { return ThemeHub::instance().palette(); }

ThemeHub& ThemeHub::instance()
{
    static ThemeHub hub;
    return hub;
}

void ThemeHub::setPalette(const Palette& palette)
{
    if (palette.roles == m_palette.roles && palette.density == m_palette.density
        && palette.reduceMotion == m_palette.reduceMotion && palette.scale == m_palette.scale)
        return;
    // Stored before the signal, so slots reading Palette::current() get the new values.
    m_palette = palette;
    Q_EMIT changed();
}

} // namespace kv
