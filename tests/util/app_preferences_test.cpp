// Appearance preferences: reading the store, setter validation and normalisation, what resetting
// keeps, the tour progress per user and what a server object may change.
#include <gtest/gtest.h>

#include "util/app_preferences.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Counts the emissions of a notifier while it lives.
struct ChangeCount {
    // The lambda holds this object's address, so a counter has to stay where it was built.
    // Emissions made before construction are not counted, which is why the tests create it after
    // their preparation.
    explicit ChangeCount(kv::NotifierBase* n)
    {
        conn = QObject::connect(n, &kv::NotifierBase::changed, [this] { ++count; });
    }
    // Without this the notifier, which belongs to a singleton and outlives the counter, would call
    // into a destroyed object.
    ~ChangeCount() { QObject::disconnect(conn); }
    int count = 0;
    QMetaObject::Connection conn;
};

class AppPreferencesTest : public ::testing::Test {
protected:
    // The preferences are a singleton shared by all the tests, so what an earlier one left behind
    // is cleared before init() reads this test's own, empty store.
    void SetUp() override
    {
        prefs.tourKey.set({});
        // A callback from an earlier test may refer to that test's locals.
        prefs.onGridStatesReplaced = nullptr;
        // A fixed time makes the stamp put on tour changes predictable.
        prefs.clock = [] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC); };
        prefs.init(&store);
    }
    // The store is destroyed with the fixture just after this, so the singleton has to let go of
    // it first.
    void TearDown() override
    {
        prefs.init(nullptr);
        prefs.tourKey.set({});
        prefs.clock = [] { return QDateTime::currentDateTimeUtc(); };
    }
    // Calling init() again on the same store reads everything anew, as a fresh start of the
    // program would.
    void restart() { prefs.init(&store); }

    kv::Preferences store;
    kv::AppPreferences& prefs = kv::AppPreferences::instance();
};

TEST_F(AppPreferencesTest, StartUpFallsBackOnUnknownOrMistypedValues)
{
    store.setValue(u"kestravon.appearance.theme"_s, "retired_theme");
    store.setValue(u"kestravon.appearance.density"_s, "huge");
    store.setValue(u"kestravon.appearance.ui_font"_s, "Comic Sans");
    // The defaults of the two flags differ, false here and true for the blur below. Neither "yes"
    // nor "no" moves them, so text is ignored and not interpreted.
    store.setValue(u"kestravon.appearance.reduce_motion"_s, "yes"); // text under a flag key
    store.setValue(u"kestravon.appearance.modal_blur"_s, "no");
    // A number that opens no offered tab gives the dashboard.
    store.setValue(u"kestravon.appearance.home_tab"_s, 5);
    // Scales are held in steps of 0.05, and 1.17 is nearest to 1.15.
    store.setValue(u"kestravon.appearance.font_scale"_s, 1.17);
    // The one valid value shows that a bad entry does not stop the others from being read.
    store.setValue(u"kestravon.layout.companies"_s, "list");
    restart();
    const auto& s = prefs.current();
    EXPECT_EQ(s.themeId, u"system"_s);
    EXPECT_TRUE(s.followsSystem());
    EXPECT_EQ(s.density, kv::Density::compact);
    EXPECT_EQ(s.uiFontFamily, u"Inter"_s);
    EXPECT_FALSE(s.reduceMotion);
    EXPECT_TRUE(s.modalBlur);
    EXPECT_EQ(s.homeTab, u"dashboard"_s);
    EXPECT_DOUBLE_EQ(s.fontScale, 1.15);
    EXPECT_EQ(s.companiesLayout, kv::ListLayout::list);
}

// The home tab is stored by the number it always had: every stored number opens the tab it
// opened before, and a choice is written back as that number.
TEST_F(AppPreferencesTest, TheHomeTabIsStoredByItsOldNumber)
{
    // 17 is the dashboard's own number, while 5, 16, 29 and -1 reach it by falling back.
    const struct {
        int stored;
        const char* opens; // the dashboard for a number the choice never offered
    } cases[] = {{17, "dashboard"},     {0, "entries"},   {1, "documents"},  {2, "bank"},       {9, "vat"},
                 {11, "third_parties"}, {5, "dashboard"}, {16, "dashboard"}, {29, "dashboard"}, {-1, "dashboard"}};
    for (const auto& c : cases) {
        store.setValue(u"kestravon.appearance.home_tab"_s, c.stored);
        // Writing to the store directly does not change the running state; the number is read at
        // start-up.
        restart();
        EXPECT_EQ(prefs.current().homeTab, QString::fromLatin1(c.opens)) << c.stored;
    }
    // The way back uses the same number as the table: third_parties is written as 11, not as its
    // name.
    prefs.setHomeTab(u"third_parties"_s);
    EXPECT_EQ(store.value(u"kestravon.appearance.home_tab"_s), Json(11));
}

TEST_F(AppPreferencesTest, ScaleSettersNormaliseAndStore)
{
    // A pointer to the setter lets one loop run the same checks on several scales.
    struct Case {
        void (kv::AppPreferences::*set)(double);
        double in;
        const char* key;
        double stored;
    };
    // Values go to the nearest step of 0.05, a half going up, and then stay within the scale's own
    // range: 1.17 and 1.125 both give 1.15, and 2.0 gives the top of 1.3. The lower limits differ:
    // 0.8 becomes 0.9 for amounts but 0.85 for grids.
    const Case cases[] = {
        {&kv::AppPreferences::setFontScale, 1.17, "kestravon.appearance.font_scale", 1.15},
        {&kv::AppPreferences::setFontScale, 2.0, "kestravon.appearance.font_scale", 1.3},
        {&kv::AppPreferences::setFontScale, 1.125, "kestravon.appearance.font_scale", 1.15},
        {&kv::AppPreferences::setAmountFontScale, 0.8, "kestravon.appearance.amount_font_scale", 0.9},
        {&kv::AppPreferences::setGridFontScale, 0.8, "kestravon.appearance.grid_font_scale", 0.85},
    };
    for (const auto& c : cases) {
        (prefs.*c.set)(c.in);
        const auto v = store.value(QString::fromUtf8(c.key));
        // The lookup returns an optional, so a missing key has to stop the test before the value
        // is read.
        ASSERT_TRUE(v && v->is_number()) << c.key;
        // The comparison is exact on purpose: the stored value must be the very double written
        // 1.15, with no residue left from counting in steps.
        EXPECT_EQ(v->get<double>(), c.stored) << c.key << " from " << c.in;
    }
    EXPECT_EQ(prefs.current().fontScale, 1.15);
    EXPECT_EQ(prefs.current().amountFontScale, 0.9);
}

TEST_F(AppPreferencesTest, RefusedValuesChangeNothing)
{
    ChangeCount spy(&prefs.state);
    prefs.setHomeTab(u"journals"_s);
    prefs.setThemeId(u"neon"_s);
    prefs.setUiFontFamily(u"Papyrus"_s);
    // Inter is a valid interface font but not a monospaced choice, so each setter checks against
    // its own list.
    prefs.setMonoFontFamily(u"Inter"_s);
    EXPECT_EQ(spy.count, 0);
    // A refused value must not reach the store either, or the next start would have to reject it
    // again.
    EXPECT_FALSE(store.contains(u"kestravon.appearance.home_tab"_s));
    EXPECT_FALSE(store.contains(u"kestravon.appearance.theme"_s));

    // The same setter takes an offered tab, so the refusal above was about the value.
    prefs.setHomeTab(u"vat"_s);
    EXPECT_EQ(prefs.current().homeTab, u"vat"_s);
    EXPECT_EQ(store.value(u"kestravon.appearance.home_tab"_s), Json(9));
}

TEST_F(AppPreferencesTest, EqualValueWakesNoListenerButIsWritten)
{
    ChangeCount spy(&prefs.state);
    // Compact is already the default, so the state does not change and nobody is told. The key is
    // still written, which records the choice as an explicit one.
    prefs.setDensity(kv::Density::compact);
    EXPECT_EQ(spy.count, 0);
    EXPECT_EQ(store.value(u"kestravon.appearance.density"_s), Json("compact"));
    prefs.setDensity(kv::Density::comfortable);
    EXPECT_EQ(spy.count, 1);
    EXPECT_EQ(store.value(u"kestravon.appearance.density"_s), Json("comfortable"));
}

TEST_F(AppPreferencesTest, OlderSidebarKeyIsReadAndResetRemovesBoth)
{
    // The older key has the opposite sense: expanded set to true has to be read as collapsed set
    // to false.
    store.setValue(u"kestravon.sidebar_expanded"_s, true);
    restart();
    // An absent value means that the user never chose, which is different from false, hence the
    // optional.
    ASSERT_TRUE(prefs.current().sidebarCollapsed.has_value());
    EXPECT_FALSE(*prefs.current().sidebarCollapsed);

    prefs.setSidebarCollapsed(true);
    // Both keys have to go. If the older one stayed, the next start would read it and bring the
    // old choice back.
    prefs.resetSidebar();
    EXPECT_FALSE(prefs.current().sidebarCollapsed.has_value());
    EXPECT_FALSE(store.contains(u"kestravon.sidebar_expanded"_s));
    EXPECT_FALSE(store.contains(u"kestravon.appearance.sidebar_collapsed"_s));
}

TEST_F(AppPreferencesTest, ResetAllKeepsTourLayoutKeysAndMarks)
{
    // Tour progress belongs to a user, so one is loaded before it is changed.
    prefs.loadTourState(u"7"_s);
    prefs.updateTour(kv::TourStatus::later, 3);
    prefs.setThemeId(u"encre"_s);
    prefs.setCompaniesLayout(kv::ListLayout::list);
    prefs.setHighContrast(true);
    // The layout goes back to grid in the running state while its key stays in the store, whereas
    // the theme and contrast keys are removed. The tour is left alone, as it is progress and not
    // appearance.
    prefs.resetAll();
    EXPECT_EQ(prefs.current().themeId, u"system"_s);
    EXPECT_EQ(prefs.current().companiesLayout, kv::ListLayout::grid);
    EXPECT_EQ(prefs.current().tourState.status, kv::TourStatus::later);
    EXPECT_EQ(prefs.current().tourState.step, 3);
    EXPECT_TRUE(store.contains(u"kestravon.layout.companies"_s));
    EXPECT_FALSE(store.contains(u"kestravon.appearance.theme"_s));
    EXPECT_FALSE(store.contains(u"kestravon.appearance.high_contrast"_s));
    // The mark for a pending push survives the reset, so the reset itself can still be sent.
    EXPECT_TRUE(store.contains(u"kestravon.appearance.sync_dirty"_s));
}

TEST_F(AppPreferencesTest, GridStatesOverTheLimitAreNotSynchronised)
{
    ChangeCount rev(&prefs.gridRevision);
    prefs.setGridState(u"small"_s, u"{\"w\":1}"_s);
    // 6000 characters is the last size accepted and 6001 the first one refused. The final false
    // keeps gridRevision quiet, so three calls give one emission.
    prefs.setGridState(u"edge"_s, QString(6000, u'x'), false);
    prefs.setGridState(u"big"_s, QString(6001, u'x'), false);
    EXPECT_EQ(rev.count, 1);
    const auto all = prefs.allGridStates();
    EXPECT_EQ(all.size(), 2u);
    EXPECT_TRUE(all.count(u"small"_s));
    EXPECT_TRUE(all.count(u"edge"_s));
    EXPECT_FALSE(all.count(u"big"_s));
    // The oversized state is only left out of what is synchronised: it can still be read here in
    // full.
    EXPECT_EQ(prefs.gridState(u"big"_s)->size(), 6001);
}

TEST_F(AppPreferencesTest, TourChangesMarkOnlyARealUser)
{
    // With no user loaded the progress is stored under the bare prefix, and there is no account to
    // push it to.
    prefs.updateTour(kv::TourStatus::done);
    EXPECT_FALSE(prefs.syncDirty());
    EXPECT_TRUE(store.contains(u"kestravon.tour2."_s));

    // The demo user keeps its progress locally but is not marked for a push. Both such cases are
    // checked before the real user, because the mark stays set once it is made.
    prefs.loadTourState(u"demo"_s);
    prefs.updateTour(kv::TourStatus::declined);
    EXPECT_FALSE(prefs.syncDirty());
    EXPECT_TRUE(store.contains(u"kestravon.tour2.demo"_s));

    prefs.loadTourState(u"42"_s);
    EXPECT_EQ(prefs.current().tourState, kv::TourState{}); // nothing stored for 42 yet
    prefs.updateTour(kv::TourStatus::later, 2);
    EXPECT_TRUE(prefs.syncDirty());

    // Going back and forth shows that each user reads their own copy and that one does not
    // overwrite the other.
    prefs.loadTourState(u"demo"_s);
    EXPECT_EQ(prefs.current().tourState.status, kv::TourStatus::declined);
    prefs.loadTourState(u"42"_s);
    EXPECT_EQ(prefs.current().tourState.step, 2);
    ASSERT_TRUE(prefs.current().tourState.updatedAt.has_value());
    // updateTour() stamps the progress from the clock, which the fixture holds still.
    EXPECT_EQ(*prefs.current().tourState.updatedAt, prefs.clock());
}

TEST_F(AppPreferencesTest, UnreadableStoredTourFallsBackToPending)
{
    // Three ways to be unreadable: not JSON at all, a status that does not exist, and JSON that is
    // not an object. The valid step of 2 in the second is dropped along with its status.
    for (const char* raw : {"{not json", "{\"status\":\"flying\",\"step\":2}", "[1,2]"}) {
        store.setValue(u"kestravon.tour2.9"_s, raw);
        // Going through another user makes the next call a change of user on each pass, so the
        // text just stored is what gets read.
        prefs.loadTourState(u"x"_s);
        prefs.loadTourState(u"9"_s);
        EXPECT_EQ(prefs.current().tourState, kv::TourState{}) << raw;
    }
}

TEST(TourState, JsonReadingAndOrder)
{
    // The step 2.9 is cut to 2, and 03:04:05 at +01:00 is held as 02:04:05 in UTC.
    const auto t = kv::TourState::fromJson(
        Json::parse(R"({"status":"later","step":2.9,"updated_at":"2026-01-02T03:04:05+01:00"})"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->step, 2);
    ASSERT_TRUE(t->updatedAt);
    EXPECT_EQ(t->updatedAt->timeSpec(), Qt::UTC);
    EXPECT_EQ(t->updatedAt->time(), QTime(2, 4, 5));
    // Comparing text works because ordered_json writes members in the order they were added. Times
    // are written in UTC with milliseconds, even when these are zero.
    EXPECT_EQ(QString::fromStdString(t->toJson().dump()),
              u"{\"status\":\"later\",\"step\":2,\"updated_at\":\"2026-01-02T02:04:05.000Z\"}"_s);
    EXPECT_EQ(kv::TourState::fromJson(t->toJson()), t);

    // A negative step becomes 0 and an empty time counts as none; neither makes the object
    // invalid.
    const auto negative = kv::TourState::fromJson(Json::parse(R"({"status":"done","step":-3,"updated_at":""})"));
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->step, 0);
    EXPECT_FALSE(negative->updatedAt);
    // The status is the one member that cannot be missing.
    EXPECT_FALSE(kv::TourState::fromJson(Json::parse(R"({"step":1})")));

    kv::TourState none;
    EXPECT_FALSE(none.isNewerThan(*t));
    EXPECT_TRUE(t->isNewerThan(none));
    // A nullopt for the step means keep it, so only the status and the time change.
    auto later = t->copyWith(kv::TourStatus::done, std::nullopt, t->updatedAt->addSecs(1));
    EXPECT_EQ(later.step, 2);
    EXPECT_TRUE(later.isNewerThan(*t));
    EXPECT_FALSE(t->isNewerThan(later));
}

TEST(TourState, StepsAreReadWithinTheTour)
{
    // Steps run from 0 to 17. A quoted number is text and gives 0, not 3. 1e30 has to be bounded
    // before it becomes an int, since converting a double that does not fit is undefined.
    const struct {
        const char* step;
        int expected;
    } cases[] = {{"-1", 0}, {"2.7", 2}, {"\"3\"", 0}, {"17", 17}, {"500", 17}, {"1e30", 17}, {"null", 0}};
    for (const auto& c : cases) {
        // The step is pasted in as raw JSON, so quotes and null reach the reader with their own
        // types.
        const auto t = kv::TourState::fromJson(Json::parse(std::string(R"({"status":"later","step":)") + c.step + "}"));
        ASSERT_TRUE(t) << c.step;
        EXPECT_EQ(t->step, c.expected) << c.step;
    }
    // A bad step is corrected, but an unknown status or an array in place of the object rejects
    // the whole.
    EXPECT_FALSE(kv::TourState::fromJson(Json::parse(R"({"status":"paused","step":2})")));
    EXPECT_FALSE(kv::TourState::fromJson(Json::parse(R"(["later",2])")));
}

// Which of two copies wins: the one updated last, an instant being the same whatever zone it
// was written in, and a copy without a time never newer than another.
TEST(TourState, TheCopyUpdatedLastIsNewer)
{
    // value() throws if the text is refused, so a mistyped row ends the test and cannot pass as an
    // undated state.
    const auto at = [](const char* text) {
        return kv::TourState::fromJson(
                   Json::parse(std::string(R"({"status":"later","step":1,"updated_at":")") + text + "\"}"))
            .value();
    };
    const kv::TourState undated;
    // Instants are compared, not clock readings: 01:00 at +01:00 is 00:00 UTC, hence equal, and
    // 00:30 at +01:00 is 23:30 UTC the day before, hence older. Newer is strict, so of two equal
    // copies neither replaces the other.
    const struct {
        const char* what;
        kv::TourState one;
        kv::TourState other;
        bool newer;
    } cases[] = {
        {"neither has a time", undated, undated, false},
        {"a time against none", at("2026-01-01T00:00:00Z"), undated, true},
        {"none against a time", undated, at("2026-01-01T00:00:00Z"), false},
        {"the same instant in two zones", at("2026-01-01T01:00:00+01:00"), at("2026-01-01T00:00:00Z"), false},
        {"an hour later by the wall clock, the same instant", at("2026-01-01T00:00:00Z"),
         at("2026-01-01T01:00:00+01:00"), false},
        {"a millisecond later", at("2026-01-01T00:00:00.001Z"), at("2026-01-01T00:00:00Z"), true},
        {"earlier in UTC though later on its wall clock", at("2026-01-01T00:30:00+01:00"), at("2026-01-01T00:00:00Z"),
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.one.isNewerThan(c.other), c.newer) << c.what;
}

TEST_F(AppPreferencesTest, TheSameTourStateTwiceStoresAndPushesNothing)
{
    prefs.loadTourState(u"42"_s);
    // The time is given explicitly, so the second call passes an identical state; one stamped from
    // a clock could differ.
    const kv::TourState reached{kv::TourStatus::later, 6, QDateTime(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC)};
    prefs.setTourState(reached);
    EXPECT_TRUE(prefs.syncDirty());
    prefs.setSyncDirty(false); // pushed
    // A marker is written behind the preferences' back: if the second call stored anything, it
    // would be overwritten.
    store.setString(u"kestravon.tour2.42"_s, u"kept"_s);
    ChangeCount changes(&prefs.state);
    prefs.setTourState(reached);
    EXPECT_FALSE(prefs.syncDirty());
    EXPECT_EQ(store.string(u"kestravon.tour2.42"_s), u"kept"_s);
    EXPECT_EQ(changes.count, 0);
}

TEST_F(AppPreferencesTest, ServerObjectChangesOnlyWhatIsValid)
{
    prefs.loadTourState(u"7"_s);
    // The date lies between those sent below: the first server copy, of 1 January, is older and
    // the last, of 1 May, is newer.
    prefs.setTourState(kv::TourState{kv::TourStatus::later, 4, QDateTime(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC)},
                       false);
    prefs.setThemeId(u"sable"_s);
    int replaced = 0;
    prefs.onGridStatesReplaced = [&] { ++replaced; };
    // Members are judged one by one, so the bad ones do not spoil the valid number format and
    // width. "true" in quotes is text and not a flag, and a grid layout has to be text, which
    // drops "b".
    prefs.applySynced(Json::parse(R"({
        "theme": "unknown", "home_tab": 5, "font_scale": 1, "density": "roomy", "grid_mode": "true",
        "number_format": "belgian", "content_max_width": "w1440", "grid_layouts": {"a": "{}", "b": 3},
        "tour_state": {"status": "done", "step": 9, "updated_at": "2026-01-01T00:00:00Z"}
    })"));
    const auto& s = prefs.current();
    // An invalid server value keeps the current choice. At start-up an invalid stored value gives
    // the default instead, which would have been "system".
    EXPECT_EQ(s.themeId, u"sable"_s);
    EXPECT_EQ(s.homeTab, u"dashboard"_s);
    EXPECT_EQ(s.density, kv::Density::compact);
    EXPECT_FALSE(s.gridMode);
    EXPECT_EQ(s.numberFormat, kv::NumberFormatStyle::belgian);
    EXPECT_EQ(s.contentMaxWidth, kv::ContentWidth::w1440);
    EXPECT_EQ(s.tourState.status, kv::TourStatus::later); // the server's tour is older
    EXPECT_EQ(prefs.gridState(u"a"_s), u"{}"_s);
    EXPECT_FALSE(prefs.gridState(u"b"_s));
    // The callback runs once for the whole set of grids, not once per grid.
    EXPECT_EQ(replaced, 1);

    prefs.applySynced(Json::parse(R"({"tour_state": {"status": "done", "step": 9}})"));
    EXPECT_EQ(prefs.current().tourState.status, kv::TourStatus::later); // no time: never newer
    prefs.applySynced(
        Json::parse(R"({"tour_state": {"status": "done", "step": 9, "updated_at": "2026-05-01T00:00:00Z"}})"));
    EXPECT_EQ(prefs.current().tourState.status, kv::TourStatus::done);
    EXPECT_FALSE(prefs.syncDirty()); // applied server progress is not a local change
}

TEST_F(AppPreferencesTest, SyncedValuesCarryEveryMemberInOrder)
{
    prefs.setGridState(u"g"_s, u"{}"_s);
    // The object keeps the order of insertion, so comparing the lists of keys checks the order as
    // well as the presence.
    const Json v = prefs.syncedValues();
    std::vector<std::string> keys;
    for (auto it = v.begin(); it != v.end(); ++it)
        keys.push_back(it.key());
    // The comparison covers the whole list, so a member added to the synchronised values has to be
    // added here at its place too.
    const std::vector<std::string> expected = {"theme",
                                               "font_scale",
                                               "ui_font",
                                               "mono_font",
                                               "density",
                                               "reduce_motion",
                                               "modal_blur",
                                               "home_tab",
                                               "grid_mode",
                                               "grid_density",
                                               "grid_font_scale",
                                               "companies_layout",
                                               "integrations_layout",
                                               "amount_font_scale",
                                               "high_contrast",
                                               "content_max_width",
                                               "number_format",
                                               "tour_state",
                                               "grid_layouts"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(v.at("grid_layouts"), Json::parse(R"({"g":"{}"})"));
    // A tour without a time still writes the member, as null.
    EXPECT_EQ(v.at("tour_state").at("updated_at"), Json(nullptr));
}

TEST_F(AppPreferencesTest, WithoutStoreNothingIsKept)
{
    prefs.init(nullptr);
    // Without a store the setters still change the running state; the value is merely not kept.
    prefs.setThemeId(u"encre"_s);
    EXPECT_EQ(prefs.current().themeId, u"encre"_s);
    // Offline use is on unless it was turned off, so having no store to ask gives true.
    EXPECT_TRUE(prefs.offlineEnabled(u"tok"_s));
    EXPECT_FALSE(prefs.syncDirty());
    EXPECT_FALSE(prefs.helpPanelWidth());
    // Attaching a store reads the state from it again, and as it is empty the encre chosen
    // meanwhile is lost.
    prefs.init(&store);
    EXPECT_EQ(prefs.current().themeId, u"system"_s);
    prefs.setOfflineEnabled(u"tok"_s, false);
    EXPECT_FALSE(prefs.offlineEnabled(u"tok"_s));
}

} // namespace
