#pragma once
// The corporate-tax preparation as the service computes it, item by item in the order of the
// tax administration's screens, and the rules the page and its printout share: which items a
// filter lists, how far the user has come, how a value is shown and how it is copied so that
// the filing application accepts it. Every key of the answer is optional.
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "models/json_read.h"
#include "util/appearance.h"
#include "util/formats.h"

namespace kv {

enum class BiztaxFilter { all, todo, computed, manual };
inline constexpr std::array kBiztaxFilters{BiztaxFilter::all, BiztaxFilter::todo, BiztaxFilter::computed,
                                           BiztaxFilter::manual};
// "all", "todo", "computed" or "manual": the end of the chip's text key.
QString biztaxFilterName(BiztaxFilter filter);

struct BiztaxField {
    std::optional<QString> code; // the form code's text; none when the service sends none
    QString label;
    QString note;
    QString source; // "computed", "manual", "zero" or whatever else the service sends
    bool estimate = false;
    bool isTotal = false;
    QString type; // "amount", "flag" or anything else (a text value)
    Json amount;  // null when missing
    Json amountStart;
    Json value;
};

struct BiztaxSection {
    QString key;
    QString title;
    bool startEnd = false; // two value columns: start and end of the period
    std::vector<BiztaxField> fields;
};

struct BiztaxPreparation {
    std::vector<BiztaxSection> sections;
    int computedCount = 0;
    int manualCount = 0;
    int zeroCount = 0;
    QString disclaimer;
    bool formYearMismatch = false;
    QString assessmentYear;
    QStringList warnings;
    QString fiscalYearCode;
    QString companyName;
    QString enterpriseNumber;

    // Anything that is not an object reads as an empty preparation; lists keep their objects.
    static BiztaxPreparation fromJson(const Json& answer);
};

// The section's key, a colon, then the field's code, or its label when it has none.
QString biztaxFieldKey(const BiztaxSection& section, const BiztaxField& field);

// The clipboard text of an amount: two decimals (halves away from zero), no grouping, a
// decimal comma ("1234,50", "-12,00"); the empty text when the value does not read as a number.
QString biztaxCopyText(const Json& value);

using BiztaxIsDone = std::function<bool(const QString& fieldKey)>;

bool biztaxVisible(const BiztaxSection& section, const BiztaxField& field, BiztaxFilter filter, bool hideZero,
                   const BiztaxIsDone& isDone);
// The sections that keep a visible field, each with only those fields, in order.
std::vector<BiztaxSection> biztaxVisibleSections(const BiztaxPreparation& preparation, BiztaxFilter filter,
                                                 bool hideZero, const BiztaxIsDone& isDone);

// Over every field whatever the filter: the fields with a code, and those of them ticked.
struct BiztaxProgress {
    int done = 0;
    int total = 0;
    double ratio() const { return total > 0 ? double(done) / double(total) : 0.0; }
};
BiztaxProgress biztaxProgress(const BiztaxPreparation& preparation, const BiztaxIsDone& isDone);

// The status chip's text key (one for every source this version does not know) and its colour
// family.
enum class BiztaxStatusTone { accent, warning, muted, success };
QString biztaxStatusKey(const BiztaxField& field);
BiztaxStatusTone biztaxStatusTone(const BiztaxField& field);

// What a value cell shows and copies; none when it has nothing to show (the page then shows
// the to-decide text for a flag, "-" otherwise).
struct BiztaxCellText {
    QString shown;
    QString copy;
};
// `value` is read for an amount field only; any other type shows the field's "value".
std::optional<BiztaxCellText> biztaxCell(const BiztaxField& field, const Json& value, const QString& language,
                                         NumberFormatStyle style);
// What biztaxCell shows (empty for none), with the texts it needs made once: a printout reads
// thousands of cells in one language and style.
struct BiztaxShownTexts {
    BiztaxShownTexts(const QString& language, NumberFormatStyle style);
    AmountFormat amounts;
    QString yes;
    QString no;
};
QString biztaxShown(const BiztaxField& field, const Json& value, const BiztaxShownTexts& texts);
// The main cell's value: "amount" for an amount field, "value" otherwise.
const Json& biztaxMainValue(const BiztaxField& field);

// "biztax_preparation_<dossier token>_<fiscal year code>.pdf".
QString biztaxPdfFileName(const DossierToken& companyToken, const QString& fiscalYearCode);

} // namespace kv
