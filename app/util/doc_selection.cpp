#include "util/doc_selection.h"

#include <algorithm>

namespace kv {

namespace {

// Linux keyboards have no command key: Meta (the "super" key) stands in for it beside Ctrl.
bool selectionCommandHeld(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::MetaModifier);
}

bool selectionShiftHeld(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::ShiftModifier); }

const QString kSelectionDocumentPrefix = QStringLiteral("document:");

} // namespace

DocSelection::DocSelection(QObject* parent) : QObject(parent) {}

QStringList DocSelection::selectedKeys() const
{
    QStringList keys;
    keys.reserve(count());
    for (const auto& key : m_order)
        if (key)
            keys.append(*key);
    return keys;
}

void DocSelection::setVisibleKeys(QStringList keys)
{
    m_visibleKeys = std::move(keys);
    m_visibleIndex.clear();
    m_visibleIndex.reserve(m_visibleKeys.size());
    // A key listed twice keeps its first place, as the first row drawn with it.
    for (qsizetype i = 0; i < m_visibleKeys.size(); ++i)
        if (!m_visibleIndex.contains(m_visibleKeys.at(i)))
            m_visibleIndex.insert(m_visibleKeys.at(i), i);
}

int DocSelection::count() const { return static_cast<int>(m_index.size()); }

bool DocSelection::allVisibleSelected() const
{
    if (m_visibleKeys.isEmpty())
        return false;
    return std::all_of(m_visibleKeys.cbegin(), m_visibleKeys.cend(),
                       [this](const QString& key) { return m_index.contains(key); });
}

bool DocSelection::contains(const QString& key) const { return m_index.contains(key); }

bool DocSelection::insert(const QString& key)
{
    if (m_index.contains(key))
        return false;
    m_index.insert(key, static_cast<qsizetype>(m_order.size()));
    m_order.emplace_back(key);
    return true;
}

bool DocSelection::remove(const QString& key)
{
    const auto it = m_index.constFind(key);
    if (it == m_index.cend())
        return false;
    m_order[static_cast<std::size_t>(*it)].reset();
    m_index.erase(it);
    ++m_holes;
    return true;
}

void DocSelection::compactIfSparse()
{
    // Reclaims the holes once they outnumber the keys, so that a long session of toggling
    // costs no more than the keys still selected.
    if (m_holes < 64 || m_holes < m_index.size())
        return;
    std::vector<std::optional<QString>> order;
    order.reserve(static_cast<std::size_t>(m_index.size()));
    for (auto& key : m_order)
        if (key) {
            m_index[*key] = static_cast<qsizetype>(order.size());
            order.push_back(std::move(key));
        }
    m_order = std::move(order);
    m_holes = 0;
}

void DocSelection::toggle(const QString& key)
{
    if (!remove(key))
        insert(key);
    compactIfSparse();
    m_anchorKey = key;
    Q_EMIT changed();
}

void DocSelection::rangeTo(const QString& key)
{
    const auto from = m_anchorKey ? m_visibleIndex.constFind(*m_anchorKey) : m_visibleIndex.cend();
    const auto to = m_visibleIndex.constFind(key);
    // Without an anchor on the displayed rows (none yet, or left on another page) there is
    // no range to speak of: the click acts on its own row.
    if (from == m_visibleIndex.cend() || to == m_visibleIndex.cend()) {
        toggle(key);
        return;
    }
    const auto [first, last] = std::minmax(*from, *to);
    for (qsizetype i = first; i <= last; ++i)
        insert(m_visibleKeys.at(i));
    Q_EMIT changed();
}

void DocSelection::enter(const std::optional<QString>& key)
{
    m_selectionMode = true;
    // A long press on a row already selected must not move the anchor of a range in progress.
    if (key && insert(*key))
        m_anchorKey = *key;
    Q_EMIT changed();
}

void DocSelection::selectAll(const std::optional<QStringList>& keys)
{
    m_selectionMode = true;
    for (const QString& key : keys ? *keys : m_visibleKeys)
        insert(key);
    Q_EMIT changed();
}

void DocSelection::toggleAllVisible()
{
    if (!allVisibleSelected()) {
        selectAll();
        return;
    }
    // Only the displayed rows: what was picked on other pages stays picked.
    for (const QString& key : m_visibleKeys)
        remove(key);
    compactIfSparse();
    Q_EMIT changed();
}

void DocSelection::clear()
{
    if (!m_selectionMode && m_index.isEmpty())
        return;
    m_selectionMode = false;
    m_anchorKey.reset();
    m_order.clear();
    m_index.clear();
    m_holes = 0;
    Q_EMIT changed();
}

void DocSelection::setMode(bool on)
{
    if (on)
        enter();
    else
        clear();
}

bool DocSelection::handleRowTap(const QString& key, Qt::KeyboardModifiers modifiers)
{
    if (selectionShiftHeld(modifiers)) {
        rangeTo(key);
        return true;
    }
    if (selectionCommandHeld(modifiers) || active()) {
        toggle(key);
        return true;
    }
    return false;
}

bool DocSelection::handleGridTap(const QString& key, Qt::KeyboardModifiers modifiers)
{
    if (selectionShiftHeld(modifiers)) {
        rangeTo(key);
        return true;
    }
    if (selectionCommandHeld(modifiers)) {
        toggle(key);
        return true;
    }
    return false;
}

void DocSelection::handleCheck(const QString& key, Qt::KeyboardModifiers modifiers)
{
    if (selectionShiftHeld(modifiers))
        rangeTo(key);
    else
        toggle(key);
}

QString documentKey(std::int64_t id) { return kSelectionDocumentPrefix + QString::number(id); }

std::vector<std::int64_t> selectedDocumentIds(const DocSelection& selection)
{
    std::vector<std::int64_t> ids;
    for (const QString& key : selection.selectedKeys()) {
        if (!key.startsWith(kSelectionDocumentPrefix))
            continue;
        bool ok = false;
        const qlonglong id = QStringView(key).mid(kSelectionDocumentPrefix.size()).toLongLong(&ok);
        // A key this view did not make is not a document id, whatever follows the prefix.
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

} // namespace kv
