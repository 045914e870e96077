// The recurring entries dialog's rules: the marks of overlapping operations, the generated flag,
// the expanded row, what is due on a fixed present, and the texts of a row and of a generation.
#include <gtest/gtest.h>

#include "features/books/logic/recurring_entries_state.h"
#include "l10n/app_locale.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

class RecurringEntriesRules : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

RecurringEntry recTemplate(const Json& json, const QDateTime& readAt) { return RecurringEntry::fromJson(json, readAt); }

} // namespace

// Generating one template while every due template is being generated must not end the
// generation of all: a second "Générer les échues" could otherwise start during the first.
TEST_F(RecurringEntriesRules, EachMarkIsClearedByItsOwnOperation)
{
    RecurringEntriesState state;
    const auto all = state.beginGenerateAll();
    ASSERT_TRUE(all);
    EXPECT_FALSE(state.beginGenerateAll()) << "no second generation of all during the first";

    const auto one = state.beginTemplate(901);
    EXPECT_TRUE(state.isWorking(901));
    state.end(one);
    EXPECT_FALSE(state.workingId());
    EXPECT_TRUE(state.generatingAll()) << "the end of one template's generation left the other mark";
    EXPECT_FALSE(state.beginGenerateAll());

    state.end(*all);
    EXPECT_FALSE(state.generatingAll());
    const auto again = state.beginGenerateAll();
    ASSERT_TRUE(again);
    state.end(*again);
}

// A template operation taken over by another: the first one's end leaves the newer mark alone.
TEST_F(RecurringEntriesRules, ATakenOverMarkBelongsToTheNewerOperation)
{
    RecurringEntriesState state;
    const auto first = state.beginTemplate(901);
    const auto all = state.beginGenerateAll();
    const auto second = state.beginTemplate(902);
    EXPECT_FALSE(state.isWorking(901));
    state.end(first);
    EXPECT_TRUE(state.isWorking(902));
    EXPECT_TRUE(state.generatingAll());
    state.end(*all);
    EXPECT_TRUE(state.isWorking(902)) << "the generation of all never marked a template";
    state.end(second);
    EXPECT_FALSE(state.workingId());
}

TEST_F(RecurringEntriesRules, TheGeneratedFlagIsSetByACreationAndNeverCleared)
{
    RecurringEntriesState state;
    state.noteGenerated(0);
    EXPECT_FALSE(state.generated());
    state.noteGenerated(8);
    EXPECT_TRUE(state.generated());
    state.noteGenerated(0);
    EXPECT_TRUE(state.generated());
}

TEST_F(RecurringEntriesRules, OneRowAtATimeIsExpanded)
{
    RecurringEntriesState state;
    state.toggleExpanded(901);
    EXPECT_EQ(state.expandedId(), 901);
    state.toggleExpanded(902);
    EXPECT_EQ(state.expandedId(), 902);
    state.toggleExpanded(902);
    EXPECT_FALSE(state.expandedId());
}

// On a fixed present: a template whose next date is today is due, tomorrow's is not, an inactive
// one never is, and one sent without a next date takes the present and is due while active.
TEST_F(RecurringEntriesRules, DueOnAFixedPresent)
{
    const QDateTime now(QDate(2025, 5, 15), QTime(16, 30));
    struct Case {
        const char* name;
        Json json;
        bool due;
    };
    const Case cases[] = {
        {"today", Json{{"id", 1}, {"next_date", "2025-05-15"}}, true},
        {"yesterday", Json{{"id", 2}, {"next_date", "2025-05-14"}}, true},
        {"tomorrow", Json{{"id", 3}, {"next_date", "2025-05-16"}}, false},
        {"inactive and late", Json{{"id", 4}, {"next_date", "2025-01-01"}, {"is_active", false}}, false},
        {"no next date", Json{{"id", 5}}, true},
        {"unreadable next date", Json{{"id", 6}, {"next_date", "soon"}}, true},
        {"no next date, inactive", Json{{"id", 7}, {"is_active", false}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecurringEntry entry = recTemplate(c.json, now);
        EXPECT_EQ(recurringIsDue(entry, now), c.due);
    }
    EXPECT_EQ(recTemplate(Json{{"id", 5}}, now).nextDate.date(), QDate(2025, 5, 15));
}

TEST_F(RecurringEntriesRules, GenerationMessages)
{
    GenerateResult none;
    EXPECT_EQ(recurringGeneratedMessage(none), u"Aucune écriture échue à générer."_s);

    // Eight created, eight references sent: only the first five are named.
    Json entries = Json::array();
    for (int i = 1; i <= 8; ++i)
        entries.push_back(Json{{"reference", "OD 00010" + std::to_string(i)}});
    const GenerateResult eight = GenerateResult::fromJson(Json{{"generated", 8}, {"entries", entries}});
    EXPECT_EQ(recurringGeneratedMessage(eight),
              u"8 écritures générées : OD 000101, OD 000102, OD 000103, OD 000104, OD 000105"_s);

    // References built from the journal and the padded number.
    const GenerateResult built = GenerateResult::fromJson(
        Json{{"generated", 1}, {"entries", Json::array({Json{{"journal", Json{{"code", "OD"}}}, {"number", 42}}})}});
    EXPECT_EQ(recurringGeneratedMessage(built), u"1 écriture générée : OD 000042"_s);
}

TEST_F(RecurringEntriesRules, RowTexts)
{
    Journal misc;
    misc.id = 4;
    misc.code = u"OD"_s;
    misc.type = u"miscellaneous"_s;
    const std::vector<Journal> journals{misc};
    const QDateTime now(QDate(2025, 5, 15), QTime(9, 0));

    struct Case {
        const char* name;
        Json json;
        QString code, type, subtitle;
    };
    const Case cases[] = {
        {"own journal object wins",
         Json{{"journal_id", 4}, {"journal", Json{{"code", "OD2"}}}},
         u"OD2"_s,
         u"miscellaneous"_s,
         {}},
        {"code of the dossier journal", Json{{"journal_id", 4}, {"reference", "LOY"}}, u"OD"_s, u"miscellaneous"_s,
         u"LOY"_s},
        {"unknown journal: empty chip, default colour",
         Json{{"journal_id", 77}, {"third_party", Json{{"name", "Immo SA"}}}},
         {},
         {},
         u"Immo SA"_s},
        {"both parts", Json{{"journal_id", 4}, {"reference", "LOY"}, {"third_party", Json{{"name", "Immo SA"}}}},
         u"OD"_s, u"miscellaneous"_s, u"LOY · Immo SA"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecurringEntry entry = recTemplate(c.json, now);
        const RecurringJournalLook look = recurringJournalLook(entry, journals);
        EXPECT_EQ(look.code, c.code);
        EXPECT_EQ(look.type, c.type);
        EXPECT_EQ(recurringSubtitle(entry), c.subtitle);
    }

    EXPECT_EQ(recurringFrequencyText(u"quarterly"_s), u"Trimestrielle"_s);
    EXPECT_EQ(recurringFrequencyText(u"weekly"_s), u"recurring.frequency.weekly"_s);

    RecurringLine numbered;
    numbered.accountId = 12;
    numbered.accountNumber = u"610000"_s;
    RecurringLine bare;
    bare.accountId = 12;
    EXPECT_EQ(recurringLineAccount(numbered), u"610000"_s);
    EXPECT_EQ(recurringLineAccount(bare), u"#12"_s);
}
