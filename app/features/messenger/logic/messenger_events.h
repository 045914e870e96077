#pragma once
// What the messenger's pane tells the workspace it is shown in, through the workspace's context
// (shell/workspace_context.h); declared here, since the workspace depends on the messenger.
#include <QString>

namespace kv {

// A filed attachment was followed: the workspace shows its cloud documents searching for `text`.
struct CloudSearchRequested {
    QString text;
};

} // namespace kv
