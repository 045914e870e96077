// The user's own messenger picture against the test service: chosen, shown, refused and
// removed; and pictures of the card and of avatars with and without a picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "features/messenger/logic/messenger_avatar_entry.h"
#include "features/messenger/ui/messenger_avatar.h"
#include "features/messenger/ui/messenger_avatar_card.h"
#include "features/messenger/ui/messenger_feature.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/file_dialogs.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/messenger.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "support/chosen_files.h"
#include "support/kept_colours.h"
#include "support/keyboard_place.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "theme/tones.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

using kvtest::ChosenFiles;

// Drives the picture card through an ApiClient that talks to the test service, inside a 700 by 400
// window with a navigator. A fixture test opens the card on a page, presses its buttons, and waits
// on the card's busy() and avatar() before reading its widgets or the service's request log. The
// file dialog is replaced by ChosenFiles: a test sets its next file before the click, and leaving
// it unset counts as a cancelled choice. Backdrops and the sharing of one loading need neither
// service nor window, so they are plain tests beside the fixture.
class MessengerAvatarTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        // The last three characters of the service's address are dropped before the client gets
        // it; the paths looked up in the request log carry the /v1 prefix themselves.
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(700, 400));
    }
    void TearDown() override
    {
        // The window goes first, while the client and the file chooser that its card was given
        // still exist; the events drained after it run before the fixture's members are destroyed.
        window.reset();
        kvtest::drainEvents();
    }
    // Puts a new card on a page of the navigator and returns once its first state has arrived, so
    // callers may read available() and avatar() at once. The wait is an EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    MessengerAvatarCard* openCard()
    {
        auto* page = new QWidget;
        auto* column = new QHBoxLayout(page);
        auto* card = new MessengerAvatarCard(*api, u"Marie-Claire Dupont"_s, &files, page);
        column->addWidget(card, 0, Qt::AlignTop);
        nav->open(RouteKind::page, page, {});
        nav->finishAnimations();
        EXPECT_TRUE(kvtest::runUntil([&] { return !card->busy(); }));
        return card;
    }
    // An answer handled while events drain may start another request, so a single look at an idle
    // client could come too early; three rounds let such follow-ups finish as well.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
    }
    QString pngFile(const QString& name, const QColor& colour)
    {
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }
    // Opening for writing creates the file with no bytes, and the destructor closes it. Its name
    // ends in .png, so it passes for a picture by name and is left for the service to refuse.
    QString emptyFile(const QString& name)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        return f.fileName();
    }
    static QPushButton* button(MessengerAvatarCard* card, const QString& name)
    {
        return card->findChild<QPushButton*>(name);
    }

    // Declaration order matters: identity is built from store and prefs, so both must stand above
    // it, and they are destroyed after it.
    Preferences prefs;
    kvtest::MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    ChosenFiles files;
    QTemporaryDir dir;
};

} // namespace

TEST_F(MessengerAvatarTest, CardChoosesShowsAndRemovesThePicture)
{
    MessengerAvatarCard* card = openCard();
    ASSERT_TRUE(card->available());
    EXPECT_FALSE(card->avatar().has_value());
    EXPECT_EQ(card->findChild<QLabel*>(u"messengerAvatarHelp"_s)->text(), Strings::of(u"messenger.avatar_help"_s));
    EXPECT_TRUE(button(card, u"messengerAvatarUpload"_s)->isVisibleTo(card));
    EXPECT_FALSE(button(card, u"messengerAvatarRemove"_s)->isVisibleTo(card));
    // The hyphen splits the given name, so its two parts give M and C and the family name adds no
    // letter.
    EXPECT_EQ(card->avatarView()->shownInitials(), u"MC"_s);

    // Cancelled: nothing sent.
    service().clearRequests();
    // No next file has been set yet, so the dialog gives nothing back; the types it was asked for
    // are still recorded and checked below.
    button(card, u"messengerAvatarUpload"_s)->click();
    settle();
    EXPECT_EQ(files.askedTypes, (QStringList{u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s}));
    EXPECT_TRUE(service().requestsTo("/v1/messenger/avatar").empty());

    files.next = pngFile(u"moi.png"_s, Qt::darkCyan);
    button(card, u"messengerAvatarUpload"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return card->avatar().has_value() && !card->busy(); }));
    EXPECT_TRUE(card->avatar()->endsWith(u"/moi.png"_s));
    // Having an address is not yet showing the picture: the view has to load it first, so this is
    // waited for separately.
    ASSERT_TRUE(kvtest::runUntil([&] { return card->avatarView()->showsPicture(); }));
    EXPECT_TRUE(button(card, u"messengerAvatarRemove"_s)->isVisibleTo(card));

    // Refused by the service: its message, and the picture stays.
    const QString before = *card->avatar();
    files.next = emptyFile(u"vide.png"_s);
    button(card, u"messengerAvatarUpload"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(card) != nullptr; }));
    // Lets whatever follows the refusal finish, so that a late change to the picture would be
    // caught by the comparison below.
    settle();
    EXPECT_FALSE(MessageBar::current(card)->text().isEmpty());
    EXPECT_EQ(card->avatar(), before);

    button(card, u"messengerAvatarRemove"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !card->avatar().has_value() && !card->busy(); }));
    EXPECT_FALSE(button(card, u"messengerAvatarRemove"_s)->isVisibleTo(card));
    EXPECT_FALSE(card->avatarView()->showsPicture());
    // Asked again, the service has no picture either.
    const auto stored = kvtest::run(api->messenger().messengerAvatar());
    ASSERT_TRUE(stored.value);
    // The key must be present and hold null; at() throws if it is missing.
    EXPECT_TRUE(stored.value->at("avatar").is_null());
}

// The picture's button, pressed from the keyboard, is off while the picture goes: refused, the
// keyboard is back on it rather than on the page's next control.
TEST_F(MessengerAvatarTest, TheUploadGetsTheKeyboardBackAfterARefusal)
{
    MessengerAvatarCard* card = openCard();
    ASSERT_TRUE(card->available());
    files.next = emptyFile(u"vide.png"_s);
    QPushButton* upload = button(card, u"messengerAvatarUpload"_s);
    ASSERT_TRUE(kvtest::pressFromKeyboard(upload));
    // Both conditions are needed: the button is off while the card is busy, and a disabled widget
    // cannot hold the keyboard.
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(card) != nullptr && !card->busy(); }));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), upload) << "the keyboard went to " << kvtest::keyboardPlace();
}

// The card's state comes a moment after the page shows it: the rows under it must not move
// when it does, whether the picture may be set or not.
TEST_F(MessengerAvatarTest, TheCardKeepsItsHeightWhenItsStateArrives)
{
    for (const bool available : {true, false}) {
        SCOPED_TRACE(available ? "available" : "unavailable");
        service().clearFaults();
        if (!available)
            service().forceAnswer("/v1/messenger/avatar", {.status = 200, .body = Json{{"available", false}}}, 1);
        // Holds one answer back for up to a minute, which leaves time to measure the page in its
        // waiting state; releaseDelays() lets it through long before that.
        service().addDelay("/v1/messenger/avatar", std::chrono::minutes(1), 1);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* card = new MessengerAvatarCard(*api, u"Marie-Claire Dupont"_s, &files, page);
        column->addWidget(card);
        auto* below = new QLabel(u"Langue"_s, page);
        column->addWidget(below);
        column->addStretch(1);
        nav->open(RouteKind::page, page, {});
        nav->finishAnimations();
        // The request must have reached the service before anything is measured; otherwise the
        // card might be seen before it had asked.
        ASSERT_TRUE(kvtest::runUntil([&] { return !service().requestsTo("/v1/messenger/avatar").empty(); }));
        kvtest::drainEvents();
        ASSERT_TRUE(card->busy());
        // The label's top edge in the page's coordinates stands for the card's height: the label
        // sits right under the card, so a card growing by 10 pixels would move it by 10.
        const int waiting = below->mapTo(page, QPoint(0, 0)).y();
        service().releaseDelays();
        ASSERT_TRUE(kvtest::runUntil([&] { return !card->busy(); }));
        kvtest::drainEvents();
        EXPECT_EQ(card->available(), available);
        EXPECT_EQ(below->mapTo(page, QPoint(0, 0)).y(), waiting);
        nav->pop();
        nav->finishAnimations();
        // Without this, the next round's wait for a request would be met at once by the one logged
        // in this round.
        service().clearRequests();
    }
    service().clearFaults();
}

// The card made in one theme and still shown when another is chosen (the security page and the
// phone's settings keep it) takes the new theme's colours, its help line and buttons included.
TEST_F(MessengerAvatarTest, AThemeChosenWhileTheCardShowsLeavesNoColourOfTheFormerTheme)
{
    useTheme(u"papier"_s);
    MessengerAvatarCard* card = openCard();
    ASSERT_TRUE(card->available());
    EXPECT_EQ(kvtest::keptAfter(card, [] { useTheme(u"encre"_s); }), QStringList());
    // Puts the first theme back, so that the tests after this one do not start in the other.
    useTheme(u"papier"_s);
}

TEST_F(MessengerAvatarTest, TheMessengerProvidesTheCardThatTheSecurityPageShows)
{
    FeatureRegistry registry;
    registerMessengerFeature(registry);
    const std::vector<AccountMenuRow> rows = registry.offeredAccountMenuRows(AccountMenuContext{});
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const AccountMenuRow& r) {
        return r.name == u"messengerAvatar";
    })) << "the picture has no row of its own any more";
    const auto* entry = registry.find<MessengerAvatarEntry>();
    ASSERT_NE(entry, nullptr);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    QWidget* made = entry->card(*api, u"Marie-Claire Dupont"_s, page);
    column->addWidget(made);
    nav->open(RouteKind::page, page, {});
    nav->finishAnimations();
    // The entry hands out a plain QWidget; the cast gives null if it made anything other than this
    // card.
    auto* card = qobject_cast<MessengerAvatarCard*>(made);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(kvtest::runUntil([&] { return !card->busy(); }));
    EXPECT_EQ(card->avatarView()->shownInitials(), u"MC"_s);
    EXPECT_TRUE(card->available());
}

TEST(MessengerAvatarBackdrop, SeeThroughLogosGetAPlainBackdrop)
{
    struct Case {
        const char* what;
        QColor ground;
        QColor letters;
        std::optional<QColor> backdrop;
    };
    const QColor clear(0, 0, 0, 0);
    const std::vector<Case> cases{
        {"white letters on nothing", clear, Qt::white, QColor::fromRgba(tone::kLogoBackdropDark)},
        {"black letters on nothing", clear, Qt::black, QColor(Qt::white)},
        {"a photograph", Qt::darkGreen, Qt::yellow, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(c.ground);
        // The letters cover 60 by 60 of 100 by 100 pixels, so 36% of the image is drawn and 64%
        // keeps the ground. On a clear ground the backdrop must contrast with the letters: dark
        // under white, white under black. An opaque ground needs none. The painter is a temporary,
        // gone at the end of this statement, so it has let go of the image before backdropOf reads
        // it.
        QPainter(&image).fillRect(20, 20, 60, 60, c.letters);
        EXPECT_EQ(MessengerAvatarPictures::backdropOf(image), c.backdrop);
    }
}

TEST(MessengerAvatarPictures, ProxiesOfOnePictureShareOneLoadingAndFailuresStay)
{
    MessengerAvatarPictures pictures;
    // Plain http away from this machine is refused at once: no network is asked.
    const QString proxy = u"http://proxy.invalid/img?url=http%3A%2F%2Fc.invalid%2Flogo.svg&w="_s;
    auto* first = pictures.entryFor(proxy + u"40"_s);
    // The two addresses differ just in their width, 40 and 80, and give the same entry: it is
    // found by the picture named inside the proxy's address, not by the whole address.
    EXPECT_EQ(pictures.entryFor(proxy + u"80"_s), first);
    EXPECT_NE(pictures.entryFor(u"http://c.invalid/other.png"_s), first);
    ASSERT_TRUE(kvtest::runUntil([&] { return first->done; }));
    EXPECT_FALSE(first->picture.has_value());
    // Shown again, the failure is not retried: the initials stay.
    MessengerAvatar avatar(&pictures, {.url = proxy + u"40"_s, .name = u"Dupont, Jean"_s, .size = 32});
    EXPECT_FALSE(avatar.showsPicture());
    EXPECT_EQ(avatar.shownInitials(), u"DJ"_s);
    // The same pointer again: the failed entry was kept, not replaced by a new one that would load
    // once more.
    EXPECT_EQ(pictures.entryFor(proxy + u"40"_s), first);
}

TEST_F(MessengerAvatarTest, Pictures)
{
    const QString shots = shotDir();
    if (shots.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(shots);
    files.next = pngFile(u"moi.png"_s, QColor(200, 120, 40));
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        MessengerAvatarCard* card = openCard();
        button(card, u"messengerAvatarUpload"_s)->click();
        kvtest::runUntil([&] { return card->avatarView()->showsPicture() && !card->busy(); });
        settle();
        // Beside it, avatars from 26 to 40 pixels: initials, given initials and a picture.
        auto* strip = new QWidget(card->parentWidget());
        auto* row = new QHBoxLayout(strip);
        // One store serves the nine avatars of the strip and is its child, so it is destroyed
        // along with them when the page goes.
        auto* pictures = new MessengerAvatarPictures(strip);
        for (const int size : {26, 32, 40}) {
            row->addWidget(new MessengerAvatar(pictures, {.name = u"Ânne Lambert"_s, .size = size}, strip));
            row->addWidget(new MessengerAvatar(
                pictures, {.name = u"Jean-Anatole Petit"_s, .initials = u"JA"_s, .size = size}, strip));
            row->addWidget(
                new MessengerAvatar(pictures, {.url = *card->avatar(), .name = u"Moi"_s, .size = size}, strip));
        }
        card->parentWidget()->layout()->addWidget(strip);
        kvtest::runUntil([&] {
            int shown = 0;
            for (auto* a : strip->findChildren<MessengerAvatar*>())
                shown += a->showsPicture() ? 1 : 0;
            // Three sizes with three avatars each make nine, of which one per size has an address:
            // the strip is complete at three pictures, the other six keeping their initials.
            return shown == 3;
        });
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), shots + u"/messenger-avatar-card-"_s + theme + u".png"_s);
        // Removed so that the next theme starts without a picture; a stored one would satisfy the
        // wait after its upload before the new picture had come.
        button(card, u"messengerAvatarRemove"_s)->click();
        kvtest::runUntil([&] { return !card->avatar().has_value() && !card->busy(); });
        settle();
        nav->pop();
        nav->finishAnimations();
    }
}
