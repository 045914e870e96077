/*
 * Finds the documents memory attached to a session, attaching an empty one the first time, so
 * later calls share the same object.
 */
#include "features/documents/logic/documents_memory.h"

#include <memory>

#include "session/session.h"

namespace kv {

DocumentsMemory& DocumentsMemory::of(Session& session)
{
    if (DocumentsMemory* kept = session.attachment<DocumentsMemory>())
        return *kept;
    return session.attach(std::make_unique<DocumentsMemory>());
}

DocumentsMemory* DocumentsMemory::of(Session* session) { return session ? &of(*session) : nullptr; }

} // namespace kv
