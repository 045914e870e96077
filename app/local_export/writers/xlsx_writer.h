#pragma once
// A report as an Office Open XML workbook (.xlsx), written without a spreadsheet library: each
// section is a worksheet opening with four heading rows (dossier and title, period, status and
// provenance, section title) frozen above the body. Cells are inline strings or numbers, never
// formulas nor shared strings; reals follow the number rule of the CSV files. The parts are
// packed with libzip, and each worksheet's XML is produced a few rows at a time while the
// archive pulls it, so a sheet of a hundred thousand rows is never held as one text.
#include <QByteArray>
#include <QSet>
#include <QString>

#include <stdexcept>

#include "local_export/formats/formats.h"
#include "local_export/report/report.h"
#include "local_export/writers/cell_reading.h"

namespace kv {

// The texts of the heading rows.
struct XlsxMeta {
    QString company;
    QString period;
    QString status;
    QString provenance;
    QString fingerprint; // its first 16 characters
};

class XlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class XlsxWriter {
public:
    explicit XlsxWriter(ExportFormats formats);

    // The workbook's bytes. Raises XlsxError when the archive cannot be written, and passes on
    // whatever `yield` raises.
    QByteArray write(const Report& report, const XlsxMeta& meta, const WriterYield& yield = {}) const;
    // The same workbook written to `path`.
    void writeFile(const Report& report, const XlsxMeta& meta, const QString& path,
                   const WriterYield& yield = {}) const;

    // Bijective base-26 column letters from index 0: A, ..., Z, AA, ..., ZZ, AAA.
    static QString colName(int index);
    // A valid sheet name, unique in `used` whatever the case (which it joins, in lower case):
    // [ ] : * ? / \ ' runs as one space, trimmed, cut to 28 characters, "Sheet" when empty,
    // " 2", " 3" ... on a clash, the base shortened when the counter would pass 31 characters.
    static QString sheetName(const QString& wanted, QSet<QString>& used);
    // A relative column width as written: w x 7.5 to one decimal, at least 8 ("8", "9.8", "37.5").
    static QString columnWidth(double relative);
    // XML text: characters XML cannot hold removed, & < > " escaped.
    static QString escape(const QString& text);

    // The most characters (UTF-16 units) a cell holds in Excel.
    static constexpr qsizetype kLongestCellText = 32767;
    // A cell's text, cut to that limit and ended with "…" when longer (never inside a pair of
    // surrogates).
    static QString cellText(const QString& text);
    // How many texts of the report the workbook would cut.
    static std::int64_t overlongTexts(const Report& report);

private:
    ExportFormats m_formats;
};

} // namespace kv
