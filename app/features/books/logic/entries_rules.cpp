/*
 * Stateless rules that read typed filters, judge entries and word their texts. Party names are
 * compared in a normalised form, which lets labelWithoutParty drop the pieces of a label that
 * merely repeat the party. The debit and credit sums feed both the balance check, which rowLook
 * ranks first, and the totals. searchNeedle and matchesSearch belong together: the needle is
 * prepared once and then tried on each row.
 */
#include "features/books/logic/entries_rules.h"

#include <QRegularExpression>

#include <algorithm>

#include "l10n/strings.h"

namespace kv::entries {

using namespace Qt::StringLiterals;

namespace {

// Letters and digits a party name is compared on: A to Z, 0 to 9 and the Latin-1 capitals.
bool entriesIsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || (u >= 0x00C0 && u <= 0x00DD);
}

QString entriesNormalisedName(const QString& text)
{
    // Accents are kept, so É and E differ: "Café du Port" becomes "CAFÉDUPORT".
    const QString upper = text.toUpper();
    QString out;
    out.reserve(upper.size());
    for (const QChar c : upper)
        if (entriesIsNameChar(c))
            out.append(c);
    return out;
}

QString entriesNameInitials(const QString& name)
{
    const QString upper = name.toUpper();
    QString initials;
    // Any other character ends a piece, not just a blank: "L'Atelier Dupont" gives "LAD".
    bool inPiece = false;
    for (const QChar c : upper) {
        if (entriesIsNameChar(c)) {
            if (!inPiece)
                initials.append(c);
            inPiece = true;
        } else {
            inPiece = false;
        }
    }
    return initials;
}

qsizetype entriesCommonPrefix(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

bool entriesPieceIsParty(const QString& piece, const QString& normName, const QString& initials)
{
    // normName must not be empty, since every piece starts with an empty text; both callers check
    // this. A piece without letters or digits counts as the party and is dropped.
    const QString n = entriesNormalisedName(piece);
    if (n.isEmpty() || normName.startsWith(n) || n.startsWith(normName))
        return true;
    // Five shared leading characters are enough, so "Dupontel" matches "Dupont SA" with six.
    const qsizetype common = entriesCommonPrefix(n, normName);
    if (common >= 5)
        return true;
    // Short pieces may differ in their last character: "Dupx" shares three of its four with
    // "Dupont".
    if (n.size() >= 3 && common >= 3 && common >= n.size() - 1)
        return true;
    // An abbreviation of two to five characters may stand for the initials: "SDP" matches "Société
    // du Port".
    return n.size() >= 2 && n.size() <= 5 && initials.startsWith(n);
}

bool entriesFirstAscending(const QString& key) { return key != u"date" && key != u"amount"; }

} // namespace

bool isParty(const QString& piece, const QString& partyName)
{
    const QString normName = entriesNormalisedName(partyName);
    if (normName.isEmpty())
        return false;
    return entriesPieceIsParty(piece, normName, entriesNameInitials(partyName));
}

std::optional<QString> labelWithoutParty(const QString& label, const std::optional<QString>& partyName)
{
    // Without a usable party name the label comes back untouched; an empty result is kept for
    // labels made up of nothing but the party.
    if (!partyName || partyName->trimmed().isEmpty())
        return label;
    const QString normName = entriesNormalisedName(*partyName);
    if (normName.isEmpty())
        return label;
    const QString initials = entriesNameInitials(*partyName);
    // Blanks are required on both sides of the slash, so "03/2024" stays in one piece. With party
    // "Dupont", "Dupont / Loyer mars" becomes "Loyer mars".
    static const QRegularExpression separator(QStringLiteral("\\s+/\\s+"));
    QStringList kept;
    for (const QString& piece : label.split(separator))
        if (!entriesPieceIsParty(piece, normName, initials))
            kept.append(piece);
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QStringLiteral(" / "));
}

bool periodLocked(const FiscalYear& year, const QDateTime& entryDate)
{
    // Only days are compared, both ends included. An invalid day or one outside the year is
    // reported as not locked, even when the year is closed.
    const QDate day = entryDate.date();
    if (!day.isValid() || day < year.startsOn.date() || day > year.endsOn.date())
        return false;
    if (year.isClosed)
        return true;
    // The first period holding the day decides; a day that no period covers is not locked.
    for (const Period& period : year.periods)
        if (period.startsOn.date() <= day && day <= period.endsOn.date())
            return period.isLocked;
    return false;
}

EntrySort toggleEntrySort(const EntrySort& sort, const QString& key)
{
    const bool first = entriesFirstAscending(key);
    if (sort.key != key)
        return {key, first};
    // The third press on a column returns to the default sort. A label column goes ascending,
    // descending, default; date and amount go descending, ascending, default.
    if (sort.ascending == !first)
        return {};
    return {key, !sort.ascending};
}

AmountInput readAmountInput(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {true, std::nullopt};
    const auto value = readAmount(text, AmountBlanks::any);
    // Unreadable text must stay distinct from blank text, which is valid and means no bound.
    if (!value)
        return {};
    return {true, value};
}

QString readAccountPrefix(const QString& text)
{
    QString out;
    // Inner blanks go too: "41 1" reads as "411".
    for (const QChar c : text.trimmed())
        if (!c.isSpace())
            out.append(c);
    return out;
}

QString entryReference(const JournalEntry& entry) { return entry.journal.code + u' ' + entry.formattedNumber(); }

std::optional<std::int64_t> entryPartyId(const JournalEntry& entry)
{
    // The first line naming a third party decides for the whole entry; later ones are not looked
    // at.
    for (const EntryLine& line : entry.lines)
        if (line.thirdPartyId)
            return line.thirdPartyId;
    return std::nullopt;
}

Decimal entryDebit(const JournalEntry& entry)
{
    Decimal sum;
    for (const EntryLine& line : entry.lines)
        sum += line.debit.toDecimal();
    return sum;
}

Decimal entryCredit(const JournalEntry& entry)
{
    Decimal sum;
    for (const EntryLine& line : entry.lines)
        sum += line.credit.toDecimal();
    return sum;
}

bool unbalanced(const JournalEntry& entry)
{
    static const Decimal halfCent = Decimal::fromUnits(5, 3);
    // The comparison is strict: a difference of exactly halfCent still counts as balanced,
    // whichever side is larger.
    return (entryDebit(entry) - entryCredit(entry)).abs() > halfCent;
}

bool isReversal(const JournalEntry& entry) { return entry.reversedEntryId.has_value(); }

// A reversal shows as such whatever its stored status says.
QString statusValue(const JournalEntry& entry) { return isReversal(entry) ? QStringLiteral("reversal") : entry.status; }

bool canReverse(const JournalEntry& entry, std::optional<std::int64_t> beingReversed)
{
    // An empty beingReversed equals no id, so it blocks nothing; a running reversal blocks only
    // its own entry.
    return !entry.isReversed() && !entry.pendingSync && beingReversed != entry.id;
}

RowLook rowLook(const JournalEntry& entry)
{
    // The order is the priority: an unbalanced entry that is also reversed or pending shows as
    // unbalanced.
    if (unbalanced(entry))
        return RowLook::unbalanced;
    if (entry.isReversed())
        return RowLook::reversed;
    if (entry.pendingSync)
        return RowLook::pending;
    return RowLook::plain;
}

QString searchNeedle(const QString& typed) { return typed.trimmed().toLower(); }

bool matchesSearch(const JournalEntry& entry, const QString& needle)
{
    if (needle.isEmpty())
        return true;
    const auto has = [&](const QString& text) { return text.contains(needle, Qt::CaseInsensitive); };
    return has(entry.label) || (entry.thirdPartyName && has(*entry.thirdPartyName))
           || (entry.reference && has(*entry.reference)) || entry.formattedNumber().contains(needle)
           || has(entry.journal.code);
}

EntryTotals totalsOf(const std::vector<const JournalEntry*>& rows)
{
    EntryTotals totals;
    for (const JournalEntry* entry : rows) {
        totals.debit += entryDebit(*entry);
        totals.credit += entryCredit(*entry);
    }
    return totals;
}

QString authorText(std::int64_t userId, const std::vector<HistoryUser>& users)
{
    // A known user with a blank name is passed over and ends with the id text below.
    for (const HistoryUser& user : users)
        if (user.id == userId && !user.name.trimmed().isEmpty())
            return Strings::of(u"entries.author_name"_s, {{u"name"_s, user.name.trimmed()}});
    return Strings::of(u"entries.author"_s, {{u"id"_s, QString::number(userId)}});
}

QString reversalText(std::int64_t reversedId, const std::vector<const JournalEntry*>& loaded)
{
    // The reference can be given only when the reversed entry is among the loaded rows; otherwise
    // the bare id is shown.
    for (const JournalEntry* entry : loaded)
        if (entry->id == reversedId) {
            const QString ref = QString(entry->journal.code + u' ' + entry->formattedNumber()).trimmed();
            return Strings::of(u"entries.reversal_of_ref"_s, {{u"ref"_s, ref}});
        }
    return Strings::of(u"entries.reversal_of"_s, {{u"id"_s, QString::number(reversedId)}});
}

std::vector<ThirdParty> sortedParties(std::vector<ThirdParty> parties)
{
    // Names equal but for case keep their incoming order. The list is taken by value, so the
    // caller's own stays unsorted.
    std::stable_sort(parties.begin(), parties.end(), [](const ThirdParty& a, const ThirdParty& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return parties;
}

} // namespace kv::entries
