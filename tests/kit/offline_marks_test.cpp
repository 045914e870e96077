// The badge of a record that waits in the outbox.
#include <gtest/gtest.h>

#include "kit/controls/offline_marks.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

TEST(PendingSyncBadge, ExplainsItself)
{
    AppLocale::instance().code.set(u"fr"_s);
    PendingSyncBadge badge;
    EXPECT_EQ(badge.label(), Strings::of(u"offline.pending_badge"_s));
    EXPECT_EQ(badge.toolTip(), Strings::of(u"offline.pending_badge_hint"_s));
    EXPECT_NE(badge.label(), u"offline.pending_badge"_s) << "the catalogue holds the text";
}

} // namespace
