// The panel's settings over a QSettings file of the test's own, and the links the panel builds
// from the service's dossier tokens.
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "panel/services/panel_links.h"
#include "panel/services/panel_settings_store.h"

using namespace Qt::StringLiterals;
using namespace kv::panel;

namespace {

class PanelSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QSettings file{folder.filePath(u"panel.ini"_s), QSettings::IniFormat};
    PanelSettingsStore settings{file};
};

TEST_F(PanelSettingsTest, FlagsReadTheirFallbackUntilWrittenAndAgainOnceRemoved)
{
    EXPECT_TRUE(settings.flag(u"qx.panel.enabled"_s, true));
    settings.setFlag(u"qx.panel.enabled"_s, false);
    EXPECT_FALSE(settings.flag(u"enabled"_s, true)) << "the prefix is optional";
    settings.remove(u"enabled"_s);
    EXPECT_TRUE(settings.flag(u"qx.panel.enabled"_s, true));
    // A text under a flag reads by QSettings' Boolean reading.
    file.setValue(u"qx.panel.hotkey"_s, u"false"_s);
    EXPECT_FALSE(settings.flag(u"qx.panel.hotkey"_s, true));
}

TEST_F(PanelSettingsTest, ProtectionIsUnsetUntilWrittenWhateverTheAppLockHolds)
{
    settings.setFlag(u"qx.panel.appLock"_s, true);
    EXPECT_EQ(settings.protection(), std::nullopt);
    settings.setFlag(u"qx.panel.protect"_s, false);
    EXPECT_EQ(settings.protection(), std::optional<bool>(false));
}

TEST_F(PanelSettingsTest, RecentsKeepTheFirstEightAndListsBelongToOneUser)
{
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << u"d%1"_s.arg(i);
    settings.setRecents(12, ten);
    file.sync();
    QSettings reread(folder.filePath(u"panel.ini"_s), QSettings::IniFormat);
    EXPECT_EQ(PanelSettingsStore(reread).recents(12), ten.mid(0, 8));

    settings.setPins(12, {u"only"_s});
    file.sync();
    QSettings again(folder.filePath(u"panel.ini"_s), QSettings::IniFormat);
    EXPECT_EQ(PanelSettingsStore(again).pins(12), QStringList{u"only"_s}) << "a list of one survives the file";
    EXPECT_TRUE(settings.pins(13).isEmpty());

    file.setValue(u"qx.panel.pins.14"_s, 7);
    EXPECT_TRUE(settings.pins(14).isEmpty()) << "not a list of texts";
}

TEST_F(PanelSettingsTest, LanguageIsFrenchUntilTheApplicationSaysOtherwise)
{
    EXPECT_EQ(settings.language(), u"fr"_s);
    settings.setText(u"qx.panel.language"_s, u"nl"_s);
    EXPECT_EQ(settings.language(), u"nl"_s);
}

TEST(PanelLinks, DossierLinksCarryTheirQueryItemsOnlyWhenGiven)
{
    struct Case {
        std::optional<QString> tab;
        std::optional<QString> number;
        QString expected;
    };
    const Case cases[] = {
        {u"bank"_s, u""_s, u"kestravon://open/company/abc?tab=bank"_s},
        {std::nullopt, u"F 12"_s, u"kestravon://open/company/abc?q=F%2012"_s},
        {std::nullopt, std::nullopt, u"kestravon://open/company/abc"_s},
        {u""_s, std::nullopt, u"kestravon://open/company/abc?tab="_s},
        {u"documents"_s, u"a&b#c"_s, u"kestravon://open/company/abc?tab=documents&q=a%26b%23c"_s},
    };
    for (const Case& c : cases) {
        const auto link = panel_link::dossier(u"abc"_s, c.tab, c.number);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->toString(QUrl::FullyEncoded), c.expected);
    }
}

TEST(PanelLinks, ATokenIsOneSegmentAndOneQueryValueWhateverItHolds)
{
    struct Case {
        QString token;
        std::optional<QString> dossier;      // the link's path, encoded
        std::optional<QString> conversation; // the company value as the parser reads it
    };
    const Case cases[] = {
        {u"a/b"_s, u"/company/a%2Fb"_s, u"a/b"_s},
        {u".."_s, std::nullopt, std::nullopt},
        {u"..."_s, std::nullopt, std::nullopt},
        {u""_s, std::nullopt, std::nullopt},
        {u"x&qx_open=home"_s, u"/company/x%26qx_open%3Dhome"_s, u"x&qx_open=home"_s},
        {u"x#y"_s, u"/company/x%23y"_s, u"x#y"_s},
        {u"x?tab=vat"_s, u"/company/x%3Ftab%3Dvat"_s, u"x?tab=vat"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        const auto dossier = panel_link::dossier(c.token, std::nullopt, std::nullopt);
        ASSERT_EQ(dossier.has_value(), c.dossier.has_value());
        if (dossier) {
            EXPECT_EQ(dossier->path(QUrl::FullyEncoded), *c.dossier);
            EXPECT_FALSE(dossier->hasQuery());
            EXPECT_FALSE(dossier->hasFragment());
        }
        const auto conversation = panel_link::conversation(c.token);
        ASSERT_EQ(conversation.has_value(), c.conversation.has_value());
        if (conversation) {
            const QUrlQuery query(*conversation);
            EXPECT_EQ(query.queryItemValue(u"company"_s, QUrl::FullyDecoded), *c.conversation);
            EXPECT_EQ(query.allQueryItemValues(u"qx_open"_s), QStringList{u"messenger"_s});
            EXPECT_FALSE(conversation->hasFragment());
        }
    }
}

} // namespace
