#pragma once
// What the guided tour's journeys share: the tour state the program pushed to the service, and a
// picture of a step once it holds still. The ring around a step's target pulses for as long as
// the step is shown, so the screen as a whole never holds still; the program says where the
// ring may paint ("tour ring <x> <y> <w> <h>", or "tour ring none" without a target) and the
// pictures are compared outside it.
#include "program_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::e2e {

class TourJourneyTest : public ProgramTest {
protected:
    // Where the ring of the step shown may paint on screen; empty without a ring.
    static QRect ringOf(const Program& program)
    {
        const QStringList ring =
            lastMatch(program, QStringLiteral("kv\\.ui: tour ring (?:(-?\\d+) (-?\\d+) (\\d+) (\\d+)|none)$"), 0);
        if (ring.size() < 5 || ring.at(1).isEmpty())
            return {};
        return QRect(ring.at(1).toInt(), ring.at(2).toInt(), ring.at(3).toInt(), ring.at(4).toInt());
    }

    // `shot` with `area` blacked out.
    static QImage without(QImage shot, const QRect& area)
    {
        const QRect inside = area.intersected(shot.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                shot.setPixel(x, y, qRgb(0, 0, 0));
        return shot;
    }

    // Screenshot `name` once two pictures in a row are alike outside the tour's ring. A step
    // that never holds still fails the journey: it is a fault of the screen.
    QImage screenshotOnceTourSettled(const Program& program, const QString& name) const
    {
        QImage last = desktop.screenshot(name);
        QImage lastSeen = without(last, ringOf(program));
        const bool still = waitUntil([&] {
            const QImage shot = desktop.screenshot(name);
            const QImage seen = without(shot, ringOf(program));
            const bool alike = changedShare(lastSeen, seen, seen.rect()) == 0;
            last = shot;
            lastSeen = seen;
            return alike;
        });
        EXPECT_TRUE(still) << name.toStdString() << ": the tour's screen never held still";
        return last;
    }

    // The tour state the program last pushed with the user's preferences; null before any.
    nlohmann::json lastPushedTour() const
    {
        const std::vector<LoggedRequest> all = service.requests();
        for (auto r = all.rbegin(); r != all.rend(); ++r) {
            if (r->method != "PUT" || r->path != "/v1/me/ui-preferences")
                continue;
            const nlohmann::json body = nlohmann::json::parse(r->raw.value("body", std::string()), nullptr, false);
            const nlohmann::json preferences =
                body.is_object() ? body.value("preferences", nlohmann::json()) : nlohmann::json();
            if (preferences.is_object() && preferences.contains("tour_state"))
                return preferences["tour_state"];
        }
        return {};
    }

    // Whether the program came to push the tour at `status` and `step`.
    bool pushesTour(const std::string& status, int step) const
    {
        return waitUntil([&] {
            const nlohmann::json tour = lastPushedTour();
            return tour.is_object() && tour.value("status", std::string()) == status && tour.value("step", -1) == step;
        });
    }
};

} // namespace kv::e2e
