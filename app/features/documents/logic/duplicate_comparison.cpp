/*
 * Turns an import or a duplicate candidate into a common record, decides field by field whether
 * two records disagree, and prepares the merge choices and the merge body that can follow. Both
 * factories fill the same DuplicateSide, so the comparison need not know where a record came from.
 * Fields are addressed by the strings of duplicateComparedFields: raw reduces a field to a
 * comparable value, duplicateDiffers weighs two such values, and display turns the stored value
 * into text.
 */
#include "features/documents/logic/duplicate_comparison.h"

#include "features/documents/logic/import_files.h"
#include "l10n/strings.h"
#include "util/structured_communication.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

bool dupHasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// One unit is 1,000,000 micros, so a cent is 10,000 of them: 0.29 gives 290,000 and then 29.
// Rounding to two places first leaves the integer division no remainder.
DuplicateRaw dupCents(const std::optional<JsonNumber>& amount)
{
    if (!amount)
        return std::nullopt;
    // Cents through the decimal type: 100.004 and 100.00 are the same 10000 cents.
    return amount->toDecimal().rounded(2).micros() / 10'000;
}

DuplicateRaw dupDay(const std::optional<QDateTime>& when)
{
    if (!when || !when->isValid())
        return std::nullopt;
    // The time of day is dropped with no time zone conversion, so 09:00 and 17:30 on one day
    // compare equal.
    return when->date();
}

QString dupOrDash(const QString& text) { return text.isEmpty() ? u"-"_s : text; }

// A catalogue text for a service word, or the word itself when the catalogues hold none.
QString dupWordText(const QString& key, const QString& word)
{
    // A text equal to its key is taken as a missing entry, and the bare word is shown instead of a
    // dotted key.
    const QString text = Strings::of(key);
    return text == key ? word : text;
}

} // namespace

// These names are the keys that raw and display branch on, so a new one needs a branch in both;
// otherwise it never differs and reads "-". The list is built on the first call, and the returned
// reference stays valid afterwards.
const QStringList& duplicateComparedFields()
{
    static const QStringList fields{u"counterparty"_s,  u"number"_s, u"date"_s,   u"due_date"_s,
                                    u"communication"_s, u"net"_s,    u"vat"_s,    u"gross"_s,
                                    u"lines"_s,         u"status"_s, u"origin"_s, u"locked"_s};
    return fields;
}

DuplicateSide DuplicateSide::fromImport(const DocumentImport& documentImport)
{
    DuplicateSide s;
    s.title = Strings::of(u"imports.duplicate.new_document"_s);
    s.subtitle = documentImport.originalName;
    s.kind = documentImport.kind.isEmpty() ? u"other"_s : documentImport.kind;
    s.hasFile = true;
    s.fileUrl = documentImport.fileUrl;
    s.thumbnailUrl = documentImport.thumbnailUrl;
    s.importId = documentImport.id;
    // Without extracted data the texts, dates, amounts and line count stay unset, so none of them
    // is reported as a difference. An extraction with no lines sets a count of 0, which is a known
    // value and does compare.
    if (const auto& e = documentImport.extracted) {
        s.counterpartyName = e->counterparty.name;
        s.counterpartyVat = e->counterparty.vatNumber;
        s.number = e->number;
        s.date = e->date;
        s.dueDate = e->dueDate;
        s.communication = e->structuredCommunication;
        s.net = e->totals.net;
        s.vat = e->totals.vat;
        s.gross = e->totals.gross;
        s.currency = e->currency.isEmpty() ? u"EUR"_s : e->currency;
        s.lines = static_cast<std::int64_t>(e->lines.size());
    }
    s.status = documentImport.status;
    // This flag outranks the status copied above: raw and display both test it first.
    s.unvalidated = true;
    s.origin = u"import"_s;
    s.locked = documentImport.brevalundLockedAt.has_value();
    return s;
}

DuplicateSide DuplicateSide::fromCandidate(const DuplicateCandidate& candidate, const std::optional<QString>& title)
{
    DuplicateSide s;
    const bool document = candidate.isDocument();
    s.title = title ? *title
                    : Strings::of(document ? u"imports.duplicate.existing_document"_s
                                           : u"imports.duplicate.existing_import"_s);
    s.subtitle = dupHasText(candidate.label) ? *candidate.label : candidate.shortLabel();
    s.kind = u"other"_s;
    if (dupHasText(candidate.fileUrl)) {
        // The query is cut off before the last path segment is taken, so "files/scan.pdf?v=2"
        // yields "scan.pdf" and the kind "pdf". A slash inside the query would otherwise be
        // mistaken for a path separator.
        const QString address = candidate.fileUrl->section(u'?', 0, 0);
        s.kind = importKindOf(address.section(u'/', -1));
    }
    s.hasFile = candidate.hasFile;
    s.fileUrl = candidate.fileUrl;
    s.thumbnailUrl = candidate.thumbnailUrl;
    s.pdfGenerated = candidate.pdfGenerated;
    // Only a candidate that is itself an import gets an import id; a document's id belongs to
    // another numbering.
    if (!document)
        s.importId = candidate.id;
    s.counterpartyName = candidate.counterparty.name;
    s.counterpartyVat = candidate.counterparty.vatNumber;
    s.number = candidate.number;
    s.date = candidate.date;
    s.dueDate = candidate.dueDate;
    s.communication = candidate.communication;
    s.net = candidate.amountNet;
    s.vat = candidate.amountVat;
    s.gross = candidate.amountGross;
    s.currency = dupHasText(candidate.currency) ? *candidate.currency : u"EUR"_s;
    s.lines = candidate.linesCount;
    s.status = candidate.status;
    s.unvalidated = !document;
    s.origin = document ? (dupHasText(candidate.origin) ? *candidate.origin : u"brevalund"_s) : u"import"_s;
    s.locked = candidate.locked;
    return s;
}

// Makes spelling variants of one reference equal: "F-12/7" and "f 12.7" both become "f127". Other
// punctuation is kept.
QString DuplicateSide::norm(const std::optional<QString>& text)
{
    if (!text)
        return {};
    QString out;
    out.reserve(text->size());
    for (const QChar c : *text) {
        if (c.isSpace() || c == u'.' || c == u'-' || c == u'/' || c == u'+')
            continue;
        out += c;
    }
    return out.toLower();
}

DuplicateRaw DuplicateSide::raw(const QString& field) const
{
    if (field == u"counterparty") {
        // The VAT number decides when there is one, so two spellings of a name under the same
        // number count as one party. The name is used only when the normalised number is empty.
        const QString vatNorm = norm(counterpartyVat);
        return vatNorm.isEmpty() ? norm(counterpartyName) : vatNorm;
    }
    if (field == u"number")
        return norm(number);
    if (field == u"date")
        return dupDay(date);
    if (field == u"due_date")
        return dupDay(dueDate);
    // Digits are tried before norm because norm strips "+" and "/" but keeps "*", which would
    // leave the two notations unequal. Text that yields no digits is compared through norm.
    if (field == u"communication") {
        // "+++090/9337/55493+++" and "***090/9337/55493***" are one communication.
        if (communication)
            if (const auto digits = structuredCommunicationDigits(*communication))
                return *digits;
        return norm(communication);
    }
    if (field == u"net")
        return dupCents(net);
    if (field == u"vat")
        return dupCents(vat);
    if (field == u"gross")
        return dupCents(gross);
    if (field == u"lines") {
        if (!lines)
            return std::nullopt;
        return *lines;
    }
    if (field == u"status") {
        // Two unvalidated records agree on status whatever their stored words are.
        if (unvalidated)
            return u"unvalidated"_s;
        return status.value_or(QString());
    }
    if (field == u"origin")
        return origin;
    // A flag is always known, so false against true counts as a difference, unlike an empty text
    // against a filled one.
    if (field == u"locked")
        return locked;
    // An unknown field name has no value, which duplicateDiffers treats as no difference.
    return std::nullopt;
}

QString DuplicateSide::display(const QString& field, const docdetails::AmountFormat& amounts,
                               const DateFormat& dates) const
{
    if (field == u"counterparty") {
        QStringList parts;
        if (dupHasText(counterpartyName))
            parts << *counterpartyName;
        if (dupHasText(counterpartyVat))
            parts << *counterpartyVat;
        return dupOrDash(parts.join(u" · "_s));
    }
    if (field == u"number")
        return dupOrDash(number.value_or(QString()));
    if (field == u"communication")
        return dupOrDash(communication.value_or(QString()));
    if (field == u"date" || field == u"due_date") {
        // An unset and an invalid date both read "-", matching dupDay, which compares neither.
        const auto& when = field == u"date" ? date : dueDate;
        return when && when->isValid() ? dates.format(*when) : u"-"_s;
    }
    if (field == u"net" || field == u"vat" || field == u"gross") {
        const auto& amount = field == u"net" ? net : field == u"vat" ? vat : gross;
        return amount ? amounts(*amount) + u' ' + currency : u"-"_s;
    }
    if (field == u"lines")
        return lines ? QString::number(*lines) : u"-"_s;
    if (field == u"status") {
        if (unvalidated)
            return Strings::of(u"imports.duplicate.status_unvalidated"_s);
        const QString word = status.value_or(QString());
        if (word.isEmpty())
            return u"-"_s;
        // The status words are spread over two catalogue groups: "merged" is worded with the
        // imports, while the three below are worded with the documents. Any other word is tried
        // under "imports.status." and shown as it is when no text exists.
        if (word == u"merged")
            return Strings::of(u"imports.status.merged"_s);
        if (word == u"pending" || word == u"booked" || word == u"ignored")
            return Strings::of(u"documents.status_"_s + word);
        return dupWordText(u"imports.status."_s + word, word);
    }
    if (field == u"origin")
        return dupWordText(u"imports.duplicate.origin."_s + origin, origin);
    if (field == u"locked")
        return Strings::of(locked ? u"imports.duplicate.locked_yes"_s : u"imports.duplicate.locked_no"_s);
    return u"-"_s;
}

QString DuplicateSide::display(const QString& field) const
{
    // The formats are fetched on each call, so a changed setting applies to the next text
    // produced.
    return display(field, docdetails::AmountFormat::current(), dateFormat());
}

bool duplicateDiffers(const DuplicateSide& left, const DuplicateSide& right, const QString& field)
{
    const DuplicateRaw a = left.raw(field);
    const DuplicateRaw b = right.raw(field);
    if (!a || !b)
        return false;
    // Both pointers are null for dates, numbers and flags, so the empty-text exception cannot
    // touch them: 0 lines against 3 goes on to the comparison below and differs.
    const auto* ta = std::get_if<QString>(&*a);
    const auto* tb = std::get_if<QString>(&*b);
    if (ta && tb && (ta->isEmpty() || tb->isEmpty()))
        return false;
    return *a != *b;
}

QStringList duplicateDifferingFields(const DuplicateSide& left, const DuplicateSide& right)
{
    QStringList out;
    for (const QString& field : duplicateComparedFields())
        if (duplicateDiffers(left, right, field))
            out << field;
    return out;
}

std::vector<MergeOption> duplicateEffectiveOptions(DuplicateResolverMode mode, const std::vector<MergeOption>& options,
                                                   bool candidateIsDocument)
{
    // This test comes before the service's options are looked at, so even options that were sent
    // are dropped for an import candidate in document mode.
    if (mode == DuplicateResolverMode::documentMode && !candidateIsDocument)
        return {};
    if (!options.empty())
        return options;
    if (mode == DuplicateResolverMode::importMode)
        return MergeOption::defaults();
    MergeOption attach;
    attach.strategy = u"attach_file"_s;
    MergeOption fill;
    fill.strategy = u"fill_missing"_s;
    return {attach, fill};
}

QString mergeStrategyLabel(const MergeOption& option)
{
    // For "attach_file" the key is "imports.merge.strategy.attach_file"; getting that key back
    // means there is no text, and the option's own label is tried next.
    const QString key = u"imports.merge.strategy."_s + option.strategy;
    const QString text = Strings::of(key);
    if (text != key)
        return text;
    return dupHasText(option.label) ? *option.label : option.strategy;
}

QString mergeUnavailableReason(const MergeOption& option)
{
    if (!dupHasText(option.reason))
        return Strings::of(u"imports.merge.unavailable"_s);
    return dupWordText(u"imports.merge.reason."_s + *option.reason, *option.reason);
}

ImportMerge importMergeFor(const DuplicateCandidate& candidate, const MergeOption& option, const QString& keepLines,
                           bool pushToBrevalund)
{
    ImportMerge merge;
    merge.targetType = candidate.type;
    merge.targetId = candidate.id;
    merge.strategy = option.strategy;
    // For other strategies the caller's keepLines is ignored and the member keeps its initial
    // state.
    if (option.touchesData())
        merge.keepLines = keepLines;
    // A true pushToBrevalund has no effect on a candidate without this id; the member is then left
    // as constructed.
    if (candidate.brevalundDocumentId)
        merge.pushToBrevalund = pushToBrevalund;
    return merge;
}

} // namespace kv
