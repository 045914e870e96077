// A file saver over a scripted host: the host's calls are recorded, its answers scripted.
#pragma once

#include <QStringList>

#include <map>

#include "support/recording_desktop.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"

namespace kvtest {

// Joins a file saver and a host-side channel through one messenger, so a call the saver makes
// reaches the handler, which records its method name and then looks up the scripted answer. A
// method without one gets notImplemented, yet still appears in `calls`.
struct FilesFixture {
    FilesFixture()
    {
        saver.attach(&messenger);
        saver.setPreferences(&prefs);
        saver.setSystem(&desktop);
        host.setMethodCallHandler(kv::MethodChannel::SyncHandler([this](kv::MethodCall call) {
            calls << call.method;
            const auto it = answers.find(call.method);
            return it == answers.end() ? kv::ChannelResult::notImplemented() : it->second;
        }));
    }
    // Declared before the host and the saver, which hold its address, so it is destroyed after
    // both.
    kv::ChannelMessenger messenger;
    kv::MethodChannel host{&messenger, kv::ChannelSide::Host, QString(kv::channel_name::files)};
    std::map<QString, kv::ChannelResult> answers;
    QStringList calls;
    kv::Preferences prefs;
    RecordingDesktop desktop;
    kv::FileSaver saver;
};

} // namespace kvtest
