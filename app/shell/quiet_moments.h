#pragma once
// The moments the window is quiet enough to hand freed memory back to the system: a page of the
// navigator has closed (a dossier's workspace, taking every view it showed) and the application
// has left the foreground. At the first, the trim waits until the page's transition has ended
// and its widgets are gone, and the font engines only the page's texts used go with it; several
// pages closed at once give one trim.
namespace kv {

class Navigator;

// Lives as long as `navigator`.
void returnMemoryAtQuietMoments(Navigator* navigator);

} // namespace kv
