#include "theme/follow_theme.h"

#include <QObject>
#include <QWidget>

#include "theme/palette.h"
#include "theme/style_sheet.h"

namespace kv {

void followTheme(QObject* owner, std::function<void()> apply)
{
    apply();
    // Queued: the theme installs its style sheet after its palette, and the sheet's polish would
    // put back a palette set by hand before it.
    QObject::connect(&ThemeHub::instance(), &ThemeHub::changed, owner, std::move(apply), Qt::QueuedConnection);
}

void setTextRole(QWidget* widget, PaletteRole role)
{
    followTheme(widget, [widget, role] { setTextColour(widget, roleColour(Palette::current(), role)); });
}

} // namespace kv
