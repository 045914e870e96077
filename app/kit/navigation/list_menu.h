#pragma once
// The application's pop-up menus (a dossier's menu, the firm switch, the agenda's item and slot
// menus): a panel of entries on the navigator's popup layer, answered with the chosen entry's
// value. A heading may come first (a dossier with its avatar, or a line of text): it names what
// the menu is about and cannot be chosen. An entry may be a row of colour swatches instead.
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "kit/navigation/navigator.h"
#include "models/company.h"

namespace kv {

struct ListMenuSwatch {
    QString value; // what choosing it answers
    QColor colour;
    bool checked = false; // the current colour: ringed
};

struct ListMenuEntry {
    QString value;
    QString text;
    QStringView icon;     // a Material icon name (kit/icons/icon_names.h); empty: none
    bool checked = false; // a check mark at the end
    bool dividerAfter = false;
    int height = 40;
    bool destructive = false; // icon and text in the error colour
    // Not empty: the entry is a row of these swatches, each chosen on its own (value and text unused).
    std::vector<ListMenuSwatch> swatches = {};
};

// What the menu is about, shown first and never chosen: a dossier (its avatar and its name in
// bold), a line of text in bold, or nothing.
struct ListMenuHeading {
    ListMenuHeading() = default;
    ListMenuHeading(std::nullopt_t) {}
    ListMenuHeading(Company dossier) : text(dossier.name), company(std::move(dossier)) {}
    ListMenuHeading(std::optional<Company> dossier)
    {
        if (dossier)
            *this = ListMenuHeading(std::move(*dossier));
    }
    static ListMenuHeading of(QString line)
    {
        ListMenuHeading h;
        h.text = std::move(line);
        return h;
    }
    bool present() const { return company.has_value() || !text.isEmpty(); }

    QString text;
    std::optional<Company> company;
};

class ListMenuPanel : public QWidget {
    Q_OBJECT
public:
    // `current`: the entry the keyboard highlight starts on (-1: none).
    ListMenuPanel(std::vector<ListMenuEntry> entries, ListMenuHeading heading = {}, int current = -1,
                  QWidget* parent = nullptr);

    void setRoute(Route* route) { m_route = route; }
    // The name of the menu's debug lines ("<name> entry <value> at <x> <y>").
    void setTraceName(QString name) { m_traceName = std::move(name); }
    const std::vector<ListMenuEntry>& entries() const { return m_entries; }
    // The values of the entries, a swatch row giving its swatches' values.
    QStringList values() const;
    int highlighted() const { return m_highlight; }
    bool hasHeader() const { return m_heading.present(); }
    const ListMenuHeading& heading() const { return m_heading; }
    // Closes the menu with that value (what a click or Enter does).
    void choose(const QString& value);
    QRect entryRect(int index) const;
    // Where a swatch of a swatch row sits; empty when there is none.
    QRect swatchRect(int entry, int swatch) const;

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
    int swatchAt(int entry, const QPoint& pos) const;
    void moveHighlight(int step);
    void tracePlaces();

    std::vector<ListMenuEntry> m_entries;
    ListMenuHeading m_heading;
    QPointer<Route> m_route;
    int m_highlight = -1;
    int m_swatch = 0; // the swatch the keyboard is on in a highlighted swatch row
    QString m_traceName;
    QHash<QString, QPoint> m_traced;
};

// Opens a menu hanging from `anchorGlobal` (a 1 x 1 rectangle at the pointer for a context
// menu, a button's rectangle otherwise) in the window of `context`. Answers the chosen value,
// or nothing when it was dismissed or the window has no navigator.
QCoro::Task<std::optional<QString>> showListMenu(QWidget* context, QRect anchorGlobal,
                                                 std::vector<ListMenuEntry> entries, ListMenuHeading heading = {},
                                                 int current = -1, QString name = QStringLiteral("menu"));

} // namespace kv
