#include "features/books/ui/books_feature.h"

namespace kv {

void registerBooksFeature(FeatureRegistry& registry)
{
    // The bookkeeping feature holds its widgets so far (the key-figure card and the journal
    // chip) and has no screen, tab view or command of its own to hand the shell yet.
    (void)registry;
}

} // namespace kv
