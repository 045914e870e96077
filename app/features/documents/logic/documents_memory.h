#pragma once
// What the documents tabs remember for the signed-in user while their session lasts: each
// list's scroll position by page and filters (a key holds the search text), and the start
// values a followed link leaves for the next documents tab. It hangs off the Session, so a
// sign-out or a change of user forgets all of it.
#include <QString>

#include <map>
#include <optional>

namespace kv {

class Session;

struct DocumentsMemory {
    std::map<QString, int> scrollPositions;
    // A followed link's search and sibling-product document id, read once by the next tab.
    std::optional<QString> linkSearch;
    std::optional<QString> linkDocumentId;

    // The session's memory, made on first use.
    static DocumentsMemory& of(Session& session);
    // None without a session (nobody signed in, a view shown alone): nothing is remembered.
    static DocumentsMemory* of(Session* session);
};

} // namespace kv
