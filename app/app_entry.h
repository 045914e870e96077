#pragma once
// The application library's entry point, called by the host program.
#include <QStringList>

class QWidget;

namespace kv {

// Builds the application's root view inside `parent` (the host's main window).
// `launchLinks` are the process arguments that begin with "kestravon://".
QWidget* startApplication(const QStringList& launchLinks, QWidget* parent);

} // namespace kv
