// The filing line of a received file: its text in each status and language, its controls, the
// watch that follows a pending filing (one request at a time, stale answers dropped, the settle
// step, the 5-minute end) and the review link the panel reads back.
#include <gtest/gtest.h>

#include "features/messenger/logic/filing_pending.h"
#include "features/messenger/logic/messenger_filing.h"
#include "l10n/strings.h"
#include "security/signin_links.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace kv;
using namespace kv::messenger;

namespace {

// Hand-made JSON records go through the functions that derive the line, the class choices, the
// review link and the refiling request, and the results are compared field by field. The record
// builder lets extra keys overwrite its own, and answer wraps a record as the reply that
// FilingWatch reads. Time is a plain argument to the watch, so minutes pass without waiting. Each
// request is known by the value tick or askOutside returns, which must come back with its answer
// or failure. FilingPending is checked through its set of ids and the number of change notices.
Json filing(const char* status, Json extra = Json::object())
{
    Json f = {{"attachment_id", 41}, {"status", status}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        f[it.key()] = it.value();
    return f;
}

// The inner braces make a list with one record, since an object alone in braces is no key and
// value pair. The record has the same attachment_id, 41, as the one the watch starts from.
Json answer(const char* status) { return Json{{"filings", {filing(status)}}}; }

} // namespace

TEST(MessengerFilingLine, TextsByStatusAndLanguage)
{
    struct Case {
        const char* what;
        Json record;
        QString language;
        QString key;
        QString name; // the {name} argument, when there is one
    };
    const Json labels = {{"fr", "Achats"}, {"nl", "Aankopen"}};
    // The name is the label, then ", " and the year when there is one: "Aankopen, 2024". A missing
    // label leaves the separator in place, hence ", 2024". A label missing in the asked language
    // is taken from the French one.
    const std::vector<Case> cases{
        {"filed, own language", filing("filed", {{"labels", labels}, {"year", 2024}}), u"nl"_s,
         u"messenger.filing_filed"_s, u"Aankopen, 2024"_s},
        {"labels only in French", filing("filed", {{"labels", {{"fr", "Ventes"}}}}), u"nl"_s,
         u"messenger.filing_filed"_s, u"Ventes"_s},
        {"a year without labels", filing("review", {{"year", 2024}}), u"fr"_s, u"messenger.filing_review"_s,
         u", 2024"_s},
        {"neither labels nor year", filing("filed"), u"fr"_s, u"messenger.filing_filed"_s, u""_s},
        {"duplicate with no folder", filing("duplicate"), u"fr"_s, u"messenger.filing_dup"_s, {}},
        {"duplicate with a folder", filing("duplicate", {{"labels", labels}}), u"fr"_s, u"messenger.filing_duplicate"_s,
         u"Achats"_s},
        {"reading", filing("pending", {{"phase", "reading"}}), u"fr"_s, u"messenger.filing_step_reading"_s, {}},
        {"analysing", filing("pending", {{"phase", "analysing"}}), u"fr"_s, u"messenger.filing_step_analysing"_s, {}},
        {"another phase", filing("pending", {{"phase", "x"}}), u"fr"_s, u"messenger.filing_pending"_s, {}},
        {"failed", filing("failed"), u"fr"_s, u"messenger.filing_manual"_s, {}},
        {"unknown", filing("weird"), u"fr"_s, u"messenger.filing_none"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FilingLine line = filingLine(c.record, false, true, true, c.language);
        EXPECT_EQ(line.key, c.key);
        // Null and empty differ here. A default QString is null and means that the line has no
        // argument, while u""_s is empty but not null and means a name argument without text, as
        // for a filed record with neither labels nor year. Testing isEmpty() instead would mix up
        // the two.
        if (c.name.isNull())
            EXPECT_TRUE(line.args.isEmpty());
        else
            EXPECT_EQ(line.args, (StringArgs{{u"name"_s, c.name}}));
    }
    EXPECT_EQ(Strings::in(u"fr"_s, u"messenger.filing_dup"_s), u"Déjà reçu"_s);
}

TEST(MessengerFilingLine, Controls)
{
    struct Case {
        const char* what;
        Json record;
        bool canWrite, hasOpen;
        bool open, correct, review, file, retries;
    };
    const Json link = {{"document_id", "123"}};
    // Each control has its own conditions. Opening needs a link and hasOpen, reviewing needs only
    // the link, and correcting needs both can_correct and the right to write. So the read-only
    // case keeps open and review but loses correct. Filing by hand is offered for failed and
    // skipped, and retries is set only for failed. A pending record shows none of them, even with
    // a link.
    const std::vector<Case> cases{
        {"filed with a link in the workspace", filing("filed", {{"link", link}, {"can_correct", true}}), true, true,
         true, true, true, false, false},
        {"outside the workspace: review, no open", filing("filed", {{"link", link}}), true, false, false, false, true,
         false, false},
        {"no link: neither", filing("review"), true, true, false, false, false, false, false},
        {"read only: the review stays", filing("filed", {{"link", link}, {"can_correct", true}}), false, true, true,
         false, true, false, false},
        {"failed: file with the new analysis", filing("failed", {{"can_correct", true}}), true, true, false, false,
         false, true, true},
        {"skipped: file at once", filing("skipped"), true, true, false, false, false, true, false},
        {"removed, read only", filing("removed"), false, true, false, false, false, false, false},
        {"pending with a link: nothing to open yet", filing("pending", {{"link", link}}), true, true, false, false,
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FilingLine line = filingLine(c.record, false, c.canWrite, c.hasOpen, u"fr"_s);
        EXPECT_EQ(line.canOpen, c.open);
        EXPECT_EQ(line.canCorrect, c.correct);
        EXPECT_EQ(line.canReview, c.review);
        EXPECT_EQ(line.fileLink, c.file);
        EXPECT_EQ(line.fileLinkRetries, c.retries);
    }
}

TEST(MessengerFilingWatch, SettlesThenStops)
{
    // The second argument is the moment the watch starts; the times given to tick are on the same
    // clock.
    FilingWatch watch(filing("pending"), 0ms);
    const auto first = watch.tick(3s);
    // The value is dereferenced below, which is undefined for an empty optional, so the test has
    // to stop here if no request was due.
    ASSERT_TRUE(first);
    // No second request while the first is out.
    EXPECT_FALSE(watch.tick(6s));
    // The record turns to "filed" at once, but the watch enters the settle step, in which the line
    // still counts as pending.
    EXPECT_TRUE(watch.applyAnswer(*first, answer("filed")));
    EXPECT_TRUE(watch.settling());
    EXPECT_TRUE(watch.pendingShown());
    // The record already says "filed"; it is the settling flag, passed as second argument, that
    // makes the line show the filing step instead of the result.
    EXPECT_EQ(filingLine(watch.record(), watch.settling(), true, true, u"fr"_s).key, u"messenger.filing_step_filing"_s);
    // The watch does not leave the settle step by itself in this test: this call ends it, and with
    // it the watching, so a later tick asks for nothing.
    watch.settled();
    EXPECT_FALSE(watch.pendingShown());
    EXPECT_FALSE(watch.watching());
    EXPECT_FALSE(watch.tick(9s));
}

TEST(MessengerFilingWatch, FailedShowsAtOnce)
{
    FilingWatch watch(filing("pending"), 0ms);
    const auto asked = watch.tick(3s);
    // Unlike "filed", this result has no settle step: the status shows without a call to
    // settled().
    watch.applyAnswer(*asked, answer("failed"));
    EXPECT_FALSE(watch.settling());
    EXPECT_EQ(watch.status(), u"failed"_s);
}

TEST(MessengerFilingWatch, StaleAnswersAreDropped)
{
    // A slow "pending" asked before a correction answered "filed" must not undo it.
    FilingWatch watch(filing("pending"), 0ms);
    const auto slow = watch.tick(3s);
    // Replacing the record makes the request taken at 3 s out of date, so its answer is refused
    // although it is the only one that ever arrives.
    watch.replace(filing("filed"), 4s, true);
    EXPECT_FALSE(watch.applyAnswer(*slow, answer("pending")));
    EXPECT_EQ(watch.status(), u"filed"_s);
    EXPECT_FALSE(watch.watching());
    // A failed request frees the next tick.
    FilingWatch other(filing("pending"), 0ms);
    const auto lost = other.tick(3s);
    // Without this call the lost request would still count as being out, and the tick at 6 s would
    // give nothing, as in the first watch test.
    other.failed(*lost);
    EXPECT_TRUE(other.tick(6s));
}

TEST(MessengerFilingWatch, StopsAfterFiveMinutesStillPending)
{
    FilingWatch watch(filing("pending"), 0ms);
    // Runs from 3 s to 297 s, which makes 99 requests. Each has to be answered, or the next tick
    // would be held back by the open request and the ASSERT would fail.
    for (auto t = 3s; t < 5min; t += 3s) {
        const auto asked = watch.tick(t);
        ASSERT_TRUE(asked);
        watch.applyAnswer(*asked, answer("pending"));
    }
    // The end is exclusive for requests: at exactly 300 s none is made.
    EXPECT_FALSE(watch.tick(5min));
    EXPECT_FALSE(watch.watching());
    // The end of the watch says nothing about the filing: the record is still pending and is still
    // shown so, it is just no longer asked for.
    EXPECT_TRUE(watch.pendingShown());
    // A correction that comes back pending starts a new window.
    watch.replace(filing("pending"), 6min, true);
    // The new window counts from the time given to replace. Counted from the first start, 6 min 3
    // s would lie outside the five minutes.
    EXPECT_TRUE(watch.tick(6min + 3s));
}

TEST(MessengerFilingWatch, TheClassChoicesLookUpOvertakesATickOnItsWay)
{
    // The look-up made for the class choice answers first; the tick's older answer then counts
    // for nothing, yet frees the next tick.
    FilingWatch watch(filing("pending"), 0ms);
    const auto tick = watch.tick(3s);
    // This returns a plain number, not an optional, so it can be asked while a tick's request is
    // out. Two requests are then open together, and the later number decides whose answer counts.
    const std::int64_t lookUp = watch.askOutside();
    EXPECT_FALSE(watch.tick(4s)) << "the tick's request is still out";
    EXPECT_TRUE(watch.applyAnswer(lookUp, Json{{"filings", {filing("filed")}}, {"options", {{{"class", "bank"}}}}}));
    EXPECT_EQ(watch.status(), u"filed"_s);
    EXPECT_EQ(watch.options().size(), 1u);
    EXPECT_FALSE(watch.applyAnswer(*tick, answer("pending")));
    EXPECT_EQ(watch.status(), u"filed"_s);
}

TEST(MessengerFilingChoice, EntriesInTheServicesOrder)
{
    // The third entry has no class and the last has no labels: the first must be left out, the
    // second must stay with an empty text.
    const std::vector<Json> options{
        {{"class", "purchase_invoice"}, {"labels", {{"fr", "Achats"}, {"nl", "Aankopen"}}}},
        {{"class", "bank"}, {"labels", {{"fr", "Banque"}}}},
        {{"labels", {{"fr", "Sans classe"}}}},
        {{"class", "none"}, {"labels", {{"fr", "Ne pas classer"}}}},
        {{"class", "other"}},
    };
    struct Case {
        const char* what;
        Json record;
        bool retry;
        QString language;
        QStringList classes;
        QStringList texts;
        QStringList bold;
    };
    const QString retryText = Strings::of(u"messenger.filing_retry"_s);
    // Texts fall back to French one by one: in Dutch, "purchase_invoice" reads "Aankopen" while
    // "bank", which has no Dutch label, reads "Banque". When a retry is offered, "auto" is put
    // before the service's entries and is the one in bold; otherwise the bold entry is the one
    // whose class equals the record's.
    const std::vector<Case> cases{
        {"a correction marks the current class",
         filing("filed", {{"class", "bank"}}),
         false,
         u"fr"_s,
         {u"purchase_invoice"_s, u"bank"_s, u"none"_s, u"other"_s},
         {u"Achats"_s, u"Banque"_s, u"Ne pas classer"_s, u""_s},
         {u"bank"_s}},
        {"a failed filing offers the analysis first, Dutch where given",
         filing("failed"),
         true,
         u"nl"_s,
         {u"auto"_s, u"purchase_invoice"_s, u"bank"_s, u"none"_s, u"other"_s},
         {retryText, u"Aankopen"_s, u"Banque"_s, u"Ne pas classer"_s, u""_s},
         {u"auto"_s}},
        {"no class on the record: nothing in bold",
         filing("review"),
         false,
         u"fr"_s,
         {u"purchase_invoice"_s, u"bank"_s, u"none"_s, u"other"_s},
         {u"Achats"_s, u"Banque"_s, u"Ne pas classer"_s, u""_s},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList classes, texts, bold;
        for (const ClassChoice& choice : classChoices(options, c.record, c.retry, c.language)) {
            classes << choice.cls;
            texts << choice.text;
            if (choice.bold)
                bold << choice.cls;
            // Checked on each entry of each case: "none", which leaves the file unfiled, is the
            // only one marked as dangerous.
            EXPECT_EQ(choice.danger, choice.cls == u"none"_s);
        }
        EXPECT_EQ(classes, c.classes);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(bold, c.bold);
    }
    EXPECT_TRUE(classChoices({}, filing("filed"), false, u"fr"_s).empty());
}

TEST(MessengerFilingReview, LinkReadBackByThePanel)
{
    const Json record = filing("filed", {{"link", {{"document_id", "987"}}}, {"summary", {{"number", "A&B #1"}}}});
    // The link is written by one side and read by the other, so a change to just one of them fails
    // here. The number holds '&', a space and '#', which would split the query or start a fragment
    // if they were not percent-encoded.
    const auto imported = links::parsePanel(filingReviewLink(DossierToken{u"acme-1"_s}, record, true));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->company, u"acme-1"_s);
    EXPECT_EQ(imported->tab, u"documents"_s);
    EXPECT_EQ(imported->documentId, u"987"_s);
    EXPECT_EQ(imported->query, u"A&B #1"_s);
    // With no number in the summary the supplier becomes the query. Its '+' must come back as a
    // plus, though query strings often read it as a space.
    const Json bySupplier =
        filing("filed", {{"link", {{"document_id", "987"}}}, {"summary", {{"supplier", "Dupont + fils"}}}});
    const auto cloud = links::parsePanel(filingReviewLink(DossierToken{u"acme-1"_s}, bySupplier, false));
    ASSERT_TRUE(cloud);
    // The last argument selects the tab. With false the document id is left out even though the
    // record has one, and only the query leads to the document.
    EXPECT_EQ(cloud->tab, u"cloud"_s);
    EXPECT_EQ(cloud->documentId, std::nullopt);
    EXPECT_EQ(cloud->query, u"Dupont + fils"_s);
}

TEST(MessengerFilingReview, FailureText)
{
    // The message from the service selects the key: the locked text has its own, while a text
    // without a special meaning, here "Erreur", gets the general one.
    EXPECT_EQ(filingFailureKey(u"filing locked (paid)"_s), u"messenger.filing_locked"_s);
    EXPECT_EQ(filingFailureKey(u"Erreur"_s), u"messenger.filing_error"_s);
}

TEST(MessengerFiling, FilingAReceivedFileAgain)
{
    using Kind = RefileAsk::Kind;
    struct Case {
        const char* what;
        Json file;
        Kind kind;
        std::int64_t id;
    };
    // Both an id and a filing object are needed before the status matters. Pending, filed, review
    // and duplicate count as filed already; failed, skipped, removed and a missing status may be
    // filed again. Ids are read leniently: 4.9 is cut to 4 and the text "12" becomes 12.
    const std::vector<Case> cases{
        {"no filing", {{"id", 4}}, Kind::Unavailable, 0},
        {"filing not an object", {{"id", 4}, {"filing", "filed"}}, Kind::Unavailable, 0},
        {"no id", {{"filing", {{"status", "failed"}}}}, Kind::Unavailable, 0},
        {"pending", {{"id", 4}, {"filing", {{"status", "pending"}}}}, Kind::AlreadyFiled, 4},
        {"filed", {{"id", 4}, {"filing", {{"status", "filed"}}}}, Kind::AlreadyFiled, 4},
        {"review", {{"id", 4}, {"filing", {{"status", "review"}}}}, Kind::AlreadyFiled, 4},
        {"duplicate", {{"id", 4}, {"filing", {{"status", "duplicate"}}}}, Kind::AlreadyFiled, 4},
        {"failed", {{"id", 4.9}, {"filing", {{"status", "failed"}}}}, Kind::Refile, 4},
        {"skipped, id as text", {{"id", "12"}, {"filing", {{"status", "skipped"}}}}, Kind::Refile, 12},
        {"removed", {{"id", 4}, {"filing", {{"status", "removed"}}}}, Kind::Refile, 4},
        {"a status yet unknown", {{"id", 4}, {"filing", Json::object()}}, Kind::Refile, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RefileAsk ask = refileAsk(c.file);
        EXPECT_EQ(ask.kind, c.kind);
        // The id has no meaning when nothing can be filed, so the 0 in those rows only fills the
        // column.
        if (c.kind != Kind::Unavailable) {
            EXPECT_EQ(ask.id, c.id);
        }
    }
}

// The pending set is what every filing line of the user claims: an id leaves it only when no
// line claims it any more, and listeners hear of a change only when an id enters or leaves.
TEST(MessengerFilingPending, EachLineClaimsItsOwnId)
{
    FilingPending pending;
    int told = 0;
    QObject::connect(&pending.ids(), &NotifierBase::changed, [&] { ++told; });
    // Only the addresses are used, so it does not matter that all three hold 0. They must be
    // separate objects alive together, or two lines would share one claim.
    const int a = 0, b = 0, c = 0; // three lines, told apart by their addresses
    struct Step {
        const char* what;
        const void* line;
        std::int64_t id;
        bool pending;
        FilingPending::Ids expected;
        int told;
    };
    // The steps build on one another and told is a running total, so their order matters. Both a
    // and c claim 41: when a goes, the set and the total of 2 stay as they are, and only when c
    // lets go does 41 leave.
    const std::vector<Step> steps{
        {"a claims 41", &a, 41, true, {41}, 1},
        {"a says it again", &a, 41, true, {41}, 1},
        {"b claims 52", &b, 52, true, {41, 52}, 2},
        {"c shows 41 too (its bubble made anew)", &c, 41, true, {41, 52}, 2},
        {"a goes: c still claims 41", &a, 41, false, {41, 52}, 2},
        {"b's filing ends", &b, 52, false, {41}, 3},
        {"a line without an id claims nothing", &b, 0, true, {41}, 3},
        {"c is told of a newer record, pending no more", &c, 41, false, {}, 4},
    };
    for (const Step& s : steps) {
        pending.set(s.line, s.id, s.pending);
        EXPECT_EQ(pending.ids().value(), s.expected) << s.what;
        EXPECT_EQ(told, s.told) << s.what;
    }
    pending.set(&a, 41, true);
    // No id is passed: whatever the line claimed goes. A claim left behind would be tied to an
    // address that another object may later occupy.
    pending.release(&a);
    EXPECT_FALSE(pending.contains(41)) << "a line released leaves nothing behind";
}
