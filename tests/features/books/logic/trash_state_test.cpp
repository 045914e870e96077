// The trash tab's model: its chips, who may purge, the words of a row, and the restore, purge
// and restore-all outcomes against the test service.
#include <gtest/gtest.h>

#include "features/books/logic/trash_state.h"
#include "history_client.h"
#include "support/wait.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Exercises the trash model in two layers: functions that need no service, fed with hand-built
// items, and TrashTabState run against the test service through the client its fixture inherits.
// Both layers take items from trashFixtureItem. The single restore and purge cases hand such an
// item straight to the state without loading the list first, so its type and id alone say which
// record is meant. Each operation is run to its end for its outcome, and then the query is awaited
// where the reload matters.
TrashItem trashFixtureItem(QString type, std::int64_t id, bool restorable = true)
{
    TrashItem item;
    item.type = std::move(type);
    item.id = id;
    item.label = u"Élément "_s + QString::number(id);
    item.restorable = restorable;
    return item;
}

class TrashChipsTest : public ::testing::Test {
protected:
    // The expected words are French, and trashChips takes no language argument, so the shared
    // locale has to be set first. It is process-wide and stays French after the test.
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

TEST_F(TrashChipsTest, FromCountsItemsAndTheFilter)
{
    TrashList counted;
    // The counts and the list disagree on purpose: the total of 3 is 2 + 1 from the counts, while
    // the list holds a single item.
    counted.counts = {{u"third_parties"_s, 2}, {u"journals"_s, 1}};
    counted.data = {trashFixtureItem(u"journals"_s, 1)};
    TrashList uncounted;
    uncounted.data = {trashFixtureItem(u"journals"_s, 1), trashFixtureItem(u"documents"_s, 2)};
    struct Case {
        const char* name;
        // Points at one of the two lists above, which therefore have to outlive the loop.
        const TrashList* list;
        std::optional<QString> filter;
        std::vector<TrashChip> chips;
    };
    // The expected order does not follow the labels: in the last case "Code TVA" stands after
    // "Journal". At most one chip is marked chosen, and "Tous" carries the mark when there is no
    // filter.
    const std::vector<Case> cases = {
        {"counts",
         &counted,
         std::nullopt,
         {{std::nullopt, u"Tous (3)"_s, true},
          {u"journals"_s, u"Journal (1)"_s, false},
          {u"third_parties"_s, u"Tiers (2)"_s, false}}},
        {"no counts: the listed types only",
         &uncounted,
         std::nullopt,
         {{std::nullopt, u"Tous"_s, true},
          {u"documents"_s, u"Document"_s, false},
          {u"journals"_s, u"Journal"_s, false}}},
        {"a chosen type whose items are gone keeps its chip",
         &uncounted,
         u"vat_codes"_s,
         {{std::nullopt, u"Tous"_s, false},
          {u"documents"_s, u"Document"_s, false},
          {u"journals"_s, u"Journal"_s, false},
          {u"vat_codes"_s, u"Code TVA"_s, true}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trashChips(*c.list, c.filter), c.chips) << c.name;
}

// The right comes from either being a platform administrator or managing a firm whose public token
// equals the dossier's. Without a signed-in user the answer is no.
TEST(TrashCanPurge, AdministratorsAndManagersOfTheDossiersFirm)
{
    CurrentUser plain;
    CurrentUser admin;
    admin.isPlatformAdmin = true;
    auto firm = [](QString token) {
        FirmRef ref;
        ref.publicToken = std::move(token);
        return ref;
    };
    CurrentUser manager;
    manager.managedFirms.push_back(firm(u"FIRM"_s));
    CurrentUser otherManager;
    otherManager.managedFirms.push_back(firm(u"OTHER"_s));
    EXPECT_FALSE(canPurgeTrash(std::nullopt, u"FIRM"_s));
    EXPECT_FALSE(canPurgeTrash(plain, u"FIRM"_s));
    // An administrator needs no firm at all, whereas a manager is refused below when the dossier's
    // firm is unknown, as there is nothing to match.
    EXPECT_TRUE(canPurgeTrash(admin, std::nullopt));
    EXPECT_TRUE(canPurgeTrash(manager, u"FIRM"_s));
    EXPECT_FALSE(canPurgeTrash(otherManager, u"FIRM"_s));
    EXPECT_FALSE(canPurgeTrash(manager, std::nullopt));
}

TEST_F(TrashChipsTest, TheWordsOfARow)
{
    TrashItem item = trashFixtureItem(u"journals"_s, 4);
    EXPECT_EQ(trashItemDetails(item, u"Europe/Brussels"_s, u"fr"_s), QString());
    // 23:30 UTC in July is 01:30 the next day in Brussels (UTC+2), so a missed conversion would
    // show in both the date and the time.
    item.deletedAt = QDateTime::fromString(u"2025-07-15T23:30:00Z"_s, Qt::ISODate);
    EXPECT_EQ(trashItemDetails(item, u"Europe/Brussels"_s, u"fr"_s), u"Supprimé le 16/07/2025 01:30"_s);
    item.deletedBy = u"Sophie"_s;
    // Summer time still holds on 13 October: 22:30 UTC becomes 00:30 on the 14th, and only that
    // local date is shown.
    item.purgeAt = QDateTime::fromString(u"2025-10-13T22:30:00Z"_s, Qt::ISODate);
    EXPECT_EQ(trashItemDetails(item, u"Europe/Brussels"_s, u"fr"_s),
              u"Supprimé le 16/07/2025 01:30 par Sophie · purge automatique le 14/10/2025"_s);

    EXPECT_EQ(trashRestoreTooltip(item), QString());
    item.restorable = false;
    EXPECT_EQ(trashRestoreTooltip(item), u"Cet élément ne peut pas être restauré."_s);
    // A specific reason replaces the general sentence; the general one is the fallback for a
    // blocked item without a reason.
    item.blockedReason = u"Journal supprimé."_s;
    EXPECT_EQ(trashRestoreTooltip(item), u"Journal supprimé."_s);
}

class TrashStateTest : public kvtest::HistoryClientTest {};

TEST_F(TrashStateTest, RestoreAllGoesOnPastARefusal)
{
    TrashTabState state(*api, DossierToken{dossier()});
    state.refresh();
    // Waits for the loading to end as well as for a value, since a value by itself could be a list
    // read before the latest reload.
    ASSERT_TRUE(kvtest::runUntil([&] { return state.query().value() && !state.query().loading(); }));
    ASSERT_EQ(state.query().value()->data.size(), 5u);
    // The blocked rule is left out.
    ASSERT_EQ(state.restorableItems().size(), 4u);

    // Three of which the recurring entry is refused.
    std::vector<TrashItem> three;
    // Leaving out 9005 takes the four restorable items to three. They are copied, so the list
    // handed to restoreAll does not hang on the query's data.
    for (const TrashItem& item : state.restorableItems())
        if (item.id != 9005)
            three.push_back(item);
    ASSERT_EQ(three.size(), 3u);
    auto outcome = kvtest::run(state.restoreAll(three));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->message, u"2 éléments restaurés, échecs : 1."_s);
    // A partly failed run is a notice, not a failure: two were restored and one refused.
    EXPECT_EQ(outcome.value->tone, TrashOutcome::Tone::notice);
    EXPECT_FALSE(state.restoringAll());
    ASSERT_TRUE(kvtest::runUntil([&] { return state.query().value() && !state.query().loading(); }));
    // Five items less the two restored leaves three: the blocked rule, the refused entry and the
    // one left out.
    EXPECT_EQ(state.query().value()->data.size(), 3u);
}

TEST_F(TrashStateTest, RestoreAndPurgeOutcomes)
{
    TrashTabState state(*api, DossierToken{dossier()});
    TrashItem journal = trashFixtureItem(u"journals"_s, 9001);
    journal.label = u"Journal Caisse 2"_s;
    auto restored = kvtest::run(state.restore(journal));
    ASSERT_TRUE(restored.value);
    EXPECT_EQ(restored.value->tone, TrashOutcome::Tone::success);
    EXPECT_EQ(restored.value->message, u"« Journal Caisse 2 » restauré."_s);
    // No row may stay marked busy once its restore has ended.
    EXPECT_FALSE(state.busyKey());

    auto refused = kvtest::run(state.restore(trashFixtureItem(u"recurring_entries"_s, 9003)));
    ASSERT_TRUE(refused.value);
    EXPECT_EQ(refused.value->tone, TrashOutcome::Tone::failure);
    // A refusal joins two texts: a general sentence first, then the service's own reason on a new
    // line.
    EXPECT_TRUE(refused.value->message.startsWith(u"L'élément a été modifié"_s));
    EXPECT_TRUE(refused.value->message.endsWith(u"\nUn modèle du même nom existe déjà."_s));

    auto purged = kvtest::run(state.purge(trashFixtureItem(u"documents"_s, 9005)));
    ASSERT_TRUE(purged.value);
    EXPECT_EQ(purged.value->tone, TrashOutcome::Tone::notice);
    EXPECT_EQ(purged.value->message, u"Élément supprimé définitivement."_s);
    // Exactly one request proves that the purge reached the service and was not sent twice.
    EXPECT_EQ(service().requestsTo("/v1/companies/" + dossier().toStdString() + "/trash/documents/9005").size(), 1u);
    // The reload the purge started ends before the case does.
    ASSERT_TRUE(kvtest::runUntil([&] { return !state.query().loading(); }));
}

TEST_F(TrashStateTest, APurgeRefusedToSomeoneWhoDoesNotManageTheFirm)
{
    // The fixture's own client is not used here: the refusal depends on who asks, so this one
    // carries the collaborator's token.
    auto collaborator = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                                    tokenFor(seed().collaborator.email));
    const QString token = QString::fromStdString(seed().collaboratorDossiers.at(1));
    TrashTabState state(*collaborator, DossierToken{token});
    auto refused = kvtest::run(state.purge(trashFixtureItem(u"journals"_s, 9001)));
    ASSERT_TRUE(refused.value);
    EXPECT_EQ(refused.value->tone, TrashOutcome::Tone::failure);
    EXPECT_EQ(refused.value->message, u"Seul un gestionnaire du cabinet peut purger la corbeille."_s);
    // A refused purge changed nothing, so the outcome asks for no reload of the list.
    EXPECT_FALSE(refused.value->reload);
}

} // namespace
