#pragma once
// The running build's identity: the version and build number built in (the project's version
// and the build's number), replaced once at start-up by those of the per-user install the
// program runs from; and the label made of the version and the build's token.
#include <QString>

namespace kv {

class BuildIdentity {
public:
    static QString version();
    static qint64 build();
    // From the running install's manifest: an empty version or a build that is not above 0
    // leaves the built-in value.
    static void setInstalled(const QString& version, qint64 build);
    // "2.1.4 · kv7qa".
    static QString label();
};

} // namespace kv
