// The history in days and operations: only neighbours join, days follow the user's zone.
#include <gtest/gtest.h>

#include "features/books/logic/history_grouping.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Feeds hand-built revisions to groupHistory and compares the days and operations that come back,
// then checks the revert offer and the day titles. groupingRevision makes the input, and
// groupingShape reduces the result to dates and counts so that one equality covers a whole case.
// Revisions are taken in the order listed, so their order within a case is part of what is tested.
// No service is involved; the zone and the language are passed in as arguments.
HistoryRevision groupingRevision(std::optional<QString> operation, std::optional<QString> at, bool canRevert = true)
{
    HistoryRevision r;
    r.operationId = std::move(operation);
    // Without a time neither occurredAt nor createdAt is set, which is what the case of the day
    // without date relies on.
    if (at)
        r.occurredAt = QDateTime::fromString(*at, Qt::ISODate);
    r.canRevert = canRevert;
    return r;
}

// The shape of the grouping: per day its date and the sizes of its operations.
std::vector<std::pair<QString, std::vector<int>>> groupingShape(const std::vector<HistoryDay>& days)
{
    std::vector<std::pair<QString, std::vector<int>>> out;
    for (const HistoryDay& day : days) {
        std::vector<int> sizes;
        for (const HistoryOperation& operation : day.operations)
            sizes.push_back(static_cast<int>(operation.revisions.size()));
        // The dash cannot be mistaken for an ISO date, so a missing date stays visible in a failed
        // comparison.
        out.emplace_back(day.date ? day.date->toString(Qt::ISODate) : u"-"_s, sizes);
    }
    return out;
}

TEST(HistoryGrouping, OnlyNeighboursJoin)
{
    using Shape = std::vector<std::pair<QString, std::vector<int>>>;
    const QString morning = u"2025-07-14T09:00:00Z"_s;
    struct Case {
        const char* name;
        std::vector<HistoryRevision> revisions;
        Shape shape;
    };
    // Brussels is two hours ahead of UTC in July and one in January: 22:30 UTC becomes 00:30 on
    // the 16th in summer but 23:30 on the 15th in winter. An operation that crosses local
    // midnight, such as N, is split into one operation per day, and a date that returns after
    // another day opens a second day instead of joining the first.
    const std::vector<Case> cases = {
        {"A, A, B",
         {groupingRevision(u"A"_s, morning), groupingRevision(u"A"_s, morning), groupingRevision(u"B"_s, morning)},
         {{u"2025-07-14"_s, {2, 1}}}},
        {"A, B, A",
         {groupingRevision(u"A"_s, morning), groupingRevision(u"B"_s, morning), groupingRevision(u"A"_s, morning)},
         {{u"2025-07-14"_s, {1, 1, 1}}}},
        {"no operation between A's",
         {groupingRevision(u"A"_s, morning), groupingRevision(std::nullopt, morning),
          groupingRevision(std::nullopt, morning), groupingRevision(u"A"_s, morning)},
         {{u"2025-07-14"_s, {1, 1, 1, 1}}}},
        {"a day between two revisions of one day",
         {groupingRevision(u"A"_s, u"2025-07-15T10:00:00Z"_s), groupingRevision(u"A"_s, u"2025-07-14T10:00:00Z"_s),
          groupingRevision(u"A"_s, u"2025-07-15T09:00:00Z"_s)},
         {{u"2025-07-15"_s, {1}}, {u"2025-07-14"_s, {1}}, {u"2025-07-15"_s, {1}}}},
        {"23:30 UTC in summer is the next day in Brussels",
         {groupingRevision(u"N"_s, u"2025-07-15T23:30:00Z"_s), groupingRevision(u"N"_s, u"2025-07-15T21:30:00Z"_s)},
         {{u"2025-07-16"_s, {1}}, {u"2025-07-15"_s, {1}}}},
        {"22:30 UTC is the next day in summer, the same day in winter",
         {groupingRevision(u"S"_s, u"2025-07-15T22:30:00Z"_s), groupingRevision(u"W"_s, u"2025-01-15T22:30:00Z"_s),
          groupingRevision(u"X"_s, u"2025-01-15T10:00:00Z"_s)},
         {{u"2025-07-16"_s, {1}}, {u"2025-01-15"_s, {1, 1}}}},
        {"revisions without time share the day without date",
         {groupingRevision(u"A"_s, std::nullopt), groupingRevision(u"A"_s, std::nullopt)},
         {{u"-"_s, {2}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(groupingShape(groupHistory(c.revisions, u"Europe/Brussels"_s)), c.shape) << c.name;
}

TEST(HistoryGrouping, TheCreationTimeStandsInForTheOccurrence)
{
    HistoryRevision r;
    r.createdAt = QDateTime::fromString(u"2025-07-15T22:30:00Z"_s, Qt::ISODate);
    const auto days = groupHistory({r}, u"Europe/Brussels"_s);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days.front().date, QDate(2025, 7, 16));
}

TEST(HistoryGrouping, AnOperationOffersItsRevertOnlyWhenItIsOne)
{
    const QString at = u"2025-07-14T09:00:00Z"_s;
    struct Case {
        const char* name;
        std::vector<HistoryRevision> revisions;
        bool offers;
    };
    // Two conditions must hold together: at least two revisions, and at least one of them
    // revertible. A lone revertible revision therefore offers nothing at the level of the
    // operation.
    const std::vector<Case> cases = {
        {"two revertible", {groupingRevision(u"A"_s, at), groupingRevision(u"A"_s, at)}, true},
        {"one revertible of two", {groupingRevision(u"A"_s, at, false), groupingRevision(u"A"_s, at, true)}, true},
        {"none revertible", {groupingRevision(u"A"_s, at, false), groupingRevision(u"A"_s, at, false)}, false},
        {"a single revision", {groupingRevision(u"A"_s, at)}, false},
    };
    for (const Case& c : cases) {
        const auto days = groupHistory(c.revisions, u"Europe/Brussels"_s);
        // The sizes are asserted because front() on an empty vector is undefined.
        ASSERT_EQ(days.size(), 1u);
        ASSERT_EQ(days.front().operations.size(), 1u) << c.name;
        EXPECT_EQ(days.front().operations.front().offersRevert(), c.offers) << c.name;
    }
}

TEST(HistoryDayTitle, LongDateOfTheLanguage)
{
    EXPECT_EQ(historyDayTitle(QDate(2025, 7, 16), u"fr"_s), u"mercredi 16 juillet 2025"_s);
    EXPECT_EQ(historyDayTitle(std::nullopt, u"fr"_s), u"-"_s);
    // Only the month's name is checked in German, which leaves the rest of that format open.
    EXPECT_TRUE(historyDayTitle(QDate(2025, 7, 16), u"de"_s).contains(u"Juli"_s));
}

} // namespace
