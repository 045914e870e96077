#pragma once
// Named places where the crash tests stop the program at once, as a power cut would.
namespace kv {
void crashPoint(const char* name);
}
