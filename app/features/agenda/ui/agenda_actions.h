#pragma once
// What the agenda's views ask of the screen that shows them: to open an item, to offer its
// menu, to start a new event, to move to a day. The screen carries them out against the
// service and reloads.
#include <QDate>
#include <QPoint>

#include <cstdint>
#include <optional>

#include "features/agenda/logic/agenda_item.h"

namespace kv {

class AgendaActions {
public:
    virtual ~AgendaActions() = default;
    virtual void openItem(const agenda::AgendaItem& item) = 0;
    virtual void itemMenu(const agenda::AgendaItem& item, QPoint globalPos) = 0;
    // A task's done button.
    virtual void toggleDone(const agenda::AgendaItem& item) = 0;
    // A new event at a day (minute 0: the editor's own morning hour) or at a slot.
    virtual void createAt(const agenda::WallTime& at, std::optional<std::int64_t> assignee) = 0;
    virtual void slotMenu(const agenda::WallTime& slot, QPoint globalPos) = 0;
    // The day view of a day (a heading of the week grid).
    virtual void showDay(QDate day) = 0;
    // Selects a day without moving the view (a month cell).
    virtual void selectDay(QDate day) = 0;
};

} // namespace kv
