#pragma once
// The bank side of a dossier: bank statement lines with the service's matching
// proposal, their justifications and booking entry; the answer of booking every
// matched line; and the received CODA statement files.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/json_read.h"

namespace kv {

// An accounting entry in short form: the proposed entry of a match or the entry
// that booked a line.
struct MatchedEntryRef {
    std::int64_t number = 0;
    std::optional<QString> journalCode;    // "journal" -> "code"
    std::optional<QString> thirdPartyName; // "third_party" -> "name"

    static MatchedEntryRef fromJson(const Json& json);
    static MatchedEntryRef fromJson(const JsonView& json);
    // "BQ1 000042": the journal code and the number padded to six digits.
    QString shortReference() const;
};

// The document behind a justification.
struct LinkedDocumentRef {
    std::optional<QString> number;
    JsonNumber amountGross;
    std::optional<QString> thirdPartyName;
    std::optional<QString> pdfUrl;

    static LinkedDocumentRef fromJson(const Json& json);
    static LinkedDocumentRef fromJson(const JsonView& json);
};

// One justification of a bank statement line.
struct BankTransactionLink {
    // "document", "transfer", "credit", "supporting_document", "vat_declaration" or
    // "other"; any other word is shown like "other".
    QString type = QStringLiteral("other");
    JsonNumber amount;
    std::optional<QString> label;
    std::optional<QString> reference;
    std::optional<QString> fileUrl;
    std::optional<LinkedDocumentRef> document;

    static BankTransactionLink fromJson(const Json& json);
    static BankTransactionLink fromJson(const JsonView& json);
};

// One bank statement line.
struct BankTransaction {
    std::int64_t id = 0;
    JsonNumber amount; // negative for money going out
    std::optional<QDateTime> valueDate;
    std::optional<Journal> journal;
    std::optional<QString> accountIban;
    std::optional<QString> counterpartName;
    std::optional<QString> counterpartIban;
    std::optional<QString> communication;
    std::optional<QString> description;
    QString status = QStringLiteral("pending"); // "pending", "booked", "ignored" ("bank.status." labels)
    std::optional<std::int64_t> codaFileId;     // "payload" -> "coda_file_id"
    std::vector<BankTransactionLink> links;
    std::optional<MatchedEntryRef> matchedEntry;
    std::optional<QString> matchConfidence; // "high" or "medium"
    // "structured_communication", "brevalund_link", "amount_and_third_party",
    // "amount_only"; other words have no label.
    std::optional<QString> matchReason;
    std::optional<AccountRef> bookedAccount;
    std::optional<std::int64_t> journalEntryId;
    std::optional<MatchedEntryRef> journalEntry;

    static BankTransaction fromJson(const Json& json);
    static BankTransaction fromJson(const JsonView& json);

    // Still pending and carrying the service's matching proposal.
    bool hasProposal() const;
    bool isIgnored() const;
    bool isBooked() const;
    // Any kind of link justifies the line.
    bool isJustified() const;
};

// A line that booking every matched line left unbooked.
struct SkippedBankTransaction {
    std::int64_t id = 0;
    QString reason; // the service's wording

    static SkippedBankTransaction fromJson(const Json& json);
    static SkippedBankTransaction fromJson(const JsonView& json);
};

// The answer of booking every matched line of a dossier.
struct BookMatchedResult {
    std::int64_t booked = 0;
    std::vector<SkippedBankTransaction> skipped;

    static BookMatchedResult fromJson(const Json& json);
    static BookMatchedResult fromJson(const JsonView& json);
};

// One received CODA statement file.
struct CodaFile {
    std::int64_t id = 0;
    QString filename;
    std::optional<QString> accountIban;
    std::optional<Journal> journal;
    std::optional<std::int64_t> statementNumber;
    std::optional<std::int64_t> sequence;
    std::optional<JsonNumber> openingBalance;
    std::optional<JsonNumber> closingBalance;
    std::optional<QDateTime> periodFrom;
    std::optional<QDateTime> periodTo;
    std::int64_t transactionsCount = 0;
    // "pending", "imported", "processed", "booked", "ignored"; other words are shown as sent.
    QString status = QStringLiteral("pending");
    // The service keeps the file itself ("storage_path" not empty): it can be previewed
    // and downloaded.
    bool hasFile = false;

    static CodaFile fromJson(const Json& json);
    static CodaFile fromJson(const JsonView& json);
};

} // namespace kv
