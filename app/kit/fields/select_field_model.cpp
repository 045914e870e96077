/*
 * Folds and filters labels, places the popup, moves the highlight, and keeps the state of one
 * opening on top of that. Labels are folded once at construction and the query at each change, so
 * matching is a plain substring test. `visible` holds item indices, while `highlight` is a
 * position in `visible`.
 */
#include "kit/fields/select_field_model.h"

#include <algorithm>

namespace kv::selectfield {

QString fold(const QString& text)
{
    // The two strings pair up by position, so a letter added to one needs its base letter at the
    // same place in the other.
    static const QString from = QStringLiteral("àáâäãåçèéêëìíîïñòóôöõùúûüýÿ");
    static const QString to = QStringLiteral("aaaaaaceeeeiiiinooooouuuuyy");
    QString out = text.toLower();
    for (QChar& c : out) {
        const qsizetype i = from.indexOf(c);
        if (i >= 0)
            c = to[i];
    }
    return out;
}

QString labelOf(const SelectItem& item)
{
    QString l = item.searchLabel.isEmpty() ? item.label : item.searchLabel;
    if (l.isEmpty())
        l = item.value.isNull() ? QString() : item.value.toString();
    return fold(l);
}

QList<int> filter(const QStringList& labels, const QString& query)
{
    const QString q = fold(query.trimmed());
    QList<int> out;
    for (int i = 0; i < labels.size(); ++i)
        if (q.isEmpty() || labels[i].contains(q))
            out.append(i);
    return out;
}

Placement place(QSize window, QRect field, int count, bool search, int topInset, int bottomInset)
{
    const int W = window.width(), H = window.height();
    const int wanted = std::min(rowHeight * count + (search ? searchBoxHeight : 0) + 12, 380);
    const int below = H - (field.bottom() + 1) - bottomInset - 14;
    const int above = field.top() - topInset - 14;
    // With 10 items, a search box and a 40-high field at y 500 in a window 600 high, 380 is
    // wanted, 46 is free below and 486 above, so the panel opens upwards with its top at 114.
    const bool up = below < std::min(wanted, 220) && above > below;
    const int maxH = std::max(std::min(wanted, up ? above : below), 120);
    const int width = std::min(std::max(field.width(), 220), W - 16);
    const int left = std::clamp(field.left(), 8, std::max(8, W - width - 8));
    const int height = std::min(wanted, maxH);
    const int top = up ? field.top() - 6 - height : field.bottom() + 1 + 6;
    return {QRect(left, top, width, height), maxH, up};
}

int move(int highlight, int delta, int shown)
{
    if (shown <= 0)
        return -1;
    return std::clamp(highlight + delta, 0, shown - 1);
}

} // namespace kv::selectfield

namespace kv {

SelectPanelModel::SelectPanelModel(QList<SelectItem> items, QVariant current) : m_items(std::move(items))
{
    for (int i = 0; i < m_items.size(); ++i) {
        m_labels << selectfield::labelOf(m_items[i]);
        visible << i;
        if (m_selected < 0 && m_items[i].value == current)
            m_selected = i;
    }
    // `visible` still lists all items here, so an item index is also a position in it.
    highlight = m_selected;
}

void SelectPanelModel::setQuery(const QString& text)
{
    visible = selectfield::filter(m_labels, text);
    highlight = visible.isEmpty() ? -1 : 0;
}

} // namespace kv
