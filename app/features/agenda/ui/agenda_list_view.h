#pragma once
// The list view: the 60 days from the anchor, each day that holds something under its own
// heading, its items as cards (the time, the dossier, the place and who holds it under the
// title; a task's done button; an overdue deadline's mark).
#include <QDate>
#include <QWidget>

#include <vector>

#include "features/agenda/logic/agenda_state.h"

namespace kv {

class AgendaActions;

class AgendaListView : public QWidget {
    Q_OBJECT
public:
    AgendaListView(AgendaActions& actions, QWidget* parent = nullptr);

    struct Content {
        agenda::AgendaState state;
        std::vector<agenda::AgendaItem> items;
        bool loading = false;
    };
    void setContent(Content content);

    // A row: a day's heading (no item) or one item's card.
    struct Row {
        QDate day;
        std::optional<agenda::AgendaItem> item;
        double top = 0;
        double height = 0;
    };
    const std::vector<Row>& rows() const { return m_rows; }
    // The task's done button of a card.
    static QRectF doneButton(const QRectF& card);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return int(sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    const Row* rowAt(const QPoint& pos) const;

    AgendaActions& m_actions;
    Content m_content;
    std::vector<Row> m_rows;
};

} // namespace kv
