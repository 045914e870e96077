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

    // Gives the keyboard to the formats menu of the row `code`. Each export makes the rows
    // anew, which puts the keyboard back before the window's first control: from there, the
    // stops the keyboard made on the way to each row's menu before are made again with presses
    // sent a handful at once (a few short, for the message bar that may have gone meanwhile),
    // then single presses until the menu has it. Stops are counted, not presses: a press that
    // lands while the rows are made anew and the bar comes up goes nowhere or is undone when
    // the keyboard is put back, and counting it would overshoot the row and take the walk
    // round the whole window once more.
    bool reachRowFormats(const Program& program, const QString& code)
    {
        static const QRegularExpression rowMenu(QStringLiteral("^exportRowFormats/exportRow_([^/]+)/"));
        const qsizetype start = program.logCount();
        if (m_fromTop) {
            // A row not met yet lies past every row met so far.
            int ahead = 0;
            for (const auto& [row, stops] : m_stopsTo)
                ahead = std::max(ahead, stops - 3);
            if (const auto known = m_stopsTo.find(code); known != m_stopsTo.end())
                ahead = known->second - 3;
            const QRegularExpression done(QStringLiteral("kv\\.ui: key Tab done$"));
            for (int sent = 0; sent < 400;) {
                const int missing = ahead - std::max(stopsFromTop(program, m_exportedAt), 0);
                if (missing <= 0)
                    break;
                const int handful = std::min(missing, 12);
                QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("2")};
                for (int i = 0; i < handful; ++i)
                    keys << QStringLiteral("Tab");
                const qsizetype mark = program.logCount();
                desktop.xdotool(keys);
                waitUntil([&] {
                    int count = 0;
                    const QStringList lines = program.logLines();
                    for (qsizetype i = mark; i < lines.size(); ++i)
                        count += done.match(lines.at(i)).hasMatch() ? 1 : 0;
                    return count >= handful;
                });
                sent += handful;
            }
        }
        const QString wanted = QStringLiteral("exportRowFormats/exportRow_") + code + u'/';
        if (lastFocusLine(program, start).startsWith(wanted))
            return true;
        for (int i = 0; i < 400; ++i) {
            const qsizetype at = pressTab(program);
            if (at < 0)
                return false;
            const QString focus = lastFocusLine(program, at);
            if (const QRegularExpressionMatch m = rowMenu.match(focus); m_fromTop && m.hasMatch())
                if (const int stops = stopsFromTop(program, m_exportedAt); stops > 0)
                    m_stopsTo.insert_or_assign(m.captured(1), stops);
            if (focus.startsWith(wanted))
                return true;
        }
        return false;
    }

    // The stops the keyboard made since it was last put on the window's first control past
    // `after` (that control is stop 0); -1 when it was not put there since.
    static int stopsFromTop(const Program& program, qsizetype after)
    {
        static const QRegularExpression focus(QStringLiteral("kv\\.ui: focus (\\S+)"));
        static const QString top = QStringLiteral("company.sidebar/");
        const QStringList lines = program.logLines();
        int stops = -1;
        for (qsizetype i = std::max<qsizetype>(after, 0); i < lines.size(); ++i)
            if (const QRegularExpressionMatch m = focus.match(lines.at(i)); m.hasMatch())
                stops = m.captured(1).startsWith(top) ? 0 : stops < 0 ? -1 : stops + 1;
        return stops;
    }

    // Tabs to the formats menu of the row `code` (the row is made anew after each export, so
    // the keyboard starts again from where it lands), opens it and walks it down to the device's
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
        // The rows are made anew: the keyboard starts again before the window's first control.
        m_fromTop = true;
        m_exportedAt = before;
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
    bool m_fromTop = false;
    qsizetype m_exportedAt = 0; // the log's length as the last export was asked
    std::map<QString, int> m_stopsTo;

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
