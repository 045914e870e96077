// Whether the tips band was dismissed: only a stored true hides it; a dismissal is kept on the
// device for the next run and, for this run, even where nothing can be kept.
#include <gtest/gtest.h>

#include "features/messenger/logic/messenger_tips.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::messenger;

namespace {

TEST(MessengerTips, OnlyAStoredTrueHidesTheBand)
{
    const struct {
        const char* what;
        std::optional<nlohmann::ordered_json> stored;
        bool seen;
    } cases[] = {
        {"first run", std::nullopt, false}, {"dismissed", true, true}, {"stored false", false, false},
        {"a text", "true", false},          {"a number", 1, false},
    };
    for (const auto& c : cases) {
        Preferences prefs;
        if (c.stored)
            prefs.setValue(MessengerTips::kSeenKey, *c.stored);
        MessengerTips tips(&prefs);
        EXPECT_EQ(tips.seen(), c.seen) << c.what;
    }
}

TEST(MessengerTips, ADismissalLastsForTheRunAndTheNext)
{
    Preferences prefs;
    MessengerTips tips(&prefs);
    ASSERT_FALSE(tips.seen());
    tips.markSeen();
    EXPECT_TRUE(tips.seen());
    EXPECT_TRUE(MessengerTips(&prefs).seen()) << "the next run";
    // Read once: a store changed behind its back does not bring the band back in this run.
    prefs.remove(MessengerTips::kSeenKey);
    EXPECT_TRUE(tips.seen());
    // Nothing kept on the device: dismissed for as long as this one lives.
    MessengerTips alone(nullptr);
    EXPECT_FALSE(alone.seen());
    alone.markSeen();
    EXPECT_TRUE(alone.seen());
}

} // namespace
