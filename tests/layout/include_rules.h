#pragma once
// The directions the layers' includes may take, checked over a source tree. Each rule says
// which files it watches and which of their includes it refuses; a broken rule is reported
// with the file and the line, so the message alone says what to move.
#include <QSet>
#include <QString>
#include <QStringList>

#include <QMap>

#include <functional>
#include <vector>

namespace layout {

// Where a file or an included path lies in the application's tree.
struct Place {
    QString layer;   // util, l10n, theme, models, ..., kit, shell, features, entry; empty: outside
    QString feature; // for features: the feature's folder
    QString half;    // for features: logic or ui
    QString path;    // the path it was placed from, cleaned
};

// `path` relative to the application's root (app/), as a file's own path or a quoted include.
Place placeOf(const QString& path);

// The layer's place in the order util/l10n/theme <- models <- services/security <- session <-
// offline/local_export <- kit <- shell <- features <- entry; -1 for none.
int rankOf(const QString& layer);

struct Include {
    int line = 0;
    QString path; // as written between the quotes or the brackets
    bool angled = false;
};

// Knows which bracketed headers belong to Qt's GUI modules.
class GuiHeaders {
public:
    // `qtIncludeRoot`: the folder holding QtGui/, QtWidgets/, ... (may be empty or absent; a
    // built-in list of the usual classes is always known).
    explicit GuiHeaders(const QString& qtIncludeRoot = {});
    bool isGui(const QString& bracketed) const;

private:
    QSet<QString> m_names;
};

// The features the tree's CMakeLists.txt declares (`kv_feature(NAME x DEPENDS a b ...)`), with
// the line of each declaration.
struct DeclaredFeatures {
    QMap<QString, QStringList> depends;
    QMap<QString, int> line;
    bool declares(const QString& feature, const QString& dependency) const
    {
        return depends.value(feature).contains(dependency);
    }
};
DeclaredFeatures readDeclaredFeatures(const QString& appRoot);

struct Rule {
    QString name;
    std::function<bool(const Place& file)> watches;
    std::function<bool(const Place& file, const Include& include, const GuiHeaders& gui,
                       const DeclaredFeatures& declared)>
        refuses;
};

// The classes that may keep one process-wide object behind a static `instance()`, each for a
// reason CONTRIBUTING.md gives; any other is refused.
const QStringList& allowedSingletons();

// The process-wide static objects that may be, by file and name, each with its reason; any
// other static object that is not constant is refused.
struct AllowedStatic {
    QString file; // relative to the application's root
    QString name;
    QString reason;
};
const std::vector<AllowedStatic>& allowedStatics();

// The functions of a feature's ui/ that may make a QLabel themselves (icons, chips and notices
// with a look of their own), by file and name, each with its reason; any other goes through the
// kit's label factory (kit/controls/styled_label.h).
struct AllowedLabelHelper {
    QString file; // relative to the application's root
    QString name;
    QString reason;
};
const std::vector<AllowedLabelHelper>& allowedLabelHelpers();

const std::vector<Rule>& rules();

// The screens the shell itself opens by name, the only ones it may name (shell/feature_registry.h).
const QStringList& shellScreenNames();

struct Violation {
    QString file; // relative to the application's root
    int line = 0;
    QString rule;
    QString include;
    QString text() const;
};

// What a feature's source may not write itself: a colour (it takes a palette role or a tone of
// the theme) and a style sheet (it goes through the theme's helpers, theme/style_sheet.h). Each
// is a rule name and the pattern of a line that breaks it; comments are not read.
struct SourceRule {
    QString name;
    QString pattern;
};
const std::vector<SourceRule>& featureSourceRules();

// Reads every .h and .cpp under `appRoot` and checks each include against every rule, the
// declared feature graph for cycles, the headers for process-wide `instance()` objects, the
// features' sources against the source rules, the offline engine's sources for literals
// naming a service path (outside comments), the features' ui for label helpers of their own, the
// shell for the names of features' screens and the
// workspace context for signals of features' events, and the screens' sources (features' ui/, the shell)
// for a try block that catches the service's failure and nothing wider.
std::vector<Violation> check(const QString& appRoot, const GuiHeaders& gui);

} // namespace layout
