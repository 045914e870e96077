#pragma once
// The version card (this build and the versions the service publishes) belongs to the help,
// which keeps the one versions request of the run; other features' screens (the profile) show
// it through this entry, found by type in the registry.
#include <QString>

#include <functional>

class QWidget;

namespace kv {

struct VersionCardEntry {
    // `zone`: the user's time zone, in which the build's date shows.
    std::function<QWidget*(const QString& zone, QWidget* parent)> make;
};

} // namespace kv
