#pragma once
// The command palette (Ctrl+K): one search box over everything the user can do from where they
// are: go to a view of the open dossier, run an action of the current view, bring back a
// minimised sheet, or open another dossier. It closes before the chosen thing runs.
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

#include "kit/navigation/navigator.h"
#include "models/company.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"
#include "util/command_palette_model.h"

class QAction;
class QLabel;
class QScrollArea;

namespace kv {

class ApiClient;
class PaletteList;
class SheetDock;
class ShortcutDispatcher;

// The key caps of an action id ("Ctrl+Shift+N") in the small label style and the muted colour;
// an empty box when the id has no row or its hint is not shown.
class ShortcutKeycaps : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutKeycaps(QString id, QWidget* parent = nullptr);
    // The caption from the shortcut table of `context`'s window.
    static QString captionFor(const QObject* context, const QString& id);
    static QFont captionFont();
    QString caption() const { return captionFor(this, m_id); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_id;
};

// What a palette works with; fixed when it opens.
struct PaletteContext {
    QSet<QString> available;                 // ids that had a handler when it opened
    QPointer<ShortcutDispatcher> dispatcher; // runs the views and actions
    QPointer<SheetDock> dock;                // minimised sheets, the open dossier, opening dossiers
    // The dossier list; none: no dossier section.
    std::function<QCoro::Task<std::vector<Company>>()> loadCompanies;
    // The features' commands without a key, offered after the table's.
    std::vector<CommandSpec> commands;
    // The workspace tabs that have a navigation shortcut, in sidebar order.
    std::vector<TabSpec> tabs;
    // A widget of the window it opened from: its registry's shortcut table is the palette's.
    QPointer<QObject> registryHolder;
};

class CommandPalette : public QWidget, public DialogPlacement {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 620;
    static constexpr int kMaxHeight = 520;
    static constexpr int kMargin = 24;
    static constexpr double kVerticalAlignment = -0.6;

    explicit CommandPalette(PaletteContext context, QWidget* parent = nullptr);
    ~CommandPalette() override;

    QLineEdit* queryField() const { return m_query; }
    PaletteList* list() const { return m_list; }
    QLabel* emptyText() const { return m_empty; }
    const std::vector<PaletteItem>& items() const { return m_items; }
    // Indexes into items() of what the query keeps, in order.
    const std::vector<int>& visible() const { return m_visible; }
    const PaletteItem* visibleItem(int index) const;
    // The selected row as shown (clamped to the list).
    int selectedIndex() const;
    void setSelectedIndex(int index);
    bool companiesLoaded() const { return m_companiesLoaded; }

    // Closes the palette, then runs the row's action once the next frame is drawn; nothing when
    // the list is empty.
    void run(int visibleIndex);

    QRect placeIn(const QRect& area) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    // True when the key was one of the palette's own.
    bool handleKey(QKeyEvent* event);
    void rebuild();
    void refilter();
    void applyTexts();
    QCoro::Task<void> loadCompanies();
    std::function<void()> actionOf(const PaletteItem& item) const;

    PaletteContext m_context;
    QLineEdit* m_query = nullptr;
    QAction* m_glass = nullptr;
    QScrollArea* m_scroll = nullptr;
    PaletteList* m_list = nullptr;
    QLabel* m_empty = nullptr;
    std::vector<Company> m_companies;
    bool m_companiesLoaded = false;
    std::vector<PaletteItem> m_items;
    std::vector<int> m_visible;
    int m_selected = 0;
};

// The painted rows of the palette, with a section title above the first row of each section.
class PaletteList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSectionHeight = 30;
    static constexpr int kRowHeight = RowHeights::menuEntry;
    static constexpr int kTallRowHeight = 50;
    static constexpr int kIconSize = IconSizes::menu;
    static constexpr int kPad = 12;

    explicit PaletteList(CommandPalette* palette);
    // The row's rect in the list (the section title above it not included).
    QRect rowRect(int visibleIndex) const;
    int rowAt(const QPoint& pos) const;
    void relayout();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    struct Slot {
        int top = 0;
        int height = 0;
        bool sectionTitle = false;
        int visibleIndex = -1;
    };
    CommandPalette* m_palette;
    std::vector<Slot> m_slots;
    int m_height = 0;
};

// Opens the palette over the navigator of `context` with the ids the dispatcher answers now;
// completes when it closes. Nothing happens while a palette is already open. Without a client no
// dossier section shows; `dock` is the signed-in user's (none while signed out).
QCoro::Task<void> showCommandPalette(QWidget* context, ApiClient* api, ShortcutDispatcher* dispatcher = nullptr,
                                     SheetDock* dock = nullptr);

} // namespace kv
