#pragma once
// The application library's entry point, called by the host program.
#include <QStringList>

class QWidget;

namespace kv {

class ChannelMessenger;

// Starts the application inside `parent` (the host's main window) and answers its root
// view, which the host makes its central widget. `messenger` carries the channels
// between the host and the application for this window; `launchLinks` are the process
// arguments that begin with "kestravon://". The host must have its channel handlers in
// place before the event loop next runs: the application's first calls are delivered
// from there.
// `phoneLayout` opens the phone layout instead of the desktop's screens; it holds only in a build
// made with the phone layout (KV_PHONE_LAYOUT) and is ignored otherwise.
QWidget* startApplication(ChannelMessenger* messenger, const QStringList& launchLinks, QWidget* parent,
                          bool phoneLayout = false);

// Shows the generic failure over the application in `view` (the widget startApplication
// answered): something went wrong, work may go on. One notice at a time, so that a failure that
// repeats (in paint code) does not stack them; nothing before the root view exists.
void showUnexpectedFailure(QWidget* view);

} // namespace kv
