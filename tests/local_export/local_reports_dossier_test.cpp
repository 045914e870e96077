// The small hand-checked dossier (three journals, a gap, an out-of-period entry, a
// reversal, sales at 21 %, purchases at 6 and 21 %, a bank journal that other journals also
// book on, documents, assets, VAT periods, a listing and statements) through every local
// report type in the four languages and every flat CSV layout, against the files kept beside
// it. KV_UPDATE_GOLDEN=1 rewrites those files instead of comparing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "dossier_fixture.h"
#include "local_export/generators/local_reports.h"
#include "local_export/writers/csv_writer.h"
#include "support/pinned_zone.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// dump() output is appended in the order of this list, so reordering the codes changes the four
// reports-<lang>.txt files even when no report changes.
const QStringList& kReportCodes = kvtest::dossierReportCodes();

// Each code is both the name asked of legacyCsv() and the name of its file under flat/, so a code
// added here needs a kept file of that name before the comparison can pass.
const QStringList kFlatCodes{u"journals"_s,      u"purchases"_s,         u"sales"_s,
                             u"financial"_s,     u"miscellaneous"_s,     u"general-ledger"_s,
                             u"trial-balance"_s, u"balance-by-period"_s, u"financial-statements"_s,
                             u"third-parties"_s, u"accounts"_s,          u"customer-listing"_s,
                             u"vat-summary"_s,   u"documents"_s};

using kvtest::dossierDir;

// A file that cannot be opened reads the same as an empty one; compareOrWrite() turns both into a
// failure.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An unset or non-numeric variable reads as 0, so nothing but the number 1 turns rewriting on.
bool updating() { return qEnvironmentVariableIntValue("KV_UPDATE_GOLDEN") == 1; }

// ASSERT_ macros need a void function and leave just this one: after a failed file the caller's
// loop still goes on to the next language or layout.
void compareOrWrite(const QString& path, const QByteArray& actual)
{
    // A rewriting run returns before any comparison, so it says nothing about the content; a
    // second run without the variable does.
    if (updating()) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(actual);
        return;
    }
    const QByteArray expected = readFile(path);
    ASSERT_FALSE(expected.isEmpty()) << path.toStdString();
    EXPECT_EQ(QString::fromUtf8(actual).toStdString(), QString::fromUtf8(expected).toStdString()) << path.toStdString();
}

LocalDataset dossier() { return kvtest::fixtureDossier(); }

// Three outcomes stay apart: a check without a verdict prints "-", so one that stops giving a
// verdict shows up as a difference and not as "ok".
QString verdict(const std::optional<bool>& ok) { return !ok ? u"-"_s : (*ok ? u"ok"_s : u"FAILED"_s); }

// The report as a reader checks it: header, fingerprint, what the CSV writer lays out, the
// checks, and the carry maps of the tables that print them.
QString dump(const LocalReports& reports, const Report& report)
{
    // The mark is asked of the generator and not read from the report, whose own mark may be unset
    // and then depends on the dataset's closed year and locked periods.
    QString out = u"== "_s + report.code + u" | "_s + report.title + u" | "_s + report.subtitle + u" | "_s
                  + report.orientation + u' ' + report.negatives + u" | "_s
                  + (reports.isFinal(report) ? u"final"_s : u"provisional"_s) + u" | rows "_s
                  + QString::number(report.rowCount()) + u"\nsha256 "_s + report.fingerprint() + u'\n';
    // The reports of one language are joined into one text, where a byte order mark would land
    // between two of them; a leading one is dropped.
    QString csv = QString::fromUtf8(CsvWriter::report(report));
    if (csv.startsWith(QChar(0xFEFF)))
        csv.remove(0, 1);
    out += csv;
    for (const auto& section : report.sections) {
        if (const auto* checks = dynamic_cast<const ChecksSection*>(section.get())) {
            out += u"-- "_s + section->title.value_or(QString()) + u'\n';
            for (const CheckItem& item : checks->items)
                out +=
                    u"["_s + verdict(item.ok) + u"] "_s + item.label + u" | "_s + item.detail.value_or(u"-"_s) + u'\n';
        }
        // The test is whether a carry column is set, not its value, so column 0 would be printed
        // too.
        if (const auto* table = dynamic_cast<const TableSection*>(section.get()); table && table->carry) {
            out += u"-- carry "_s + QString::number(*table->carry) + u'\n';
            for (const ReportRowView row : table->rows) {
                if (!row.carry)
                    continue;
                QStringList values;
                for (const auto& [column, value] : *row.carry)
                    values.append(QString::number(column) + u'=' + CsvWriter::field(value));
                out += row.kind + u'|' + values.join(u' ') + u'\n';
            }
        }
    }
    return out + u'\n';
}

class BrusselsDossier : public kvtest::PinnedZoneTest {};

TEST_F(BrusselsDossier, EveryReportTypeInEveryLanguageMatchesItsGolden)
{
    const LocalDataset data = dossier();
    ASSERT_TRUE(data.fiscalYear());
    for (const QString& lang : ExportText::languages()) {
        LocalReports reports(data, ExportText(lang), ExportFormats(lang));
        QString all;
        for (const QString& code : kReportCodes) {
            const std::optional<Report> report = reports.report(code);
            // report() gives an empty optional for a code it does not make; stopping here keeps
            // the dereferences below valid.
            ASSERT_TRUE(report) << code.toStdString();
            EXPECT_EQ(report->code, code);
            all += dump(reports, *report);
        }
        compareOrWrite(dossierDir() + u"/reports-"_s + lang + u".txt"_s, all.toUtf8());
    }
}

TEST_F(BrusselsDossier, FingerprintsAreStableAndFollowTheValuesNotTheLabels)
{
    const LocalDataset data = dossier();
    LocalReports first(data, ExportText(u"fr"_s), ExportFormats(u"fr"_s));
    // A second generator, not a second call on the first, so equal fingerprints cannot come from
    // something the first one kept.
    LocalReports second(data, ExportText(u"fr"_s), ExportFormats(u"fr"_s));
    for (const QString& code : kReportCodes)
        EXPECT_EQ(first.report(code)->fingerprint(), second.report(code)->fingerprint()) << code.toStdString();

    // One column heading renamed: same fingerprint.
    Report relabelled = *first.report(u"general-ledger"_s);
    // The cast holds as long as the ledger's first section is its table, with at least four
    // columns.
    static_cast<TableSection&>(*relabelled.sections.front()).columns[3].label = u"Description"_s;
    EXPECT_EQ(relabelled.fingerprint(), second.report(u"general-ledger"_s)->fingerprint());

    // One cent more on one revenue line: every report that shows it changes.
    QByteArray text = readFile(dossierDir() + u"/dossier.json"_s);
    // replace() does nothing when the text is absent, and the inequalities below would then fail
    // for the wrong reason.
    ASSERT_TRUE(text.contains("\"credit\": \"100.00\""));
    text.replace("\"credit\": \"100.00\"", "\"credit\": \"100.01\"");
    const LocalDataset changed = LocalDataset::fromJson(text);
    LocalReports moved(changed, ExportText(u"fr"_s), ExportFormats(u"fr"_s));
    for (const QString& code : {u"general-ledger"_s, u"sales"_s, u"journals"_s, u"trial-balance"_s})
        EXPECT_NE(moved.report(code)->fingerprint(), first.report(code)->fingerprint()) << code.toStdString();
    // The accounts report shows no entry amounts: the fingerprint follows the report's own values,
    // not the whole dataset.
    EXPECT_EQ(moved.report(u"accounts"_s)->fingerprint(), first.report(u"accounts"_s)->fingerprint());
}

TEST_F(BrusselsDossier, EveryFlatLayoutMatchesItsGolden)
{
    const LocalDataset data = dossier();
    LocalReports reports(data, ExportText(u"en"_s), ExportFormats(u"en"_s));
    for (const QString& code : kFlatCodes) {
        const std::optional<QByteArray> csv = reports.legacyCsv(code);
        ASSERT_TRUE(csv) << code.toStdString();
        // The flat layouts open with the UTF-8 byte order mark, which is tested on the raw bytes.
        ASSERT_TRUE(csv->startsWith("\xEF\xBB\xBF")) << code.toStdString();
        compareOrWrite(dossierDir() + u"/flat/"_s + code + u".csv"_s, *csv);
    }
    // A code without a flat layout gives no value at all, which differs from an empty file;
    // "vat-declaration" is a report, yet has none.
    EXPECT_FALSE(reports.legacyCsv(u"audit-trail"_s));
    EXPECT_FALSE(reports.legacyCsv(u"vat-declaration"_s));
}

} // namespace
