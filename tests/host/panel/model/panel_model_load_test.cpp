// The model's overview: phases, the 45 s and 1800 s rules on the fake clock, the inbox, the
// firm choice, and answers that come too late to count.
#include <gtest/gtest.h>

#include "host/panel/model/panel_fakes.h"
#include "host/panel/model/panel_overview_json.h"

using namespace Qt::StringLiterals;
using namespace kvtest::panel;

namespace {

const QString kOverview = u"panel/overview"_s;
const QString kInbox = u"messenger/inbox"_s;

// Only the end of the session empties a list that was loaded before; the other failures leave it
// in place with the phase ready. Without an earlier load the same failures decide the phase:
// offline or unavailable.
TEST(PanelLoad, PhasesByAnswer)
{
    struct Case {
        const char* name;
        bool loadedBefore;
        QxPanelAnswer answer;
        QxPhase phase;
        bool keepsDossiers;
    };
    const std::vector<Case> cases{
        {"applied", false, overview(4, {{"d1", "Acme"}}), QxPhase::ready, true},
        {"first offline", false, QxPanelFailure{QxPanelError::offline}, QxPhase::offline, false},
        {"offline after a load", true, QxPanelFailure{QxPanelError::offline}, QxPhase::ready, true},
        {"server after a load", true, QxPanelFailure{QxPanelError::server, 503}, QxPhase::ready, true},
        {"decoding", false, QxPanelFailure{QxPanelError::decoding}, QxPhase::offline, false},
        {"404 first", false, QxPanelFailure{QxPanelError::disabled}, QxPhase::unavailable, false},
        {"404 after a load", true, QxPanelFailure{QxPanelError::disabled}, QxPhase::ready, true},
        {"no session", true, QxPanelFailure{QxPanelError::noSession}, QxPhase::noSession, false},
        {"expired", true, QxPanelFailure{QxPanelError::unauthorized}, QxPhase::expired, false},
        // An answer that is no overview at all still ends the loading.
        {"odd answer", false, kv::panel::Json::array({1, 2}), QxPhase::ready, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        auto& model = f.make();
        // A first successful load gives the case some dossiers that the second answer may keep or
        // clear.
        if (c.loadedBefore) {
            model.load(true);
            ASSERT_TRUE(f.api.reply(kOverview, overview(4, {{"d1", "Acme"}})));
        }
        model.load(true);
        // Checked only for a first load, the one case where nothing is there to show while the
        // answer is awaited.
        if (!c.loadedBefore) {
            EXPECT_EQ(model.state().phase, QxPhase::loading);
        }
        ASSERT_TRUE(f.api.reply(kOverview, c.answer));
        EXPECT_EQ(model.state().phase, c.phase);
        EXPECT_EQ(!model.state().dossiers.isEmpty(), c.keepsDossiers);
    }
}

// The fake clock moves only when the test adds to uptime, so the limit is tried from both sides:
// 44.9 s after the answer nothing is asked, at 45.1 s a second request goes out.
TEST(PanelLoad, ReloadsAfter45SecondsOrWhenForced)
{
    PanelFixture f;
    auto& model = f.make();
    model.panelOpened();
    f.api.reply(kOverview, overview(4, {{"d1", "Acme"}}));
    f.uptime += 44.9;
    model.panelOpened();
    EXPECT_EQ(f.api.count(kOverview), 1);
    f.uptime += 0.2;
    model.panelOpened();
    EXPECT_EQ(f.api.count(kOverview), 2);
    f.api.reply(kOverview, QxPanelFailure{QxPanelError::offline}); // a failure does not restart the wait
    // The clock has not moved since the failed answer, yet this opening asks again, because only a
    // successful load holds back the next one.
    model.panelOpened();
    EXPECT_EQ(f.api.count(kOverview), 3);
    // A forced load goes out although the third request is still unanswered.
    model.load(true);
    EXPECT_EQ(f.api.count(kOverview), 4);
    // The panel was opened four times by now, and at least three of those must have reached the
    // lock as activity.
    EXPECT_GE(f.lock.touches, 3);
}

TEST(PanelLoad, SynchronisesTheIndexAtMostEvery1800Seconds)
{
    PanelFixture f;
    f.settings.flags.insert(u"qx.panel.offline"_s, true);
    auto& model = f.make();
    model.load(true);
    // User 0 stands for nobody here: the answer still makes the index retain its dossiers, but
    // gives no one to synchronise for. It must not hold back the synchronisation for user 9 that
    // follows at the same clock time.
    f.api.reply(kOverview, overview(0, {{"d1", "Acme"}}));
    EXPECT_TRUE(f.index.synced.empty()) << "no user, no synchronisation";
    EXPECT_EQ(f.index.retained.size(), 1u);
    // The first round synchronises at once; the second comes 1000 s later and must not.
    for (int i = 0; i < 2; ++i) {
        model.load(true);
        f.api.reply(kOverview, overview(9, {{"d1", "Acme"}, {"d2", "Bureau"}}));
        f.uptime += 1000;
    }
    ASSERT_EQ(f.index.synced.size(), 1u);
    EXPECT_EQ(f.index.synced[0], (std::pair<qint64, QStringList>{9, {u"d1"_s, u"d2"_s}}));
    // Now 2000 s have passed since the synchronisation, more than 1800, so this load brings the
    // second one.
    model.load(true);
    f.api.reply(kOverview, overview(9, {{"d1", "Acme"}}));
    EXPECT_EQ(f.index.synced.size(), 2u);
}

TEST(PanelLoad, InboxCountsAndTheOpenDossier)
{
    PanelFixture f;
    auto& model = f.make();
    model.load(true);
    f.api.reply(kOverview, overview(4, {{"d1", "Acme"}, {"d2", "Bureau"}, {"d1", "Twice"}}));
    ASSERT_EQ(model.state().dossiers.size(), 2) << "a dossier named twice is the first";
    EXPECT_EQ(model.state().dossiers[0].name, u"Acme"_s);
    // The inbox is a separate answer that follows the overview; its counts are joined to the
    // dossiers through "company", which holds the dossier's token.
    f.api.reply(kInbox,
                kv::panel::Json{{"items", {{{"company", "d1"}, {"unread", 3}}, {{"company", "d2"}, {"unread", 1}}}}});
    model.openDossier(model.state().dossiers[0]);
    EXPECT_EQ(model.state().openDossier->unread, 3);
    // A reload keeps the counts until the inbox answers, which forgets a dossier it omits.
    model.load(true);
    // The overview carries no unread counts, so the 3 seen below can only have been carried over
    // from the dossiers before the reload. The open dossier takes its new name from the same
    // answer.
    f.api.reply(kOverview, overview(4, {{"d1", "Acme SA"}, {"d2", "Bureau"}}));
    EXPECT_EQ(model.state().openDossier->name, u"Acme SA"_s);
    EXPECT_EQ(model.state().openDossier->unread, 3);
    f.api.reply(kInbox, kv::panel::Json{{"items", {{{"company", "d2"}, {"unread", 5}}}}});
    EXPECT_EQ(model.state().dossiers[0].unread, 0);
    EXPECT_EQ(model.state().openDossier->unread, 0);
    // A reload without the open dossier goes back home.
    model.load(true);
    f.api.reply(kOverview, overview(4, {{"d2", "Bureau"}}));
    EXPECT_FALSE(model.state().openDossier);
}

// The stored choice and the active firm are separate: an id that the answer does not contain makes
// the first firm active, but the setting keeps its text, so the choice can apply again if that
// firm returns.
TEST(PanelLoad, FirmChoiceFallsBackWithoutRewriting)
{
    PanelFixture f;
    f.settings.texts.insert(u"qx.panel.firm"_s, u"gone"_s);
    auto& model = f.make();
    model.load(true);
    f.api.reply(kOverview, overview(4, {}, {{"f1", "Fidu One"}, {"f2", "Fidu Two"}}));
    EXPECT_EQ(model.state().activeFirm, u"f1"_s);
    EXPECT_EQ(f.settings.texts.value(u"qx.panel.firm"_s), u"gone"_s);
    model.selectFirm(u"f2"_s);
    model.load(true);
    f.api.reply(kOverview, overview(4, {}, {{"f1", "Fidu One"}, {"f2", "Fidu Two"}}));
    EXPECT_EQ(model.state().activeFirm, u"f2"_s);
    model.load(true);
    // An overview without firms leaves none active, and the name falls back to the default.
    f.api.reply(kOverview, kv::panel::Json{{"user", {{"id", 4}}}});
    EXPECT_FALSE(model.state().activeFirm);
    EXPECT_EQ(activeFirmName(model.lists()), u"Kestravon"_s);
}

// Answers sent before a sign-out, a change of user or a lock bring nothing of that session back.
TEST(PanelLoad, LateAnswersOfAnEndedSessionAreDropped)
{
    struct Case {
        const char* name;
        std::function<void(PanelFixture&)> between;
        QxPhase phase;
    };
    const std::vector<Case> cases{
        {"signed out", [](PanelFixture& f) { f.model->sessionEnded(); }, QxPhase::noSession},
        {"another user", [](PanelFixture& f) { f.model->sessionStarted(); }, QxPhase::loading},
        {"cleared", [](PanelFixture& f) { f.model->clearSensitive(); }, QxPhase::loading},
        {"locked", [](PanelFixture& f) { f.lock.set(true); }, QxPhase::loading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        // With the offline index switched on, an accepted answer would retain and synchronise
        // dossiers, which gives the empty checks on the index their meaning.
        f.settings.flags.insert(u"qx.panel.offline"_s, true);
        auto& model = f.make();
        model.load(true);
        c.between(f);
        // The assertion makes sure that the old request was still waiting; otherwise the checks
        // below would pass without any late answer.
        ASSERT_TRUE(f.api.reply(kOverview, overview(4, {{"old", "Previous user's dossier"}})));
        EXPECT_TRUE(model.state().dossiers.isEmpty());
        EXPECT_EQ(model.state().phase, c.phase);
        EXPECT_TRUE(f.index.retained.empty());
        EXPECT_TRUE(f.index.synced.empty());
        // A dropped overview must not go on to ask for the inbox either.
        EXPECT_FALSE(f.api.waiting(kInbox));
    }
}

// The same rule for the requests that follow an overview: those of the first session are still
// waiting when the second one begins.
TEST(PanelLoad, LateInboxAndDraftsOfAnEndedSessionAreDropped)
{
    PanelFixture f;
    auto& model = f.make();
    model.load(true);
    f.api.reply(kOverview, overview(4, {{"d1", "Acme"}}));
    model.openDossier(model.state().dossiers[0]);
    f.api.reply(u"companies/d1/drafts/mandate"_s, kv::panel::Json{{"mandate", kv::panel::Json::object()}});
    model.sessionStarted();
    // The new user has a dossier with the same token, so a late count could land on it; the token
    // alone is not enough to tell the sessions apart.
    f.api.reply(kOverview, overview(5, {{"d1", "Acme"}}));
    f.api.reply(kInbox, kv::panel::Json{{"items", {{{"company", "d1"}, {"unread", 3}}}}}); // the first session's
    f.api.reply(u"companies/d1/drafts"_s, kv::panel::Json{{"meta", {{"total", 6}}}});
    // Neither the 3 unread messages nor the 6 drafts of the first session may show up.
    EXPECT_EQ(model.state().dossiers[0].unread, 0);
    EXPECT_TRUE(model.state().draftCounts.isEmpty());
}

TEST(PanelLoad, LockingEmptiesAndUnlockingReloads)
{
    PanelFixture f;
    auto& model = f.make();
    model.load(true);
    f.api.reply(kOverview, overview(4, {{"d1", "Acme"}}));
    model.openDossier(model.state().dossiers[0]);
    model.setQuery(u"ab"_s);
    f.lock.set(true);
    EXPECT_TRUE(model.locked());
    EXPECT_TRUE(model.state().dossiers.isEmpty());
    EXPECT_FALSE(model.state().openDossier);
    EXPECT_TRUE(model.state().query.isEmpty());
    // No request was under way when the lock closed, so the phase stays ready, though the lists
    // are empty.
    EXPECT_EQ(model.state().phase, QxPhase::ready);
    model.panelOpened();
    EXPECT_EQ(f.api.count(kOverview), 1) << "no load while locked";
    f.lock.set(false);
    // Unlocking loads by itself and at once: the clock has not moved, so the 45 s rule alone would
    // have held this request back.
    EXPECT_EQ(f.api.count(kOverview), 2);
}

TEST(PanelLoad, SignOutPurgesTheIndex)
{
    PanelFixture f;
    auto& model = f.make();
    model.load(true);
    f.api.reply(kOverview, overview(4, {{"d1", "Acme"}}));
    model.sessionEnded();
    EXPECT_EQ(model.state().phase, QxPhase::noSession);
    EXPECT_EQ(f.index.purged, 1);
    // No time has passed on the clock; the request goes out because the sign-out also clears the
    // time of the last load.
    model.panelOpened();
    EXPECT_EQ(f.api.count(kOverview), 2) << "the last load is forgotten";
}

// Once the sign-out has purged the index, the settings shown again ask it for nothing: a
// refresh would make it again, empty, under a new key in the keyring, for nobody.
TEST(PanelLoad, AfterASignOutTheSettingsLeaveTheIndexAlone)
{
    PanelFixture f;
    f.settings.flags.insert(u"qx.panel.offline"_s, true);
    auto& model = f.make();
    model.load(true);
    f.api.reply(kOverview, overview(4, {{"d1", "Acme"}}));
    model.setShowSettings(true);
    // Kept as a baseline, since the number of refreshes up to here does not matter, only that it
    // stops growing after the sign-out.
    const int asked = f.index.refreshed;
    EXPECT_GT(asked, 0) << "the settings of a signed-in user show the index's statistics";
    model.sessionEnded();
    // Both ways to the statistics are tried, showing the settings and asking directly.
    model.setShowSettings(true);
    model.refreshStats();
    EXPECT_EQ(f.index.refreshed, asked);
    model.sessionStarted();
    f.api.reply(kOverview, overview(4, {{"d1", "Acme"}}));
    model.refreshStats();
    EXPECT_EQ(f.index.refreshed, asked + 1) << "signed in again, the statistics come back";
}

} // namespace
