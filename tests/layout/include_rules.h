#pragma once
// The directions the layers' includes may take, checked over a source tree. Each rule says
// which files it watches and which of their includes it refuses; a broken rule is reported
// with the file and the line, so the message alone says what to move.
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace layout {

// Where a file or an included path lies in the application's tree.
struct Place {
    QString layer;   // util, l10n, theme, models, ..., kit, shell, features, entry; empty: outside
    QString feature; // for features: the feature's folder
    QString half;    // for features: logic or ui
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

struct Rule {
    QString name;
    std::function<bool(const Place& file)> watches;
    std::function<bool(const Place& file, const Include& include, const GuiHeaders& gui)> refuses;
};

const std::vector<Rule>& rules();

struct Violation {
    QString file; // relative to the application's root
    int line = 0;
    QString rule;
    QString include;
    QString text() const;
};

// Reads every .h and .cpp under `appRoot` and checks each include against every rule.
std::vector<Violation> check(const QString& appRoot, const GuiHeaders& gui);

} // namespace layout
