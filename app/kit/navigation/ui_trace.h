#pragma once
// The "kv.ui" debug lines: what the interface shows (home screen, routes, workspace and its
// tab, how many dossiers the list shows, what the documents tab shows and where its list
// header sits) and where the keyboard focus goes. Off unless QT_LOGGING_RULES turns the
// category on; end-to-end runs read them to follow the program the way a person follows the
// screen. Lines name widgets, identifiers and counts, never what the user typed.
#include <QLoggingCategory>

class QWidget;

namespace kv {

Q_DECLARE_LOGGING_CATEGORY(lcUi)

// Logs every change of the focused widget ("focus <objectName>/<class>"), every mouse press
// ("pressed <what>" for each widget given to tracePlace that it lands in, then "press at <x>
// <y>") and every Tab and Shift+Tab ("key Tab", "key Backtab", and "key Tab done" once handled)
// while the category is on. Called once, after the application object exists.
void traceFocusChanges();

// While the category is on, logs where `widget` shows on screen ("<what> at <x> <y>", its
// centre) each time that changes, or "<what> hidden" when its centre is scrolled or clipped
// out of sight: end-to-end runs click it there instead of walking a long form with the keyboard.
void tracePlace(QWidget* widget, const QString& what);

} // namespace kv
