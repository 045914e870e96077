/*
 * Holds the one HelpHints object, created on the first call.
 */
#include "util/help_hints.h"

namespace kv {

HelpHints& HelpHints::instance()
{
    static HelpHints hints;
    return hints;
}

} // namespace kv
