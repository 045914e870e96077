#pragma once
// Remembers each grid's layout (widths, sort, visible columns) under "kestravon.grid.<id>".
// A process-wide cache sits in front of the preference store, so two grids with the same id
// share one layout object.
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

#include "kit/grid/grid_model.h"

namespace kv {

class Preferences;

// Where the layout texts live. Kept behind this seam so the store can move onto the
// appearance preferences (which also count grid changes for the server synchronisation)
// without touching the grid.
class GridStateBackend {
public:
    virtual ~GridStateBackend() = default;
    virtual std::optional<QString> gridState(const QString& id) const = 0;
    virtual void setGridState(const QString& id, const QString& json) = 0;
};

// Reads and writes "kestravon.grid." + id straight in a preference store.
class PreferencesGridStateBackend : public GridStateBackend {
public:
    explicit PreferencesGridStateBackend(Preferences& preferences) : m_preferences(preferences) {}
    static QString keyFor(const QString& id) { return QStringLiteral("kestravon.grid.") + id; }
    std::optional<QString> gridState(const QString& id) const override;
    void setGridState(const QString& id, const QString& json) override;

private:
    Preferences& m_preferences;
};

class GridLayoutStore {
public:
    static GridLayoutStore& instance();

    // The layout for `id`: the cached object, else read from the backend; an unreadable text
    // gives an empty layout (the next save overwrites it). Never fails.
    std::shared_ptr<GridLayout> load(const QString& id);
    // Caches the layout under `id` and writes its whole JSON text.
    void save(const QString& id, const std::shared_ptr<GridLayout>& layout);
    // The next load of every id reads the backend again (after layouts came from the server).
    void clearCache() { m_cache.clear(); }

    // Null selects the shared preference store. The cache is emptied.
    void setBackend(std::shared_ptr<GridStateBackend> backend);

    // The text a layout is stored as, and its tolerant reading.
    static QString encode(const GridLayout& layout);
    static GridLayout decode(const std::optional<QString>& text);

private:
    GridStateBackend& backend();

    std::shared_ptr<GridStateBackend> m_backend;
    QHash<QString, std::shared_ptr<GridLayout>> m_cache;
};

} // namespace kv
