#pragma once
// The full editor of one document: its header, its lines and their amounts, what the service's
// payload fills in, the body a save sends and the message its answer gives. Amounts are counted
// in whole cents from the texts as typed, exactly: a line of 1 x 1,005 is 1,01, not the 1,00
// that binary fractions give.
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/json_read.h"
#include "util/decimal.h"

namespace kv::editor {

// The six VAT regimes and seven line categories, in the order they are offered.
const QStringList& regimes();
const QStringList& categories();
// The rates the rate choice offers (a line may hold another one the service sent).
const std::vector<int>& offeredRates();
// The category a regime gives its lines; "S" for an unknown regime.
QString categoryOfRegime(const QString& regime);

// A typed number: blanks dropped, a comma read as the point; empty or unreadable gives 0
// ("1.234,56" is unreadable).
Decimal readNumber(const QString& text);
// A number as an editable text: no decimals when whole, two when the cents are whole, else
// four; a comma as the point, no grouping.
QString formatNumber(Decimal value);
// Dates as the service takes them and as the editor shows them ("-" when there is none).
QString ymd(const QDate& date);
QString dmy(const std::optional<QDate>& date);

struct EditorLine {
    QString description;
    QString quantity = QStringLiteral("1");
    QString unitPrice = QStringLiteral("0");
    QString discount; // empty for no discount
    Decimal vatRate{21};
    QString category = QStringLiteral("S");
    std::optional<Account> account;

    // The discount counted, within 0..100.
    Decimal discountCounted() const;
    bool taxed() const { return category == u"S"; }
    // Net and VAT of the line in whole cents, halves away from zero; the VAT is taken on the
    // rounded net.
    std::int64_t netCents() const;
    std::int64_t vatCents() const;
};

struct EditorTotals {
    std::int64_t net = 0;
    std::int64_t vat = 0;
    std::int64_t gross() const { return net + vat; }
};

// The editor's form as the load fills it and the user changes it.
struct EditorForm {
    QString number;
    QString subject;
    QString communication;
    std::optional<QDate> documentDate;
    std::optional<QDate> dueDate;
    QString regime = QStringLiteral("vat_applicable");
    std::vector<EditorLine> lines;
    bool booked = false;
    QString linesSource; // "ubl", "entry" or empty
    QString thirdPartyName;
    QString thirdPartyVat;
    // Whether a load filled the form: a save is offered only then, so that a failed load or an
    // answer without its document can never write an empty header and no lines back.
    bool filled = false;

    EditorTotals totals() const;
    // Sets the regime and gives every line the regime's category (rates stay).
    void setRegime(const QString& code);
    // A new line after the last: the regime's category, 21 % under "vat_applicable" else 0, and
    // the last line's account.
    void addLine();
    bool canSave() const { return filled && documentDate.has_value(); }
};

// The account whose id the payload names (an integer, or a text holding one), or none.
std::optional<Account> accountOf(const Json* id, const std::vector<Account>& accounts);
// The form from the service's payload. A payload without its "document" map fills nothing and
// leaves the form unsaved; one without lines gets one blank line.
EditorForm formFromPayload(const Json& payload, const std::vector<Account>& accounts);
// The save body, keys in the service's order.
Json saveBody(const EditorForm& form, bool book);
// The parts of the message a save answer gives, joined by " · ".
QString outcomeMessage(const Json& answer);
// Whether the document's stored gross differs from the computed one.
bool totalChanged(Decimal storedGross, const EditorTotals& totals);
// Whole cents as a decimal amount.
Decimal centsToAmount(std::int64_t cents);

} // namespace kv::editor
