// A new user takes a year of a dossier along for offline use, loses the service, and asks the
// Exports tab for every type the device makes, in each format its row offers on the device
// (PDF, Excel, CSV): each is made on the device, saved, and opens in the tools a user's
// machine reads such files with: pdftotext reads the PDF's pages, unzip and xmllint take the
// workbook's parts, the CSV is UTF-8 with its byte order mark, ";" between fields and a line
// feed after every line.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <map>
#include <optional>

namespace kv::e2e {
namespace {

// The 21 types the device makes itself; the four others only ever come from the service.
const char* const kDeviceTypes[] = {
    "journals",       "purchases",         "sales",
    "financial",      "miscellaneous",     "general-ledger",
    "trial-balance",  "balance-by-period", "financial-statements",
    "vat-summary",    "vat-declaration",   "customer-listing",
    "third-parties",  "customer-balance",  "supplier-balance",
    "aged-customers", "aged-suppliers",    "bank-statements",
    "fixed-assets",   "accounts",          "documents",
};
static_assert(std::size(kDeviceTypes) == 21, "the journeys below take the types seven at a time");

class DeviceExportsJourney : public ProgramTest {
protected:
    // The program says what its offline copy lacks when a kept copy has to stand in.
    void SetUp() override
    {
        m_rules = qgetenv("KV_E2E_LOGGING_RULES");
        qputenv("KV_E2E_LOGGING_RULES", "kv.local_export.debug=true");
    }
    void TearDown() override { qputenv("KV_E2E_LOGGING_RULES", m_rules); }

    // Gives the keyboard to the formats menu of the row `code`, from where it is (after an
    // export, on the formats of the row exported from): Tab until the menu has it.
    bool reachRowFormats(const Program& program, const QString& code)
    {
        const QString wanted = QStringLiteral("exportRowFormats/exportRow_") + code + u'/';
        if (lastFocusLine(program, 0).startsWith(wanted))
            return true;
        for (int i = 0; i < 400; ++i) {
            const qsizetype at = pressTab(program);
            if (at < 0)
                return false;
            if (lastFocusLine(program, at).startsWith(wanted))
                return true;
        }
        return false;
    }

    // Tabs to the formats menu of the row `code`, opens it and walks it down to the device's
    // entry for `format` (none: the first device entry). The service's entries come first, one
    // per format the row offers, then the device's in the same order: `offered` collects the
    // formats met on the way. Answers the format of the device's entry highlighted, none when
    // the wanted one was never reached.
    std::optional<QString> reachDeviceEntry(const Program& program, const QString& code,
                                            const std::optional<QString>& format, QStringList& offered)
    {
        program.focus();
        if (!reachRowFormats(program, code)) {
            ADD_FAILURE() << "Tab never reached the formats of " << code.toStdString() << "; log in "
                          << program.logFile().toStdString();
            return std::nullopt;
        }
        const qsizetype opened = program.logCount();
        desktop.key(QStringLiteral("space"));
        const QString hovered = QStringLiteral("kv\\.ui: exports format ") + code + u' ';
        const QString prefix = QStringLiteral("kv.ui: exports format ") + code + u' ';
        const auto lastHovered = [&] {
            const QStringList lines = program.logLines();
            for (qsizetype i = lines.size() - 1; i >= opened; --i)
                if (const qsizetype at = lines.at(i).indexOf(prefix); at >= 0)
                    return lines.at(i).mid(at + prefix.size()).trimmed();
            return QString();
        };
        const QString local = QStringLiteral("exportFormatLocal_");
        const QString service = QStringLiteral("exportFormat_");
        // Opened from the keyboard the menu highlights nothing: the first Down below reaches its
        // first entry.
        if (!program.waitForLog(QStringLiteral("kv\\.ui: exports formats shown ") + code + u'$', opened)) {
            ADD_FAILURE() << "the formats menu of " << code.toStdString() << " never opened; log in "
                          << program.logFile().toStdString();
            return std::nullopt;
        }
        for (int step = 0; step < 12; ++step) {
            const QString entry = lastHovered();
            if (entry.startsWith(service) && !offered.contains(entry.mid(service.size())))
                offered << entry.mid(service.size());
            if (entry.startsWith(local) && (!format || entry == local + *format)) {
                const QString reached = entry.mid(local.size());
                if (!offered.contains(reached))
                    offered << reached;
                return reached;
            }
            const qsizetype moved = program.logCount();
            desktop.key(QStringLiteral("Down"));
            program.waitForLog(hovered, moved, std::chrono::seconds(2));
        }
        ADD_FAILURE() << "the formats menu of " << code.toStdString() << " never reached "
                      << format.value_or(QStringLiteral("a device entry")).toStdString() << "; log in "
                      << program.logFile().toStdString();
        return std::nullopt;
    }

    // The export `code` asked on the device from its row's menu, in `format` (none: the first
    // the menu offers); answers the file saved for it (empty, with a failure, when none was).
    QString exportOnDevice(const Program& program, const QString& code, const std::optional<QString>& format,
                           QStringList& offered, QString& asked, bool& lacking)
    {
        const QSet<QString> earlier = filesNamed(QStringLiteral("*"));
        const std::optional<QString> reached = reachDeviceEntry(program, code, format, offered);
        if (!reached)
            return {};
        asked = *reached;
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("Return"));
        const QString done = QStringLiteral("kv\\.ui: export ") + code + u' ' + asked;
        if (!program.waitForLog(done + QStringLiteral(" (saved|not-saved|not-made)"), before)) {
            ADD_FAILURE() << code.toStdString() << " " << asked.toStdString() << " never ended; log in "
                          << program.logFile().toStdString();
            return {};
        }
        // The rows are made anew as the row turns busy and again once the export has ended: the
        // keyboard comes back to the row's formats, for the next format or the next row.
        const QString formats = QStringLiteral("exportRowFormats/exportRow_") + code + u'/';
        if (!waitUntil([&] { return lastFocusLine(program, 0).startsWith(formats); })) {
            ADD_FAILURE() << "after " << code.toStdString() << " " << asked.toStdString()
                          << " the keyboard is not on the row's formats but on "
                          << lastFocusLine(program, 0).toStdString() << "; log in " << program.logFile().toStdString();
            return {};
        }
        // Balances are kept as of the day they were fetched: a year that ended before cannot be
        // told from them, and only a copy of the service's kept on the device stands in.
        if (program.logged(done + QStringLiteral(" not-made"), before)
            && program.logged(QStringLiteral("kv\\.local_export: device lacks (third-party|aged)-balance/\\w+:to for ")
                                  + code + u' ' + asked + u'$',
                              before)) {
            lacking = true;
            return {};
        }
        if (!program.logged(done + QStringLiteral(" saved device"), before)) {
            ADD_FAILURE() << code.toStdString() << " " << asked.toStdString() << " not saved from the device; log in "
                          << program.logFile().toStdString();
            return {};
        }
        return addedFile(QStringLiteral("*.") + asked, earlier);
    }

    void exportEach(const char* const* first, const char* const* last, const QString& name);

    QByteArray m_rules;

    static QByteArray wholeFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void expectReadable(const QString& file, const QString& format)
    {
        SCOPED_TRACE(file.toStdString());
        if (format == u"pdf") {
            const auto [code, words] = checkWithTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
            EXPECT_EQ(code, 0) << words;
            // The device's own, or the service's copy kept on it when the device lacks the data.
            EXPECT_NE(words.find_first_not_of(" \n\f"), std::string::npos) << "no text";
        } else if (format == u"xlsx") {
            const auto [tested, testWords] = checkWithTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), file});
            EXPECT_EQ(tested, 0) << testWords;
            // Every part of the package is well-formed XML.
            const auto [parsed, parseWords] = checkWithTool(
                QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral(
                     "set -e; d=$(mktemp -d); trap 'rm -rf \"$d\"' EXIT; unzip -q \"$1\" -d \"$d\"; "
                     "test -f \"$d/xl/worksheets/sheet1.xml\"; find \"$d\" -type f -exec xmllint --noout {} +"),
                 QStringLiteral("sh"), file});
            EXPECT_EQ(parsed, 0) << parseWords;
        } else {
            const QByteArray bytes = wholeFile(file);
            ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << bytes.left(64).toStdString();
            EXPECT_TRUE(bytes.endsWith('\n'));
            EXPECT_FALSE(bytes.contains('\r'));
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8(bytes.mid(3));
            EXPECT_FALSE(utf8.hasError());
            // A header of at least two fields, before any line of figures.
            bool header = false;
            for (const QString& line : text.split(u'\n'))
                if (line.contains(u';')) {
                    header = !line.at(0).isDigit();
                    break;
                }
            EXPECT_TRUE(header) << text.left(200).toStdString();
        }
    }
};

// The types in three runs of seven, each from its own program, so that the runs can go side by
// side: one walk through all 21 in every format takes some eight minutes.
void DeviceExportsJourney::exportEach(const char* const* first, const char* const* last, const QString& name)
{
    auto program = start({}, name);
    const QString dossier = signInAndOpen(*program, QStringLiteral("Van den Berg"));
    ASSERT_FALSE(dossier.isEmpty());
    ASSERT_NO_FATAL_FAILURE(takeTheYearAlong(*program, dossier, "2024"));
    ASSERT_NO_FATAL_FAILURE(openTheExportsWithoutTheService(*program));

    int made = 0;
    int toldLacking = 0;
    for (const char* const* each = first; each != last; ++each) {
        const char* type = *each;
        const QString code = QString::fromLatin1(type);
        SCOPED_TRACE(type);
        // The first device entry of the menu, then every other format the row offers.
        QStringList offered;
        std::optional<QString> format;
        QStringList asked;
        do {
            QString reached;
            bool lacking = false;
            const QString file = exportOnDevice(*program, code, format, offered, reached, lacking);
            if (reached.isEmpty())
                break;
            asked << reached;
            if (lacking)
                ++toldLacking;
            if (!file.isEmpty()) {
                ++made;
                expectReadable(file, asked.last());
            }
            format.reset();
            for (const QString& next : offered)
                if (!asked.contains(next)) {
                    format = next;
                    break;
                }
        } while (format);
        EXPECT_FALSE(asked.isEmpty()) << code.toStdString() << " offers nothing on the device";
    }
    EXPECT_GE(made, int(last - first)) << "fewer files than types";
    // Four balances of a past year, each in a format the download kept no copy of at most.
    EXPECT_LE(toldLacking, 4 * 3);
    desktop.screenshot(name + QStringLiteral("-01-done"));

    program->focus();
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

TEST_F(DeviceExportsJourney, TheBooksLedgerAndTrialBalanceComeInEachFormatTheirRowsOffer)
{
    exportEach(std::begin(kDeviceTypes), std::begin(kDeviceTypes) + 7, QStringLiteral("device-exports-books"));
}

TEST_F(DeviceExportsJourney, ThePeriodsStatementsVatListingsAndPartiesComeInEachFormatTheirRowsOffer)
{
    exportEach(std::begin(kDeviceTypes) + 7, std::begin(kDeviceTypes) + 14, QStringLiteral("device-exports-vat"));
}

TEST_F(DeviceExportsJourney, TheBalancesBankAssetsAccountsAndDocumentsComeInEachFormatTheirRowsOffer)
{
    exportEach(std::begin(kDeviceTypes) + 14, std::end(kDeviceTypes), QStringLiteral("device-exports-rest"));
}

} // namespace
} // namespace kv::e2e
