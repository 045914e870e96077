// The events a dossier's views tell through their workspace's context: each reaches the
// listeners of its own type only, in the order they began listening, and none that is gone; a
// listener that closes the workspace ends the delivery.
#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shell/workspace_context.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Two events a feature could declare, one with a value.
struct Booked {};
struct Searched {
    QString text;
};

TEST(WorkspaceEvents, ReachTheirOwnTypesListenersInTheOrderTheyBegan)
{
    WorkspaceContext context{DossierScope{}};
    QObject first;
    QObject second;
    std::vector<QString> heard;
    context.listen<Searched>(&first, [&](const Searched& event) { heard.push_back(u"first "_s + event.text); });
    context.listen<Booked>(&first, [&](const Booked&) { heard.push_back(u"booked"_s); });
    context.listen<Searched>(&second, [&](const Searched& event) { heard.push_back(u"second "_s + event.text); });

    context.publish(Searched{u"facture"_s});
    EXPECT_EQ(heard, (std::vector<QString>{u"first facture"_s, u"second facture"_s}));
    heard.clear();
    context.publish(Booked{});
    EXPECT_EQ(heard, (std::vector<QString>{u"booked"_s}));
}

// What a listener does while an event is delivered: each row is one thing it does in its turn
// (the first of three), and what the two after it then hear.
TEST(WorkspaceEvents, AListenerThatChangesTheListenersMeanwhileIsSafe)
{
    enum class Move { nothing, dropsTheNext, addsAListener, closesTheWorkspace };
    const struct {
        Move move;
        std::vector<QString> heard;
        const char* why;
    } cases[] = {
        {Move::nothing, {u"1"_s, u"2"_s, u"3"_s}, "every listener hears it"},
        {Move::dropsTheNext, {u"1"_s, u"3"_s}, "a listener gone before its turn is not called"},
        {Move::addsAListener, {u"1"_s, u"2"_s, u"3"_s}, "one that began meanwhile hears the next event only"},
        {Move::closesTheWorkspace, {u"1"_s}, "the workspace closed: nobody after it is called"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto context = std::make_unique<WorkspaceContext>(DossierScope{});
        auto second = std::make_unique<QObject>();
        QObject first;
        QObject third;
        QObject late;
        std::vector<QString> heard;
        context->listen<Booked>(&first, [&](const Booked&) {
            heard.push_back(u"1"_s);
            switch (c.move) {
            case Move::nothing:
                break;
            case Move::dropsTheNext:
                second.reset();
                break;
            case Move::addsAListener:
                context->listen<Booked>(&late, [&](const Booked&) { heard.push_back(u"late"_s); });
                break;
            case Move::closesTheWorkspace:
                context.reset();
                break;
            }
        });
        context->listen<Booked>(second.get(), [&](const Booked&) { heard.push_back(u"2"_s); });
        context->listen<Booked>(&third, [&](const Booked&) { heard.push_back(u"3"_s); });

        context->publish(Booked{});
        EXPECT_EQ(heard, c.heard);
        if (c.move == Move::addsAListener) {
            heard.clear();
            context->publish(Booked{});
            EXPECT_EQ(heard, (std::vector<QString>{u"1"_s, u"2"_s, u"3"_s, u"late"_s}));
        }
    }
}

} // namespace
