/*
 * Turns JSON objects into recurring entry templates, their lines and the answer of a generation
 * run, and works out a template's total and whether it is due. Each record has one reader template
 * that serves both a parsed tree and a view, and the public fromJson overloads just forward to it.
 * Reading an entry reads its lines through RecurringLine, and a generation answer reads its
 * entries through EntryRef. The caller's `now` travels down to the entry reader as the fallback
 * date.
 */
#include "models/recurring_entry.h"

namespace kv {

namespace {

// `inner` of the object under `outer` as text or none; none when `outer` holds no object.
template <typename V>
std::optional<QString> innerTextOrNone(const V& obj, std::string_view outer, std::string_view inner)
{
    const auto v = json::at(obj, outer);
    // The presence test must come first: for a tree, at() gives a pointer, and is_object() on a
    // null one would crash.
    if (!v || !v->is_object())
        return std::nullopt;
    return json::textOrNone(*v, inner);
}

} // namespace

namespace {

template <typename V>
RecurringLine readRecurringLine(const V& json)
{
    return json::readRecord("RecurringLine", [&] {
        RecurringLine r;
        r.accountId = json::int_(json::at(json, "account_id"));

        const auto account = json::at(json, "account");
        const bool accountIsObject = account && account->is_object();

        // The flat key wins over the nested account: account_number "400" beside an account
        // numbered "440" gives "400".
        if (const auto number = json::at(json, "account_number"))
            r.accountNumber = json::textOf(number);
        else if (accountIsObject)
            r.accountNumber = json::textFormOrNone(*account, "number");

        // Presence alone picks the branch. A flat label that is there but yields no text leaves
        // accountLabel none, and the nested label is not tried.
        if (json::at(json, "account_label"))
            r.accountLabel = json::textOrNone(json, "account_label");
        else if (accountIsObject)
            r.accountLabel = json::textOrNone(*account, "label");

        r.debit = json::num_(json::at(json, "debit"));
        r.credit = json::num_(json::at(json, "credit"));
        r.label = json::textOrNone(json, "label");
        return r;
    });
}

} // namespace

RecurringLine RecurringLine::fromJson(const Json& json) { return readRecurringLine(json); }
RecurringLine RecurringLine::fromJson(const JsonView& json) { return readRecurringLine(json); }

namespace {

template <typename V>
RecurringEntry readRecurringEntry(const V& json, const QDateTime& now)
{
    return json::readRecord("RecurringEntry", [&] {
        RecurringEntry r;
        r.id = json::int_(json::at(json, "id"));
        r.journalId = json::int_(json::at(json, "journal_id"));
        r.label = json::textOr(json, "label");
        r.reference = json::textOrNone(json, "reference");
        r.frequency = json::textOr(json, "frequency", QStringLiteral("monthly"));
        r.nextDate = json::lenientDate(json, "next_date").value_or(now);
        r.endDate = json::lenientDate(json, "end_date");
        r.isActive = json::bool_(json::at(json, "is_active"), true);
        r.lines = json::objectList<RecurringLine>(json, "lines");
        r.generatedCount = json::int_(json::at(json, "generated_count"));
        r.lastGeneratedOn = json::lenientDate(json, "last_generated_on");
        r.journalCode = innerTextOrNone(json, "journal", "code");
        r.thirdPartyName = innerTextOrNone(json, "third_party", "name");
        return r;
    });
}

} // namespace

RecurringEntry RecurringEntry::fromJson(const Json& json, const QDateTime& now) { return readRecurringEntry(json, now); }
RecurringEntry RecurringEntry::fromJson(const JsonView& json, const QDateTime& now) { return readRecurringEntry(json, now); }

Decimal RecurringEntry::total() const
{
    Decimal sum;
    // Credits do not count: lines with debits 100 and 21 and a credit of 121 total 121. Without
    // lines the result is a default Decimal.
    for (const RecurringLine& line : lines)
        sum += line.debit.toDecimal();
    return sum;
}

// The limit is inclusive and compares time as well as date: a nextDate equal to `now` is due, one
// second later is not.
bool RecurringEntry::isDue(const QDateTime& now) const { return isActive && nextDate <= now; }

namespace {

template <typename V>
GenerateResult readGenerateResult(const V& json)
{
    return json::readRecord("GenerateResult", [&] {
        GenerateResult r;
        r.generated = json::int_(json::at(json, "generated"));
        r.entries = json::objectList<EntryRef>(json, "entries");
        return r;
    });
}

} // namespace

GenerateResult GenerateResult::fromJson(const Json& json) { return readGenerateResult(json); }
GenerateResult GenerateResult::fromJson(const JsonView& json) { return readGenerateResult(json); }

} // namespace kv
