/*
 * Turns an imported document, its lines, files and links into plain structs of finished texts and
 * flags, so that a view only has to draw them. The accounts, the busy id and the amount format
 * come in as arguments, while catalogue texts and the date format are looked up during the call.
 * The texts are therefore fixed once built, and a change of language or number format shows only
 * after the functions run again. The helpers that change a document work on a copy and hand it
 * back, leaving the caller's own as it was.
 */
#include "features/documents/logic/document_details_rules.h"

#include "features/documents/logic/import_files.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "util/app_preferences.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv::docdetails {

namespace {

// An empty text counts as absent here, but one made of spaces counts as filled.
bool filledText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// A text looked up by a key built from a service word; the word itself when no catalogue
// knows the key.
QString labelOrWord(const QString& prefix, const QString& word)
{
    const QString key = prefix + word;
    const QString text = Strings::of(key);
    // Getting the key back is the sign that no text was found. For the prefix "documents.type."
    // and an unknown word "foo" the answer is "foo", not "documents.type.foo".
    return text == key ? word : text;
}

// Hands back a copy of the first account with this id, so the result does not depend on the list
// staying alive.
std::optional<Account> accountWithId(const std::vector<Account>& accounts, std::int64_t id)
{
    for (const Account& account : accounts)
        if (account.id == id)
            return account;
    return std::nullopt;
}

// Empty parts are dropped before joining, so no separator is left dangling: "" and "Martin" give
// "Martin", not " · Martin".
QString joinFilled(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(separator);
}

} // namespace

AmountFormat AmountFormat::current()
{
    // A snapshot of both choices: an AmountFormat kept by a caller does not follow later changes.
    return {AppPreferences::instance().current().numberFormat, AppLocale::instance().code.value()};
}

QString AmountFormat::operator()(const JsonNumber& value) const
{
    return formatAmount(value.toDecimal(), style, language);
}

BadgeLook statusBadge(const QString& status)
{
    if (status == u"booked")
        return {u"documents.status_booked"_s, Tone::green};
    if (status == u"ignored")
        return {u"documents.status_ignored"_s, Tone::slate};
    if (status == u"merged")
        return {u"documents.duplicates.status_merged"_s, Tone::slate};
    // Every other status lands here, unknown ones included. Such a document looks pending, yet
    // footerPlan keeps its booking off because it compares the exact word.
    return {u"documents.status_pending"_s, Tone::amber};
}

QString typeLabel(const QString& type) { return labelOrWord(u"documents.type."_s, type); }

QString relationLabel(const QString& relation) { return labelOrWord(u"documents.link."_s, relation); }

LineRow lineRow(const ImportedDocument& document, const ImportedDocumentLine& line,
                const std::vector<Account>& accounts, const AmountFormat& amounts)
{
    LineRow row;
    row.description = line.description.value_or(QString());
    row.qtyPrice = Strings::of(u"documents.qty_price"_s, {{u"qty"_s, line.quantity.toDecimal().toString(-1)},
                                                          {u"price"_s, amounts(line.unitPrice)}});
    row.net = amounts(line.amountNet);
    // Rounded before it is written, so 20.6 reads "21 %".
    row.taxRate = line.taxRate.toDecimal().rounded(0).toString(0) + u" %"_s;

    // Three cases: an account of the chart, a bare number the chart does not hold, or nothing. The
    // last two both set recordedMissing.
    if (line.recordedAccount) {
        row.recorded = line.recordedAccount->toString();
    } else if (line.recordedAccountNumber) {
        row.recorded = *line.recordedAccountNumber + u" ("_s + Strings::of(u"documents.not_in_chart"_s) + u')';
        row.recordedMissing = true;
    } else {
        row.recorded = u"-"_s;
        row.recordedMissing = true;
    }

    // The status picks which half of the row is filled. A booked line gets only its text, the
    // corrected account before the recorded one, and leaves the picker fields and showCorrected at
    // their defaults.
    if (document.status == u"booked") {
        row.accountIsText = true;
        if (line.actualAccount)
            row.accountText = line.actualAccount->toString();
        else if (line.recordedAccount)
            row.accountText = line.recordedAccount->toString();
    } else {
        if (line.actualAccount)
            row.pickerValue = accountWithId(accounts, line.actualAccount->id);
        // Also reached when the actual account is set but its id is not among the accounts. If
        // neither id is found, the picker stays empty.
        if (!row.pickerValue && line.recordedAccount)
            row.pickerValue = accountWithId(accounts, line.recordedAccount->id);
        row.pickerKey = u"doc-%1-line-%2-%3"_s.arg(document.id)
                            .arg(line.id)
                            .arg(line.actualAccount ? QString::number(line.actualAccount->id) : u"null"_s);
        // Compared by id: actual 42 against recorded 40 is a correction, 42 against 42 is not.
        // With no recorded account, any actual one counts.
        row.showCorrected =
            line.actualAccount && (!line.recordedAccount || line.actualAccount->id != line.recordedAccount->id);
    }
    return row;
}

FileChip fileChip(const DocumentFile& file)
{
    const QString mime = file.mime.value_or(QString()).toLower();
    FileChip chip;
    // The name is a second chance for files whose mime type is missing or too general: "Scan.PDF"
    // counts as a PDF either way. Both sides are lowercased first.
    const bool pdf = mime.contains(u"pdf") || file.name.toLower().endsWith(u".pdf");
    chip.icon = pdf ? FileIcon::pdf : mime.startsWith(u"image/") ? FileIcon::image : FileIcon::file;
    chip.accent = file.kind == u"main";
    chip.label = file.name;
    // Any kind other than "main" and "xml" is shown as an attachment, which limits the catalogue
    // keys built below to three.
    const QString kind = (file.kind == u"main" || file.kind == u"xml") ? file.kind : u"attachment"_s;
    chip.tooltip = Strings::of(u"documents.duplicates.file_kind."_s + kind);
    if (file.size > 0)
        chip.tooltip += u" · "_s + formatFileSize(file.size);
    // Without an address there is nothing to open, so the chip is neither pressable nor able to
    // open the preview, even for a PDF.
    chip.pressable = filledText(file.fileUrl);
    chip.opensPreview = chip.pressable && pdf;
    return chip;
}

LinkChip linkChip(const DocumentLink& link, const AmountFormat& amounts)
{
    LinkChip chip;
    chip.tooltip = relationLabel(link.relation);
    // The text starts as the relation and grows by the number and the amount when they exist; the
    // tooltip stays the relation alone.
    chip.text = chip.tooltip;
    if (filledText(link.number)) {
        chip.text += u" · "_s + *link.number;
        chip.searchFor = *link.number;
    }
    if (link.amountTtc)
        chip.text += u" · "_s + amounts(*link.amountTtc);
    return chip;
}

bool offersSiblingHistory(const ImportedDocument& document)
{
    return document.origin == u"brevalund" && !document.externalId.isEmpty();
}

FooterPlan footerPlan(const ImportedDocument& document, std::optional<std::int64_t> busyId, const AmountFormat& amounts)
{
    FooterPlan plan;
    // An empty busyId never equals an id, so no document is busy then. Only the document being
    // worked on loses its buttons.
    const bool busy = busyId == document.id;
    if (document.status == u"merged" && document.mergedIntoDocumentId)
        plan.mergedInto = Strings::of(u"documents.duplicates.merged_into"_s,
                                      {{u"id"_s, QString::number(*document.mergedIntoDocumentId)}});
    if (document.dueDate)
        plan.due = Strings::of(u"documents.due"_s, {{u"date"_s, dateFormat().format(*document.dueDate)}});
    plan.paid = document.isPaid;
    if (filledText(document.communication))
        plan.communication = *document.communication;
    plan.totals = Strings::of(u"documents.net"_s) + u' ' + amounts(document.amountNet) + u"   "_s
                  + Strings::of(u"documents.vat"_s) + u' ' + amounts(document.amountVat) + u"   "_s
                  + Strings::of(u"documents.gross"_s) + u' ' + amounts(document.amountGross);
    plan.previewPdf = filledText(document.pdfUrl);
    plan.xml = filledText(document.xmlUrl);
    plan.siblingHistory = offersSiblingHistory(document);
    // Every status but booked shows the button, merged included; ignoreRestores then tells which
    // way it acts.
    plan.ignoreShown = document.status != u"booked";
    plan.ignoreRestores = document.status == u"ignored";
    plan.ignoreEnabled = plan.ignoreShown && !busy;
    // Only the exact status "pending" can be booked, so an ignored document has to become pending
    // again first.
    plan.bookEnabled = document.status == u"pending" && !busy;
    return plan;
}

QString historyLabel(const ImportedDocument& document)
{
    if (filledText(document.number))
        return *document.number;
    if (filledText(document.thirdPartyName))
        return *document.thirdPartyName;
    return u'#' + QString::number(document.id);
}

QString sheetTitle(const ImportedDocument& document)
{
    // With neither number nor third party the title is an empty string.
    return joinFilled({document.number.value_or(QString()), document.thirdPartyName.value_or(QString())}, u" · "_s);
}

QString typeAndNumber(const ImportedDocument& document)
{
    // Trimmed because a missing number would leave the space after the type's label.
    const QString text = typeLabel(document.type) + u' ' + document.number.value_or(QString());
    return text.trimmed();
}

QString previewSubtitle(const ImportedDocument& document, const AmountFormat& amounts)
{
    return joinFilled({document.thirdPartyName.value_or(QString()), amounts(document.amountGross)}, u" · "_s);
}

QString mailAttachmentLine(const ImportedDocument& document)
{
    return joinFilled({typeAndNumber(document), document.thirdPartyName.value_or(QString())}, u" · "_s);
}

std::optional<QString> mailSubject(const ImportedDocument& document)
{
    // The type's label alone is not enough for a subject, so the caller must handle the empty
    // answer.
    if (!filledText(document.number))
        return std::nullopt;
    return typeAndNumber(document);
}

QString skippedLine(const SkippedDocument& skipped)
{
    const QString number = filledText(skipped.number) ? *skipped.number : u'#' + QString::number(skipped.id);
    return number + u" · "_s + skipped.thirdParty.value_or(QString()) + u" · "_s + skipped.reason;
}

BookAllCount bookAllCountArgs(const std::optional<QString>& apiDirection, const std::optional<QString>& apiType,
                              const FiscalYear& fiscalYear)
{
    // Status, page and page size keep the struct's defaults; only the filters and the fiscal
    // year's two days are filled in.
    BookAllCount args;
    args.direction = apiDirection;
    args.type = apiType;
    args.from = fiscalYear.startsOn.date();
    args.to = fiscalYear.endsOn.date();
    return args;
}

ImportedDocument withStatus(ImportedDocument document, const QString& status)
{
    document.status = status;
    return document;
}

ImportedDocument withCorrectedLine(ImportedDocument document, std::int64_t lineId, const ImportedDocumentLine& answered)
{
    // The loop does not stop at the first match, and an unknown id returns the copy unchanged.
    // Running lineRow on the result gives the new picker key and the corrected mark.
    for (ImportedDocumentLine& line : document.lines) {
        if (line.id == lineId) {
            line.actualAccount = answered.actualAccount;
            line.correctedAt = answered.correctedAt;
        }
    }
    return document;
}

} // namespace kv::docdetails
