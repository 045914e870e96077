#pragma once
// The select field's search and popup placement, free of widgets. Each item carries an explicit
// search label (what the row shows as text); when it is empty the value's text is searched.
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kv {

struct SelectItem {
    QVariant value;      // null QVariant = an item without value
    QString label;       // shown text
    QString searchLabel; // searched text; falls back to `label`, then to the value's text
    QString toolTip;     // shown over the item's row in the panel, when not empty
};

namespace selectfield {

constexpr int rowHeight = 40;
constexpr int searchBoxHeight = 56;

// Lower-cases and strips the common accented Latin letters; œ, æ, ø and ß stay as they are.
QString fold(const QString& text);
QString labelOf(const SelectItem& item); // folded
QList<int> filter(const QStringList& foldedLabels, const QString& query);

struct Placement {
    QRect rect; // where the panel stands, as tall as its content allows
    int maxHeight = 0;
    bool upwards = false;
};
Placement place(QSize window, QRect field, int itemCount, bool search, int topInset = 0, int bottomInset = 0);

// The highlight after a move: clamped, no wrap-around; -1 stays -1 when no row is shown.
int move(int highlight, int delta, int shownRows);

} // namespace selectfield

// The panel's state for one opening.
class SelectPanelModel {
public:
    SelectPanelModel(QList<SelectItem> items, QVariant current);
    const QList<SelectItem>& items() const { return m_items; }
    QList<int> visible; // item indices shown, in item order
    int highlight = -1; // position in `visible`
    void setQuery(const QString& text);
    void move(int delta) { highlight = selectfield::move(highlight, delta, int(visible.size())); }
    int highlightedItem() const { return highlight >= 0 && highlight < visible.size() ? visible[highlight] : -1; }
    int selectedIndex() const { return m_selected; }

private:
    QList<SelectItem> m_items;
    QStringList m_labels;
    int m_selected = -1;
};

} // namespace kv
