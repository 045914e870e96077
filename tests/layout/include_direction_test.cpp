#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "include_rules.h"

using namespace Qt::StringLiterals;

namespace {

layout::GuiHeaders guiHeaders() { return layout::GuiHeaders(QString::fromUtf8(KV_QT_INCLUDE_ROOT)); }

TEST(IncludeDirection, TheApplicationsLayersIncludeOnlyDownwards)
{
    const QString appRoot = QString::fromUtf8(KV_SOURCE_ROOT) + u"/app"_s;
    ASSERT_TRUE(QFileInfo(appRoot + u"/shell"_s).isDir()) << appRoot.toStdString();
    const std::vector<layout::Violation> found = layout::check(appRoot, guiHeaders());
    QString report;
    for (const layout::Violation& v : found)
        report += u"app/"_s + v.text() + u'\n';
    EXPECT_TRUE(found.empty()) << report.toStdString();
}

// One fake file per case in a tree of its own: the rule it must break, or none when the include
// is allowed. The file's line 2 holds the include (line 1 is a comment).
struct Case {
    const char* file;
    const char* include;
    const char* rule; // a word of the broken rule's name; nullptr: allowed
};

const Case kCases[] = {
    // Kit and shell know no feature.
    {"kit/controls/button.cpp", "\"features/signin/ui/login_screen.h\"", "know no feature"},
    {"shell/root_view.cpp", "\"features/dossiers/logic/rules.h\"", "know no feature"},
    {"shell/root_view.cpp", "\"kit/navigation/navigator.h\"", nullptr},
    // An include of the tree is judged by the path it stands for, however it is written.
    {"shell/root_view.cpp", "<features/dossiers/logic/rules.h>", "know no feature"},
    {"features/bank/ui/bank_view.cpp", "\"../../vat/ui/vat_view.h\"", "reaches another"},
    {"kit/controls/button.cpp", "\"../../services/api_client.h\"", "kit includes only"},
    {"features/dossiers/logic/rules.cpp", "<kit/controls/button.h>", "logic is headless"},
    {"features/dossiers/ui/list.cpp", "\"../logic/rules.h\"", nullptr},
    {"features/dossiers/ui/list.cpp", "\"./card.h\"", nullptr},
    // A feature reaches another through its logic only.
    {"features/dossiers/ui/list.cpp", "\"features/workspace/ui/company_screen.h\"", "reaches another"},
    {"features/dossiers/ui/list.cpp", "\"features/workspace/logic/rules.h\"", nullptr},
    {"features/dossiers/ui/list.cpp", "\"features/dossiers/ui/card.h\"", nullptr},
    {"features/dossiers/ui/list.cpp", "\"shell/feature_registry.h\"", nullptr},
    {"features/dossiers/ui/list.cpp", "<QWidget>", nullptr},
    // ... and only a feature it declares (the fixture's dossiers declare workspace, not the reverse).
    {"features/workspace/ui/company_screen.cpp", "\"features/dossiers/logic/rules.h\"", "it declares"},
    {"features/workspace/logic/rules.cpp", "\"features/bank/logic/rules.h\"", "it declares"},
    // The kit takes services, the session and the offline store from its caller.
    {"kit/controls/button.cpp", "\"services/api_client.h\"", "kit includes only"},
    {"kit/fields/picker.h", "\"session/session.h\"", "kit includes only"},
    {"kit/fields/picker.cpp", "\"offline/offline_hub.h\"", "kit includes only"},
    {"kit/fields/picker.cpp", "\"models/company.h\"", nullptr},
    {"kit/fields/picker.cpp", "\"theme/palette.h\"", nullptr},
    // A feature's logic is headless.
    {"features/dossiers/logic/rules.cpp", "<QWidget>", "logic is headless"},
    {"features/dossiers/logic/rules.cpp", "<QtWidgets/QLabel>", "logic is headless"},
    {"features/dossiers/logic/rules.cpp", "<QColor>", "logic is headless"},
    {"features/dossiers/logic/rules.cpp", "<QPainter>", "logic is headless"},
    {"features/dossiers/logic/rules.cpp", "\"kit/controls/button.h\"", "logic is headless"},
    {"features/dossiers/logic/rules.cpp", "\"shell/root_view.h\"", "logic is headless"},
    {"features/dossiers/logic/rules.cpp", "\"features/dossiers/ui/list.h\"", "logic is headless"},
    {"features/dossiers/logic/rules.cpp", "<QString>", nullptr},
    {"features/dossiers/logic/rules.cpp", "\"services/api_client.h\"", nullptr},
    // Headless layers.
    {"util/format.cpp", "<QGuiApplication>", "headless layer"},
    {"models/company.h", "<QtGui/QColor>", "headless layer"},
    {"services/api.cpp", "\"theme/palette.h\"", "headless layer"},
    {"session/session.cpp", "\"kit/controls/button.h\"", "headless layer"},
    {"offline/store.cpp", "\"shell/root_view.h\"", "headless layer"},
    {"local_export/pdf.cpp", "\"features/dossiers/logic/rules.h\"", "headless layer"},
    {"security/vault.cpp", "<QNetworkReply>", nullptr},
    // The order of the layers.
    {"models/company.cpp", "\"services/api_client.h\"", "only its own or lower"},
    {"services/api_client.cpp", "\"session/session.h\"", "only its own or lower"},
    {"session/session.cpp", "\"offline/store.h\"", "only its own or lower"},
    {"kit/controls/button.cpp", "\"shell/root_view.h\"", "only its own or lower"},
    {"shell/root_view.cpp", "\"app_entry.h\"", "only its own or lower"},
    {"offline/store.cpp", "\"session/session.h\"", nullptr},
    {"local_export/pdf.cpp", "\"offline/store.h\"", nullptr},
    // The palette is generic: it may draw with QtGui.
    {"theme/palette.cpp", "<QColor>", nullptr},
    {"theme/palette.cpp", "\"util/preferences.h\"", nullptr},
    {"app_entry.cpp", "\"features/signin/ui/signin_feature.h\"", nullptr},
    // The phone layout sits beside the features and reaches them as they reach each other.
    {"app_entry.cpp", "\"mobile/ui/mobile_layout.h\"", nullptr},
    {"shell/root_view.cpp", "\"mobile/ui/mobile_root.h\"", "know no feature"},
    {"features/signin/ui/login_screen.cpp", "\"mobile/logic/account_store.h\"", "knows the phone layout"},
    {"mobile/ui/mobile_root.cpp", "\"features/signin/ui/login_screen.h\"", "phone layout reaches a feature"},
    {"mobile/ui/mobile_root.cpp", "\"features/account_security/logic/app_lock.h\"", nullptr},
    {"mobile/ui/mobile_root.cpp", "\"shell/feature_registry.h\"", nullptr},
    {"mobile/logic/account_store.cpp", "<QWidget>", "phone layout's logic is headless"},
    {"mobile/logic/account_store.cpp", "\"mobile/ui/mobile_kit.h\"", "phone layout's logic is headless"},
    {"mobile/logic/account_store.cpp", "\"services/api_client.h\"", nullptr},
    {"util/clock.cpp", "\"mobile/logic/account_store.h\"", "headless layer"},
};

// The fixture tree's features, declared as app/CMakeLists.txt does (a comment, a line break).
constexpr const char* kDeclarations = "kv_feature(NAME workspace)\n"
                                      "# dossiers open the workspace\n"
                                      "kv_feature(NAME dossiers\n"
                                      "           DEPENDS workspace LOGIC_DEPS kv_offline)\n";

void writeFile(const QString& path, const QByteArray& text)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// What a fixture tree with one file must give: nothing when `rule` is null, else reports of
// `file` on line 2, one of them under a rule whose name holds `rule`.
void expectReported(const std::vector<layout::Violation>& found, const char* file, const char* rule)
{
    if (!rule) {
        EXPECT_TRUE(found.empty()) << (found.empty() ? std::string() : found.front().text().toStdString());
        return;
    }
    ASSERT_FALSE(found.empty()) << file;
    bool named = false;
    for (const layout::Violation& v : found) {
        EXPECT_EQ(v.file, QString::fromUtf8(file));
        EXPECT_EQ(v.line, 2);
        named = named || v.rule.contains(QString::fromUtf8(rule));
    }
    EXPECT_TRUE(named) << found.front().text().toStdString();
}

// Each rule name is proven by a case whose `rule` word it holds.
template <typename Cases>
void expectEachRuleProven(const QStringList& names, const Cases& cases)
{
    for (const QString& name : names) {
        bool proven = false;
        for (const auto& c : cases)
            proven = proven || (c.rule && name.contains(QString::fromUtf8(c.rule)));
        EXPECT_TRUE(proven) << name.toStdString();
    }
}

class IncludeRuleCase : public ::testing::TestWithParam<Case> {};

TEST_P(IncludeRuleCase, IsReportedWithItsFileAndLineOrAllowed)
{
    const Case c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromUtf8(c.file));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("// a file of the fixture tree\n#include " + QByteArray(c.include) + "\n");
    file.close();
    writeFile(dir.filePath(u"CMakeLists.txt"_s), kDeclarations);

    // Without Qt's folder: the built-in GUI names alone must catch the usual headers.
    SCOPED_TRACE(c.include);
    expectReported(layout::check(dir.path(), layout::GuiHeaders()), c.file, c.rule);
}

INSTANTIATE_TEST_SUITE_P(Rules, IncludeRuleCase, ::testing::ValuesIn(kCases));

// Every rule of the table is proven by at least one case above.
TEST(IncludeRules, EachRuleHasACaseThatBreaksIt)
{
    QStringList names;
    for (const layout::Rule& rule : layout::rules())
        names << rule.name;
    expectEachRuleProven(names, kCases);
}

TEST(FeatureDeclarations, AreReadWithTheirDependenciesAcrossLinesAndComments)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"CMakeLists.txt"_s), kDeclarations);
    const layout::DeclaredFeatures declared = layout::readDeclaredFeatures(dir.path());
    EXPECT_EQ(declared.depends.value(u"dossiers"_s), QStringList{u"workspace"_s});
    EXPECT_TRUE(declared.depends.value(u"workspace"_s).isEmpty());
    EXPECT_EQ(declared.line.value(u"dossiers"_s), 3);
}

// A cycle in the declared graph is reported once, naming the features around it; a graph that
// only shares a dependency is no cycle.
TEST(FeatureDeclarations, ACycleIsReportedAndADiamondIsNot)
{
    const struct {
        const char* cmake;
        const char* cycle; // nullptr: none
    } cases[] = {
        {"kv_feature(NAME a DEPENDS b)\nkv_feature(NAME b DEPENDS a)\n", "a -> b -> a"},
        {"kv_feature(NAME a DEPENDS b)\nkv_feature(NAME b DEPENDS c)\nkv_feature(NAME c DEPENDS a)\n",
         "a -> b -> c -> a"},
        {"kv_feature(NAME a DEPENDS a)\n", "a -> a"},
        {"kv_feature(NAME a DEPENDS b c)\nkv_feature(NAME b DEPENDS c)\nkv_feature(NAME c)\n", nullptr},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        writeFile(dir.filePath(u"CMakeLists.txt"_s), c.cmake);
        std::vector<layout::Violation> cycles;
        for (const layout::Violation& v : layout::check(dir.path(), layout::GuiHeaders()))
            if (v.rule.contains(u"no cycle"))
                cycles.push_back(v);
        if (!c.cycle) {
            EXPECT_TRUE(cycles.empty()) << c.cmake;
            continue;
        }
        ASSERT_EQ(cycles.size(), 1u) << c.cmake;
        EXPECT_EQ(cycles.front().include, QString::fromUtf8(c.cycle));
        EXPECT_EQ(cycles.front().file, u"CMakeLists.txt"_s);
    }
}

// A header that adds a process-wide object of its own is refused; the listed ones pass.
TEST(Singletons, OnlyTheListedClassesKeepAnInstance)
{
    QTemporaryDir dir;
    writeFile(
        dir.filePath(u"util/recent_searches.h"_s),
        "// keeps the user's searches\nclass RecentSearches {\npublic:\n    static RecentSearches& instance();\n};\n");
    writeFile(dir.filePath(u"kit/grid/grid_layout_store.h"_s),
              "class GridLayoutStore {\npublic:\n    static GridLayoutStore& instance();\n};\n");
    // The offline hub is handed down from the start-up now: one that finds itself again is refused.
    writeFile(dir.filePath(u"offline/offline_hub.h"_s),
              "class OfflineHub {\npublic:\n    static OfflineHub* instance();\n};\n");
    std::vector<layout::Violation> found = layout::check(dir.path(), layout::GuiHeaders());
    std::sort(found.begin(), found.end(),
              [](const layout::Violation& a, const layout::Violation& b) { return a.file < b.file; });
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].file, u"offline/offline_hub.h"_s);
    EXPECT_EQ(found[0].include, u"OfflineHub::instance()"_s);
    EXPECT_EQ(found[1].file, u"util/recent_searches.h"_s);
    EXPECT_EQ(found[1].line, 4);
    EXPECT_EQ(found[1].include, u"RecentSearches::instance()"_s);
}

// A feature's source writes no colour and sets no style sheet itself; the theme's helpers and the
// kit may. One fake file per case, the line under test on line 2.
TEST(FeatureSources, WriteNoColourAndSetNoStyleSheetThemselves)
{
    const struct {
        const char* file;
        const char* line;
        const char* rule; // a word of the broken rule's name; nullptr: allowed
    } cases[] = {
        {"features/bank/ui/bank_rows.cpp", "badge(u\"#15803D\"_s);", "colours"},
        {"features/bank/ui/bank_rows.cpp", "label->setText(u\"a <b>#B45309CC</b> tint\"_s);", "colours"},
        {"features/bank/logic/rules.cpp", "return u\"#b91c1c\"_s;", "colours"},
        {"features/books/ui/view.cpp", "const QColor kGreen{0x15, 0x80, 0x3D};", "colours"},
        {"features/books/ui/view.cpp", "p.setBrush(QColor(0, 0, 0, 40));", "colours"},
        {"features/books/ui/view.cpp", "const QColor k = QColor::fromRgb(21, 128, 61);", "colours"},
        {"features/books/ui/view.h", "constexpr QRgb kDone = 0xFF15803D;", "colours"},
        {"features/documents/logic/rules.h", "inline constexpr std::uint32_t kGreen = 0x15803D;", "colours"},
        {"features/books/ui/view.cpp", "p.setPen(Qt::darkRed);", "colours"},
        {"features/books/ui/view.cpp", "paintBadge(p, rect(), Qt::white);", "colours"},
        {"features/books/ui/view.cpp", "const QColor c = QColor::fromHsl(0, 80, 40);", "colours"},
        {"features/books/ui/view.cpp", "c = QColor::fromHsvF(hue, 0.5, 0.5);", "colours"},
        {"features/books/ui/view.cpp", "pixmap.fill(Qt::transparent);", nullptr},
        {"features/books/ui/view.cpp", "g.setColorAt(0, QColor::fromRgba(brand::kSky));", nullptr},
        {"features/books/ui/view.cpp", "label->setWordWrap(text.contains(Qt::whiteSpace));", nullptr},
        {"features/books/ui/view.cpp", "label->setStyleSheet(u\"color: red;\"_s);", "style sheets"},
        {"features/books/ui/view.cpp", "setStyleSheet(QString());", "style sheets"},
        {"features/books/ui/view.cpp", "setTextColour(label, toneColour(Tone::green));", nullptr},
        {"features/books/ui/view.cpp", "applyStyle(card, {StyleRule(u\"#card\"_s).background(pal.surface())});",
         nullptr},
        {"features/books/ui/view.cpp", "label->setText(u\"#\"_s + QString::number(id));", nullptr},
        {"features/books/ui/view.cpp", "const QColor c = palette.color(QPalette::Window);", nullptr},
        {"features/books/ui/view.cpp", "// was \"#15803D\", and setStyleSheet(...) before", nullptr},
        {"features/books/ui/view.cpp", "open(u\"https://x.test/#B45309AA\"_s); // setStyleSheet(", "colours"},
        {"theme/style_sheet.cpp", "widget->setStyleSheet(sheet);", nullptr},
        {"kit/controls/badge.cpp", "const QColor kAmber{0xB4, 0x53, 0x09};", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.line);
        QTemporaryDir dir;
        writeFile(dir.filePath(QString::fromUtf8(c.file)),
                  "// a file of the fixture tree\n" + QByteArray(c.line) + '\n');
        const std::vector<layout::Violation> found = layout::check(dir.path(), layout::GuiHeaders());
        expectReported(found, c.file, c.rule);
        EXPECT_LE(found.size(), 1u);
    }
    QStringList names;
    for (const layout::SourceRule& rule : layout::featureSourceRules())
        names << rule.name;
    expectEachRuleProven(names, cases);
}

// A static object that is not constant lives for the whole process, whoever signs in: only the
// listed ones may (each with its reason); constants, functions and comments pass. One fake file
// per case, the line under test on line 2.
TEST(Statics, OnlyTheListedOnesLiveForTheWholeProcess)
{
    const struct {
        const char* file;
        const char* line;
        bool reported;
    } cases[] = {
        {"features/bank/ui/bank_rows.cpp", "    static QHash<QString, QImage> cache;", true},
        {"features/bank/ui/bank_rows.cpp", "static std::function<void(const QString&)> hook;", true},
        {"features/bank/ui/bank_rows.cpp", "    static auto* loader = new Loader();", true},
        {"features/bank/ui/bank_rows.cpp", "    static QString labels[2];", true},
        {"kit/controls/badge.h", "    inline static int count = 0;", true},
        {"kit/controls/badge.h", "    static inline Notifier<bool> shown{false};", true},
        {"session/session.cpp", "    static Session* current = nullptr;", true},
        {"util/recent.cpp", "    static HelpHints hints;", true}, // a listed name, in another file
        {"util/help_hints.cpp", "    static HelpHints hints;", false},
        {"features/bank/ui/bank_rows.cpp", "    static const QStringList ids{u\"a\"_s};", false},
        {"features/bank/ui/bank_rows.cpp", "static constexpr int kRows = 4;", false},
        {"features/bank/ui/bank_rows.cpp", "    static inline const QColor from = tone::onTone();", false},
        {"features/bank/ui/bank_rows.cpp", "static QString labelOf(const Row& row);", false},
        {"features/bank/ui/bank_rows.cpp", "    static void reset();", false},
        {"features/bank/ui/bank_rows.cpp", "    static BankRows& instance();", false},
        {"features/bank/ui/bank_rows.cpp", "// static QHash<QString, QImage> old;", false},
        {"features/bank/ui/bank_rows.cpp", "static_assert(sizeof(int) == 4);", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.line);
        QTemporaryDir dir;
        writeFile(dir.filePath(QString::fromUtf8(c.file)),
                  "// a file of the fixture tree\n" + QByteArray(c.line) + '\n');
        std::vector<layout::Violation> found;
        for (const layout::Violation& v : layout::check(dir.path(), layout::GuiHeaders()))
            if (v.rule.contains(u"process-wide static"))
                found.push_back(v);
        if (!c.reported) {
            EXPECT_TRUE(found.empty()) << (found.empty() ? std::string() : found.front().text().toStdString());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front().file, QString::fromUtf8(c.file));
        EXPECT_EQ(found.front().line, 2);
    }
    // Every listed one gives its reason.
    for (const layout::AllowedStatic& allowed : layout::allowedStatics())
        EXPECT_FALSE(allowed.reason.isEmpty()) << allowed.file.toStdString();
}

// A block comment hides what it holds, on its own lines and around code.
TEST(FeatureSources, ABlockCommentIsNotRead)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"features/bank/ui/bank_rows.cpp"_s),
              "/* the old look:\n   setStyleSheet(u\"color: #15803D;\"_s);\n*/ int a = 0; /* QColor(0, 0, 0) */\n"
              "label->setStyleSheet(u\"\"_s);\n");
    const std::vector<layout::Violation> found = layout::check(dir.path(), layout::GuiHeaders());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().line, 4);
}

// The offline engine keeps no path of the service in its code: a literal path there is
// refused with its line; one in a comment, a folder's name, a route's placeholder and the
// same path in a feature's contract pass.
TEST(ServicePaths, TheOfflineEngineNamesNoneOfItsOwn)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"offline/prefetch.cpp"_s),
              "// downloads \"/companies/{token}/journals\" ahead\n"
              "    add(base + u\"/journals\"_s); /* \"/accounts\" */\n"
              "    folder + u\"/kestravon_offline\"_s + u\"/{id}\"_s + u'\"' + u\"/\"_s + u'\"';\n"
              "    /* the dossier list\n"
              "       \"/companies\" */ request(u\"/sync/push\"_s);\n");
    writeFile(dir.filePath(u"features/books/logic/books_offline_contract.cpp"_s),
              "// the books\n    add(base + u\"/journals\"_s);\n");
    const std::vector<layout::Violation> found = layout::check(dir.path(), layout::GuiHeaders());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].file, u"offline/prefetch.cpp"_s);
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[0].include, u"\"/journals\""_s);
    EXPECT_TRUE(found[0].rule.contains(u"no service path"));
    EXPECT_EQ(found[1].line, 5);
    EXPECT_EQ(found[1].include, u"\"/sync/push\""_s);
}

// A screen that catches the service's failure alone stays busy on an answer the records cannot
// read: such a try block is refused with the line of its handler; a wider handler after it, a
// try around it that catches everything, a comment or a headless logic/ file pass.
TEST(ScreenCatches, TheServicesFailureAloneIsRefused)
{
    const struct {
        const char* file;
        const char* code;
        int line; // of the refused handler; 0: allowed
    } cases[] = {
        {"features/bank/ui/view.cpp",
         "try {\n  co_await save();\n} catch (const ApiException& e) {\n  m = e.message;\n}\n", 3},
        {"shell/root_view.cpp", "try { co_await go(u\"{\"_s); }\ncatch (const kv::ApiException&) { busy = false; }\n",
         2},
        {"features/bank/ui/view.cpp",
         "try { co_await go(); } catch (const ApiException& e) { a(); } catch (const std::exception& e) { b(); }\n", 0},
        {"features/bank/ui/view.cpp",
         "try { co_await go(); } catch (const ApiException&) { a(); } catch (...) { b(); }\n", 0},
        {"features/bank/ui/view.cpp",
         "try {\n  try { co_await go(); } catch (const ApiException& e) { if (e.statusCode != 404) throw; }\n"
         "} catch (const std::exception& e) { b(); }\n",
         0},
        {"features/bank/ui/view.cpp",
         "try { co_await go(); } catch (const std::exception&) { }\n"
         "try { co_await go(); } catch (const ApiException&) { }\n",
         2},
        {"features/bank/ui/view.cpp", "// try { x(); } catch (const ApiException&) { }\n", 0},
        {"features/bank/logic/rules.cpp", "try { co_await go(); } catch (const ApiException& e) { a(); }\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.code);
        QTemporaryDir dir;
        writeFile(dir.filePath(QString::fromUtf8(c.file)), QByteArray(c.code));
        const std::vector<layout::Violation> found = layout::check(dir.path(), layout::GuiHeaders());
        if (c.line == 0) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front().file, QString::fromUtf8(c.file));
        EXPECT_EQ(found.front().line, c.line);
        EXPECT_TRUE(found.front().rule.contains(u"catches every failure"));
    }
}

// The shell names only the screens it opens itself, and the workspace context it hands the views
// announces no feature's event of its own. One fake file per case: the line under test on line 2,
// below the line that opens the namespace or the section it stands in.
TEST(ShellSeams, AFeaturesScreenOrEventInTheShellIsReported)
{
    const struct {
        const char* file;
        const char* opening;
        const char* line;
        const char* rule; // a word of the broken rule's name; nullptr: allowed
    } cases[] = {
        {"shell/feature_registry.h", "namespace screen_names {",
         "inline constexpr QStringView messenger = u\"messenger\";", "names only the screens"},
        {"shell/root_view.h", "namespace kv::screen_names {", "constexpr QStringView complianceAlerts = u\"x\";",
         "names only the screens"},
        {"shell/feature_registry.h", "namespace screen_names {", "inline constexpr QStringView login = u\"login\";",
         nullptr},
        // A screen name in a feature's logic is where it belongs; a view name elsewhere in the shell is no screen.
        {"features/messenger/logic/messenger_screens.h", "namespace screen_names {",
         "inline constexpr QStringView messenger = u\"messenger\";", nullptr},
        {"shell/app_shell.cpp", "namespace {", "constexpr QStringView kDock = u\"dock\";", nullptr},
        {"shell/workspace_context.h", "Q_SIGNALS:", "    void entryBooked();", "no signal for a feature"},
        {"shell/workspace_context.h", "signals:", "    void yearClosed(const kv::FiscalYear& next);",
         "no signal for a feature"},
        {"shell/workspace_context.h", "Q_SIGNALS:", "    void openRequested(const QString& tab);", nullptr},
        {"shell/workspace_context.h", "public:", "    void publish(const Event& event) const;", nullptr},
        {"shell/app_shell.h", "Q_SIGNALS:", "    void sessionChanged(kv::Session* session);", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.line);
        QTemporaryDir dir;
        writeFile(dir.filePath(QString::fromUtf8(c.file)), QByteArray(c.opening) + '\n' + QByteArray(c.line) + "\n}\n");
        const std::vector<layout::Violation> found = layout::check(dir.path(), layout::GuiHeaders());
        expectReported(found, c.file, c.rule);
        EXPECT_LE(found.size(), 1u);
    }
}

// A feature's ui makes its labels with the kit's factory; only the listed helpers (icons, chips)
// make their own. One fake file per case, the line under test on line 2.
TEST(LabelHelpers, OnlyTheListedOnesMakeTheirOwnLabel)
{
    const struct {
        const char* file;
        const char* line;
        const char* rule; // a word of the broken rule's name; nullptr: allowed
    } cases[] = {
        {"features/bank/ui/bank_rows.cpp", "QLabel* rowText(const QString& text)", "kit's factory"},
        {"features/bank/ui/bank_rows.cpp", "static QLabel *caption(QWidget* parent)", "kit's factory"},
        {"features/bank/ui/bank_labels.h", "inline QLabel* bankLabel(const QString& text)", "kit's factory"},
        // A declaration in a header is judged where it is defined; a class's member is not read.
        {"features/bank/ui/bank_labels.h", "QLabel* bankLabel(const QString& text);", nullptr},
        {"features/bank/ui/bank_rows.cpp", "QLabel* BankRow::title() const { return m_title; }", nullptr},
        {"features/bank/ui/bank_rows.cpp", "    QLabel* label = styledLabel(text, TextStyle::bodySmall);", nullptr},
        {"features/bank/logic/rules.cpp", "QLabel* rowText(const QString& text)", nullptr},
        // Listed by file and name: the same name elsewhere is refused.
        {"features/books/ui/history_view.cpp", "QLabel* historyIconLabel(QStringView name, PaletteRole role)", nullptr},
        {"features/books/ui/journals_view.cpp", "QLabel* historyIconLabel(QStringView name, PaletteRole role)",
         "kit's factory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.line);
        QTemporaryDir dir;
        writeFile(dir.filePath(QString::fromUtf8(c.file)),
                  "// a file of the fixture tree\n" + QByteArray(c.line) + "\n");
        const std::vector<layout::Violation> found = layout::check(dir.path(), layout::GuiHeaders());
        expectReported(found, c.file, c.rule);
        EXPECT_LE(found.size(), 1u);
    }
    // Every listed helper still exists: a list that outlives its helpers would let the next one in.
    const QString appRoot = QString::fromUtf8(KV_SOURCE_ROOT) + u"/app/"_s;
    for (const layout::AllowedLabelHelper& allowed : layout::allowedLabelHelpers()) {
        QFile file(appRoot + allowed.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << allowed.file.toStdString();
        EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(u"QLabel* "_s + allowed.name + u'('))
            << allowed.file.toStdString() << ": " << allowed.name.toStdString();
        EXPECT_FALSE(allowed.reason.isEmpty());
    }
}

TEST(IncludeRules, QtsGuiFolderAddsItsClasses)
{
    const layout::GuiHeaders gui = guiHeaders();
    EXPECT_TRUE(gui.isGui(u"QWidget"_s));
    EXPECT_FALSE(gui.isGui(u"QString"_s));
    EXPECT_FALSE(gui.isGui(u"QNetworkAccessManager"_s));
    if (QFileInfo(QString::fromUtf8(KV_QT_INCLUDE_ROOT) + u"/QtGui/QRegion"_s).exists()) {
        EXPECT_TRUE(gui.isGui(u"QRegion"_s)); // not in the built-in list
    }
}

} // namespace
