// The month grid's copied boxes against the boxes drawn whole, at both pixel ratios; and the
// grid's cells list what the filters let through, a long event on every day it covers.
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "../logic/agenda_fixture.h"
#include "features/agenda/ui/agenda_actions.h"
#include "features/agenda/ui/agenda_paint.h"
#include "features/agenda/ui/month_grid_view.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::agenda;

namespace {

QImage canvas(int scale)
{
    QImage image(120 * scale, 90 * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(0xF4, 0xF1, 0xEA));
    return image;
}

int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max(
                {most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

TEST(AgendaBoxTiles, CopiedBoxesShowWhatADrawingShows)
{
    struct Case {
        QRect box;
        int radius;
        QColor fill;
        QColor border;
    };
    const Case cases[] = {
        {{10, 12, 96, 70}, 8, QColor(255, 255, 255), QColor(120, 110, 100, 178)},  // a day of the month
        {{3, 4, 40, 42}, 10, QColor(230, 225, 250, 89), QColor(90, 60, 200, 153)}, // a phone's selected day
        {{20, 30, 80, 18}, 5, QColor(40, 120, 220, 36), Qt::transparent},          // a chip, no outline
        {{5, 5, 24, 24}, 10, QColor(200, 40, 40, 128), QColor(0, 0, 0, 200)},      // no straight middle
    };
    for (const int scale : {1, 2}) {
        for (const Case& c : cases) {
            QImage drawn = canvas(scale);
            {
                QPainter p(&drawn);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(c.border.alpha() > 0 ? QPen(c.border) : QPen(Qt::NoPen));
                p.setBrush(c.fill);
                p.drawRoundedRect(QRectF(c.box), c.radius, c.radius);
            }
            agendaui::BoxTiles tiles;
            QImage copied = canvas(scale);
            for (int round = 0; round < 2; ++round) { // drawn, then copied from the kept tile
                copied = canvas(scale);
                QPainter p(&copied);
                tiles.draw(p, c.box, c.radius, c.fill, c.border);
            }
            EXPECT_LE(largestDifference(drawn, copied), 2) << "scale " << scale << " radius " << c.radius;
        }
    }
}

class Recorder : public AgendaActions {
public:
    void openItem(const AgendaItem& item) override { opened << item.title(); }
    void itemMenu(const AgendaItem&, QPoint) override {}
    void toggleDone(const AgendaItem&) override {}
    void createAt(const WallTime&, std::optional<std::int64_t>) override {}
    void slotMenu(const WallTime&, QPoint) override {}
    void showDay(QDate) override {}
    void selectDay(QDate day) override { selected = day; }
    QStringList opened;
    QDate selected;
};

TEST(AgendaMonthGrid, CellsListTheFilteredItemsOfTheirDaysInOrder)
{
    std::vector<AgendaItem> items{
        // From before the grid's first day (24 February 2025) to its second.
        kvtest::timed(u"Long"_s, u"2025-02-20T08:00:00+01:00"_s, u"2025-02-25T09:00:00+01:00"_s),
        kvtest::event(R"({"title":"Call","kind":"call","starts_at":"2025-02-25T10:00:00+01:00"})"),
        kvtest::event(R"({"title":"Theirs","assigned_to":{"id":2},"starts_at":"2025-02-25T11:00:00+01:00"})"),
        kvtest::event(R"({"title":"Mine","assigned_to":{"id":1},"starts_at":"2025-02-25T12:00:00+01:00"})"),
        // After the grid's last day (6 April 2025).
        kvtest::timed(u"Later"_s, u"2025-04-07T08:00:00+02:00"_s),
    };
    AgendaState state = AgendaState::startingOn(QDate(2025, 3, 11), AgendaView::month);
    state.hiddenKinds.insert(u"call"_s);
    state.memberFilter = 1;
    Recorder actions;
    MonthGridView view(actions);
    view.resize(1120, 800);
    view.setContent({state, items, QDate(2025, 3, 11), false});
    const auto click = [&](int cell, int chip) {
        const QRectF box = view.cellRect(cell);
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(int(box.left() + 20), int(box.top() + 32 + chip * 20 + 9)));
    };
    view.show();
    // One member's: the calls hidden, the unassigned long event and the other member's left out.
    click(1, 0);
    EXPECT_EQ(actions.opened, QStringList{u"Mine"_s});
    state.memberFilter.reset();
    view.setContent({state, items, QDate(2025, 3, 11), false});
    actions.opened.clear();
    for (int chip = 0; chip < 3; ++chip)
        click(1, chip);
    EXPECT_EQ(actions.opened, (QStringList{u"Long"_s, u"Theirs"_s, u"Mine"_s}));
    actions.opened.clear();
    click(0, 0);
    click(41, 0); // nothing on the last day: the click selects it
    EXPECT_EQ(actions.opened, QStringList{u"Long"_s});
    EXPECT_EQ(actions.selected, QDate(2025, 4, 6));
}

} // namespace

// An avatar takes the first character a reader sees: an accented letter written with a combining
// mark, or an emoji of two code units, whole.
TEST(AgendaAvatar, InitialIsTheFirstCharacterAsReadInCapitals)
{
    const struct {
        QString name;
        QString initial;
    } cases[] = {
        {u"marc Dupont"_s, u"M"_s},
        {u"e\u0301lodie"_s, u"E\u0301"_s},
        {QString::fromUtf8("\xF0\x9F\x98\x80 Team"), QString::fromUtf8("\xF0\x9F\x98\x80")},
        {QString(), u"?"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(agendaui::initialOf(c.name), c.initial) << c.name.toStdString();
}
