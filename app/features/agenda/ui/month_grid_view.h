#pragma once
// The month view: six weeks of seven days, Monday first, each cell listing as many of its
// items as fit and "+n" for the rest; in a narrow window small cells with up to three dots.
#include <QDate>
#include <QWidget>

#include <array>
#include <vector>

#include "features/agenda/logic/agenda_state.h"
#include "features/agenda/ui/agenda_paint.h"

namespace kv {

class AgendaActions;

class MonthGridView : public QWidget {
    Q_OBJECT
public:
    MonthGridView(AgendaActions& actions, QWidget* parent = nullptr);

    struct Content {
        agenda::AgendaState state;
        std::vector<agenda::AgendaItem> items;
        QDate today;
        bool compact = false;
    };
    void setContent(Content content);

    // Small cells with dots (a phone-sized window) rather than cells listing their chips.
    bool compact() const { return m_content.compact; }
    // The rectangle of a day's cell, on whole pixels, for tests.
    QRectF cellRect(int index) const;

    QSize sizeHint() const override { return {700, 600}; }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    int cellAt(const QPoint& pos) const;
    // What a cell lists, in the order of the items.
    std::vector<agenda::AgendaItem> itemsOf(int index) const;

    AgendaActions& m_actions;
    Content m_content;
    std::vector<QDate> m_days;
    // For each of the 42 days, the items it lists, by their place in the content: read once
    // per content rather than every day of the grid going through every item at each paint.
    std::array<std::vector<std::size_t>, 42> m_byDay;
    agendaui::BoxTiles m_tiles;
};

} // namespace kv
