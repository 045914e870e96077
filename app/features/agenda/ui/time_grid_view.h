#pragma once
// The day and week views: a heading per day, a strip of the days' all-day items and a
// scrolling body of 24 wall-clock hours in which timed events are blocks side by side where
// they overlap. Painted over the layout of features/agenda/logic/agenda_geometry.h.
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "features/agenda/logic/agenda_geometry.h"

class QScrollArea;

namespace kv {

class AgendaActions;

class TimeGridView : public QWidget {
    Q_OBJECT
public:
    TimeGridView(AgendaActions& actions, QWidget* parent = nullptr);

    struct Content {
        std::vector<QDate> days;
        agenda::AgendaState state;
        std::vector<agenda::AgendaItem> items;
        QDate today;
        agenda::WallTime now;
    };
    void setContent(Content content);
    const Content& content() const { return m_content; }

    // The scroll position of the body, kept by the screen across the day and week grids.
    int scrollOffset() const;
    void setScrollOffset(int offset);

    // Where the body and the heading are, for tests that click them.
    QWidget* body() const { return m_body; }
    QWidget* heading() const { return m_heading; }

private:
    AgendaActions& m_actions;
    Content m_content;
    QWidget* m_heading = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace kv
