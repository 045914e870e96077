#pragma once
// Gives the heap's free pages back to the system. The allocator keeps what the program freed
// for its next requests, so a closed dossier's hundreds of thousands of small blocks would
// otherwise stay counted in the program's resident size for as long as it runs. Done at quiet
// moments only (a page closed, the window left): it walks the whole heap.
namespace kv {

// glibc's malloc_trim on Linux; nothing where the allocator has no such call.
void returnFreedMemory();

} // namespace kv
