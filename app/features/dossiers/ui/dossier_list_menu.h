#pragma once
// The pop-up menus of the dossier list (a dossier's menu, the firm switch, the firm actions):
// a panel of entries on the navigator's popup layer, answered with the chosen entry's value.
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "kit/navigation/navigator.h"
#include "models/company.h"

namespace kv {

struct ListMenuEntry {
    QString value;
    QString text;
    QStringView icon;     // a Material icon name (kit/icons/icon_names.h); empty: none
    bool checked = false; // a check mark at the end
    bool dividerAfter = false;
    int height = 40;
};

class ListMenuPanel : public QWidget {
    Q_OBJECT
public:
    // `header`: a dossier shown first as a disabled row (its avatar and its name in bold).
    // `current`: the entry the keyboard highlight starts on (-1: none).
    ListMenuPanel(std::vector<ListMenuEntry> entries, std::optional<Company> header = std::nullopt, int current = -1,
                  QWidget* parent = nullptr);

    void setRoute(Route* route) { m_route = route; }
    const std::vector<ListMenuEntry>& entries() const { return m_entries; }
    QStringList values() const;
    int highlighted() const { return m_highlight; }
    bool hasHeader() const { return m_header.has_value(); }
    // Closes the menu with that entry's value (what a click or Enter does).
    void choose(const QString& value);
    QRect entryRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int headerHeight() const;
    int entryAt(const QPoint& pos) const;

    std::vector<ListMenuEntry> m_entries;
    std::optional<Company> m_header;
    QPointer<Route> m_route;
    int m_highlight = -1;
};

// Opens a menu hanging from `anchorGlobal` (a 1 x 1 rectangle at the pointer for a context
// menu, a button's rectangle otherwise) in the window of `context`. Answers the chosen value,
// or nothing when it was dismissed or the window has no navigator.
QCoro::Task<std::optional<QString>> showListMenu(QWidget* context, QRect anchorGlobal,
                                                 std::vector<ListMenuEntry> entries,
                                                 std::optional<Company> header = std::nullopt, int current = -1,
                                                 QString name = QStringLiteral("menu"));

} // namespace kv
