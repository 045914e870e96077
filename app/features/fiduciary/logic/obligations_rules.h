#pragma once
// The obligations of one dossier and the firm's deadlines, without a screen: the years and
// windows offered, what each cell of a deadline row shows, and the bodies the forms send. A
// number the user typed is either read exactly or refused: the form marks the field and sends
// nothing until it reads or is emptied.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "models/json_read.h"
#include "util/decimal.h"
#include "util/tone.h"

namespace kv {

// ---- typed numbers -------------------------------------------------------------------------

// What a typed amount reads as: nothing typed, a number, or text that is no number.
struct TypedNumber {
    std::optional<Decimal> value;
    bool unreadable = false;
    bool empty() const { return !value && !unreadable; }
};
// The text trimmed, "," read as the decimal point; with `dropBlanks` every blank inside goes
// too ("1 234,5" reads 1234.5). "1.234,56" has two separators and does not read.
TypedNumber readTypedNumber(const QString& text, bool dropBlanks = false);
// The JSON number of a decimal, from its shortest text: 12.5 as 12.5, 2000 as 2000.
Json jsonNumber(Decimal value);

// A body to send, or the keys of the fields that do not read (in the form's order).
struct FormBody {
    Json body = Json::object();
    QStringList invalid;
    bool ok() const { return invalid.isEmpty(); }
};

// ---- deadlines -----------------------------------------------------------------------------

// The years the deadlines tab offers: the year before, this one and the next on `today`'s
// calendar, and the year of the fiscal year's end, ascending without repeats.
QList<int> deadlineYearChoices(QDate today, int fiscalYearEnd);
// The firm's look-ahead windows, in days; the screen opens on the second.
QList<int> firmDeadlineWindows();
inline constexpr int kFirmDeadlineWindow = 60;

// What one deadline row shows.
struct DeadlineCells {
    QString due;          // the day in the language's pattern, "-" when it is no date
    QString company;      // the dossier's name, "-" when absent
    QString companyToken; // empty when the row names none
    QString obligation;   // "label", else "type", else empty
    QString period;
    QString status;      // as sent
    QString statusLabel; // its catalogue text, the code itself when the catalogues lack it
    Tone tone = Tone::slate;
    bool certain = true; // only an explicit false makes the date uncertain
    QString source;
};
DeadlineCells deadlineCells(const Json& row, const QString& language, const QString& zone);
Tone deadlineTone(const QString& status);

// ---- annual accounts -----------------------------------------------------------------------

// The extra rubrics the books do not hold, {"8912": {"current": n}, ...}, only those typed.
FormBody xbrlExtraRubrics(const QString& r8912, const QString& r8913);

// ---- 281.50 forms --------------------------------------------------------------------------

// The income years offered: from 2026 to next year; the first shown is this year, or 2026.
QList<int> belcotaxYears(QDate today);
int belcotaxDefaultYear(QDate today);
// The sender's contact, trimmed, blanks left out, in the form's order.
Json belcotaxContact(const QString& lastName, const QString& firstName, const QString& email, const QString& phone);

// One beneficiary of the preview: its zones 2.060 to 2.062 and the amount paid, none where the
// service sends none (a paid amount then shows "-"), its warnings joined by a blank.
struct BeneficiaryCells {
    QString name;
    QString type;
    std::array<std::optional<Decimal>, 3> zones;
    std::optional<Decimal> paid;
    QString warnings;
};
BeneficiaryCells beneficiaryCells(const Json& row);

// ---- settings ------------------------------------------------------------------------------

// The settings form as the user sees it. `language` keeps a stored code the select lacks, so
// it goes back as it came unless the user picks one.
struct FiduSettingsForm {
    QHash<QString, QString> texts; // by field key
    bool inLiquidation = false;
    bool reducedRate = false;
    QString language;
    std::optional<bool> previousIdentical;
};
const QStringList& fiduSettingsTextKeys();
const QStringList& fiduSettingsNumberKeys();
FiduSettingsForm fiduSettingsForm(const Json& dossier);
// The "settings" object sent; a number field that does not read refuses the save.
FormBody fiduSettingsBody(const FiduSettingsForm& form);

// ---- corporate tax, appropriation ----------------------------------------------------------

// The estimated tax as the simulation sends it: trimmed, blanks out, "," to ".".
QString advancePaymentTax(const QString& typed);
const QStringList& appropriationKinds();
// One key per kind typed; a kind whose text does not read ("1 000") refuses the booking.
FormBody appropriationBody(const QHash<QString, QString>& typed);
// The legal reserve's prefill: the suggestion's text when it reads as more than zero.
QString legalReservePrefill(const Json& proposal);

// ---- firm ----------------------------------------------------------------------------------

// The letter template's body: {"engagement_letter": {"template": text or null}}.
Json letterTemplateBody(const QString& text);

// The firm's anti-money-laundering settings as the form fills them: the designated officers,
// the months a beneficial owners' proof holds (12 unless stored) and the years records are kept
// (10 unless stored).
struct FirmAmlForm {
    QList<qint64> amlco;
    QString uboMonths;
    QString retentionYears;
};
FirmAmlForm firmAmlForm(const Json& profile);
// {"aml": {"amlco_user_ids", "ubo_proof_months", "retention_years"}}: an empty count is left
// out (the stored one stays), one that is no whole number refuses the save.
FormBody firmAmlBody(const FirmAmlForm& form);
// A new atypical operation: none without a description; texts trimmed, the optional ones only
// when not empty.
std::optional<Json> atypicalBody(const QString& description, const QString& analysis, const QString& decision,
                                 const QString& ctifReference);
// The decisions on an atypical operation, in the order offered.
const QStringList& atypicalDecisions();

} // namespace kv
