/*
 * Turns grid layouts into JSON text and back, and keeps one shared object per grid id in front of
 * a replaceable backend. A load answers from the cache, or else decodes the backend's text and
 * caches the result; a save replaces the cached object before it writes the text.
 */
#include "kit/grid/grid_layout_store.h"

#include "util/json_text.h"
#include "util/preferences.h"

namespace kv {

std::optional<QString> PreferencesGridStateBackend::gridState(const QString& id) const
{
    return m_preferences.string(keyFor(id));
}

void PreferencesGridStateBackend::setGridState(const QString& id, const QString& json)
{
    m_preferences.setString(keyFor(id), json);
}

GridLayoutStore& GridLayoutStore::instance()
{
    static GridLayoutStore store;
    return store;
}

GridStateBackend& GridLayoutStore::backend()
{
    // Created on first use, and again on the next use after setBackend was given null.
    if (!m_backend)
        m_backend = std::make_shared<PreferencesGridStateBackend>(Preferences::shared());
    return *m_backend;
}

void GridLayoutStore::setBackend(std::shared_ptr<GridStateBackend> backend)
{
    m_backend = std::move(backend);
    // Layouts already handed out stay alive with their holders, but the next load of that id
    // builds a new object.
    m_cache.clear();
}

QString GridLayoutStore::encode(const GridLayout& layout) { return QString::fromStdString(layout.toJson().dump()); }

GridLayout GridLayoutStore::decode(const std::optional<QString>& text)
{
    if (!text)
        return {};
    try {
        const Json json = parseJson(text->toUtf8());
        if (json.is_discarded())
            return {};
        return GridLayout::fromJson(json);
    } catch (const std::exception&) {
        // Invalid JSON, not an object, a non-numeric width or a non-text sort column: the
        // grid starts from scratch rather than showing half a layout.
        return {};
    }
}

std::shared_ptr<GridLayout> GridLayoutStore::load(const QString& id)
{
    if (auto it = m_cache.constFind(id); it != m_cache.cend())
        return it.value();
    auto layout = std::make_shared<GridLayout>(decode(backend().gridState(id)));
    // An empty layout is cached too, so later loads share it and see its changes before any save.
    m_cache.insert(id, layout);
    return layout;
}

void GridLayoutStore::save(const QString& id, const std::shared_ptr<GridLayout>& layout)
{
    if (!layout)
        return;
    m_cache.insert(id, layout);
    backend().setGridState(id, encode(*layout));
}

} // namespace kv
