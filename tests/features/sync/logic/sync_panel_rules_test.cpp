// The sync panel's and the offline settings card's rules: which state the card shows, what
// is listed and counted, how log lines and conflicts read, what a merge sends and how the
// availability tile words and enables the download.
#include <gtest/gtest.h>

#include "features/sync/logic/sync_panel_rules.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/pending_mutation.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The language is shared by the whole process, so it is set again before each test. The expected
// texts written out in English below depend on it.
class SyncPanelRulesTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"en"_s); }
};

// Builds an outbox entry with a fixed time of 09:30 UTC, which the change tile test looks for in
// its line. No error is set, and the refusal test relies on that for its first check.
std::shared_ptr<PendingMutation> syncRulesChange(QString id, QString status, QString company = u"c1"_s)
{
    auto change = std::make_shared<PendingMutation>();
    change->clientMutationId = std::move(id);
    change->status = std::move(status);
    change->company = std::move(company);
    change->resource = u"third-parties"_s;
    change->occurredAt = QDateTime(QDate(2025, 3, 4), QTime(9, 30), Qt::UTC);
    return change;
}

// The conflict gets the first fields of a fixed list of three, so the count must lie between 0 and
// 3; a larger one would copy past the end of the list. No label is set, which the heading test
// needs for its first check.
SyncConflict syncRulesConflict(int fields)
{
    SyncConflict c;
    c.company = DossierToken{u"c1"_s};
    c.resource = u"third-parties"_s;
    c.conflictId = 7;
    c.clientMutationId = u"m-1"_s;
    // Each row holds the field's name, its label, the server's value and the device's value. The
    // two values differ in every row, so a merge that takes the wrong side is noticed. The VAT
    // number is null on the server to cover a side without a value.
    const std::vector<ConflictField> all = {
        {u"name"_s, u"Name"_s, Json("Server SA"), Json("Device SA")},
        {u"city"_s, u"City"_s, Json("Liège"), Json("Namur")},
        {u"vat"_s, u"VAT"_s, Json(nullptr), Json("BE0123")},
    };
    c.fields.assign(all.begin(), all.begin() + fields);
    return c;
}

TEST_F(SyncPanelRulesTest, StateCardTakesTheFirstMatchingRow)
{
    struct Case {
        const char* what;
        SyncSnapshot status;
        SyncStatusTone tone;
        QString text;
    };
    // The first two snapshots each meet two conditions at once, so they prove the order of
    // precedence and not just the wording: conflicts, then a run, then reachability.
    SyncSnapshot conflictsWhileSyncing;
    conflictsWhileSyncing.conflicts = 2;
    conflictsWhileSyncing.syncing = true;
    SyncSnapshot syncingOffline;
    syncingOffline.syncing = true;
    syncingOffline.online = false;
    SyncSnapshot online;
    // The snapshot's defaults supply the rest: reachable, no run and no conflict. One pending and
    // two rejected changes must not move the card away from its success tone.
    online.pending = 1;
    online.rejected = 2;
    SyncSnapshot offline;
    offline.online = false;
    const std::vector<Case> cases = {
        {"conflicts win over a run", conflictsWhileSyncing, SyncStatusTone::Error, u"Conflicts (2)"_s},
        {"a run wins over reachability", syncingOffline, SyncStatusTone::Accent,
         Strings::of(u"offline.status.syncing"_s)},
        {"pending and rejected changes leave the reachability state", online, SyncStatusTone::Success,
         Strings::of(u"offline.status.online"_s)},
        {"out of reach", offline, SyncStatusTone::Warning, Strings::of(u"offline.status.offline"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PanelStateLook look = panelStateLookOf(c.status);
        EXPECT_EQ(look.tone, c.tone);
        EXPECT_EQ(look.text, c.text);
    }
}

TEST_F(SyncPanelRulesTest, StateNotesComeInOrderAndOnlyWhenTheyApply)
{
    // The current time is passed in rather than read from the clock, so the ages in the notes stay
    // the same on every run.
    const QDateTime now(QDate(2025, 3, 4), QTime(10, 0), Qt::UTC);
    // A default snapshot is reachable, has its store and has no last sync, so a single note
    // remains.
    SyncSnapshot quiet;
    std::vector<PanelNote> notes = panelNotesOf(quiet, now, u"Europe/Brussels"_s);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, Strings::of(u"offline.never_synced"_s));

    // Every condition for a note holds here, which fixes the full order: last sync, offline hint,
    // last error, storage.
    SyncSnapshot troubled;
    troubled.online = false;
    troubled.lastSyncAt = now.addSecs(-5 * 60);
    troubled.lastError = u"timeout"_s;
    troubled.storeAvailable = false;
    notes = panelNotesOf(troubled, now, u"Europe/Brussels"_s);
    ASSERT_EQ(notes.size(), 4u);
    // The date is the instant in the user's zone: 09:55 UTC is 10:55 in Brussels in March.
    EXPECT_TRUE(notes[0].text.contains(u"5 min ago"_s)) << notes[0].text.toStdString();
    EXPECT_TRUE(notes[0].text.contains(u"10:55"_s)) << notes[0].text.toStdString();
    EXPECT_EQ(notes[1].text, Strings::of(u"offline.offline_hint"_s));
    EXPECT_EQ(notes[2].text, u"Last error: timeout"_s);
    EXPECT_EQ(notes[2].tone, PanelNote::Tone::Error);
    EXPECT_EQ(notes[3].text, Strings::of(u"offline.storage_unavailable"_s));
    EXPECT_EQ(notes[3].tone, PanelNote::Tone::Warning);
    // A store that waits for the keyring says so instead.
    troubled.storeWaitsForKey = true;
    // The store is still marked unavailable, so the keyring note replaces the storage note and the
    // count stays at four.
    notes = panelNotesOf(troubled, now, u"Europe/Brussels"_s);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[3].text, Strings::of(u"offline.storage_waits_keyring"_s));
    EXPECT_EQ(notes[3].tone, PanelNote::Tone::Warning);
}

TEST_F(SyncPanelRulesTest, PendingListLeavesConflictsOutNewestFirstAndCountsTheRest)
{
    // All four changes share the same time, so the expected order follows from their place in the
    // outbox, where the newest stands last. The "c1" here is a change's id, not the dossier token
    // used elsewhere.
    const std::vector<std::shared_ptr<PendingMutation>> outbox = {
        syncRulesChange(u"p1"_s, u"pending"_s),
        syncRulesChange(u"c1"_s, u"conflict"_s),
        syncRulesChange(u"r1"_s, u"rejected"_s),
        syncRulesChange(u"r2"_s, u"rejected"_s),
    };
    const auto listed = pendingListOf(outbox);
    std::vector<QString> ids;
    for (const auto& change : listed)
        ids.push_back(change->clientMutationId);
    EXPECT_EQ(ids, (std::vector<QString>{u"r2"_s, u"r1"_s, u"p1"_s}));
    // Rejected changes count along with pending ones: two rejected and one pending make 3, and the
    // conflict is left out.
    EXPECT_EQ(pendingBadgeOf(listed), 3);
    EXPECT_EQ(pendingBadgeOf(pendingListOf({})), 0);
}

TEST_F(SyncPanelRulesTest, ChangeTilesNameAnotherDossierOnlyWhenItHasAName)
{
    // The lookup separates two failures: nothing for a dossier without a record, and an empty
    // string for a record whose name is blank. Both must leave the name off, or the line would end
    // in a bare separator.
    const DossierNameOf names = [](const QString& token) -> std::optional<QString> {
        if (token == u"other")
            return u"Atelier Nord"_s;
        if (token == u"blank")
            return u""_s;
        return std::nullopt;
    };
    struct Case {
        const char* what;
        QString company;
        std::optional<QString> panel;
        bool named;
    };
    const std::vector<Case> cases = {
        {"another dossier with a name", u"other"_s, u"c1"_s, true},
        {"the panel's own dossier", u"c1"_s, u"c1"_s, false},
        {"a dossier without a record", u"unknown"_s, u"c1"_s, false},
        {"a dossier whose name is blank", u"blank"_s, u"c1"_s, false},
        {"a panel without dossier", u"other"_s, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto change = syncRulesChange(u"p"_s, u"pending"_s, c.company);
        const QString line = mutationWhenOf(*change, c.panel, names, u"UTC"_s);
        // The comparison works both ways: the suffix must be present when a name is expected and
        // absent otherwise. The time is checked for every row, so leaving out the name must not
        // lose the date.
        EXPECT_EQ(line.endsWith(u" \u00b7 Atelier Nord"_s), c.named) << line.toStdString();
        EXPECT_TRUE(line.contains(u"09:30"_s)) << line.toStdString();
    }
    auto rejected = syncRulesChange(u"r"_s, u"rejected"_s);
    EXPECT_EQ(rejectedTextOf(*rejected), u"Refused by the server:"_s); // no error: trimmed
    rejected->error = u"VAT number invalid"_s;
    EXPECT_EQ(rejectedTextOf(*rejected), u"Refused by the server: VAT number invalid"_s);
}

TEST_F(SyncPanelRulesTest, MutationIconsFollowTheOperation)
{
    struct Case {
        QString op;
        std::optional<QString> action;
        QString icon;
    };
    // The action matters for the "action" operation: "restore" has its own icon, while "ignore"
    // and a missing action share one. Both "update" and "patch" give the edit icon.
    for (const Case& c : std::vector<Case>{{u"create"_s, std::nullopt, u"add"_s},
                                           {u"delete"_s, std::nullopt, u"delete_outline"_s},
                                           {u"action"_s, u"restore"_s, u"restore"_s},
                                           {u"action"_s, u"ignore"_s, u"visibility_off"_s},
                                           {u"action"_s, std::nullopt, u"visibility_off"_s},
                                           {u"update"_s, std::nullopt, u"edit"_s},
                                           {u"patch"_s, std::nullopt, u"edit"_s}}) {
        SCOPED_TRACE(c.op.toStdString());
        PendingMutation change;
        change.op = c.op;
        change.action = c.action;
        EXPECT_EQ(mutationIconOf(change), c.icon);
    }
}

TEST_F(SyncPanelRulesTest, LogShowsTheNewestTwelveAndWordsEachRun)
{
    // Each entry's index is stored in its sent count to serve as an identity. The log already runs
    // from newest to oldest, so 13 entries keep 0 to 11 and lose the last one.
    std::vector<SyncLogEntry> log(13);
    for (int i = 0; i < 13; ++i)
        log[i].applied = i;
    const auto shown = panelLogOf(log);
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown.front().applied, 0);
    EXPECT_EQ(shown.back().applied, 11);

    const DossierNameOf names = [](const QString& token) -> std::optional<QString> {
        return token == u"c1" ? std::optional<QString>(u"Atelier"_s) : std::nullopt;
    };
    struct Case {
        const char* what;
        SyncLogEntry entry;
        QString text;
        SyncStatusTone tone;
    };
    // A conflict turns the tone to warning, and its count follows the sent and received numbers.
    // The received count is set to 5 so that it cannot be confused with the 2 sent.
    SyncLogEntry conflicted;
    conflicted.company = u"c1"_s;
    conflicted.applied = 2;
    conflicted.pulled = 5;
    conflicted.conflicts = 1;
    // Refused changes are counted in the text but leave the tone at success. The lookup does not
    // know this company, so the line starts directly with the counts.
    SyncLogEntry rejected;
    rejected.company = u"unknown"_s;
    rejected.applied = 1;
    rejected.rejected = 2;
    // The conflicts are set on purpose: the error must win over them, both in the tone and in the
    // text, which drops the counts.
    SyncLogEntry failed;
    failed.error = u"no route"_s;
    failed.conflicts = 3;
    const std::vector<Case> cases = {
        {"conflicts, no rejection", conflicted, u"Atelier \u00b7 2 sent, 5 received \u00b7 1 conflict"_s,
         SyncStatusTone::Warning},
        {"rejections of a dossier without name", rejected, u"1 sent, 0 received \u00b7 2 refused"_s,
         SyncStatusTone::Success},
        {"a failed run", failed, u"Failed: no route"_s, SyncStatusTone::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(logTextOf(c.entry, names), c.text);
        EXPECT_EQ(logToneOf(c.entry), c.tone);
    }
}

TEST_F(SyncPanelRulesTest, MergeSendsTheChosenValueOfEveryFieldInOrder)
{
    // The set names the fields that keep the device's value; a field outside it takes the
    // server's. Starting with every field therefore gives the device's version in full.
    const SyncConflict conflict = syncRulesConflict(3);
    QSet<QString> keep = allConflictFields(conflict);
    EXPECT_EQ(mergedDataOf(conflict, keep).dump(), R"({"name":"Device SA","city":"Namur","vat":"BE0123"})");
    keep.remove(u"city"_s);
    keep.remove(u"vat"_s);
    // With only the name kept, the city returns to the server's "Liège" and the VAT number is sent
    // as an explicit null, not left out. Comparing the dumped text also pins the order of the
    // fields, which is the conflict's own and not alphabetical.
    EXPECT_EQ(mergedDataOf(conflict, keep).dump(), R"({"name":"Device SA","city":"Liège","vat":null})");

    // With one field, a merge could give nothing but one side or the other, so it is offered from
    // two fields on.
    EXPECT_FALSE(offersMerge(syncRulesConflict(1)));
    EXPECT_TRUE(offersMerge(syncRulesConflict(2)));
    // The key joins the company, the conflict id and the change id with dashes: "c1", 7 and "m-1"
    // give "c1-7-m-1".
    EXPECT_EQ(conflictKeyOf(conflict), u"c1-7-m-1"_s);
}

TEST_F(SyncPanelRulesTest, ConflictHeadingAndCellsReadAsTheUserExpects)
{
    SyncConflict conflict = syncRulesConflict(1);
    // The resource is written with a dash but its catalogue key with an underscore, so the heading
    // has to convert one to the other before the lookup.
    conflict.resource = u"bank-transactions"_s;
    EXPECT_EQ(conflictHeadingOf(conflict), Strings::of(u"offline.res.bank_transactions"_s));
    conflict.label = u"#42"_s;
    EXPECT_EQ(conflictHeadingOf(conflict), Strings::of(u"offline.res.bank_transactions"_s) + u" #42"_s);
    // A resource no catalogue names shows as the service calls it, never as a catalogue key.
    conflict.resource = u"payroll_slips"_s;
    conflict.label.reset();
    EXPECT_EQ(conflictHeadingOf(conflict), u"payroll_slips"_s);

    struct Case {
        Json value;
        QString text;
    };
    // Null and the empty string show as a dash, but 0 and false are real values and must stay
    // visible. A plain truth test on the value would hide them.
    for (const Case& c : std::vector<Case>{{Json(nullptr), u"-"_s},
                                           {Json(""), u"-"_s},
                                           {Json(0), u"0"_s},
                                           {Json(false), u"false"_s},
                                           {Json("x"), u"x"_s}}) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(conflictCellTextOf(c.value), c.text);
    }
}

TEST_F(SyncPanelRulesTest, AvailabilityTileWordsAndEnablesTheDownload)
{
    const QDateTime now(QDate(2025, 3, 4), QTime(10, 0), Qt::UTC);
    // The file counts are filled in for every progress, even while data is being downloaded. A
    // look that read them too early would show 4 / 9 instead of the data counts.
    auto progress = [](QString company, int done, int total, bool files = false) {
        PrefetchProgress p;
        p.company = DossierToken{std::move(company)};
        p.done = done;
        p.total = total;
        p.files = files;
        p.filesDone = 4;
        p.filesTotal = 9;
        return p;
    };
    // The inputs come first and the expected look after them. The last member tells whether a note
    // about failed items is expected, not what it says.
    struct Case {
        const char* what;
        bool runningHere;
        std::optional<PrefetchProgress> progress;
        bool downloaded;
        int failed;
        bool online;
        QString text;
        QString button;
        bool enabled;
        AvailabilityLook::Bar bar;
        bool partial;
    };
    const QString never = Strings::of(u"offline.not_available_yet"_s);
    const QString available = u"Available offline \u00b7 updated 2 h ago"_s;
    // The row downloading its data also has 3 earlier failures, yet expects no note: a run in
    // progress hides it. A total of 0 gives the busy bar, since no share can be computed from it,
    // and once the files start, 4 / 9 replaces the finished 8 / 8.
    const std::vector<Case> cases = {
        {"never downloaded", false, std::nullopt, false, 0, true, never, u"offline.make_available"_s, true,
         AvailabilityLook::Bar::None, false},
        {"downloaded with 3 failures", false, std::nullopt, true, 3, true, available, u"offline.update"_s, true,
         AvailabilityLook::Bar::None, true},
        {"another dossier downloading", false, progress(u"other"_s, 1, 4), true, 0, true, available,
         u"offline.update"_s, true, AvailabilityLook::Bar::None, false},
        {"downloading its data", true, progress(u"c1"_s, 2, 8), true, 3, true, u"Downloading the file\u2026 2 / 8"_s,
         u"offline.update"_s, false, AvailabilityLook::Bar::Value, false},
        {"no data job counted yet", true, progress(u"c1"_s, 0, 0), false, 0, true,
         u"Downloading the file\u2026 0 / 0"_s, u"offline.make_available"_s, false, AvailabilityLook::Bar::Busy, false},
        {"downloading its files", true, progress(u"c1"_s, 8, 8, true), false, 0, true,
         u"Downloading documents and exports (PDF, XML, XLSX, CSV)\u2026 4 / 9"_s, u"offline.make_available"_s, false,
         AvailabilityLook::Bar::Value, false},
        // Its run has not published yet: it reads as at rest but is never started twice.
        {"running before its first progress", true, progress(u"other"_s, 1, 4), false, 0, true, never,
         u"offline.make_available"_s, false, AvailabilityLook::Bar::None, false},
        {"out of reach", false, std::nullopt, false, 0, false, never, u"offline.make_available"_s, false,
         AvailabilityLook::Bar::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AvailabilityInputs in;
        in.token = DossierToken{u"c1"_s};
        in.runningHere = c.runningHere;
        in.progress = c.progress;
        // The download time stays unset unless the row asks for it, since its absence is what
        // makes the tile say the dossier is not available yet. Two hours before the fixed time
        // gives the "2 h ago" in the expected text.
        if (c.downloaded)
            in.downloadedAt = now.addSecs(-2 * 3600);
        in.failed = c.failed;
        in.online = c.online;
        in.now = now;
        in.zone = u"UTC"_s;
        const AvailabilityLook look = availabilityLookOf(in);
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.buttonKey, c.button);
        EXPECT_EQ(look.buttonEnabled, c.enabled);
        // The tip belongs to being out of reach: it is empty exactly when the row is online. A
        // button disabled by a running download therefore has no tip.
        EXPECT_EQ(look.buttonTip.isEmpty(), c.online);
        EXPECT_EQ(look.bar, c.bar);
        EXPECT_EQ(look.partial.has_value(), c.partial);
        if (c.partial) {
            // The one row that expects the note has 3 failures, so the note must open with that
            // number.
            EXPECT_TRUE(look.partial->startsWith(u"3 "_s));
        }
    }
}

TEST_F(SyncPanelRulesTest, LocalDataTextsAndTheClearingQuestion)
{
    // A size not known yet shows as an ellipsis, so it cannot be mistaken for zero bytes.
    EXPECT_EQ(localSizeTextOf(std::nullopt, true), u"Space used on this device: \u2026"_s);
    EXPECT_EQ(localSizeTextOf(2048, true), u"Space used on this device: "_s + formatBytes(2048));
    // An unavailable store wins over a known size, and the optional third argument changes the
    // reason given to the keyring.
    EXPECT_EQ(localSizeTextOf(2048, false), Strings::of(u"offline.storage_unavailable"_s));
    EXPECT_EQ(localSizeTextOf(2048, false, true), Strings::of(u"offline.storage_waits_keyring"_s));
    EXPECT_EQ(clearBodyOf(0), Strings::of(u"offline.clear_body"_s));
    // The count is passed twice: as a number to pick the plural form and as text to fill the
    // placeholder.
    EXPECT_EQ(clearBodyOf(2), Strings::plural(u"offline.clear_body_pending"_s, 2, {{u"count"_s, u"2"_s}}));
    // This check spells out part of the wording, because the previous one takes both sides from
    // the same catalogue and would not notice a wrong text there.
    EXPECT_TRUE(clearBodyOf(2).contains(u"Your 2 pending"_s));

    struct Case {
        Json record;
        int failed;
    };
    // The count is read leniently: the text "3" counts as 3. A missing member, a null member and a
    // record that is itself null all give 0.
    for (const Case& c : std::vector<Case>{{Json::object(), 0},
                                           {Json{{"failed", 3}}, 3},
                                           {Json{{"failed", "3"}}, 3},
                                           {Json{{"failed", nullptr}}, 0},
                                           {Json(nullptr), 0}}) {
        SCOPED_TRACE(c.record.dump());
        EXPECT_EQ(failedJobsOf(c.record), c.failed);
    }
}

} // namespace

// A field is shown by what people call it: the service's label, else the label of the form that
// edits it, else (nothing known) its name.
TEST_F(SyncPanelRulesTest, ConflictFieldsAreNamedAsTheFormThatEditsThemNamesThem)
{
    // Each label ties a resource and a field to a catalogue key. The labels must be filled in
    // before the contracts are built, because the braces copy the contract as it stands at that
    // moment.
    OfflineContract books;
    books.feature = u"books"_s;
    books.fieldLabels = {FieldLabel{u"journals"_s, u"label"_s, u"journals.label"_s},
                         FieldLabel{u"journals"_s, u"description"_s, u"journals.description"_s}};
    const OfflineContracts contracts({books});
    struct Case {
        const char* name;
        QString resource;
        ConflictField field;
        QString shown;
    };
    // A label equal to the field's name says nothing new, so the form's label replaces it;
    // "Intitulé" differs and is kept. The lookup goes by resource and field together, which is why
    // "label" in third_parties does not borrow the journal's text.
    const std::vector<Case> cases{
        {"named by the journal editor",
         u"journals"_s,
         {u"label"_s, u"label"_s, {}, {}},
         Strings::of(u"journals.label"_s)},
        {"another field of the same form",
         u"journals"_s,
         {u"description"_s, u"description"_s, {}, {}},
         Strings::of(u"journals.description"_s)},
        {"the service's own label wins", u"journals"_s, {u"label"_s, u"Intitulé"_s, {}, {}}, u"Intitulé"_s},
        {"a field no form names", u"journals"_s, {u"colour"_s, u"colour"_s, {}, {}}, u"colour"_s},
        {"the same name in another resource", u"third_parties"_s, {u"label"_s, u"label"_s, {}, {}}, u"label"_s},
        {"a field without a label", u"journals"_s, {u"iban"_s, QString(), {}, {}}, u"iban"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The conflict supplies just the resource here. The field under test is passed separately
        // and does not have to be one of the conflict's own.
        SyncConflict conflict = syncRulesConflict(1);
        conflict.resource = c.resource;
        EXPECT_EQ(conflictFieldLabelOf(conflict, c.field, contracts), c.shown);
    }
    // Should the catalogue lack this entry and the lookup hand the key back, the first row would
    // compare the key with itself and pass. This check rules that out.
    EXPECT_NE(Strings::of(u"journals.label"_s), u"journals.label"_s) << "the key names no text";
}
