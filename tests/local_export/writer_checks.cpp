/*
 * Reads back what the writers produced, so that tests judge the finished bytes and not the
 * writers' own state. A workbook goes through zipEntries to get its parts, and a worksheet part
 * then goes through sheetCells to get cells keyed by row and column. Files for outside programs
 * are put on disk by writeFileIn, and the path it gives is handed to runTool. csvRows takes apart
 * CSV text, including what such a program wrote. The functions share no state, and each reports
 * trouble through its result, leaving the assertion to the test.
 */
#include "writer_checks.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <zip.h>

namespace kvtest {

std::vector<ZipEntry> zipEntries(const QByteArray& archive, bool* readable)
{
    std::vector<ZipEntry> out;
    if (readable)
        *readable = false;
    zip_error_t error;
    zip_error_init(&error);
    // The last 0 tells libzip not to free the buffer: it reads straight from the archive's bytes,
    // which must stay alive until zip_close.
    zip_source_t* source =
        zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &error);
    if (!source)
        return out;
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip) {
        // A failed open leaves the source with the caller, so it is freed here; after a successful
        // open the archive owns it and zip_close releases it.
        zip_source_free(source);
        return out;
    }
    if (readable)
        *readable = true;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_index(zip, index, 0, &stat);
        ZipEntry entry;
        entry.name = QString::fromUtf8(stat.name);
        entry.method = stat.comp_method;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes);
        // The Unix mode sits in the upper 16 bits of the attributes, and the mask drops the file
        // type: 0100644 gives 0644.
        entry.mode = (attributes >> 16) & 0777;
        entry.bytes.resize(static_cast<qsizetype>(stat.size));
        if (zip_file_t* file = zip_fopen_index(zip, index, 0)) {
            zip_fread(file, entry.bytes.data(), stat.size);
            zip_fclose(file);
        }
        out.push_back(std::move(entry));
    }
    zip_close(zip);
    return out;
}

ToolRun runTool(const QString& program, const QStringList& arguments)
{
    ToolRun run;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        run.missing = true;
        return run;
    }
    QProcess process;
    process.start(path, arguments);
    // No time limit of ours: a slow machine is no failure; the suite's own limit stops a hang.
    process.waitForFinished(-1);
    run.out = process.readAllStandardOutput();
    run.failure = process.readAllStandardError();
    // An exit code means something only after a normal exit, so a crashed program does not count
    // as ok.
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

std::map<std::pair<int, int>, SheetCell> sheetCells(const QByteArray& xml)
{
    std::map<std::pair<int, int>, SheetCell> out;
    QXmlStreamReader reader(xml);
    std::pair<int, int> at;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == u"c") {
            const QString ref = reader.attributes().value(QStringLiteral("r")).toString();
            int column = 0;
            qsizetype i = 0;
            // Letters are digits in base 26 counted from A = 1: "AB12" gives 1 * 26 + 2 = 28, so
            // the key is row 11, column 27 once both are counted from 0.
            for (; i < ref.size() && ref[i].isLetter(); ++i)
                column = column * 26 + (ref[i].unicode() - u'A' + 1);
            at = {ref.mid(i).toInt() - 1, column - 1};
            // Each cell is entered as Empty first; a value or text element inside it then fills
            // the entry that `at` still points to.
            out[at] = SheetCell{SheetCell::Empty, QString(), reader.attributes().value(QStringLiteral("s")).toInt()};
        } else if (reader.name() == u"v" || reader.name() == u"t") {
            out[at].kind = reader.name() == u"v" ? SheetCell::Number : SheetCell::Text;
            out[at].text = reader.readElementText();
        }
    }
    return out;
}

// One pass with a single state, inside or outside quotes. With ";" as separator, the line
// "a;""b""";2 gives the two fields a;"b" and 2. A carriage return is dropped outside quotes and
// kept inside them.
std::vector<QStringList> csvRows(const QString& text, QChar separator)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            row.append(field);
            field.clear();
        } else if (c == u'\n') {
            row.append(field);
            field.clear();
            rows.push_back(row);
            row.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    // A last line without a line break still counts as a row, while a text that ends in a line
    // break gets no extra empty row.
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.push_back(row);
    }
    return rows;
}

QString writeFileIn(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    // The file closes when the function returns, so its bytes are written out before a tool opens
    // the path. A second call with the same name replaces the content.
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

} // namespace kvtest
