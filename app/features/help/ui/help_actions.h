#pragma once
// The help entries, one list for the menu bar, the help centre's home and the palette, and what
// each does; and the one way a link leaves the help for the desktop.
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace kv {

class HelpRuntime;
class Navigator;

namespace help_actions {

struct Entry {
    QString id;
    QString icon;
    QString labelKey;
    bool opensOutside = false; // the browser or the mail program
};
// "docs", "tour", "shortcuts", "api", "changelog", "support", in that order.
const std::vector<Entry>& entries();

void run(QWidget* context, HelpRuntime& help, const QString& id);

// Opens a link that leaves the documentation: read against `base` when it has no scheme, and
// only a web or mail address reaches the desktop. Anything else is refused with
// "help.link_refused"; an address the desktop cannot open is copied and said so.
void openOutside(QWidget* context, const QString& href, const QUrl& base);

void showShortcuts(QWidget* context, HelpRuntime& help);
// The navigator of the whole window around `context` (the shell's), else the nearest one.
Navigator* windowNavigator(QWidget* context);
void startTour(HelpRuntime& help);

} // namespace help_actions

} // namespace kv
