#pragma once
// One day's list: the day as a heading with a button that plans an event on it, then the
// day's items as the list view's cards, or a line saying nothing is planned. It stands under
// the month grid of a phone window and fills the day sheet a month cell opens in a window
// narrower than 1100 px.
#include <QDate>
#include <QWidget>

#include <vector>

#include "features/agenda/logic/agenda_state.h"
#include "features/agenda/ui/agenda_actions.h"

class QLabel;
class QScrollArea;

namespace kv {

class AgendaListView;

class AgendaDayList : public QWidget {
    Q_OBJECT
public:
    AgendaDayList(AgendaActions& actions, QWidget* parent = nullptr);

    void setContent(const agenda::AgendaState& state, const std::vector<agenda::AgendaItem>& items, QDate day);
    QDate day() const { return m_day; }
    AgendaListView* list() const { return m_list; }

private:
    AgendaActions& m_actions;
    QDate m_day;
    std::optional<std::int64_t> m_assignee;
    QLabel* m_heading = nullptr;
    QScrollArea* m_scroll = nullptr;
    AgendaListView* m_list = nullptr;
};

// The day sheet: a day's list over the screen, 60 % of the window high. Opening an item,
// planning an event or showing a day closes the sheet first, then asks the screen; a menu
// or a task's done button leaves it open, and the screen gives it its new items.
class AgendaDaySheet : public QWidget, public AgendaActions {
    Q_OBJECT
public:
    AgendaDaySheet(AgendaActions& screen, int windowHeight, QWidget* parent = nullptr);

    void setContent(const agenda::AgendaState& state, const std::vector<agenda::AgendaItem>& items, QDate day);
    AgendaDayList* dayList() const { return m_list; }

    void openItem(const agenda::AgendaItem& item) override;
    void itemMenu(const agenda::AgendaItem& item, QPoint globalPos) override;
    void toggleDone(const agenda::AgendaItem& item) override;
    void createAt(const agenda::WallTime& at, std::optional<std::int64_t> assignee) override;
    void slotMenu(const agenda::WallTime& slot, QPoint globalPos) override;
    void showDay(QDate day) override;
    void selectDay(QDate day) override;

private:
    void close();

    AgendaActions& m_screen;
    AgendaDayList* m_list = nullptr;
};

} // namespace kv
