#pragma once
// The team schedule: one row per member and one for nobody, one column per day of the week,
// each cell the chips of that member's events of the day.
#include <QDate>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

#include "features/agenda/logic/agenda_geometry.h"

namespace kv {

class AgendaActions;

class TeamScheduleView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLabelWidth = 170;
    static constexpr int kDayWidth = 150;
    static constexpr int kMinRow = 54;
    static constexpr int kHeading = 40;
    // How long the pointer rests on a cell before it offers a new event there.
    static constexpr std::chrono::milliseconds kCellTipAfter{900};

    TeamScheduleView(AgendaActions& actions, QWidget* parent = nullptr);

    struct Content {
        agenda::AgendaState state;
        std::vector<agenda::AgendaItem> items;
        std::vector<agenda::Member> members;
        QDate today;
    };
    void setContent(Content content);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    struct Line {
        agenda::TeamRow row;
        double top = 0;
        double height = 0;
    };
    std::vector<QDate> days() const;
    // What a point of the schedule lands on: a day of a row, and the chip there if any.
    struct Hit {
        QDate day;
        std::optional<std::int64_t> memberId;
        std::optional<agenda::AgendaItem> item;
    };
    std::optional<Hit> hitAt(QPointF pos) const;

    AgendaActions& m_actions;
    Content m_content;
    std::vector<Line> m_lines;
};

} // namespace kv
