#pragma once
// The multi-selection of list rows, shared by the documents, bank, cloud archive and sales
// drafts views. Rows are known by text keys made of a kind, a colon and the row's identity
// ("document:12", "import:7", "bank_transaction:3", ...), so keys of different kinds never
// collide. Keys of rows no longer displayed stay selected.
//
// The modifiers of a click are those of the click event itself (Ctrl or Meta count as
// "command" on Linux), handed in by the widget that received it.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace kv {

class DocSelection : public QObject {
    Q_OBJECT
public:
    explicit DocSelection(QObject* parent = nullptr);

    // ---- state -------------------------------------------------------------------------
    // In the order the keys were selected.
    QStringList selectedKeys() const;
    const QStringList& visibleKeys() const { return m_visibleKeys; }
    // Set by the view after every build of its list or grid, in display order; announces
    // nothing.
    void setVisibleKeys(QStringList keys);
    bool selectionMode() const { return m_selectionMode; }
    const std::optional<QString>& anchorKey() const { return m_anchorKey; }
    int count() const;
    bool active() const { return m_selectionMode || count() > 0; }
    bool allVisibleSelected() const;
    bool contains(const QString& key) const;

    // ---- operations (each announces `changed` as the row table says) ----------------------
    void toggle(const QString& key);
    void rangeTo(const QString& key);
    void enter(const std::optional<QString>& key = std::nullopt);
    void selectAll(const std::optional<QStringList>& keys = std::nullopt);
    void toggleAllVisible();
    void clear();
    void setMode(bool on);
    // True when the selection took the click (the row's own click action must not run).
    bool handleRowTap(const QString& key, Qt::KeyboardModifiers modifiers);
    bool handleGridTap(const QString& key, Qt::KeyboardModifiers modifiers);
    void handleCheck(const QString& key, Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
    void changed();

private:
    // Adds or removes one key without announcing it; each answers whether anything changed.
    bool insert(const QString& key);
    bool remove(const QString& key);
    void compactIfSparse();

    // Selected keys in selection order, with an index for cheap look-ups on 10,000 rows.
    // Removal leaves a hole (std::nullopt) that `selectedKeys` skips and compaction reclaims.
    std::vector<std::optional<QString>> m_order;
    QHash<QString, qsizetype> m_index;
    qsizetype m_holes = 0;
    QStringList m_visibleKeys;
    QHash<QString, qsizetype> m_visibleIndex;
    bool m_selectionMode = false;
    std::optional<QString> m_anchorKey;
};

// "document:<id>" and the ids of the selected documents, in selection order (other kinds
// of key are skipped).
QString documentKey(std::int64_t id);
std::vector<std::int64_t> selectedDocumentIds(const DocSelection& selection);

} // namespace kv
