/*
 * Works out what a row of the documents list shows: its status word, subject, lock mark, emphasis,
 * badge and tooltips, and the key its scroll position is stored under. The lock mark and the row
 * mark are chains of checks where the first match wins, so the order of the checks is their
 * priority. Today's date and the time zone are passed in by the caller, while the language is read
 * at each call. Some results carry catalogue keys to be looked up later, others finished text.
 */
#include "features/documents/logic/document_row_rules.h"

#include <QLocale>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Stricter than a plain empty check: a text of spaces only counts as not given.
bool rowRulesGiven(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

QString rowRulesInstantText(const QDateTime& instant, const QString& zone)
{
    const QString language = AppLocale::instance().code.value();
    // The formatter is built anew on each call, so the text follows a change of language at once.
    return UserDateFormat(datePatternFor(language), QLocale(intlTagFor(language)), zone).format(instant);
}

} // namespace

// ---- status words ------------------------------------------------------------------------

const std::vector<DocumentStatusOption>& documentStatusOptions()
{
    // Built once, on first use. It holds catalogue keys rather than texts, so it stays right after
    // a change of language.
    static const std::vector<DocumentStatusOption> options{
        {u"pending"_s, u"documents.status_pending"_s, Tone::amber},
        {u"booked"_s, u"documents.status_booked"_s, Tone::green},
        {u"ignored"_s, u"documents.status_ignored"_s, Tone::slate},
        {u"merged"_s, u"documents.duplicates.status_merged"_s, Tone::slate},
    };
    return options;
}

std::optional<DocumentStatusOption> documentStatusOption(const QString& status)
{
    for (const auto& option : documentStatusOptions())
        if (option.value == status)
            return option;
    return std::nullopt;
}

QString documentStatusLabel(const QString& status)
{
    const auto option = documentStatusOption(status);
    // A status outside the table is shown as the raw word instead of a blank.
    return option ? Strings::of(option->labelKey) : status;
}

// ---- subject -----------------------------------------------------------------------------

const QRegularExpression& partyCodesPattern()
{
    // Matches a text that is nothing but two codes around a slash, in capitals and digits: "AB-12
    // / X.9" matches, while "INV 12 / Q1" does not because of the space inside its left part.
    static const QRegularExpression pattern(uR"(^[A-Z0-9][A-Z0-9.\-_]*\s*/\s*[A-Z0-9][A-Z0-9.\-_]*$)"_s);
    return pattern;
}

QString rowSubject(const ImportedDocument& document)
{
    // Trimmed first, since the pattern is anchored and a leading space would stop it from
    // matching.
    const QString subject = document.subject.value_or(QString()).trimmed();
    if (!subject.isEmpty() && !partyCodesPattern().match(subject).hasMatch())
        return subject;
    // Reached when the subject is empty or only a pair of codes; the result may be empty too.
    return document.communication.value_or(QString()).trimmed();
}

// ---- closed periods and the lock mark ----------------------------------------------------

bool periodClosed(const std::optional<QDateTime>& date, const FiscalYear& fiscalYear)
{
    if (!date || !date->isValid())
        return false;
    // Dates of the books are calendar days: compared by their own fields, never shifted by a zone.
    const QDate day = date->date();
    // Both ends of the year belong to it, and an invalid bound leaves its side open. A day outside
    // the year is never closed here, even when the year itself is: 1 January 2025 against a closed
    // 2024 gives false.
    if (fiscalYear.startsOn.isValid() && day < fiscalYear.startsOn.date())
        return false;
    if (fiscalYear.endsOn.isValid() && day > fiscalYear.endsOn.date())
        return false;
    // A closed year closes each of its days, whatever its periods say, so this has to come before
    // the loop.
    if (fiscalYear.isClosed)
        return true;
    for (const Period& period : fiscalYear.periods) {
        // The first period that contains the day decides, its two end days included. Later
        // overlapping periods are not looked at.
        if (period.startsOn.date() <= day && period.endsOn.date() >= day)
            return period.isLocked;
    }
    return false;
}

LockMark lockMark(const ImportedDocument& document, const FiscalYear& fiscalYear)
{
    // Checked first, so a document created by the firm still shows the closed period when its date
    // falls in one.
    if (periodClosed(document.documentDate, fiscalYear))
        return {LockMarkKind::periodClosed, false, {u"imports.period_closed_tooltip"_s}};
    if (document.isCreatedByFirm()) {
        if (document.accountantLocked)
            return {LockMarkKind::firmLocked, true, {u"imports.created_by_firm"_s, u"imports.locked_shop_firm_edit"_s}};
        return {LockMarkKind::firmOpen, true, {u"imports.created_by_firm"_s, u"imports.created_by_firm_tooltip"_s}};
    }
    // The default mark carries no tooltip keys unless its type sets some, and lockMarkTooltip
    // turns an empty list into an empty string.
    return {};
}

QString lockMarkTooltip(const LockMark& mark)
{
    QStringList parts;
    for (const QString& key : mark.tooltipKeys)
        parts << Strings::of(key);
    return parts.join(u" \u00B7 "_s);
}

// ---- overdue and the row mark --------------------------------------------------------------

bool isOverdue(const ImportedDocument& document, QDate today)
{
    // The comparison is strict: a document due on 10 March becomes overdue on 11 March. Paid
    // documents and those without a valid due date never do.
    return document.status == u"pending"_s && !document.isPaid && document.dueDate && document.dueDate->isValid()
           && document.dueDate->date() < today;
}

bool showsDuplicatesBadge(const ImportedDocument& document)
{
    // A merged document may still carry the flag, but its duplicate is already settled.
    return document.hasProbableDuplicate && document.status != u"merged"_s;
}

RowMark rowMark(const ImportedDocument& document, QDate today)
{
    if (document.status == u"merged"_s || document.status == u"ignored"_s)
        return {RowMarkKind::mutedStruck, {}, 0};
    // An overdue document is also pending, so this must stand above the pending check or it would
    // never be reached.
    if (isOverdue(document, today))
        return {RowMarkKind::overdue, u"grid.overdue"_s, 0};
    // Stands above the pending check too: a pending document with a probable duplicate shows the
    // duplicate mark.
    if (showsDuplicatesBadge(document))
        return {RowMarkKind::duplicate, u"documents.duplicates.badge_tooltip"_s, 0.08};
    if (document.status == u"pending"_s)
        return {RowMarkKind::pending, u"grid.to_validate"_s, 0.05};
    // Pending, merged and ignored documents have all returned by now, so in practice this warning
    // marks booked ones.
    if (document.thirdPartyWarning)
        return {RowMarkKind::thirdPartyWarning, {}, 0};
    return {};
}

// ---- badges and tooltips of the desktop row --------------------------------------------------

SoftwareBadge softwareBadge(const AccountingSoftwareRef& ref, const QString& zone)
{
    SoftwareBadge badge;
    badge.applied = ref.isApplied();
    // The software's own reference is preferred; without one the label comes from the record.
    badge.label = rowRulesGiven(ref.ref) ? ref.ref->trimmed() : ref.label();
    if (badge.applied)
        badge.tone = Tone::green;
    badge.tooltipLines << Strings::of(badge.applied ? u"documents.accounting_software.applied"_s
                                                    : u"documents.accounting_software.matched"_s,
                                      {{u"software"_s, ref.label()}});
    // Each detail adds its own line only when given, so the tooltip has no blank lines for missing
    // ones.
    if (rowRulesGiven(ref.ref))
        badge.tooltipLines << Strings::of(u"documents.accounting_software.ref"_s) + u' ' + ref.ref->trimmed();
    // The outer trim removes the space left behind when the account has no label.
    if (rowRulesGiven(ref.account))
        badge.tooltipLines << QString(ref.account->trimmed() + u' ' + ref.accountLabel.value_or(QString())).trimmed();
    if (ref.syncedAt && ref.syncedAt->isValid())
        badge.tooltipLines << rowRulesInstantText(*ref.syncedAt, zone);
    return badge;
}

QString accountantSendsTooltip(const std::vector<AccountantSend>& sends, const QString& zone)
{
    QStringList lines;
    for (const AccountantSend& send : sends) {
        QString line = send.email;
        // A send without a valid time still gets its line, with the address alone.
        if (send.sentAt && send.sentAt->isValid())
            line += u" \u00B7 "_s + rowRulesInstantText(*send.sentAt, zone);
        lines << line;
    }
    return lines.join(u'\n');
}

QString linksTooltip(const std::vector<DocumentLink>& links)
{
    QStringList lines;
    // A link without a number leaves just the relation's text, its trailing space trimmed.
    for (const DocumentLink& link : links)
        lines << QString(Strings::of(u"documents.link."_s + link.relation) + u' ' + link.number.value_or(QString()))
                     .trimmed();
    return lines.join(u'\n');
}

// ---- list scroll position --------------------------------------------------------------------

QString documentListStorageKey(int page, int perPage, const DocumentFilters& filters, const QString& search)
{
    const QString null = u"null"_s;
    const auto text = [&](const std::optional<QString>& v) { return v ? *v : null; };
    const auto day = [&](std::optional<QDate> d) { return d ? d->toString(Qt::ISODate) : null; };
    const auto amount = [&](const std::optional<Decimal>& d) { return d ? d->toString() : null; };
    // Each value keeps its fixed place and an absent filter is written as "null", so different
    // filters do not slide into each other's slots. Page 2 of 50 rows, status pending and no
    // search gives "documents:2:50:null:pending::null:null:null:null:null". Changing the order or
    // the number of parts loses the match with positions stored earlier.
    const QStringList parts{
        u"documents"_s,
        QString::number(page),
        QString::number(perPage),
        text(filters.type),
        text(filters.status),
        search.trimmed(),
        day(filters.period ? std::optional<QDate>(filters.period->start) : std::nullopt),
        day(filters.period ? std::optional<QDate>(filters.period->end) : std::nullopt),
        filters.thirdPartyId ? QString::number(*filters.thirdPartyId) : null,
        amount(filters.amountMin),
        amount(filters.amountMax),
    };
    return parts.join(u':');
}

QString documentDateText(const std::optional<QDateTime>& date)
{
    // A missing or invalid date gives an empty string.
    return date && date->isValid() ? dateFormat().format(*date) : QString();
}

} // namespace kv
