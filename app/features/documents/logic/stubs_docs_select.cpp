// Stand-ins for the documents state until its own implementation is merged in; nothing
// real lives here.
#include "features/documents/logic/doc_selection.h"
#include "features/documents/logic/documents_state.h"

namespace kv {

DocumentsState::~DocumentsState() = default;

} // namespace kv
