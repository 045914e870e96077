#pragma once
// A dossier's books as the service sends them: journals, ledger accounts, VAT
// codes, booked entries with their lines and document, the short reference of a
// booking, document numbering series and the rules that route documents to a
// journal. Journal, Account, AccountRef, VatCode and EntryRef are also held by
// many other records.
#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"
#include "util/decimal.h"

namespace kv {

namespace bookkeeping {
// True for the JSON value true or when the integer reading of the value is 1;
// a missing key, 0, "0" and the text "true" all give false.
bool oneFlag(const Json* v);
bool oneFlag(const JsonView& v);
// A journal is in use unless the service says otherwise: a JSON flag is taken as
// sent; a missing value counts as active; anything else is active only when it
// reads as the integer 1.
bool journalActiveFlag(const Json* v);
bool journalActiveFlag(const JsonView& v);
} // namespace bookkeeping

// One VAT code of the dossier.
struct VatCode {
    std::int64_t id = 0;
    QString code;
    QString label;
    JsonNumber rate;   // percent
    QString direction; // "sale" or "purchase"
    QString nature;    // "standard", ...
    std::optional<QString> description;

    static VatCode fromJson(const Json& json);
    static VatCode fromJson(const JsonView& json);
    // "21 (21 %)": the rate without decimals, halves rounded away from zero.
    QString toString() const;

    bool operator==(const VatCode& o) const { return id == o.id; }
};
inline size_t qHash(const VatCode& v, size_t seed = 0) { return ::qHash(static_cast<qint64>(v.id), seed); }

// One ledger account of the dossier's chart.
struct Account {
    std::int64_t id = 0;
    QString number;
    QString label;
    std::optional<VatCode> defaultVatCode;

    static Account fromJson(const Json& json);
    static Account fromJson(const JsonView& json);

    bool operator==(const Account& o) const { return id == o.id; }
};
inline size_t qHash(const Account& a, size_t seed = 0) { return ::qHash(static_cast<qint64>(a.id), seed); }

// The short form of an account inside other records.
struct AccountRef {
    std::int64_t id = 0;
    QString number;
    QString label;

    static AccountRef fromJson(const Json& json);
    static AccountRef fromJson(const JsonView& json);
    // Number, two spaces, label: "604000  Purchases".
    QString toString() const;
};

// One journal of the dossier.
struct Journal {
    std::int64_t id = 0;
    QString code;
    QString label;
    // "sale", "purchase", "sale_credit_note", "purchase_credit_note", "financial", "miscellaneous"
    QString type;
    std::optional<Account> controlAccount;
    std::optional<QString> iban;
    bool isActive = true;
    bool isDefault = false;
    std::optional<QString> description;
    std::int64_t entriesCount = 0;
    std::optional<std::int64_t> nextNumber;

    static Journal fromJson(const Json& json);
    static Journal fromJson(const JsonView& json);

    bool isSale() const;
    bool isPurchase() const;

    bool operator==(const Journal& o) const { return id == o.id; }
};
inline size_t qHash(const Journal& j, size_t seed = 0) { return ::qHash(static_cast<qint64>(j.id), seed); }

// The short reference of an entry that a booking returned ("VNT 000017").
struct EntryRef {
    QString reference;

    static EntryRef fromJson(const Json& json);
    static EntryRef fromJson(const JsonView& json);
};

// One line of an entry.
struct EntryLine {
    Account account;
    JsonNumber debit;
    JsonNumber credit;
    std::optional<QString> label;
    std::optional<QString> reconciliationCode;
    std::optional<std::int64_t> thirdPartyId;

    static EntryLine fromJson(const Json& json);
    static EntryLine fromJson(const JsonView& json);
};

// The document an entry books, in short.
struct EntryDocument {
    std::int64_t id = 0;
    QString type; // "invoices", "purchases", "credit-notes", "receipts" or empty
    std::optional<QString> number;
    std::optional<QString> thirdPartyName;
    std::optional<QString> pdfUrl;
    std::optional<QString> xmlUrl;

    static EntryDocument fromJson(const Json& json);
    static EntryDocument fromJson(const JsonView& json);
    // The number, else the party's name, else "#" and the id.
    QString shortLabel() const;
};

// One entry of the books.
struct JournalEntry {
    std::int64_t id = 0;
    std::int64_t number = 0;
    QDateTime entryDate;
    std::optional<QDateTime> dueDate;
    QString label;
    Journal journal;
    std::optional<QString> reference;
    std::optional<QString> thirdPartyName;
    std::vector<EntryLine> lines;
    QString status = QStringLiteral("posted"); // "posted" or "reversed"
    std::optional<std::int64_t> reversedEntryId;
    std::optional<QDateTime> postedAt;
    std::optional<std::int64_t> createdBy;
    std::optional<QString> provisionalNumber;
    // Made without a connection and not pushed yet; set by the offline layer only.
    bool pendingSync = false;
    std::optional<EntryDocument> document;

    static JournalEntry fromJson(const Json& json);
    static JournalEntry fromJson(const JsonView& json);

    // Sum of the lines' debits.
    Decimal total() const;
    // The provisional number, else the number padded to six digits ("000042").
    QString formattedNumber() const;
    bool isReversed() const;
};

// One numbering series of the dossier's sales or purchase documents.
struct DocumentSeries {
    QString direction = QStringLiteral("sale");
    bool isCreditNote = false;
    QString numberSeries;
    std::optional<QString> paymentProvider;
    std::int64_t documents = 0;
    std::int64_t pending = 0;
    std::optional<QString> sampleNumber;
    std::optional<Journal> journal;

    static DocumentSeries fromJson(const Json& json);
    static DocumentSeries fromJson(const JsonView& json);
    // The journal type the series books into: its direction, or the matching
    // credit-note type for a credit-note series.
    QString journalType() const;
};

// One rule that sends the dossier's documents to a journal.
struct JournalRule {
    std::int64_t id = 0;
    Journal journal;
    QString direction = QStringLiteral("sale");
    QString matchField = QStringLiteral("number_series");
    QString matchValue;
    std::int64_t priority = 100;
    bool isActive = false;

    static JournalRule fromJson(const Json& json);
    static JournalRule fromJson(const JsonView& json);
};

} // namespace kv
