/*
 * Turns a preparation already in memory into a PDF. buildBiztaxPdf first has biztaxReport lay out
 * one table per section, then adds the document's names, title and footer and hands both to the
 * renderer. The column list and the rows of a table are made in different places, yet must agree
 * in number and order, and a section's startEnd flag decides both. Texts that repeat from row to
 * row come from one BiztaxPdfTexts object, made once per report.
 */
#include "features/vat/logic/biztax_pdf.h"

#include <QHash>
#include <QSet>

#include "l10n/strings.h"
#include "local_export/formats/formats.h"
#include "local_export/generators/export_text.h"
#include "local_export/writers/pdf_layout.h"
#include "local_export/writers/pdf_renderer.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Column widths in points; the item column takes what is left of the page's body.
constexpr double kBiztaxCodeWidth = 34;
// Taken once for a single amount column and twice for a start and end pair.
constexpr double kBiztaxValueWidth = 72;
constexpr double kBiztaxStatusWidth = 52;
constexpr double kBiztaxDoneWidth = 22;
constexpr double kBiztaxFont = 8.5;

QString biztaxPdfText(const BiztaxPdfSettings& settings, const QString& key, const StringArgs& args = {})
{
    return Strings::in(settings.language, key, args);
}

// The label column gets what the fixed ones leave: the body less 34 + 72 + 52 + 22 = 180 points
// with one value column, or less 252 with two. Whoever adds or moves a column here must change the
// cells in biztaxReport the same way, the blank ones of the note row included.
std::vector<ReportColumn> biztaxColumns(const BiztaxSection& section, const BiztaxPdfSettings& settings)
{
    const double body = PdfGeometry::of(u"P"_s).usable;
    const double values = section.startEnd ? 2 * kBiztaxValueWidth : kBiztaxValueWidth;
    std::vector<ReportColumn> columns;
    columns.push_back({biztaxPdfText(settings, u"bz.col.code"_s), u"text"_s, kBiztaxCodeWidth});
    columns.push_back({biztaxPdfText(settings, u"bz.col.label"_s), u"text"_s,
                       body - kBiztaxCodeWidth - values - kBiztaxStatusWidth - kBiztaxDoneWidth});
    if (section.startEnd)
        columns.push_back({biztaxPdfText(settings, u"bz.col.start"_s), u"figure"_s, kBiztaxValueWidth});
    columns.push_back({biztaxPdfText(settings, section.startEnd ? u"bz.col.end"_s : u"bz.col.amount"_s), u"figure"_s,
                       kBiztaxValueWidth});
    columns.push_back({biztaxPdfText(settings, u"bz.col.status"_s), u"text"_s, kBiztaxStatusWidth});
    columns.push_back({u"OK"_s, u"text"_s, kBiztaxDoneWidth});
    return columns;
}

// The texts every row repeats, looked up once per printout: a preparation has thousands of
// fields and a handful of statuses.
class BiztaxPdfTexts {
public:
    // Keeps a reference to the settings, so these must outlive the object; the shown texts and the
    // to-decide text are made at once, the statuses as they turn up.
    explicit BiztaxPdfTexts(const BiztaxPdfSettings& settings)
        : m_settings(settings), m_shown(settings.language, settings.numberStyle),
          m_toDecide(biztaxPdfText(settings, u"bz.to_decide"_s))
    {}
    QString value(const BiztaxField& field, const Json& value) const
    {
        // The test looks at the field's own value, not at the argument, so an undecided flag
        // prints the to-decide text in the start column as well as in the main one.
        if (field.type == u"flag" && !field.value.is_boolean())
            return m_toDecide;
        return biztaxShown(field, value, m_shown);
    }
    QString status(const BiztaxField& field)
    {
        // Not const because it fills the cache: the first field with a given status key looks the
        // text up, and later ones find it in the hash.
        const QString key = biztaxStatusKey(field);
        auto it = m_statuses.constFind(key);
        if (it == m_statuses.cend())
            it = m_statuses.insert(key, biztaxPdfText(m_settings, key));
        return it.value();
    }

private:
    const BiztaxPdfSettings& m_settings;
    BiztaxShownTexts m_shown;
    QString m_toDecide;
    QHash<QString, QString> m_statuses;
};

} // namespace

// Makes the whole set of texts for a single value, which is fine for one cell; rows in bulk share
// one BiztaxPdfTexts as biztaxReport does.
QString biztaxPdfValue(const BiztaxField& field, const Json& value, const BiztaxPdfSettings& settings)
{
    return BiztaxPdfTexts(settings).value(field, value);
}

Report biztaxReport(const BiztaxPreparation& preparation, const QStringList& done, const BiztaxPdfSettings& settings)
{
    Report report(u"biztax_preparation"_s,
                  biztaxPdfText(settings, u"bz.title"_s, {{u"fy"_s, preparation.fiscalYearCode}}));
    if (!preparation.disclaimer.isEmpty())
        report.text({preparation.disclaimer});
    BiztaxPdfTexts texts(settings);
    // A set, since each field with a code is looked up here and the list would be searched from
    // its start every time.
    const QSet<QString> ticked(done.cbegin(), done.cend());
    const QString tickedMark = u"X"_s;
    const QString openMark = u"[  ]"_s;
    const QString total = u"total"_s;
    const QString muted = u"muted"_s;
    for (const BiztaxSection& section : preparation.sections) {
        // The rows go straight into the table's own storage: a preparation has thousands of
        // fields, and rows made first as lists of values would all be copied in again.
        const std::size_t width = section.startEnd ? 6 : 5;
        // A first pass only measures, so that the rows' storage is reserved in one go. A field
        // with a note counts for two rows: ten fields, three of them with a note, give 13 rows
        // and, in a start and end section, 13 * 6 = 78 cells.
        std::size_t count = 0, units = 0;
        for (const BiztaxField& field : section.fields) {
            count += field.note.isEmpty() ? 1 : 2;
            // The values' and status's texts are a few tens of units.
            units += std::size_t((field.code ? field.code->size() : 0) + field.label.size() + field.note.size()) + 48;
        }
        ReportRows rows;
        rows.reserve(count, count * width, 0, units);
        for (const BiztaxField& field : section.fields) {
            // From here each row must add exactly `width` cells in the order of biztaxColumns,
            // because cells carry no column of their own.
            rows.startRow(field.isTotal ? total : QString());
            rows.addText(field.code ? QStringView(*field.code) : QStringView());
            rows.addText(field.label);
            if (section.startEnd)
                rows.addText(texts.value(field, field.amountStart));
            rows.addText(texts.value(field, biztaxMainValue(field)));
            rows.addText(texts.status(field));
            // A field without a code cannot be ticked, so its last cell stays blank instead of
            // showing an open box; the blank still has to be added to fill the row.
            if (field.code)
                rows.addText(ticked.contains(biztaxFieldKey(section, field)) ? tickedMark : openMark);
            else
                rows.addText(QStringView());
            // The note goes on a quieter line of its own under the item: table cells print one
            // paragraph each.
            if (!field.note.isEmpty()) {
                rows.startRow(muted);
                rows.addText(QStringView());
                rows.addText(field.note);
                // Two cells are in place already, so this adds three blanks in a table of five
                // columns and four in one of six.
                for (std::size_t j = 2; j < width; ++j)
                    rows.addText(QStringView());
            }
        }
        TableOptions options;
        options.title = section.title;
        options.wrap = true;
        options.font = kBiztaxFont;
        report.table(biztaxColumns(section, settings), std::move(rows), std::move(options));
    }
    return report;
}

QByteArray buildBiztaxPdf(const BiztaxPreparation& preparation, const QStringList& done,
                          const BiztaxPdfSettings& settings)
{
    const Report report = biztaxReport(preparation, done, settings);
    PdfMeta meta;
    meta.identity.name = preparation.companyName;
    meta.identity.enterpriseNumber = preparation.enterpriseNumber;
    meta.title = report.title;
    const QString footer = biztaxPdfText(
        settings, u"bz.pdf_footer"_s,
        {{u"date"_s,
          QLocale(intlTagFor(settings.language)).toString(settings.today, datePatternFor(settings.language))}});
    // The footer's left box holds two short lines: the notice, then the print date.
    const qsizetype cut = footer.lastIndexOf(u". "_s);
    // The cut falls at the last full stop followed by a space. "Notice text. Printed today" has it
    // at 11: left(12) keeps "Notice text." with its stop, and mid(13) starts at "Printed", past
    // the space. Without such a stop the whole footer becomes the first line and the second is not
    // set.
    meta.editedLine = cut > 0 ? footer.left(cut + 1) : footer;
    if (cut > 0)
        meta.firmName = footer.mid(cut + 2);
    meta.fingerprint = report.fingerprint();
    const PdfRenderer renderer(ExportFormats(settings.language), ExportText(settings.language));
    return renderer.build(report, meta);
}

} // namespace kv
