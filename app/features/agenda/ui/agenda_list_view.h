#pragma once
// The list view: the 60 days from the anchor, each day that holds something under its own
// heading, its items as cards (the time, the dossier, the place and who holds it under the
// title; a task's done button; an overdue deadline's mark). Two other forms share the cards:
// one day's cards alone, without a heading (the day list under a phone's month and in the
// day sheet, whose heading stands above it), and the phone's week, a framed card per day of
// the week with a heading that plans an event on that day.
#include <QDate>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

#include "features/agenda/logic/agenda_state.h"

namespace kv {

class AgendaActions;

class AgendaListView : public QWidget {
    Q_OBJECT
public:
    AgendaListView(AgendaActions& actions, QWidget* parent = nullptr);

    enum class Form { range, day, week };
    struct Content {
        agenda::AgendaState state;
        std::vector<agenda::AgendaItem> items;
        bool loading = false;
        Form form = Form::range;
        QDate day;   // the day form's day
        QDate today; // the week form marks it
    };
    void setContent(Content content);

    // A row: a day's heading (no item), one item's card, or in the week form the line that
    // says a day holds nothing.
    struct Row {
        QDate day;
        std::optional<agenda::AgendaItem> item;
        double top = 0;
        double height = 0;
        bool empty = false;
    };
    const std::vector<Row>& rows() const { return m_rows; }
    // Where a row stands across the width.
    QRectF rowBox(const Row& row) const;
    // The task's done button of a card, where an overdue deadline shows its mark instead.
    static QRectF doneButton(const QRectF& card);
    // What stands at a card's end: an overdue deadline's mark, else a task's done button (open
    // or done), else nothing. Only the button answers a press.
    enum class EndMark { none, overdue, openTask, doneTask };
    static EndMark endMarkOf(const agenda::AgendaItem& item);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return int(sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    // A row under the pointer: a card or, in the week form, a day's heading.
    const Row* rowAt(const QPoint& pos) const;
    void paintWeekFrames(QPainter& p) const;

    AgendaActions& m_actions;
    // A card held down: it opens when let go on it, and offers its menu at its centre once held
    // as long as the system's press-and-hold (a touch screen's long press).
    struct Held {
        agenda::AgendaItem item;
        QRectF card;
    };
    std::optional<Held> m_held;
    QTimer* m_hold = nullptr;
    Content m_content;
    std::vector<Row> m_rows;
    // The week form's frame of each day, from its heading to its last row.
    struct Frame {
        QDate day;
        double top = 0;
        double height = 0;
    };
    std::vector<Frame> m_frames;
};

} // namespace kv
