/*
 * Holds one inset for the whole process: a map message sets it to 0, and other messages are
 * ignored.
 */
#include "shell/window_inset.h"

namespace kv {

WindowInset& WindowInset::instance()
{
    static WindowInset window;
    return window;
}

void WindowInset::apply(const QVariant& state)
{
    if (state.typeId() != QMetaType::QVariantMap)
        return;
    inset.set(0);
}

bool installedFromStore()
{
    static const bool fromStore = false;
    return fromStore;
}

} // namespace kv
