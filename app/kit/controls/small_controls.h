#pragma once
// The small controls that recur on every screen and must look and behave the same everywhere:
// the list/grid layout toggle, the responsive row of key-figure cards, status badges, the bar
// divider, the error panel with its retry button and the fade-and-slide entrance of cards.
// Colours come from the palette in force; painted ones repaint on ThemeHub.
#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

#include "theme/palette_role.h"
#include "util/appearance.h"

class QLabel;
class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace kv {

// ---- Layout toggle ---------------------------------------------------------------------------

class LayoutSegment;

// Two segments, grid then list; tapping the one not selected reports its layout.
class LayoutToggle : public QWidget {
    Q_OBJECT
public:
    explicit LayoutToggle(ListLayout current, std::function<void(ListLayout)> onChosen = {}, QWidget* parent = nullptr);
    ListLayout current() const { return m_current; }
    void setCurrent(ListLayout layout);
    LayoutSegment* segment(ListLayout layout) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(ListLayout layout);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void applyTexts();
    void choose(ListLayout layout);
    ListLayout m_current;
    std::function<void(ListLayout)> m_onChosen;
    LayoutSegment* m_grid = nullptr;
    LayoutSegment* m_list = nullptr;
};

class LayoutSegment : public QAbstractButton {
    Q_OBJECT
public:
    LayoutSegment(ListLayout layout, QWidget* parent);
    ListLayout layout() const { return m_layout; }
    // Fill progress of the selected look, 0..1 (animated over 160 ms).
    double fill() const { return m_fill; }
    void setSelected(bool selected, bool animate);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ListLayout m_layout;
    double m_fill = 0;
    QVariantAnimation* m_anim = nullptr;
};

// ---- Key-figure rows ------------------------------------------------------------------------

// Cards in rows of equal cells; the number of columns follows the width.
class KpiRow : public QWidget {
    Q_OBJECT
public:
    explicit KpiRow(QList<QWidget*> cards, int minCardWidth = 200, int spacing = 8,
                    std::optional<int> maxColumns = std::nullopt, QWidget* parent = nullptr);

    static int columnsFor(int count, std::optional<int> maxColumns, int minCardWidth, bool isPhone, int spacing,
                          double width);
    // Cell rectangles (x and width only, per card) for `count` cards in `columns` columns over `width`.
    struct Cell {
        int row;
        int x;
        int width;
    };
    static QList<Cell> cellsFor(int count, int columns, int spacing, int width);

    int columns() const;
    const QList<QWidget*>& cards() const { return m_cards; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    int columnsAt(int width) const;
    int place(int width, bool apply) const; // returns the total height
    QList<QWidget*> m_cards;
    int m_minCardWidth, m_spacing;
    std::optional<int> m_maxColumns;
};

// ---- Badges and chips ------------------------------------------------------------------------

// What a badge is painted in: a fixed tone, the same in every theme, or a role of the palette,
// taken from the theme in force each time the badge paints (a colour read from the palette when
// the badge is made would keep that theme after the user chose another).
class BadgeInk {
public:
    BadgeInk(const QColor& tone) : m_tone(tone) {}
    BadgeInk(PaletteRole role) : m_role(role) {}
    QColor colour() const;
    std::optional<PaletteRole> role() const { return m_role; }

private:
    QColor m_tone;
    std::optional<PaletteRole> m_role;
};

class StatusBadge : public QWidget {
    Q_OBJECT
public:
    StatusBadge(const QString& label, const BadgeInk& ink, const QIcon& icon = {}, bool tabular = false,
                QWidget* parent = nullptr);
    QString label() const { return m_label; }
    // The colour it paints in now: a role's in the theme in force.
    QColor colour() const { return m_ink.colour(); }
    QSize sizeHint() const override;
    // The same badge drawn into a cell that is no widget (a grid's): at the cell's left, centred
    // in its height, its label cut to the cell's width.
    static void paintInCell(QPainter& painter, const QRect& cell, const QString& label, const BadgeInk& ink);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_label;
    BadgeInk m_ink;
    QIcon m_icon;
    bool m_tabular;
};

// The thin vertical line that parts groups of buttons in a bar, with its room on each side.
class BarDivider : public QWidget {
    Q_OBJECT
public:
    explicit BarDivider(int height = 22, int space = 6, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_space;
};

// ---- Error panel -----------------------------------------------------------------------------

class ErrorMessage : public QWidget {
    Q_OBJECT
public:
    explicit ErrorMessage(const QString& message, std::function<void()> retry = {}, QWidget* parent = nullptr);
    QPushButton* retryButton() const { return m_retry; }
    QString message() const;

private:
    void applyTexts();
    QLabel* m_text = nullptr;
    QPushButton* m_retry = nullptr;
};

// ---- Entrance animation ----------------------------------------------------------------------

// Fades its child in and slides it up 8 points the first time it is shown, over 160 ms plus
// `extraMs` (callers stagger cards by 0, 40, 80 ...).
class FadeSlideIn : public QWidget {
    Q_OBJECT
public:
    explicit FadeSlideIn(QWidget* child, int extraMs = 0, QWidget* parent = nullptr);
    QWidget* child() const { return m_child; }
    double value() const { return m_value; }
    int durationMs() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void apply(double v);
    QWidget* m_child;
    int m_extraMs;
    bool m_started = false;
    double m_value = 0;
    QGraphicsOpacityEffect* m_opacity = nullptr;
};

// The kit's line icons drawn in a colour (refresh, crossed-out cloud, grid, list).
QIcon refreshIcon(const QColor& colour, int size = 18);

} // namespace kv
