#pragma once
// Views that make their rows again throw the old ones away. The change that asks for it often
// comes from one of those rows (a menu's action, a field's edit, a button's click), and Qt is
// still inside that widget when the handler returns: deleting it there frees memory Qt goes on
// using. These take the widgets out of the view at once (a lookup finds only the new ones) and
// delete them once the event is over.

class QLayout;
class QWidget;

namespace kv {

// Hides `widget`, takes it out of its parent and deletes it when the event loop is back.
void discardWidget(QWidget* widget);

// Empties `layout`: its widgets are discarded, nested layouts emptied and deleted.
void clearLayout(QLayout* layout);

} // namespace kv
