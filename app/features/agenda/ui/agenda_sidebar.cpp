#include "features/agenda/ui/agenda_sidebar.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/agenda/ui/agenda_paint.h"
#include "features/agenda/ui/agenda_screen.h"
#include "kit/controls/buttons.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/tones.h"
#include "util/date_skeleton.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace agenda;

namespace {

constexpr int kCell = 30;
constexpr int kMiniHeader = 28;
constexpr int kMiniLabels = 18;

// The small month: its title with two arrows, the weekday initials and six weeks of days.
class MiniCalendarView : public QWidget {
public:
    MiniCalendarView(AgendaScreen& screen, QWidget* parent) : QWidget(parent), m_screen(screen)
    {
        setObjectName(u"agendaMiniCalendar"_s);
        setFixedHeight(kMiniHeader + kMiniLabels + 6 * (kCell + 2));
    }
    void setCells(std::vector<MiniCell> cells, QDate month)
    {
        m_cells = std::move(cells);
        m_month = month;
        update();
    }
    QRectF cellRect(int i) const
    {
        const double w = width() / 7.0;
        return {(i % 7) * w, double(kMiniHeader + kMiniLabels + (i / 7) * (kCell + 2)), w, double(kCell)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QLocale locale = agendaui::formattingLocale();
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(pal.ink());
        p.drawText(QRectF(8, 0, width() - 60, kMiniHeader), Qt::AlignLeft | Qt::AlignVCenter,
                   capitalizedFirst(formatSkeleton(locale, DateSkeleton::yMMMM, m_month)));
        drawIcon(p, prevBox(), u"chevron_left", pal.inkMuted());
        drawIcon(p, nextBox(), u"chevron_right", pal.inkMuted());
        f.setPixelSize(11);
        p.setFont(f);
        p.setPen(pal.inkMuted());
        const double w = width() / 7.0;
        for (int i = 0; i < 7; ++i)
            p.drawText(QRectF(i * w, kMiniHeader, w, kMiniLabels), Qt::AlignCenter,
                       formatSkeleton(locale, DateSkeleton::E, QDate(2024, 1, 1).addDays(i)).left(1).toUpper());
        for (int i = 0; i < int(m_cells.size()); ++i) {
            const MiniCell& c = m_cells[std::size_t(i)];
            const QRectF box = cellRect(i);
            const QRectF disc(box.center().x() - kCell / 2.0, box.top(), kCell, kCell);
            p.setPen(Qt::NoPen);
            if (c.today) {
                p.setBrush(agendaui::todayGradient(disc));
                p.drawEllipse(disc);
            } else if (c.selected || c.inRange) {
                QColor soft = pal.accentSoft();
                if (!c.selected)
                    soft.setAlphaF(0.45);
                p.setBrush(soft);
                p.drawEllipse(disc);
            }
            QFont nf = font();
            nf.setPixelSize(11);
            nf.setWeight(c.today || c.selected ? QFont::Bold : QFont::Medium);
            p.setFont(nf);
            QColor ink = c.today ? tone::onTone() : pal.ink();
            if (!c.today && !c.inMonth) {
                ink = pal.inkMuted();
                ink.setAlphaF(0.5);
            }
            p.setPen(ink);
            p.drawText(disc, Qt::AlignCenter, QString::number(c.day.day()));
            if (c.dot) {
                p.setPen(Qt::NoPen);
                p.setBrush(pal.accent());
                p.drawEllipse(QRectF(disc.center().x() - 1.5, disc.bottom() - 6, 3, 3));
            }
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        if (prevBox().adjusted(-4, -4, 4, 4).contains(e->position())) {
            m_screen.shiftMiniMonth(-1);
            return;
        }
        if (nextBox().adjusted(-4, -4, 4, 4).contains(e->position())) {
            m_screen.shiftMiniMonth(1);
            return;
        }
        for (int i = 0; i < int(m_cells.size()); ++i)
            if (cellRect(i).contains(e->position())) {
                m_screen.goToDay(m_cells[std::size_t(i)].day);
                return;
            }
    }

private:
    QRectF prevBox() const { return {double(width() - 48), 5, 18, 18}; }
    QRectF nextBox() const { return {double(width() - 24), 5, 18, 18}; }

    AgendaScreen& m_screen;
    std::vector<MiniCell> m_cells;
    QDate m_month;
};

QLabel* heading(const QString& key, QWidget* parent)
{
    auto* label = new QLabel(Strings::of(key), parent);
    QFont f = label->font();
    f.setPixelSize(13);
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

AgendaSidebar::AgendaSidebar(AgendaScreen& screen, QWidget* parent) : QWidget(parent), m_screen(screen)
{
    setObjectName(u"agendaSidebar"_s);
    setFixedWidth(kWidth);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(10, 14, 10, 24);
    col->setSpacing(6);
    auto* create = makeButton(u"agendaCreate"_s, ButtonVariant::Tonal, this);
    create->setText(Strings::of(u"ag.create"_s));
    create->setIcon(makeIcon(u"add", PaletteRole::accent));
    create->setToolTip(Strings::of(u"ag.new"_s));
    connect(create, &QPushButton::clicked, this, [this] {
        m_screen.createAt({m_screen.state().selectedDay, 0}, m_screen.state().proposedAssignee());
    });
    col->addWidget(create, 0, Qt::AlignLeft);
    col->addSpacing(10);
    m_calendar = new MiniCalendarView(screen, this);
    col->addWidget(m_calendar);
    col->addWidget(heading(u"ag.my_calendars"_s, this));
    for (const char16_t* kind : kEventKinds) {
        const QString k = QString::fromUtf16(kind);
        auto* box = new QCheckBox(Strings::of(u"ag.kind."_s + k), this);
        box->setObjectName(u"agendaKind_"_s + k);
        connect(box, &QCheckBox::clicked, this, [this, k] { m_screen.toggleKind(k); });
        col->addWidget(box);
        m_kinds.push_back(box);
    }
    m_deadlines = new QCheckBox(Strings::of(u"ag.deadlines"_s), this);
    m_deadlines->setObjectName(u"agendaSideDeadlines"_s);
    m_deadlines->setToolTip(Strings::of(u"ag.deadlines_hint"_s));
    connect(m_deadlines, &QCheckBox::clicked, this,
            [this] { m_screen.setShowDeadlines(!m_screen.state().showDeadlines); });
    col->addWidget(m_deadlines);
    m_team = new QWidget(this);
    m_teamRows = new QVBoxLayout(m_team);
    m_teamRows->setContentsMargins(0, 8, 0, 0);
    m_teamRows->setSpacing(2);
    col->addWidget(m_team);
    col->addStretch(1);
}

void AgendaSidebar::refresh(const std::vector<AgendaItem>& items, const std::vector<Member>& members, QDate today)
{
    const AgendaState& state = m_screen.state();
    static_cast<MiniCalendarView*>(m_calendar)->setCells(miniCalendar(state, items, today), state.miniMonth);
    for (QCheckBox* box : m_kinds)
        box->setChecked(!state.hiddenKinds.contains(box->objectName().mid(QStringLiteral("agendaKind_").size())));
    m_deadlines->setChecked(state.showDeadlines);
    // The team rows stay while the members and their labels do: a row made anew at each redraw
    // would drop a press that lands on it in between, and the click with it.
    std::vector<MemberLine> lines;
    if (!members.empty()) {
        lines.push_back({std::nullopt, Strings::of(u"ag.all_team"_s)});
        for (const Member& m : members)
            lines.push_back({m.id, m.me ? m.name + u" ("_s + Strings::of(u"ag.me"_s) + u')' : m.name});
        lines.push_back({kUnassigned, Strings::of(u"ag.unassigned"_s)});
    }
    if (lines != m_memberLines) {
        m_memberLines = std::move(lines);
        remakeMemberRows();
    }
    m_team->setVisible(!m_memberLines.empty());
    for (std::size_t i = 0; i < m_memberRows.size(); ++i)
        m_memberRows[i]->setChecked(state.memberFilter == m_memberLines[i].id);
}

void AgendaSidebar::remakeMemberRows()
{
    while (QLayoutItem* item = m_teamRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_memberRows.clear();
    if (m_memberLines.empty())
        return;
    m_teamRows->addWidget(heading(u"ag.team"_s, m_team));
    for (const MemberLine& line : m_memberLines) {
        const std::optional<std::int64_t> id = line.id;
        auto* b = new QToolButton(m_team);
        b->setObjectName(u"agendaMemberRow_"_s + (id ? QString::number(*id) : u"all"_s));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setText(line.label);
        QPixmap dot(12, 12);
        dot.fill(Qt::transparent);
        {
            QPainter p(&dot);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(id ? hueColour(memberColour(*id)) : Palette::current().inkMuted());
            p.drawEllipse(QRectF(1, 1, 10, 10));
        }
        b->setIcon(QIcon(dot));
        tracePlace(b, u"agenda member row "_s + (id ? QString::number(*id) : u"all"_s));
        connect(b, &QToolButton::clicked, this, [this, id] {
            // The filter in force when clicked: the rows outlive the redraws that change it.
            // The selected row again, or the whole team: no filter.
            const bool selected = m_screen.state().memberFilter == id;
            m_screen.setMemberFilter(selected || !id ? std::nullopt : id);
        });
        m_teamRows->addWidget(b);
        m_memberRows.push_back(b);
    }
}

} // namespace kv
