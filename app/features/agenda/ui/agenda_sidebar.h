#pragma once
// The agenda's left column in wide windows: a create button, a small month calendar to move
// to any day, switches that hide kinds of events or the deadlines, and the member filter.
#include <QWidget>

#include <optional>
#include <vector>

#include "features/agenda/logic/agenda_geometry.h"

class QCheckBox;
class QToolButton;
class QVBoxLayout;

namespace kv {

class AgendaScreen;

class AgendaSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 264;

    AgendaSidebar(AgendaScreen& screen, QWidget* parent = nullptr);

    // Shows the screen's state: the mini calendar, the switches, the member rows.
    void refresh(const std::vector<agenda::AgendaItem>& items, const std::vector<agenda::Member>& members, QDate today);

private:
    // A team row as shown: the member (none for the whole team) and its label.
    struct MemberLine {
        std::optional<std::int64_t> id;
        QString label;
        bool operator==(const MemberLine&) const = default;
    };
    void remakeMemberRows();

    AgendaScreen& m_screen;
    QWidget* m_calendar = nullptr;
    std::vector<QCheckBox*> m_kinds;
    QCheckBox* m_deadlines = nullptr;
    QWidget* m_team = nullptr;
    QVBoxLayout* m_teamRows = nullptr;
    std::vector<MemberLine> m_memberLines;
    std::vector<QToolButton*> m_memberRows;
};

} // namespace kv
