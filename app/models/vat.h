#pragma once
// A dossier's periodic VAT returns: the periods of a year with their return or
// provisional figures, one return with its amounts per grid, the book movements
// behind one grid and the annual listing of VAT-registered customers.
// Grids are named by their number on the return form, as text ("54", "71").
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "models/bookkeeping.h"
#include "models/json_read.h"

namespace kv {

// Amounts by grid number, in the order the service sent them.
struct VatGrids {
    std::vector<std::pair<QString, JsonNumber>> entries;

    std::optional<JsonNumber> value(const QString& grid) const;
    bool isEmpty() const { return entries.empty(); }
};

// One VAT return.
struct VatDeclaration {
    std::int64_t id = 0;
    std::int64_t period = 0;
    // "draft", "validated" or "submitted"; other words are shown like "draft".
    QString status = QStringLiteral("draft");
    VatGrids grids;
    JsonNumber amountDue;
    JsonNumber amountRefund;
    QStringList warnings;
    std::optional<QDateTime> validatedAt;
    std::optional<QDateTime> submittedAt;
    std::optional<QString> submissionReference;
    std::optional<JournalEntry> journalEntry;

    static VatDeclaration fromJson(const Json& json);
    static VatDeclaration fromJson(const JsonView& json);
    // Any value: an object's entries in order, each amount read tolerantly (0 when
    // unreadable); anything else gives no grids.
    static VatGrids gridsFrom(const Json& value);
    static VatGrids gridsFrom(const JsonView& value);

    bool isValidated() const;
    bool isDraft() const;
};

// The service's provisional figures of a period.
struct VatPreview {
    VatGrids grids;
    JsonNumber amountDue;
    JsonNumber amountRefund;
    QStringList warnings;

    static VatPreview fromJson(const Json& json);
    static VatPreview fromJson(const JsonView& json);
};

// One VAT period of a year.
struct VatPeriodCard {
    std::int64_t period = 0;
    QString label;
    QDateTime startsOn;
    QDateTime endsOn;
    std::optional<VatDeclaration> declaration;
    std::optional<VatPreview> preview;

    // Fails without a readable "starts_on" and "ends_on".
    static VatPeriodCard fromJson(const Json& json);
    static VatPeriodCard fromJson(const JsonView& json);
};

// The VAT periods of one year.
struct VatYear {
    QString periodType = QStringLiteral("quarterly"); // any other word means monthly returns
    std::vector<VatPeriodCard> periods;

    static VatYear fromJson(const Json& json);
    static VatYear fromJson(const JsonView& json);
};

// One entry line behind a grid.
struct VatGridMovement {
    std::int64_t lineId = 0;
    std::int64_t entryId = 0;
    QDateTime entryDate;                // 1 January 1970 (local) when the service gives no readable date
    QString journalCode;                // "journal" -> "code"
    std::optional<QString> journalType; // "journal" -> "type"
    std::int64_t number = 0;
    QString reference;
    std::optional<QString> entryReference;
    std::optional<QString> thirdParty;
    QString label;
    std::optional<QString> entryLabel;
    QString accountNumber; // "account" -> "number"
    QString accountLabel;  // "account" -> "label"
    std::optional<QString> vatCode;
    std::optional<JsonNumber> base;
    std::optional<JsonNumber> vat;
    // What the line adds to the grid: VAT for the VAT amount grids, a base for the others.
    JsonNumber amount;
    std::optional<EntryDocument> document;

    static VatGridMovement fromJson(const Json& json);
    static VatGridMovement fromJson(const JsonView& json);
    // The number padded to six digits: "000042".
    QString formattedNumber() const;
};

// One grid of a return and the movements behind it.
struct VatGridDetail {
    QString grid;
    JsonNumber gridAmount;
    JsonNumber computedAmount;
    JsonNumber total;
    JsonNumber difference; // between the return and the books, as the service reports it
    std::vector<VatGridMovement> movements;

    static VatGridDetail fromJson(const Json& json);
    static VatGridDetail fromJson(const JsonView& json);

    // One of the eleven grids that hold VAT amounts (the others hold taxable bases).
    bool isVatGrid() const;
    // "71" or "72", the balance of the return.
    bool isBalanceGrid() const;
    // The difference is at least half a cent either way.
    bool hasDifference() const;
};

// One customer of the annual listing.
struct ClientListingRow {
    QString vatNumber;
    QString name;
    JsonNumber turnover;
    JsonNumber vat;
    bool declare = false; // false: below the listing threshold

    static ClientListingRow fromJson(const Json& json);
    static ClientListingRow fromJson(const JsonView& json);
};

// The annual listing of VAT-registered customers.
struct ClientListing {
    std::vector<ClientListingRow> clients;
    JsonNumber totalTurnover;
    JsonNumber totalVat;

    static ClientListing fromJson(const Json& json);
    static ClientListing fromJson(const JsonView& json);
};

} // namespace kv
