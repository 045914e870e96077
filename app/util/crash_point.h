#pragma once
// Named places where a test may have the program die at once, as a power cut or a killed
// process would: the crash tests start the program with KV_CRASH_AT set to one name and
// check that what it left on disk is whole. Without that variable a crash point does nothing.
namespace kv {

void crashPoint(const char* name);

} // namespace kv
