/*
 * Reads the service's answer into plain structs and holds the rules for filtering, counting,
 * showing and copying their fields. fromJson fills a BiztaxPreparation once; the other functions
 * only read it and keep no state. Done marks are not part of the data: they come in through a
 * callback that is asked with the key biztaxFieldKey makes, so visibility, progress and the stored
 * ticks agree only while all use that key. Amounts stay raw Json until they are shown or copied,
 * when biztaxDecimalOf turns them into decimals.
 */
#include "features/vat/logic/biztax_preparation.h"

#include "l10n/strings.h"
#include "util/decimal.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Lives as long as the program, so that biztaxValueAt can return a reference even when the key is
// missing.
const Json kBiztaxNull;
// Whole numbers this far from zero hold in a decimal's micro-units.
constexpr std::int64_t kMaxDecimalWhole = 9'000'000'000'000;

// The object items of a list, none when the value is no list.
std::vector<const Json*> biztaxObjects(const Json& parent, std::string_view key)
{
    // The pointers lead into `parent` and are good only while it lives unchanged.
    std::vector<const Json*> out;
    const Json* list = json::at(parent, key);
    if (!list || !list->is_array())
        return out;
    for (const Json& item : *list)
        if (item.is_object())
            out.push_back(&item);
    return out;
}

// The reference leads into `obj` or to the shared null; copy the value to keep it longer than
// `obj`, as fromJson does for the fields.
const Json& biztaxValueAt(const Json& obj, std::string_view key)
{
    const Json* v = json::at(obj, key);
    return v ? *v : kBiztaxNull;
}

int biztaxCountOf(const Json& counts, std::string_view key)
{
    const Json* v = json::at(counts, key);
    return v ? int(json::int_(v)) : 0;
}

// A value's text when it reads as a decimal number; an out-of-range number reads as none.
std::optional<Decimal> biztaxDecimalOf(const Json& value)
{
    // Refused before the text is tried, so that true or an empty list is no number rather than
    // whatever its text might parse to.
    if (value.is_null() || value.is_boolean() || value.is_object() || value.is_array())
        return std::nullopt;
    // Numbers, the usual case, are read without their text: the double through its shortest
    // digits, as its text would be read.
    if (value.is_number_float())
        return Decimal::fromDouble(value.get<double>());
    // The library's integer test is also true for unsigned values, which may not fit in 64 signed
    // bits. Those, and whole numbers at or beyond the bound, go through the text below.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const std::int64_t whole = value.get<std::int64_t>();
        if (whole > -kMaxDecimalWhole && whole < kMaxDecimalWhole)
            return Decimal(whole);
    }
    try {
        // Strings come here too, so an amount sent as text is read like a number; a text that does
        // not parse throws, and that becomes none.
        return Decimal::parse(json::textOf(value));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

QString biztaxFilterName(BiztaxFilter filter)
{
    switch (filter) {
    case BiztaxFilter::all:
        return u"all"_s;
    case BiztaxFilter::todo:
        return u"todo"_s;
    case BiztaxFilter::computed:
        return u"computed"_s;
    case BiztaxFilter::manual:
        return u"manual"_s;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new filter is left out.
    return u"all"_s;
}

// Sections and fields keep the order of the answer, and entries that are not objects are skipped.
// The counts are taken over as sent, not recounted from the fields.
BiztaxPreparation BiztaxPreparation::fromJson(const Json& answer)
{
    BiztaxPreparation out;
    if (!answer.is_object())
        return out;
    for (const Json* s : biztaxObjects(answer, "sections")) {
        BiztaxSection section;
        section.key = json::textForm(*s, "key");
        section.title = json::textForm(*s, "title");
        // Only this exact word gives two value columns; any other or missing value means one.
        section.startEnd = json::textForm(*s, "columns") == u"start_end";
        for (const Json* f : biztaxObjects(*s, "fields")) {
            BiztaxField field;
            // Stays optional instead of becoming an empty text: having no code is what makes a
            // field impossible to tick and leaves it out of the progress.
            field.code = json::textFormOrNone(*f, "code");
            field.label = json::textForm(*f, "label");
            field.note = json::textForm(*f, "note");
            field.source = json::textForm(*f, "source");
            field.estimate = json::bool_(json::at(*f, "estimate"));
            field.isTotal = json::bool_(json::at(*f, "is_total"));
            field.type = json::textForm(*f, "type");
            field.amount = biztaxValueAt(*f, "amount");
            field.amountStart = biztaxValueAt(*f, "amount_start");
            field.value = biztaxValueAt(*f, "value");
            section.fields.push_back(std::move(field));
        }
        out.sections.push_back(std::move(section));
    }
    const Json& counts = biztaxValueAt(answer, "counts");
    out.computedCount = biztaxCountOf(counts, "computed");
    out.manualCount = biztaxCountOf(counts, "manual");
    out.zeroCount = biztaxCountOf(counts, "zero");
    out.disclaimer = json::textForm(answer, "disclaimer");
    out.formYearMismatch = json::bool_(json::at(answer, "form_year_mismatch"));
    out.assessmentYear = json::textForm(answer, "assessment_year");
    // Unlike the sections, every item is kept, as its text, whatever its type.
    if (const Json* warnings = json::at(answer, "warnings"); warnings && warnings->is_array())
        for (const Json& w : *warnings)
            out.warnings.append(json::textOf(w));
    const Json& year = biztaxValueAt(answer, "fiscal_year");
    out.fiscalYearCode = json::textForm(year, "code");
    const Json& company = biztaxValueAt(answer, "company");
    out.companyName = json::textForm(company, "name");
    out.enterpriseNumber = json::textForm(company, "enterprise_number");
    return out;
}

// In a section "a", code "1001" gives "a:1001", and a field labelled "Total" without a code gives
// "a:Total". Fields of one section with the same code share a key and so a mark. Stored ticks hold
// these texts, so another form would no longer match them.
QString biztaxFieldKey(const BiztaxSection& section, const BiztaxField& field)
{
    return section.key + u':' + field.code.value_or(field.label);
}

QString biztaxCopyText(const Json& value)
{
    const std::optional<Decimal> number = biztaxDecimalOf(value);
    if (!number)
        return {};
    // Rounding comes before the text is made: -12.005 becomes -12.01, then "-12.01", then
    // "-12,01".
    return number->rounded(2).toString(2).replace(u'.', u',');
}

bool biztaxVisible(const BiztaxSection& section, const BiztaxField& field, BiztaxFilter filter, bool hideZero,
                   const BiztaxIsDone& isDone)
{
    // Comes before the filter, so a zero field is hidden from the to-do list too, even when it is
    // not ticked.
    if (hideZero && field.source == u"zero")
        return false;
    switch (filter) {
    case BiztaxFilter::all:
        return true;
    case BiztaxFilter::todo:
        // Fields without a code cannot be ticked: they always stay on the to-do list.
        return !field.code || !isDone(biztaxFieldKey(section, field));
    case BiztaxFilter::computed:
        return field.source == u"computed";
    case BiztaxFilter::manual:
        return field.source == u"manual";
    }
    return true;
}

std::vector<BiztaxSection> biztaxVisibleSections(const BiztaxPreparation& preparation, BiztaxFilter filter,
                                                 bool hideZero, const BiztaxIsDone& isDone)
{
    std::vector<BiztaxSection> out;
    for (const BiztaxSection& section : preparation.sections) {
        // Copied whole and then emptied of fields, which carries over the key, title and column
        // layout; the key must stay the same for the marks to match.
        BiztaxSection kept = section;
        kept.fields.clear();
        for (const BiztaxField& field : section.fields)
            if (biztaxVisible(section, field, filter, hideZero, isDone))
                kept.fields.push_back(field);
        // A section that had no fields to begin with is dropped here as well, even under the
        // filter that shows all.
        if (!kept.fields.empty())
            out.push_back(std::move(kept));
    }
    return out;
}

// Three fields, one without a code and one of the others ticked, give 1 of 2.
BiztaxProgress biztaxProgress(const BiztaxPreparation& preparation, const BiztaxIsDone& isDone)
{
    BiztaxProgress progress;
    for (const BiztaxSection& section : preparation.sections)
        for (const BiztaxField& field : section.fields) {
            if (!field.code)
                continue;
            ++progress.total;
            if (isDone(biztaxFieldKey(section, field)))
                ++progress.done;
        }
    return progress;
}

QString biztaxStatusKey(const BiztaxField& field)
{
    // Must come before the general case, which would give an estimate the plain computed status.
    if (field.source == u"computed" && field.estimate)
        return u"bz.status.estimate"_s;
    // A source this version does not know reads as a word, never as its key.
    if (field.source != u"computed" && field.source != u"manual" && field.source != u"zero")
        return u"bz.status.other"_s;
    return u"bz.status."_s + field.source;
}

// The estimate flag counts only after manual and zero are ruled out. An unknown source therefore
// gets accent or success, although its text key is the one for other sources.
BiztaxStatusTone biztaxStatusTone(const BiztaxField& field)
{
    if (field.source == u"manual")
        return BiztaxStatusTone::warning;
    if (field.source == u"zero")
        return BiztaxStatusTone::muted;
    return field.estimate ? BiztaxStatusTone::accent : BiztaxStatusTone::success;
}

const Json& biztaxMainValue(const BiztaxField& field) { return field.type == u"amount" ? field.amount : field.value; }

BiztaxShownTexts::BiztaxShownTexts(const QString& language, NumberFormatStyle style)
    : amounts(style, language), yes(Strings::in(language, u"bz.yes"_s)), no(Strings::in(language, u"bz.no"_s))
{}

// The same choices as biztaxCell's, keeping only the shown text.
QString biztaxShown(const BiztaxField& field, const Json& value, const BiztaxShownTexts& texts)
{
    // Only this branch reads `value`; the others use the field's own, so the start and main cells
    // of a flag or text field show the same. Any change to these choices belongs in biztaxCell
    // too, or the page and the printout would differ.
    if (field.type == u"amount") {
        if (value.is_null())
            return {};
        return texts.amounts(biztaxDecimalOf(value).value_or(Decimal{}));
    }
    if (field.type == u"flag")
        return field.value.is_boolean() ? (field.value.get<bool>() ? texts.yes : texts.no) : QString();
    if (field.value.is_null())
        return {};
    return json::textOf(field.value);
}

std::optional<BiztaxCellText> biztaxCell(const BiztaxField& field, const Json& value, const QString& language,
                                         NumberFormatStyle style)
{
    if (field.type == u"amount") {
        if (value.is_null())
            return std::nullopt;
        // A value that is present but does not read as a number is shown as a default Decimal,
        // while its copied text is empty.
        const Decimal number = biztaxDecimalOf(value).value_or(Decimal{});
        return BiztaxCellText{formatAmount(number, style, language), biztaxCopyText(value)};
    }
    if (field.type == u"flag") {
        if (!field.value.is_boolean())
            return std::nullopt;
        const QString text = Strings::in(language, field.value.get<bool>() ? u"bz.yes"_s : u"bz.no"_s);
        return BiztaxCellText{text, text};
    }
    if (field.value.is_null())
        return std::nullopt;
    const QString text = json::textOf(field.value);
    // An empty text counts as nothing to show, so that the page puts its fallback in the cell;
    // biztaxShown just returns the empty text.
    if (text.isEmpty())
        return std::nullopt;
    return BiztaxCellText{text, text};
}

QString biztaxPdfFileName(const DossierToken& companyToken, const QString& fiscalYearCode)
{
    return u"biztax_preparation_"_s + companyToken.text() + u'_' + fiscalYearCode + u".pdf"_s;
}

} // namespace kv
