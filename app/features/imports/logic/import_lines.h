#pragma once
// The lines of an import under review and every money rule that reads and writes them: how a
// typed number is read, how amounts are rounded, the nets, the VAT per rate, the totals and their
// gaps against what the analysis read, the VAT code and the sales account a rate calls for, and
// the lines as the validation, the draft save and the dock send them.
//
// All amounts are kv::Decimal (halves away from zero), never binary floating point. The review
// dialog owns one ImportLines; the lines section widget (ui/import_lines_section.h) shows and
// edits it, the dialog reads the collected lines and totals from it when it sends.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "models/account_chart.h"
#include "models/bookkeeping.h"
#include "models/document_import.h"
#include "models/json_read.h"
#include "util/decimal.h"

namespace kv {

namespace importlines {

// A typed number: trimmed, spaces and no-break spaces removed, a comma read as the decimal
// point, then an optional sign, digits with at most one point and an optional exponent. None
// when that cannot be read ("1.234,50", "abc"), past the bound of typed amounts
// (kTypedAmountLimit), and for an empty text.
std::optional<Decimal> readNum(const QString& text);
// readNum, with an unreadable or empty text counted as 0.
Decimal parseNum(const QString& text);
// Whether a field's text is one the user must be shown as wrong: not empty and not readable.
bool isUnreadable(const QString& text);

// To the cent, halves away from zero.
Decimal round2(Decimal value);
// Exactly `digits` decimals, then trailing zeros and a trailing point dropped: 21 -> "21",
// 6.5 -> "6.5", 1.25 (3 digits) -> "1.25".
QString trimNum(Decimal value, int digits);

// A number text the program wrote ("-12.50") as the user reads numbers: its point becomes `mark`.
// Any other text (what the user typed, an unreadable text) is given back as it stands.
QString withDecimalMark(const QString& text, QChar mark);
// Whether two number texts say the same thing once commas are read as points.
bool sameNumberText(const QString& a, const QString& b);

// round2(quantity × unit price) in one step, from the exact product.
Decimal netOf(Decimal quantity, Decimal unitPrice);
// round2(base × rate / 100) in one step, from the exact product.
Decimal vatOf(Decimal base, Decimal ratePercent);
// round2(computed − read), and whether that gap is more than a cent (one cent is accepted).
Decimal gapOf(Decimal computed, Decimal read);
bool isGapShown(Decimal gap);
// The rate a document without lines implies: 0 when the net is 0, else VAT / net × 100 to two
// decimals, from the exact quotient.
Decimal rateFromTotals(Decimal net, Decimal vat);

// A computed amount for JSON: an integer when whole, else the fraction whose shortest text is
// the decimal's own (0.13, never 0.13000000000000000444).
JsonNumber toJsonNumber(Decimal value);

// Whether two rates count as equal (they differ by less than 0.01).
bool sameRate(Decimal a, Decimal b);
// The 27 EU member codes and XI, with Greece as "EL" ("GR" is read as "EL").
bool isEuCountry(const QString& countryCode);

} // namespace importlines

// One editable line of an import under review. The texts are what the fields show; every
// number is read from them with importlines::parseNum when it is needed.
struct LineDraft {
    // From a counter shared by every line draft of the program: identifies the line's editor.
    std::int64_t id = 0;
    QString description;
    QString quantity;
    QString unitPrice;
    QString vatRate;
    QString amountNet;
    std::optional<Account> account;
    std::optional<VatCode> vatCode;
    std::optional<QString> accountSuggestion;

    // A new line: quantity trimNum(q, 3), unit price with 4 decimals, rate trimNum(rate, 2), net
    // with 2 decimals; defaults give "1", "0.0000", "0.00".
    static LineDraft make(std::optional<VatCode> vatCode, Decimal rate, std::optional<Account> account = std::nullopt,
                          std::optional<QString> accountSuggestion = std::nullopt, Decimal amountNet = Decimal(),
                          QString description = {}, Decimal quantity = Decimal(1), Decimal unitPrice = Decimal());
    static std::int64_t nextId();

    Decimal rate() const { return importlines::parseNum(vatRate); }
};

// One rate group of the VAT breakdown.
struct RateGroup {
    Decimal rate;
    Decimal base;   // round2 of the unrounded sum of the group's nets
    Decimal amount; // round2(unrounded sum × rate / 100)
};

// The computed totals; `net` and `vat` are rounded once from the unrounded line nets.
struct LineTotals {
    Decimal net;
    Decimal vat;
    Decimal gross;
    // True when the amounts were too large to add up (the totals are then 0).
    bool outOfRange = false;
};

// The lines of one review with what their rules need: the dossier's accounts and VAT codes,
// the document's direction, whether the dossier is Belgian, the chosen third party's country
// and the totals the analysis read.
class ImportLines : public QObject {
    Q_OBJECT
public:
    struct Setup {
        std::vector<Account> accounts;
        std::vector<VatCode> vatCodes;
        QString direction = QStringLiteral("purchase"); // "purchase" or "sale"
        bool belgianDossier = true;                     // Company::isBelgian()
        // The chosen third party's country (none when no party is chosen).
        std::optional<QString> thirdPartyCountry;
        // The totals as read ("totals" of the extraction; all 0 without extraction).
        Decimal readNet;
        Decimal readVat;
        Decimal readGross;
    };

    explicit ImportLines(Setup setup, QObject* parent = nullptr);

    // ---- building the lines ------------------------------------------------------------
    // One draft per extracted line (its code from its rate, its account from its suggestion),
    // or, without lines, one draft from the read totals with the counterparty's name; then the
    // chosen third party's default account (when given) on lines without one, then the sales
    // accounts of a sale, in that order.
    void buildFromExtraction(const ExtractedDocument& source,
                             std::optional<std::int64_t> defaultAccountId = std::nullopt);
    // The dock draft's "lines" (the texts as typed, "account_id", "vat_code_id",
    // "account_suggestion"): only a non-empty list replaces the lines. Returns whether it did.
    bool restoreDockLines(const Json& lines);
    void setLines(std::vector<LineDraft> lines);
    // The account an analysis suggestion names: the trimmed suggestion's exact number, else
    // the first account whose number starts with it or with which it starts; none when empty.
    std::optional<Account> accountFor(const QString& suggestion) const;

    // ---- the state -----------------------------------------------------------------------
    const std::vector<LineDraft>& lines() const { return m_lines; }
    const LineDraft* line(std::int64_t id) const;
    const QString& direction() const { return m_setup.direction; }
    // The setup's accounts, shared by every line's picker.
    const AccountChart& accounts() const { return m_accounts; }
    const std::vector<VatCode>& vatCodes() const { return m_setup.vatCodes; }
    // The codes of the current direction in their order; all codes when none has it.
    std::vector<VatCode> codes() const;
    bool hasReadTotals() const;
    Decimal readNet() const { return m_setup.readNet; }
    Decimal readVat() const { return m_setup.readVat; }
    Decimal readGross() const { return m_setup.readGross; }

    // ---- the rules of a rate -------------------------------------------------------------
    // Among codes() within 0.01 of the rate: the first of nature "standard", else the first.
    std::optional<VatCode> codeForRate(Decimal rate) const;
    // For a sale of a Belgian dossier: 21 -> 700300, 12 -> 700200, 6 -> 700100, other rates
    // 700600/704000 (EU), 700700/705000 (outside the EU) or 700000 (no foreign party); the
    // first candidate the chart holds. None otherwise.
    std::optional<Account> salesAccountForRate(Decimal rate) const;

    // ---- edits from the line editors (each emits the matching signal) -------------------
    // Quantity and unit price also write round2(quantity × unit price) into the net.
    void setDescription(std::int64_t id, const QString& text);
    void setQuantity(std::int64_t id, const QString& text);
    void setUnitPrice(std::int64_t id, const QString& text);
    // Gives the line the code and the sales account of the new rate where the rules allow.
    void setVatRate(std::int64_t id, const QString& text);
    void setAmountNet(std::int64_t id, const QString& text);
    // The picker's choice; a line without code takes the account's default code when offered.
    void chooseAccount(std::int64_t id, const Account& account);
    // None is "no code" and leaves the rate text alone; a code writes its rate.
    void chooseVatCode(std::int64_t id, std::optional<std::int64_t> codeId);
    // Appends a line with the last line's rate, code and account (21 % without lines).
    void addLine();
    // The only line cannot be removed.
    bool canRemove() const { return m_lines.size() > 1; }
    void removeLine(std::int64_t id);

    // ---- edits from the dialog -----------------------------------------------------------
    // Steps of a direction switch that touch the lines: codes not offered any more are
    // replaced by the code of their rate, then a sale gets its sales accounts. The dialog
    // clears a third party of the wrong type (setThirdPartyCountry) BEFORE calling this.
    void setDirection(const QString& direction);
    void setThirdPartyCountry(std::optional<QString> country);
    // A sale: lines without a class 7 account (or with 700000) take the account of their rate.
    void applySalesAccounts();
    // Lines without an account take the one with this id (a chosen third party's default).
    void applyDefaultAccount(std::int64_t accountId);

    // ---- totals (none of these throws: amounts beyond the decimal's range count as 0) ------
    LineTotals totals() const;
    // Grouped by the rate as read, in order of first appearance.
    std::vector<RateGroup> breakdown() const;

    // ---- what is sent --------------------------------------------------------------------
    // ExtractedLine per line: nets rounded, VAT from the unrounded net, gross = net + that VAT.
    std::vector<ExtractedLine> collectedLines() const;
    // "net", "vat", "gross" of totals() and the breakdown.
    ExtractedTotals collectedTotals() const;
    // The validation body's "lines": description (null when blank), quantity, unit_price,
    // vat_rate, amount_net (rounded), account_id, vat_code_id.
    Json validationLinesJson() const;
    // The dock draft's "lines": the texts as typed with the ids and the suggestion.
    Json dockLinesJson() const;

Q_SIGNALS:
    // Lines added, removed or rebuilt, or an account, a code or the direction changed: the
    // editors are made again where needed.
    void structureChanged();
    // Any text of a line changed (also by a rule): fields and totals follow.
    void numbersChanged();

private:
    LineDraft* find(std::int64_t id);
    void sumGroups(std::vector<RateGroup>& sums) const;
    void applyRate(LineDraft& line, Decimal rate);

    Setup m_setup;
    AccountChart m_accounts;
    std::vector<LineDraft> m_lines;
};

} // namespace kv
