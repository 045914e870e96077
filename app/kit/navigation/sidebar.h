#pragma once
// The workspace's navigation column: the brand (which collapses and expands it), one entry per
// view, the owner's bottom content and a footer. Always dark, whatever the theme. Controlled:
// the selection and the stored collapse choice come from the owner; clicks are reported.
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace kv {

struct SidebarItem {
    QString key;      // also the guided tour's anchor name
    QString shortcut; // optional shortcut text
    QIcon icon;
    QString label;
};

class SidebarEntry;
class SidebarBrand;

class Sidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int expandedWidth = 236;
    static constexpr int collapsedWidth = 76;
    static constexpr int widthRule = 1100;

    explicit Sidebar(QWidget* parent = nullptr);

    // The colour of the entries' labels, light on the bar's dark ground in every theme: what a
    // control placed in the bar writes in.
    static QColor labelInk();

    // The stored choice wins; without one the sidebar is collapsed below 1100 px of window.
    static bool isCollapsed(std::optional<bool> storedChoice, int windowWidth);

    void setItems(QList<SidebarItem> items);
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    // The owner passes the appearance preference and the window width on every change.
    void setLayoutInputs(std::optional<bool> storedChoice, int windowWidth);
    bool expanded() const { return m_expanded; }
    void setBottomWidget(QWidget* w);
    void setFooter(const QString& versionLine, const QString& addressLine = {});
    void setTopInset(int inset);
    double flipValue() const { return m_flip; }
    SidebarEntry* entry(int index) const;
    SidebarBrand* brand() const { return m_brand; }

    // The icon pop of an entry at flip value `v` (1 at rest).
    static double popScale(double v, int index);

Q_SIGNALS:
    void selectionRequested(int index);
    // Clicking the brand asks to store the opposite state.
    void collapsedChoiceRequested(bool collapsed);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuildEntries();
    void layoutContent();

    QList<SidebarItem> m_items;
    QList<SidebarEntry*> m_entries;
    int m_selected = -1;
    std::optional<bool> m_previousExpanded;
    bool m_expanded = true;
    double m_flip = 1.0;
    int m_topInset = 0;
    QWidget* m_content;
    SidebarBrand* m_brand;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QPointer<QWidget> m_bottom;
    QWidget* m_footer;
    QLabel* m_version;
    QLabel* m_address;
    QVariantAnimation* m_widthAnim;
    QVariantAnimation* m_flipAnim;
};

class SidebarBrand : public QWidget {
    Q_OBJECT
public:
    explicit SidebarBrand(Sidebar* bar);
    void setExpanded(bool expanded);
    void setHoverLook(bool on);
Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool m_expanded = true;
    bool m_hovered = false;
    double m_hover = 0.0;
    QVariantAnimation* m_anim;
};

class SidebarEntry : public QWidget {
    Q_OBJECT
public:
    SidebarEntry(Sidebar* bar, int index, const SidebarItem& item);
    // The tip lives on the window, not on the entry: it goes with the entry.
    ~SidebarEntry() override;
    void setSelected(bool selected);
    void setExpanded(bool expanded);
    void setHoverLook(bool on);
    bool tipShown() const { return m_tip != nullptr; }
    QSize sizeHint() const override { return {200, 42}; }
    const QString& label() const { return m_item.label; }
    bool expanded() const { return m_expanded; }
    // The label as the row draws it now (cut with an ellipsis when it has no room); a collapsed
    // row draws none, and its tip shows the whole label.
    QString shownLabel() const { return m_expanded ? layoutRow(m_hovered).label : m_item.label; }
Q_SIGNALS:
    void clicked(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    // Where the expanded row draws its label and, while pointed at, its shortcut.
    struct RowLayout {
        QString label;
        QString badge;
        int right = 0;
    };
    RowLayout layoutRow(bool hovered) const;
    void setHover(bool on);
    void showTip(bool on);
    void refreshToolTip();
    void resizeEvent(QResizeEvent*) override;
    Sidebar* m_bar;
    int m_index;
    SidebarItem m_item;
    QPoint m_tracedAt{-1, -1};
    bool m_selected = false;
    bool m_expanded = true;
    bool m_hovered = false;
    QPointer<QLabel> m_tip;
};

} // namespace kv
