// Stand-ins for the row selection until its own branch is merged here; removed then. They
// step aside by themselves as soon as the real source sits beside this file, so a branch
// that merges both links.
#if !__has_include("doc_selection.cpp")
#include "features/documents/logic/doc_selection.h"

namespace kv {

DocSelection::DocSelection(QObject* parent) : QObject(parent) {}

// Walks m_order and skips the empty slots that toggle leaves behind, so the keys come out in the
// order they were selected: select A, B, C, then drop B, and the result is A, C.
QStringList DocSelection::selectedKeys() const
{
    QStringList keys;
    for (const auto& k : m_order)
        if (k)
            keys.append(*k);
    return keys;
}

void DocSelection::setVisibleKeys(QStringList keys) { m_visibleKeys = std::move(keys); }

// m_index holds one entry per selected key; m_order would count the emptied slots too.
int DocSelection::count() const { return static_cast<int>(m_index.size()); }

bool DocSelection::allVisibleSelected() const
{
    // With nothing visible the answer is no, so toggleAllVisible takes its selecting branch.
    if (m_visibleKeys.isEmpty())
        return false;
    for (const QString& k : m_visibleKeys)
        if (!contains(k))
            return false;
    return true;
}

bool DocSelection::contains(const QString& key) const { return m_index.contains(key); }

void DocSelection::toggle(const QString& key)
{
    if (contains(key)) {
        // The slot is emptied, not erased, because m_index stores positions in m_order. Erasing B
        // from A, B, C would leave C's stored position 2 past the end.
        m_order[static_cast<std::size_t>(m_index.value(key))] = std::nullopt;
        m_index.remove(key);
    } else {
        m_index.insert(key, static_cast<qsizetype>(m_order.size()));
        m_order.emplace_back(key);
    }
    m_anchorKey = key;
    Q_EMIT changed();
}

void DocSelection::rangeTo(const QString& key) { toggle(key); }

void DocSelection::enter(const std::optional<QString>& key)
{
    m_selectionMode = true;
    // One changed signal goes out either way: toggle emits its own, and a key already selected
    // must not be toggled off here.
    if (key && !contains(*key))
        toggle(*key);
    else
        Q_EMIT changed();
}

void DocSelection::selectAll(const std::optional<QStringList>& keys)
{
    // Keys passed in win over the visible ones. Those already selected keep their place, and one
    // signal covers the whole batch.
    for (const QString& k : keys.value_or(m_visibleKeys))
        if (!contains(k)) {
            m_index.insert(k, static_cast<qsizetype>(m_order.size()));
            m_order.emplace_back(k);
        }
    Q_EMIT changed();
}

void DocSelection::toggleAllVisible()
{
    if (allVisibleSelected()) {
        for (const QString& k : m_visibleKeys)
            if (contains(k))
                toggle(k);
    } else {
        selectAll();
    }
}

void DocSelection::clear()
{
    m_order.clear();
    m_index.clear();
    m_selectionMode = false;
    m_anchorKey.reset();
    Q_EMIT changed();
}

void DocSelection::setMode(bool on)
{
    if (!on) {
        // clear emits changed itself, hence the return before the emit below.
        clear();
        return;
    }
    m_selectionMode = true;
    Q_EMIT changed();
}

bool DocSelection::handleRowTap(const QString& key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers != Qt::NoModifier || active()) {
        toggle(key);
        return true;
    }
    return false;
}

bool DocSelection::handleGridTap(const QString& key, Qt::KeyboardModifiers modifiers)
{
    // Unlike a row tap, a plain tap here returns false even while a selection is active.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier)) {
        toggle(key);
        return true;
    }
    return false;
}

void DocSelection::handleCheck(const QString& key, Qt::KeyboardModifiers) { toggle(key); }

QString documentKey(std::int64_t id) { return QStringLiteral("document:") + QString::number(id); }

std::vector<std::int64_t> selectedDocumentIds(const DocSelection& selection)
{
    std::vector<std::int64_t> ids;
    // Keys with another prefix are skipped. The prefix is 9 characters long, so "document:42"
    // gives 42.
    for (const QString& k : selection.selectedKeys())
        if (k.startsWith(QStringLiteral("document:")))
            ids.push_back(k.mid(9).toLongLong());
    return ids;
}

} // namespace kv
#endif
