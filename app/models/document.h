#pragma once
// The purchase and sales documents of a dossier's documents inbox: the document
// with its lines, attached files, linked documents, sendings to the accountant,
// its counterpart in the outside accounting package and the warning about its
// party; and the answer of booking every ready document at once.
//
// The inbox, the duplicate resolver and the preview read these records; the
// duplicate records present a document as a candidate (DuplicateCandidate::fromDocument).
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/json_read.h"

namespace kv {

// One line of a document, with the account it was booked on.
struct ImportedDocumentLine {
    std::int64_t id = 0;
    std::optional<QString> description;
    JsonNumber quantity;
    JsonNumber unitPrice;
    JsonNumber taxRate; // percent
    JsonNumber amountNet;
    std::optional<QString> recordedAccountNumber;
    std::optional<AccountRef> recordedAccount;
    // The account the line is on now, after a correction.
    std::optional<AccountRef> actualAccount;
    std::optional<QDateTime> correctedAt;

    static ImportedDocumentLine fromJson(const Json& json);
    static ImportedDocumentLine fromJson(const JsonView& json);
};

// One file attached to a document.
struct DocumentFile {
    QString kind = QStringLiteral("main"); // "main" is the document itself
    QString name;
    std::optional<QString> mime;
    std::int64_t size = 0;
    std::optional<QString> fileUrl;

    static DocumentFile fromJson(const Json& json);
    static DocumentFile fromJson(const JsonView& json);
    // By media type first, then by the file name's extension.
    bool isPdf() const;
};

// A document linked to another one.
struct DocumentLink {
    QString relation = QStringLiteral("child"); // "child", "parent", "purchase", "credit_note"
    std::optional<QString> number;
    std::optional<JsonNumber> amountTtc; // including VAT

    static DocumentLink fromJson(const Json& json);
    static DocumentLink fromJson(const JsonView& json);
};

// One sending of the document to the accountant.
struct AccountantSend {
    QString email;
    std::optional<QDateTime> sentAt;

    static AccountantSend fromJson(const Json& json);
    static AccountantSend fromJson(const JsonView& json);
};

// The document's counterpart in the accountant's outside accounting package.
struct AccountingSoftwareRef {
    QString software = QStringLiteral("winauditor");
    std::optional<QString> ref;
    std::optional<QString> account;
    std::optional<QString> accountLabel;
    std::optional<QString> status; // "applied" once the package has taken the document over
    std::optional<QDateTime> syncedAt;

    static AccountingSoftwareRef fromJson(const Json& json);
    static AccountingSoftwareRef fromJson(const JsonView& json);
    // A synchronisation time is proof enough; without one the status decides.
    bool isApplied() const;
    // The package's display name.
    QString label() const;
};

// A warning about a document's party or its source.
struct ThirdPartyWarning {
    QString code; // "vat_invalid_zero_rated", "source_deleted"; anything else means an inactive party
    std::optional<QDateTime> since;

    // None unless the value is an object with a non-empty "code".
    static std::optional<ThirdPartyWarning> fromJsonOrNull(const Json* value);
    static std::optional<ThirdPartyWarning> fromJsonOrNull(const JsonView& value);
    static std::optional<ThirdPartyWarning> fromJsonOrNull(const Json& value) { return fromJsonOrNull(&value); }

    bool isVatInvalid() const;
    bool isSourceDeleted() const;
};

// One purchase or sales document of the documents inbox.
struct ImportedDocument {
    std::int64_t id = 0;
    QString externalId;
    QString type; // "invoices", "purchases", "credit-notes", "receipts"
    QString direction = QStringLiteral("sale");
    bool isCreditNote = false;
    std::optional<QString> number;
    std::optional<QDateTime> documentDate;
    std::optional<QDateTime> dueDate;
    std::optional<QString> subject;
    std::optional<QString> communication;
    QString currency = QStringLiteral("EUR");
    JsonNumber amountNet;
    JsonNumber amountVat;
    JsonNumber amountGross;
    bool isPaid = false;
    std::optional<std::int64_t> thirdPartyId;
    std::optional<QString> thirdPartyName;
    std::optional<QString> thirdPartyVat;
    std::optional<QString> pdfUrl;
    bool pdfGenerated = false;
    std::optional<QString> thumbnailUrl;
    std::optional<QString> xmlUrl;
    QString status = QStringLiteral("pending"); // "pending", "booked", "ignored", "merged"
    std::optional<std::int64_t> journalEntryId;
    std::vector<ImportedDocumentLine> lines;
    QString origin = QStringLiteral("brevalund"); // or "kestravon" for documents made here
    // Locked for the client's shop in the sibling product; the firm may still edit it.
    bool accountantLocked = false;
    std::optional<QString> brevalundPushStatus; // "pushed" once the sibling product has it
    std::vector<DocumentFile> files;
    bool hasProbableDuplicate = false;
    std::optional<std::int64_t> mergedIntoDocumentId;
    std::vector<AccountantSend> accountantSends;
    std::vector<DocumentLink> links;
    std::optional<AccountingSoftwareRef> accountingSoftware;
    std::optional<ThirdPartyWarning> thirdPartyWarning;
    QStringList accountantTrace;

    static ImportedDocument fromJson(const Json& json);
    static ImportedDocument fromJson(const JsonView& json);

    bool isMerged() const;
    // Every direction other than "purchase" counts as a sale.
    bool isPurchase() const;
    // "sale", "sale_credit_note", "purchase" or "purchase_credit_note".
    QString journalType() const;
    // Made in this application rather than in the sibling product.
    bool isCreatedByFirm() const;
    // The number, else the party's name, else "#" and the id.
    QString shortLabel() const;
};

// One document that booking every ready document left unbooked.
struct SkippedDocument {
    std::int64_t id = 0;
    std::optional<QString> number;
    std::optional<QString> thirdParty; // the party's name
    QString reason;

    static SkippedDocument fromJson(const Json& json);
    static SkippedDocument fromJson(const JsonView& json);
};

// The answer of booking every ready document of a kind.
struct BookAllResult {
    std::int64_t booked = 0;
    std::int64_t skipped = 0;
    std::vector<SkippedDocument> skippedDocuments;

    static BookAllResult fromJson(const Json& json);
    static BookAllResult fromJson(const JsonView& json);
};

} // namespace kv
