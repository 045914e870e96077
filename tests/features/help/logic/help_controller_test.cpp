// The help panel's state: what opening, following, going back and closing do to the page
// and its history, and who hears of it.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "features/help/logic/help_controller.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

TEST(HelpController, KeepsTheHistoryOfOneOpening)
{
    HelpController help;
    help.openPage(u"vat/declaration"_s);
    help.show(u"bank/reconciliation"_s, std::nullopt);
    help.back();
    EXPECT_EQ(help.page(), u"vat/declaration"_s);
    help.back();
    EXPECT_EQ(help.page(), std::nullopt); // opening a closed panel started an empty history
    EXPECT_TRUE(help.isOpen());

    HelpController home;
    home.openHome();
    home.openPage(u"bank/reconciliation"_s);
    ASSERT_EQ(home.history().size(), 1u);
    EXPECT_EQ(home.history().front(), std::nullopt);
    home.openPage(u"bank/reconciliation"_s, u"codes"_s); // the same page: only the anchor
    EXPECT_EQ(home.history().size(), 1u);
    EXPECT_EQ(home.anchor(), u"codes"_s);
}

TEST(HelpController, TogglesTheContextPageAndClosesQuietlyOnce)
{
    HelpController help;
    QSignalSpy changes(&help, &HelpController::changed);
    help.setContextPath(u"bank/reconciliation"_s);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(help.isOpen());
    help.toggleContext();
    EXPECT_TRUE(help.isOpen());
    EXPECT_EQ(help.page(), u"bank/reconciliation"_s);
    help.show(u"vat/declaration"_s, std::nullopt);
    help.toggleContext();
    EXPECT_FALSE(help.isOpen());
    EXPECT_TRUE(help.history().empty());
    EXPECT_EQ(changes.count(), 3);
    help.close();
    EXPECT_EQ(changes.count(), 3);
}

} // namespace
