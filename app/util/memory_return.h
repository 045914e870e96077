#pragma once
// Gives the heap's free pages back to the system. The allocator keeps what the program freed
// for its next requests, so a closed dossier's hundreds of thousands of small blocks would
// otherwise stay counted in the program's resident size for as long as it runs. Done at quiet
// moments only (a page closed, the window left): it walks the whole heap.
namespace kv {

// glibc's malloc_trim on Linux; nothing where the allocator has no such call.
void returnFreedMemory();

// Blocks of 128 KiB and more each get pages of their own, given back the moment they are freed
// (pictures, glyph caches, a list's buffers). glibc starts there too, but raises that line to
// the size of every such block freed, up to 32 MiB: once a dossier's tabs had come and gone, the
// next one's large blocks went in the heap among the small ones, where a few blocks still alive
// hold their pages after the trim, and each dossier left a little more. Called once, first thing.
void keepLargeBlocksApart();

} // namespace kv
