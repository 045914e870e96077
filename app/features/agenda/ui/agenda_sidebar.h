#pragma once
// The agenda's left column in wide windows: a create button, a small month calendar to move
// to any day, switches that hide kinds of events or the deadlines, and the member filter.
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

#include "features/agenda/logic/agenda_geometry.h"

class QLabel;
class QVBoxLayout;

namespace kv {

class AgendaCheckRow;
class AgendaCreatePill;
class AgendaMemberRow;
class AgendaScreen;

class AgendaSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 264;

    AgendaSidebar(AgendaScreen& screen, QWidget* parent = nullptr);

    // Shows the screen's state: the mini calendar, the switches, the member rows.
    void refresh(const std::vector<agenda::AgendaItem>& items, const std::vector<agenda::Member>& members, QDate today);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // A team row as shown: the member (none for the whole team), the name its avatar takes its
    // initial from, and its label.
    struct MemberLine {
        std::optional<std::int64_t> id;
        QString name;
        QString label;
        bool operator==(const MemberLine&) const = default;
    };
    void remakeMemberRows();
    // The words of the rows made once, in the interface language.
    void applyTexts();

    AgendaScreen& m_screen;
    AgendaCreatePill* m_create = nullptr;
    QLabel* m_calendarsHeading = nullptr;
    QWidget* m_calendar = nullptr;
    std::vector<std::pair<QString, AgendaCheckRow*>> m_kinds;
    AgendaCheckRow* m_deadlines = nullptr;
    QWidget* m_team = nullptr;
    QVBoxLayout* m_teamRows = nullptr;
    std::vector<MemberLine> m_memberLines;
    std::vector<AgendaMemberRow*> m_memberRows;
};

} // namespace kv
