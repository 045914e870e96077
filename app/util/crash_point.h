#pragma once
// Named places where a test process can be made to die on the spot, to prove that what
// was on disk at that instant is enough to carry on after a restart. Inert unless the
// process was started with KV_CRASH_AT set to the place's name.
namespace kv {

// Kills the process at once (SIGKILL: no clean-up, no buffered write) when KV_CRASH_AT
// names this place; otherwise does nothing.
void crashPoint(const char* name);

} // namespace kv
