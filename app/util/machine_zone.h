#pragma once
// The machine's time zone, read once for the program's life.
//
// With TZ unset, as on nearly every desktop, glibc looks at /etc/localtime again on every
// conversion to or from local time (a stat each time, to see whether the file changed): a
// page of 10,000 documents dated without a time made some 80,000 of them. Naming the same
// file in TZ makes glibc read it once and keep it. A zone changed while the program runs is
// then seen at its next start, as most programs see it.
namespace kv {

// Sets TZ to ":/etc/localtime" when TZ is unset and the file is there; a TZ the user set,
// empty included, is left as it is. Call it first thing in main, before any thread starts.
void readMachineZoneOnce();

} // namespace kv
