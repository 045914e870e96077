#pragma once
// Every field of the records read in place, written out as one text: two readings of the same
// answer made the same records exactly when their texts are equal (kinds of numbers, zones of
// dates and absent against empty included). Records compare by key otherwise, or not at all.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "models/bank.h"
#include "models/bookkeeping.h"
#include "models/card_statement.h"
#include "models/data_quality.h"
#include "models/document.h"
#include "models/document_import.h"
#include "models/duplicate.h"
#include "models/paged_result.h"
#include "support/record_fields_records8.h"
#include "util/json_text.h"

namespace kvtest {

// A list that its record type reads whole (R::listFromJson), read as one record.
template <typename R>
struct ListOf {
    std::vector<R> items;

    template <typename V>
    static ListOf fromJson(const V& value)
    {
        return {R::listFromJson(value)};
    }
};

class RecordFields {
public:
    const std::string& text() const { return m_out; }

    template <typename... T>
    void fields(const T&... values)
    {
        m_out += '{';
        ((put(values), m_out += ';'), ...);
        m_out += '}';
    }

    void put(bool v) { m_out += v ? "true" : "false"; }
    void put(std::int64_t v) { m_out += std::to_string(v); }
    void put(const QString& v)
    {
        m_out += '"';
        m_out += v.toStdString();
        m_out += '"';
    }
    void put(const QStringList& v) { list(v); }
    void put(const QDateTime& v)
    {
        m_out += v.isValid() ? v.toString(Qt::ISODateWithMs).toStdString() : std::string("invalid");
        m_out += v.timeSpec() == Qt::UTC ? "@utc" : "@local";
    }
    void put(const kv::JsonNumber& v)
    {
        if (v.isInteger())
            m_out += "int " + std::to_string(v.toInt());
        else
            m_out += "double " + kv::dumpJson(kv::Json(v.toDouble()));
    }
    void put(const kv::Json& v) { m_out += "json " + std::to_string(int(v.type())) + ' ' + v.dump(); }
    template <typename T>
    void put(const std::optional<T>& v)
    {
        if (!v) {
            m_out += "none";
            return;
        }
        put(*v);
    }
    template <typename T>
    void put(const std::vector<T>& v)
    {
        list(v);
    }
    // A record whose fields a header of its family writes out (fieldsOf, found by its record).
    template <typename R>
        requires requires(RecordFields& f, const R& r) { fieldsOf(f, r); }
    void put(const R& r)
    {
        fieldsOf(*this, r);
    }
    template <typename R>
    void put(const kv::PagedResult<R>& p)
    {
        fields(p.data, p.total, p.currentPage, p.lastPage);
        for (auto it = p.counts.begin(); it != p.counts.end(); ++it) {
            put(it.key());
            put(it.value());
        }
    }

    void put(const kv::VatCode& r) { fields(r.id, r.code, r.label, r.rate, r.direction, r.nature, r.description); }
    void put(const kv::Account& r) { fields(r.id, r.number, r.label, r.defaultVatCode); }
    void put(const kv::AccountRef& r) { fields(r.id, r.number, r.label); }
    void put(const kv::Journal& r)
    {
        fields(r.id, r.code, r.label, r.type, r.controlAccount, r.iban, r.isActive, r.isDefault, r.description,
               r.entriesCount, r.nextNumber);
    }
    void put(const kv::EntryRef& r) { fields(r.reference); }
    void put(const kv::EntryLine& r)
    {
        fields(r.account, r.debit, r.credit, r.label, r.reconciliationCode, r.thirdPartyId);
    }
    void put(const kv::EntryDocument& r) { fields(r.id, r.type, r.number, r.thirdPartyName, r.pdfUrl, r.xmlUrl); }
    void put(const kv::JournalEntry& r)
    {
        fields(r.id, r.number, r.entryDate, r.dueDate, r.label, r.journal, r.reference, r.thirdPartyName, r.lines,
               r.status, r.reversedEntryId, r.postedAt, r.createdBy, r.provisionalNumber, r.pendingSync, r.document);
    }
    void put(const kv::DocumentSeries& r)
    {
        fields(r.direction, r.isCreditNote, r.numberSeries, r.paymentProvider, r.documents, r.pending, r.sampleNumber,
               r.journal);
    }
    void put(const kv::JournalRule& r)
    {
        fields(r.id, r.journal, r.direction, r.matchField, r.matchValue, r.priority, r.isActive);
    }

    void put(const kv::ImportedDocumentLine& r)
    {
        fields(r.id, r.description, r.quantity, r.unitPrice, r.taxRate, r.amountNet, r.recordedAccountNumber,
               r.recordedAccount, r.actualAccount, r.correctedAt);
    }
    void put(const kv::DocumentFile& r) { fields(r.kind, r.name, r.mime, r.size, r.fileUrl); }
    void put(const kv::DocumentLink& r) { fields(r.relation, r.number, r.amountTtc); }
    void put(const kv::AccountantSend& r) { fields(r.email, r.sentAt); }
    void put(const kv::AccountingSoftwareRef& r)
    {
        fields(r.software, r.ref, r.account, r.accountLabel, r.status, r.syncedAt);
    }
    void put(const kv::ThirdPartyWarning& r) { fields(r.code, r.since); }
    void put(const kv::ImportedDocument& r)
    {
        fields(r.id, r.externalId, r.type, r.direction, r.isCreditNote, r.number, r.documentDate, r.dueDate, r.subject,
               r.communication, r.currency, r.amountNet, r.amountVat, r.amountGross, r.isPaid, r.thirdPartyId,
               r.thirdPartyName, r.thirdPartyVat, r.pdfUrl, r.pdfGenerated, r.thumbnailUrl, r.xmlUrl, r.status,
               r.journalEntryId, r.lines, r.origin, r.accountantLocked, r.brevalundPushStatus, r.files,
               r.hasProbableDuplicate, r.mergedIntoDocumentId, r.accountantSends, r.links, r.accountingSoftware,
               r.thirdPartyWarning, r.accountantTrace);
    }
    void put(const kv::SkippedDocument& r) { fields(r.id, r.number, r.thirdParty, r.reason); }
    void put(const kv::BookAllResult& r) { fields(r.booked, r.skipped, r.skippedDocuments); }

    void put(const kv::ExtractedCounterparty& r)
    {
        fields(r.name, r.vatNumber, r.enterpriseNumber, r.address, r.iban, r.bic, r.email, r.phone);
    }
    void put(const kv::ExtractedLine& r)
    {
        fields(r.description, r.quantity, r.unitPrice, r.vatRate, r.amountNet, r.amountVat, r.amountGross,
               r.accountSuggestion);
    }
    void put(const kv::ExtractedVatBreakdown& r) { fields(r.rate, r.base, r.amount); }
    void put(const kv::ExtractedTotals& r) { fields(r.net, r.vat, r.gross, r.vatBreakdown); }
    void put(const kv::ExtractedDocument& r)
    {
        fields(r.documentType, r.direction, r.counterparty, r.number, r.date, r.dueDate, r.structuredCommunication,
               r.currency, r.lines, r.totals, r.iban, r.bic, r.nature, r.confidence, r.language);
    }
    void put(const kv::DuplicateCounterparty& r) { fields(r.id, r.name, r.vatNumber); }
    void put(const kv::DuplicateCandidate& r)
    {
        fields(r.type, r.id, std::int64_t(r.score), r.level, r.reasons, r.label, r.number, r.date, r.dueDate,
               r.counterparty, r.amountNet, r.amountVat, r.amountGross, r.currency, r.communication, r.linesCount,
               r.status, r.origin, r.hasFile, r.fileUrl, r.thumbnailUrl, r.pdfGenerated, r.booked,
               r.brevalundDocumentId, r.locked);
    }
    void put(const kv::MergeOption& r) { fields(r.strategy, r.label, r.available, r.reason); }
    void put(const kv::DuplicatesResponse& r) { fields(r.duplicates, r.mergeOptions); }
    void put(const kv::DocumentImport& r)
    {
        fields(r.id, r.batchId, r.originalName, r.mime, r.size, r.kind, r.status, r.progress, r.step, r.engine,
               r.extracted, r.warnings, r.error, r.suggestedThirdPartyId, r.suggestedThirdPartyVia,
               r.suggestedDirection, r.duplicateOfImportId, r.importedDocumentId, r.brevalundDocumentId,
               r.brevalundLockedAt, r.fileUrl, r.thumbnailUrl, r.createdAt, r.finishedAt, r.duplicates,
               r.duplicateLevel, r.mergedIntoDocumentId, r.mergedIntoImportId, r.mergeOptions);
    }
    void put(const kv::DocumentImportBatch& r) { fields(r.batchId, r.imports); }
    void put(const kv::ImportEngine& r) { fields(r.id, r.configured); }
    void put(const kv::ImportBrevalundResult& r) { fields(r.status, r.documentId, r.locked); }
    void put(const kv::ImportValidationResult& r) { fields(r.import, r.entry, r.brevalund); }
    void put(const kv::MergeResult& r)
    {
        fields(r.import, r.document, r.targetImport, r.brevalundStatus, r.brevalundError);
    }

    void put(const kv::MatchedEntryRef& r) { fields(r.number, r.journalCode, r.thirdPartyName); }
    void put(const kv::LinkedDocumentRef& r) { fields(r.number, r.amountGross, r.thirdPartyName, r.pdfUrl); }
    void put(const kv::BankTransactionLink& r)
    {
        fields(r.type, r.amount, r.label, r.reference, r.fileUrl, r.document);
    }
    void put(const kv::BankTransaction& r)
    {
        fields(r.id, r.amount, r.valueDate, r.journal, r.accountIban, r.counterpartName, r.counterpartIban,
               r.communication, r.description, r.status, r.codaFileId, r.links, r.matchedEntry, r.matchConfidence,
               r.matchReason, r.bookedAccount, r.journalEntryId, r.journalEntry);
    }
    void put(const kv::SkippedBankTransaction& r) { fields(r.id, r.reason); }
    void put(const kv::BookMatchedResult& r) { fields(r.booked, r.skipped); }
    void put(const kv::CodaFile& r)
    {
        fields(r.id, r.filename, r.accountIban, r.journal, r.statementNumber, r.sequence, r.openingBalance,
               r.closingBalance, r.periodFrom, r.periodTo, r.transactionsCount, r.status, r.hasFile);
    }
    void put(const kv::CardStatementCard& r) { fields(r.name, r.lastFour, r.cardType, r.statementsCount); }
    void put(const kv::CardStatementLineDocument& r) { fields(r.number, r.type); }
    void put(const kv::CardStatementLineSupporting& r) { fields(r.label, r.fileUrl); }
    void put(const kv::CardStatementBankTransaction& r) { fields(r.valueDate); }
    void put(const kv::CardStatementLine& r)
    {
        fields(r.transactionDate, r.bookingDate, r.description, r.merchant, r.city, r.country, r.channel,
               r.originalAmount, r.originalCurrency, r.exchangeRate, r.amount, r.currency, r.status, r.justification,
               r.document, r.supporting, r.paymentLabel);
    }
    void put(const kv::CardStatement& r)
    {
        fields(r.id, r.fileName, r.card, r.periodStart, r.periodEnd, r.servicePeriodLabel, r.debitDate, r.total,
               r.linesCount, r.matchedLines, r.justifiedLines, r.openLines, r.balanced, r.parser, r.bankTransaction,
               r.hasFile, r.lines);
    }
    void put(const kv::CardStatementsResult& r) { fields(r.data, r.cards); }
    template <typename R>
    void put(const ListOf<R>& r)
    {
        put(r.items);
    }

    void put(const kv::QualityCheck& r) { fields(r.code, r.severity, r.count, r.detail); }
    void put(const kv::QualityReport& r) { fields(r.checkedAt, r.score, r.total, r.checks); }
    void put(const kv::DuplicatePair& r) { fields(r.a, r.b, r.score, r.reasons); }

private:
    template <typename List>
    void list(const List& v)
    {
        m_out += '[';
        for (const auto& e : v) {
            put(e);
            m_out += ',';
        }
        m_out += ']';
    }

    std::string m_out;
};

template <typename R>
std::string recordFields(const R& r)
{
    RecordFields f;
    f.put(r);
    return f.text();
}

// Each record type read in place, under a name, as the differential test and the fuzz target
// read every text with each.
template <typename Each>
void forEachInPlaceRecord(Each&& each)
{
    each.template operator()<kv::ImportedDocument>("ImportedDocument");
    each.template operator()<kv::ImportedDocumentLine>("ImportedDocumentLine");
    each.template operator()<kv::DocumentFile>("DocumentFile");
    each.template operator()<kv::DocumentLink>("DocumentLink");
    each.template operator()<kv::AccountantSend>("AccountantSend");
    each.template operator()<kv::AccountingSoftwareRef>("AccountingSoftwareRef");
    each.template operator()<kv::SkippedDocument>("SkippedDocument");
    each.template operator()<kv::BookAllResult>("BookAllResult");
    each.template operator()<kv::PagedResult<kv::ImportedDocument>>("PagedResult<ImportedDocument>");
    each.template operator()<kv::VatCode>("VatCode");
    each.template operator()<kv::Account>("Account");
    each.template operator()<kv::AccountRef>("AccountRef");
    each.template operator()<kv::Journal>("Journal");
    each.template operator()<kv::EntryRef>("EntryRef");
    each.template operator()<kv::EntryLine>("EntryLine");
    each.template operator()<kv::EntryDocument>("EntryDocument");
    each.template operator()<kv::JournalEntry>("JournalEntry");
    each.template operator()<kv::DocumentSeries>("DocumentSeries");
    each.template operator()<kv::JournalRule>("JournalRule");
    each.template operator()<kv::PagedResult<kv::JournalEntry>>("PagedResult<JournalEntry>");
    each.template operator()<kv::ExtractedCounterparty>("ExtractedCounterparty");
    each.template operator()<kv::ExtractedLine>("ExtractedLine");
    each.template operator()<kv::ExtractedVatBreakdown>("ExtractedVatBreakdown");
    each.template operator()<kv::ExtractedTotals>("ExtractedTotals");
    each.template operator()<kv::ExtractedDocument>("ExtractedDocument");
    each.template operator()<kv::DocumentImport>("DocumentImport");
    each.template operator()<kv::PagedResult<kv::DocumentImport>>("PagedResult<DocumentImport>");
    each.template operator()<kv::DocumentImportBatch>("DocumentImportBatch");
    each.template operator()<kv::ImportEngine>("ImportEngine");
    each.template operator()<kv::ImportBrevalundResult>("ImportBrevalundResult");
    each.template operator()<kv::ImportValidationResult>("ImportValidationResult");
    each.template operator()<kv::DuplicateCounterparty>("DuplicateCounterparty");
    each.template operator()<kv::DuplicateCandidate>("DuplicateCandidate");
    each.template operator()<ListOf<kv::DuplicateCandidate>>("DuplicateCandidate list");
    each.template operator()<kv::MergeOption>("MergeOption");
    each.template operator()<ListOf<kv::MergeOption>>("MergeOption list");
    each.template operator()<kv::DuplicatesResponse>("DuplicatesResponse");
    each.template operator()<kv::MergeResult>("MergeResult");
    each.template operator()<kv::MatchedEntryRef>("MatchedEntryRef");
    each.template operator()<kv::LinkedDocumentRef>("LinkedDocumentRef");
    each.template operator()<kv::BankTransactionLink>("BankTransactionLink");
    each.template operator()<kv::BankTransaction>("BankTransaction");
    each.template operator()<kv::PagedResult<kv::BankTransaction>>("PagedResult<BankTransaction>");
    each.template operator()<kv::SkippedBankTransaction>("SkippedBankTransaction");
    each.template operator()<kv::BookMatchedResult>("BookMatchedResult");
    each.template operator()<kv::CodaFile>("CodaFile");
    each.template operator()<kv::PagedResult<kv::CodaFile>>("PagedResult<CodaFile>");
    each.template operator()<kv::CardStatementCard>("CardStatementCard");
    each.template operator()<kv::CardStatementLineDocument>("CardStatementLineDocument");
    each.template operator()<kv::CardStatementLineSupporting>("CardStatementLineSupporting");
    each.template operator()<kv::CardStatementBankTransaction>("CardStatementBankTransaction");
    each.template operator()<kv::CardStatementLine>("CardStatementLine");
    each.template operator()<ListOf<kv::CardStatementLine>>("CardStatementLine list");
    each.template operator()<kv::CardStatement>("CardStatement");
    each.template operator()<ListOf<kv::CardStatement>>("CardStatement list");
    each.template operator()<kv::CardStatementsResult>("CardStatementsResult");
    each.template operator()<kv::QualityCheck>("QualityCheck");
    each.template operator()<kv::QualityReport>("QualityReport");
    each.template operator()<kv::DuplicatePair>("DuplicatePair");
    forEachRecords8Record(each);
}

// What reading `text` as R gives: its fields, or the failure's message; "no JSON" when the
// text is none. `inPlace` reads the text in place, else through parseJson's tree.
template <typename R>
std::string readOutcome(std::string_view text, bool inPlace)
{
    try {
        if (inPlace) {
            const auto r = kv::readJsonText(text, [](const auto& root) { return R::fromJson(root); });
            return r ? recordFields(*r) : std::string("no JSON");
        }
        const kv::Json tree = kv::parseJson(text);
        if (tree.is_discarded())
            return "no JSON";
        return recordFields(R::fromJson(tree));
    } catch (const kv::RecordReadError& e) {
        return std::string("failed: ") + e.what();
    }
}

} // namespace kvtest
