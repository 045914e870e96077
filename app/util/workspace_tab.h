#pragma once
// A tab of a dossier's workspace, as the feature that shows it registers it: its id, what the
// sidebar, the menus, the palette and the help centre show of it, where its row stands, when
// the row is offered, and the view it hosts. Everything else names the tab by its id.
//
// Headless on purpose: the workspace's rules read the registered tabs without a window. The view's
// factory names the client, the workspace context and the widget by declaration only.
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kv {

class ApiClient;
class WorkspaceContext;

// When a tab's row is in the sidebar.
enum class TabShows {
    always,
    withDraftsMandate,  // while the user may view the dossier's drafts
    withDossier,        // once the dossier's record is loaded
    outsideDemo,        // a loaded dossier, outside the demonstration
    withSiblingProduct, // a loaded dossier linked to the sibling product, outside the demonstration
    forBelgianDossier,  // a loaded Belgian dossier
};

// The key that selects a tab: Ctrl with a digit of the digit row (also by its position, on
// layouts that put other signs there), or Ctrl (with Shift when asked) and a key.
struct TabKey {
    std::optional<int> digit{}; // 0-9
    int key = 0;                // Qt::Key, without a digit
    bool shift = false;
    // Shift is not looked at (a key whose shifted sign other layouts need).
    bool shiftOptional = false;
};

struct TabSpec {
    QString id{};                // "bank"; links, preferences and other views name the tab by it
    QString labelKey{};          // catalogue key of its name
    QString icon{};              // Material icon name
    QString paletteIcon{};       // the command palette's glyph, when it is not the sidebar's
    std::optional<TabKey> key{}; // its navigation shortcut, "go_" + id
    QString helpPath{};          // the help centre page shown with it
    QString viewName{};          // the view it hosts, named on its page while none is registered
    int order = 0;               // the sidebar's rows rise by it
    TabShows shows = TabShows::always;
    // Whether a change of the dossier's offline copy makes its view afresh (list views do;
    // forms and settings keep what the user typed).
    bool reloadsOnLocalChange = false;
    // Whether the user may choose it as the tab a dossier opens on.
    bool mayBeHome = false;
    // Its view, made with what the workspace hands every view; none shows the page that says
    // the view is not available yet.
    std::function<QWidget*(ApiClient&, WorkspaceContext&)> view{};

    QString shortcutId() const { return key ? QStringLiteral("go_") + id : QString(); }
};

} // namespace kv
