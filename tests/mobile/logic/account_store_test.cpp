// The phone's saved accounts: what the store keeps and reads back, and every account operation
// ending with the open account, the lock's account and the client's session naming the same
// person (or nobody), whatever the service answers and however operations overlap.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "mobile/logic/account_store.h"
#include "services/api_exception.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/wait.h"
#include "util/json_text.h"
#include "util/notifier.h"
#include "util/preferences.h"

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Each firm's token is made from its name, so equal names give equal firms. With no firms given
// the user has none, which the test of the kept firm relies on.
CurrentUser person(std::int64_t id, QString name, QString email, std::vector<QString> firms = {})
{
    CurrentUser user;
    user.id = id;
    user.name = std::move(name);
    user.email = std::move(email);
    for (QString& firm : firms)
        user.firms.push_back(FirmRef{.publicToken = u"f-"_s + firm, .name = firm, .role = {}, .logoUrl = {}});
    return user;
}

// A client whose answers to a switch are chosen by the case; a held adoption waits for `release`.
class FakeClient : public AccountClient {
public:
    // The three failures differ in what the store can conclude: `rejected` carries status 401, so
    // the token is of no more use, while `offline` has no status and `unreadable` is another
    // exception type, and neither says anything about the token.
    enum class Adopt { opens, rejected, offline, unreadable };

    std::optional<CurrentUser> currentUser() const override { return user; }
    // A demo session hides its token even when one is set, so the store finds nothing to save.
    std::optional<QString> sessionToken() const override { return demo ? std::nullopt : token; }
    bool signedIn() const override { return loggedIn; }
    QCoro::Task<CurrentUser> adoptSession(QString adopted) override
    {
        // Noted before the wait, so a test can tell that the call has arrived while it is still
        // held.
        adoptions << adopted;
        // The signal only says that something changed, so the value is read again after each
        // wake-up. If it is already true, there is no wait at all.
        while (hold && !released.value())
            co_await qCoro(&released, &NotifierBase::changed);
        // As the client does: the token is in use and the user cleared before the service answers.
        token = adopted;
        user.reset();
        loggedIn = true;
        switch (adopt) {
        // A token that signInAs never registered gives a default user here, not an empty one, so a
        // test must sign a person in once before switching to that person's token.
        case Adopt::opens:
            user = usersByToken.value(adopted);
            co_return *user;
        // Here the client drops its own session before it throws, unlike in the next two cases.
        case Adopt::rejected:
            token.reset();
            loggedIn = false;
            throw ApiException(u"expired"_s, 401);
        // The exception leaves with the new token in use, loggedIn true and no user. The store has
        // to end this half-open session itself, and the switch test checks that it does.
        case Adopt::offline:
            throw ApiException(u"offline"_s);
        case Adopt::unreadable:
            throw RecordReadError("an answer that is no user");
        }
        // Each enumerator returns or throws above, so this is reached only by a value outside the
        // enum.
        co_return CurrentUser{};
    }
    // Goes through endSessionHere, so one logout raises both counters; `endedHere` alone rises
    // when a session is ended without telling the service.
    QCoro::Task<void> logout() override
    {
        ++logouts;
        co_await endSessionHere();
    }
    QCoro::Task<void> endSessionHere() override
    {
        ++endedHere;
        token.reset();
        user.reset();
        loggedIn = false;
        co_return;
    }
    // Leaves the client's own session untouched: the token revoked may belong to an account that
    // is not open.
    QCoro::Task<void> revokeToken(QString revoked) override
    {
        revokedTokens << revoked;
        co_return;
    }

    // Lets one test run several cases on the fixture's single client, with no user, token or call
    // record carried over from the case before.
    void reset()
    {
        user.reset();
        token.reset();
        loggedIn = demo = hold = false;
        adopt = Adopt::opens;
        usersByToken.clear();
        adoptions.clear();
        revokedTokens.clear();
        logouts = endedHere = 0;
    }

    // Also registers the token, so that a later adoptSession with it opens the same person.
    void signInAs(const CurrentUser& who, const QString& whoseToken)
    {
        user = who;
        token = whoseToken;
        loggedIn = true;
        usersByToken.insert(whoseToken, who);
    }

    // User, token and loggedIn are kept apart because they do not always change together: a failed
    // adoption can leave a token and loggedIn without a user.
    std::optional<CurrentUser> user;
    std::optional<QString> token;
    bool loggedIn = false;
    bool demo = false;
    Adopt adopt = Adopt::opens;
    bool hold = false;
    Notifier<bool> released{false};
    QMap<QString, CurrentUser> usersByToken;
    QStringList adoptions;
    QStringList revokedTokens;
    int logouts = 0;
    int endedHere = 0;
};

class MobileAccountsTest : public ::testing::Test {
protected:
    MobileAccountsTest() : prefs(dir.filePath(u"prefs.json"_s)) {}

    // The store gets pointers to the fixture's members and a callback that captures the fixture,
    // so it must not outlive the test. A second store made over the same vault and preferences
    // sees what the first one saved, as after a restart.
    std::unique_ptr<AccountStore> makeStore()
    {
        AppLock::Services lockServices;
        lockServices.store = &vault;
        // Lock and store must share this one scope: the store sets the account in it, and
        // expectConsistent reads it back.
        lockServices.scope = &scope;
        lockServices.iterations = 2;
        AccountStore::Services services{
            .vault = &vault, .prefs = &prefs, .lock = AppLock(lockServices), .scope = &scope, .now = [this] {
                // Read at every call, so a test moves the store's clock by changing the member.
                return now;
            }};
        return std::make_unique<AccountStore>(std::move(services));
    }
    // The outcome of the run is not looked at here or in `remembered`; a failure shows in what the
    // test checks next.
    void loaded(AccountStore& store) { kvtest::run(store.load()); }
    void remembered(AccountStore& store) { kvtest::run(store.remember(client)); }

    // The invariants every operation ends with.
    void expectConsistent(const AccountStore& store, const char* what)
    {
        EXPECT_EQ(scope.account(), store.activeId()) << what << ": the lock's account is the open one";
        // The two conditions look from both sides: an open account needs its user signed in, and a
        // signed-in user needs that account open. A client that is logged in without a user meets
        // neither condition, so tests that can end there check loggedIn themselves.
        if (store.activeId()) {
            // This guards the dereference below, but a failed ASSERT leaves only this helper and
            // the calling test goes on.
            ASSERT_TRUE(client.user) << what << ": an open account has a signed-in user";
            EXPECT_EQ(QString::number(client.user->id), *store.activeId()) << what;
        }
        if (client.loggedIn && client.user) {
            EXPECT_EQ(store.activeId().value_or(QString()), QString::number(client.user->id)) << what;
        }
        EXPECT_FALSE(store.busy()) << what;
    }

    // Anne (id 7, token t-anne) is open; Bruno (id 8, token t-bruno) is saved beside her.
    std::unique_ptr<AccountStore> twoAccounts()
    {
        // Bruno is remembered first because the account remembered last is the open one. The clock
        // moves between the two, so they are not saved at the same moment.
        auto store = makeStore();
        client.signInAs(bruno, u"t-bruno"_s);
        remembered(*store);
        now = now.addSecs(60);
        client.signInAs(anne, u"t-anne"_s);
        remembered(*store);
        return store;
    }

    // The order of declaration matters: members are built from top to bottom, and the constructor
    // asks `dir` for the path of `prefs`.
    QTemporaryDir dir;
    Preferences prefs;
    kvtest::MemorySecretStore vault;
    AppLockScope scope;
    FakeClient client;
    QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(10, 0));
    // The ids end up in the storage keys, so 7 and 8 return below as tokenKey(7), "@7" and "@8".
    const CurrentUser anne = person(7, u"Anne de Vries"_s, u"anne@example.be"_s, {u"Fidu Nord"_s});
    const CurrentUser bruno = person(8, u"Bruno Lemaire"_s, u"bruno@example.be"_s, {u"Cabinet Sud"_s});
};

TEST(MobileAccountsValues, InitialsComeFromTwoWordsOfTheNameElseTheAddressElseAQuestionMark)
{
    struct Case {
        QString name;
        QString email;
        // The first two words count, not the first and the last: "Anne de Vries" gives AD and not
        // AV. A name of blanks only counts as no name, and a single word gives one letter.
        QString initials;
    } cases[] = {
        {u"  Anne   de  Vries "_s, u"anne@example.be"_s, u"AD"_s},
        {u"élise"_s, u""_s, u"É"_s},
        {u""_s, u"bruno@example.be"_s, u"B"_s},
        {u"   "_s, u""_s, u"?"_s},
    };
    for (const Case& c : cases) {
        SavedAccount account;
        account.name = c.name;
        account.email = c.email;
        EXPECT_EQ(account.initials(), c.initials) << c.name.toStdString();
    }
}

TEST(MobileAccountsValues, StoredAccountsAreReadTolerantly)
{
    struct Case {
        const char* name;
        const char* json;
        QString id;
        QString accountName;
        bool needsSignIn;
        bool hasLastUsed;
    } cases[] = {
        {"numeric id", R"({"id":42,"name":"A","email":"a@x.be","firm":null,"last_used":null,"needs_sign_in":false})",
         u"42"_s, u"A"_s, false, false},
        {"bad last use", R"({"id":"5","name":"B","last_used":"yesterday","needs_sign_in":true})", u"5"_s, u"B"_s, true,
         false},
        {"needs sign-in as text", R"({"id":"6","name":null,"needs_sign_in":"true"})", u"6"_s, u""_s, false, false},
        {"local last use", R"({"id":"9","last_used":"2026-04-01T08:30:00.250"})", u"9"_s, u""_s, false, true},
    };
    for (const Case& c : cases) {
        const SavedAccount account = SavedAccount::fromJson(parseJson(std::string_view(c.json)));
        EXPECT_EQ(account.id, c.id) << c.name;
        EXPECT_EQ(account.name, c.accountName) << c.name;
        EXPECT_EQ(account.needsSignIn, c.needsSignIn) << c.name;
        EXPECT_EQ(account.lastUsed.has_value(), c.hasLastUsed) << c.name;
    }
    SavedAccount written;
    written.id = u"3"_s;
    written.name = u"C"_s;
    // The 600 milliseconds are there to show that writing does not round the time to whole
    // seconds.
    written.lastUsed = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 600));
    EXPECT_EQ(SavedAccount::fromJson(written.toJson()), written) << "what is written reads back";
}

TEST_F(MobileAccountsTest, AnUnreadableListCountsAsNoAccountsAndDropsTheActiveOne)
{
    // One bad entry makes the whole list count as unreadable: in the third text the entry with id
    // 1 is fine, yet the number beside it leaves no accounts at all.
    const char* lists[] = {"not json", R"({"id":"1"})", R"([{"id":"1"}, 3])", R"([{"name":"no id"}])"};
    for (const char* list : lists) {
        vault.items.insert(AccountStore::kAccountsKey, QString::fromUtf8(list));
        // The preference names an account that two of the texts do contain, so it is the
        // unreadable list that leaves nobody open, not an unknown id.
        prefs.setString(AccountStore::kActiveAccount, u"1"_s);
        auto store = makeStore();
        loaded(*store);
        EXPECT_TRUE(store->accounts().empty()) << list;
        EXPECT_FALSE(store->activeId()) << list;
        // Loading leaves the preference on disk alone and drops the active account only in memory.
        EXPECT_EQ(prefs.string(AccountStore::kActiveAccount), u"1"_s) << "rewritten only at the next save";
    }
}

TEST_F(MobileAccountsTest, RememberingKeepsOneEntryPerUserAtTheEndAndNothingInADemoOrWithoutAToken)
{
    auto store = twoAccounts();
    ASSERT_EQ(store->accounts().size(), 2u);
    // Bruno was first in the list, so signing in again has to move him as well as replace his
    // token; the count stays at two.
    client.signInAs(bruno, u"t-bruno-2"_s);
    remembered(*store);
    ASSERT_EQ(store->accounts().size(), 2u);
    EXPECT_EQ(store->accounts().back().id, u"8"_s) << "moved to the end";
    EXPECT_EQ(vault.items.value(AccountStore::tokenKey(u"8"_s)), u"t-bruno-2"_s);

    // A user without firms keeps the firm saved before.
    client.signInAs(person(8, u"Bruno Lemaire"_s, u"bruno@example.be"_s), u"t-bruno-2"_s);
    remembered(*store);
    EXPECT_EQ(store->active()->firm, u"Cabinet Sud"_s);

    // A copy, since accounts() would show any change made later. Comparing whole entries also
    // catches a changed time or name, not just an added account.
    const std::vector<SavedAccount> before = store->accounts();
    struct Case {
        const char* name;
        bool demoSession;
        bool demoUser;
        bool token;
    } cases[] = {
        {"demo session", true, false, true}, {"demo user", false, true, true}, {"no token", false, false, false}};
    for (const Case& c : cases) {
        // Carla has an id not seen before, so saving her by mistake would show as a third entry.
        CurrentUser carla = person(9, u"Carla"_s, u"carla@example.be"_s);
        carla.isDemo = c.demoUser;
        client.signInAs(carla, u"t-carla"_s);
        client.demo = c.demoSession;
        if (!c.token)
            client.token.reset();
        remembered(*store);
        EXPECT_EQ(store->accounts(), before) << c.name;
        client.demo = false;
    }
}

TEST_F(MobileAccountsTest, OnlyTheFirstAccountTakesOverTheLockSetUpBeforeAccounts)
{
    const QString hash = AppLock::storedForm(QByteArray(32, 'x'), 2);
    // Without an account suffix these are the keys of a lock set up before there were accounts;
    // the copies for an account end in "@" and its id.
    vault.items.insert(AppLock::kEnabledKey, u"1"_s);
    vault.items.insert(AppLock::kPinHashKey, hash);
    vault.items.insert(AppLock::kPinSaltKey, u"c2FsdA=="_s);
    auto store = makeStore();
    client.signInAs(anne, u"t-anne"_s);
    remembered(*store);
    EXPECT_EQ(vault.items.value(AppLock::kPinHashKey + u"@7"_s), hash);
    EXPECT_EQ(vault.items.value(AppLock::kEnabledKey + u"@7"_s), u"1"_s);
    client.signInAs(bruno, u"t-bruno"_s);
    remembered(*store);
    // Were the lock handed on again, Bruno would be asked for a PIN that Anne chose.
    EXPECT_FALSE(vault.items.contains(AppLock::kPinHashKey + u"@8"_s)) << "the second account starts without a lock";
}

TEST_F(MobileAccountsTest, OthersComeLatestFirstAndNeverUsedAfterEveryUse)
{
    SavedAccount old, never, recent;
    old.id = u"1"_s;
    old.lastUsed = QDateTime(QDate(2001, 1, 1), QTime(0, 0));
    never.id = u"2"_s;
    recent.id = u"3"_s;
    recent.lastUsed = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    // Stored in the order 1, 2, 3, which is not the expected 3, 1, 2, so an unsorted list would
    // fail. The use in 2001 shows that even a very old one comes before none.
    Json list = Json::array({old.toJson(), never.toJson(), recent.toJson()});
    vault.items.insert(AccountStore::kAccountsKey, QString::fromStdString(dumpJson(list)));
    auto store = makeStore();
    // No active account is set in the preferences, so all three count as others.
    loaded(*store);
    QStringList order;
    for (const SavedAccount& account : store->others())
        order << account.id;
    EXPECT_EQ(order, (QStringList{u"3"_s, u"1"_s, u"2"_s}));
}

TEST_F(MobileAccountsTest, ASwitchEndsWithTheSignedInUsersAccountOpenOrNoneWhateverTheServiceAnswers)
{
    struct Case {
        const char* name;
        bool tokenStored;
        FakeClient::Adopt adopt;
        SwitchOutcome outcome;
        bool targetMarked;
        bool targetTokenKept;
    } cases[] = {
        {"opens", true, FakeClient::Adopt::opens, SwitchOutcome::switched, false, true},
        {"no token", false, FakeClient::Adopt::opens, SwitchOutcome::signInNeeded, true, false},
        {"rejected", true, FakeClient::Adopt::rejected, SwitchOutcome::signInNeeded, true, false},
        {"offline", true, FakeClient::Adopt::offline, SwitchOutcome::failed, false, true},
        {"unreadable answer", true, FakeClient::Adopt::unreadable, SwitchOutcome::failed, false, true},
    };
    for (const Case& c : cases) {
        // Vault, preferences and client belong to the fixture and outlive each pass, so they are
        // emptied first; otherwise a token or mark from the case before would decide this one.
        vault.items.clear();
        prefs.remove(AccountStore::kActiveAccount);
        client.reset();
        auto store = twoAccounts();
        // Removed after both accounts are saved, so Bruno is still listed but the store has no
        // token to hand to the client.
        if (!c.tokenStored)
            vault.items.remove(AccountStore::tokenKey(u"8"_s));
        client.adopt = c.adopt;
        const kvtest::Outcome<SwitchOutcome> ran = kvtest::run(store->switchTo(client, u"8"_s));
        // Stops here on an error, because the value read on the next line is there only if the run
        // did not throw.
        ASSERT_FALSE(ran.error) << c.name << ": a switch hands back how it ended, it does not fail";
        EXPECT_EQ(*ran.value, c.outcome) << c.name;
        expectConsistent(*store, c.name);
        // A failed switch does not go back to Anne: nobody is open then, although her token stays
        // in the vault for a later switch.
        EXPECT_EQ(store->activeId(), c.outcome == SwitchOutcome::switched ? std::optional(u"8"_s) : std::nullopt)
            << c.name;
        const auto target = std::find_if(store->accounts().cbegin(), store->accounts().cend(),
                                         [](const SavedAccount& a) { return a.id == u"8"_s; });
        ASSERT_NE(target, store->accounts().cend()) << c.name;
        EXPECT_EQ(target->needsSignIn, c.targetMarked) << c.name;
        EXPECT_EQ(vault.items.contains(AccountStore::tokenKey(u"8"_s)), c.targetTokenKept) << c.name;
        EXPECT_EQ(vault.items.value(AccountStore::tokenKey(u"7"_s)), u"t-anne"_s)
            << c.name << ": the account left keeps its token";
        if (c.outcome != SwitchOutcome::switched) {
            EXPECT_FALSE(client.loggedIn) << c.name << ": nothing stays open on a session nobody saved";
        }
    }
}

TEST_F(MobileAccountsTest, SwitchingToTheOpenAccountTouchesNothing)
{
    auto store = twoAccounts();
    // The number of reads is compared because a switch that fetched the token and then stopped
    // would leave the accounts looking the same.
    const int reads = vault.reads;
    EXPECT_EQ(*kvtest::run(store->switchTo(client, u"7"_s)).value, SwitchOutcome::switched);
    EXPECT_EQ(vault.reads, reads);
    EXPECT_TRUE(client.adoptions.isEmpty());
}

TEST_F(MobileAccountsTest, OneOperationAtATimeAndASessionLostMeanwhileChangesNothing)
{
    auto store = twoAccounts();
    client.hold = true;
    bool firstDone = false;
    // Starts as `ignored`, so a switch that never finishes cannot pass for one that did.
    SwitchOutcome first = SwitchOutcome::ignored;
    // The closure needs a name that lives to the end of the test: the coroutine reaches its
    // captures through it after each suspension, and a temporary would be gone by then.
    auto switching = [&]() -> QCoro::Task<void> {
        first = co_await store->switchTo(client, u"8"_s);
        firstDone = true;
    };
    QCoro::Task<void> running = switching(); // runs from here on, as the panel's would
    // Waiting for the recorded adoption puts the store in the middle of the switch, with the
    // client holding its answer back.
    kvtest::runUntil([&] { return !client.adoptions.isEmpty(); });
    ASSERT_TRUE(store->busy());
    // Meanwhile: another switch, an add, a sign-out and a removal do nothing, and the session the
    // client has just given up is not taken for a lost one.
    EXPECT_EQ(*kvtest::run(store->switchTo(client, u"7"_s)).value, SwitchOutcome::ignored);
    EXPECT_FALSE(*kvtest::run(store->addAnother(client)).value);
    EXPECT_FALSE(*kvtest::run(store->signOutCurrent(client)).value);
    // At this point the store is busy, so the call must neither mark an account nor drop a token;
    // the loop at the end checks the marks.
    kvtest::run(store->sessionLost());
    EXPECT_EQ(client.adoptions.size(), 1);
    EXPECT_EQ(client.logouts, 0);
    client.released.set(true);
    // Setting the value only lets the adoption go on, so the test still has to wait until the
    // whole switch has ended.
    kvtest::runUntil([&] { return firstDone; });
    EXPECT_EQ(first, SwitchOutcome::switched);
    expectConsistent(*store, "after the overlapping calls");
    EXPECT_EQ(store->activeId(), u"8"_s);
    for (const SavedAccount& account : store->accounts())
        EXPECT_FALSE(account.needsSignIn) << account.id.toStdString();
}

TEST_F(MobileAccountsTest, RemovingSignsOutOnTheServiceAndForgetsTheAccountAndItsLock)
{
    auto store = twoAccounts();
    // Two forms of key are planted, a fixed one and a setting under the prefix, because removal
    // has to clear both for the account.
    vault.items.insert(AppLock::kPinHashKey + u"@8"_s, u"hash"_s);
    vault.items.insert(AppLock::kSettingPrefix + u"delay@8"_s, u"0"_s);
    kvtest::run(store->removeAccount(client, u"8"_s));
    // Bruno is not the open account, so his saved token is revoked on its own and Anne's session
    // is left alone.
    EXPECT_EQ(client.revokedTokens, QStringList{u"t-bruno"_s});
    ASSERT_EQ(store->accounts().size(), 1u);
    EXPECT_FALSE(vault.items.contains(AccountStore::tokenKey(u"8"_s)));
    EXPECT_FALSE(vault.items.contains(AppLock::kPinHashKey + u"@8"_s));
    EXPECT_FALSE(vault.items.contains(AppLock::kSettingPrefix + u"delay@8"_s));
    // Asking to remove the open account changes nothing; the sign-out below is what ends the
    // session, empties the list and clears the preference.
    kvtest::run(store->removeAccount(client, u"7"_s));
    EXPECT_EQ(store->accounts().size(), 1u) << "the open account leaves by signing out";

    EXPECT_TRUE(*kvtest::run(store->signOutCurrent(client)).value);
    EXPECT_EQ(client.logouts, 1);
    EXPECT_TRUE(store->accounts().empty());
    EXPECT_FALSE(prefs.contains(AccountStore::kActiveAccount));
    expectConsistent(*store, "after signing out");
}

TEST_F(MobileAccountsTest, ALostSessionDropsTheTokenAndAnotherAccountIsAddedWithTheFirstKept)
{
    auto store = twoAccounts();
    // Adding another account closes Anne's session on the phone but keeps her token, so she can be
    // switched back to without signing in.
    EXPECT_TRUE(*kvtest::run(store->addAnother(client)).value);
    EXPECT_FALSE(store->activeId());
    EXPECT_FALSE(client.loggedIn);
    EXPECT_EQ(vault.items.value(AccountStore::tokenKey(u"7"_s)), u"t-anne"_s);
    expectConsistent(*store, "after adding another");

    client.signInAs(anne, u"t-anne"_s);
    remembered(*store);
    // Imitates a session that ended without the store's doing: the client is no longer signed in
    // while Anne's account is still the open one.
    client.loggedIn = false;
    kvtest::run(store->sessionLost());
    EXPECT_FALSE(store->activeId());
    // Unlike after addAnother, the token goes, since the session it stood for is over. The account
    // itself stays in the list, marked as needing a sign-in.
    EXPECT_FALSE(vault.items.contains(AccountStore::tokenKey(u"7"_s)));
    EXPECT_TRUE(std::find_if(store->accounts().cbegin(), store->accounts().cend(),
                             [](const SavedAccount& a) { return a.id == u"7"_s && a.needsSignIn; })
                != store->accounts().cend());
}

} // namespace
