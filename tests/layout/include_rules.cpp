#include "include_rules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace layout {

using namespace Qt::StringLiterals;

namespace {

const QStringList& headlessLayers()
{
    static const QStringList layers{u"util"_s,     u"l10n"_s,    u"models"_s,  u"services"_s,
                                    u"security"_s, u"session"_s, u"offline"_s, u"local_export"_s};
    return layers;
}

// Layers whose headers draw or hold widgets.
bool isInterfaceLayer(const QString& layer)
{
    return layer == u"theme" || layer == u"kit" || layer == u"shell" || layer == u"features";
}

std::vector<Include> includesOf(const QString& path)
{
    std::vector<Include> found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    static const QRegularExpression directive(uR"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"_s);
    int line = 0;
    while (!file.atEnd()) {
        ++line;
        const QString text = QString::fromUtf8(file.readLine());
        const QRegularExpressionMatch m = directive.match(text);
        if (m.hasMatch())
            found.push_back({line, m.captured(2).trimmed(), m.captured(1) == u"<"});
    }
    return found;
}

} // namespace

Place placeOf(const QString& path)
{
    const QStringList parts = QDir::cleanPath(path).split(u'/');
    if (parts.isEmpty())
        return {};
    const QString& first = parts.front();
    if (parts.size() == 1)
        return first.startsWith(u"app_entry.") ? Place{u"entry"_s, {}, {}} : Place{};
    if (first == u"features") {
        Place place{first, parts.size() > 1 ? parts[1] : QString(), parts.size() > 2 ? parts[2] : QString()};
        return place;
    }
    if (rankOf(first) >= 0)
        return {first, {}, {}};
    return {};
}

int rankOf(const QString& layer)
{
    static const QList<QStringList> order{
        {u"util"_s, u"l10n"_s, u"theme"_s},
        {u"models"_s},
        {u"services"_s, u"security"_s},
        {u"session"_s},
        {u"offline"_s, u"local_export"_s},
        {u"kit"_s},
        {u"shell"_s},
        {u"features"_s},
        {u"entry"_s},
    };
    for (int rank = 0; rank < order.size(); ++rank) {
        if (order[rank].contains(layer))
            return rank;
    }
    return -1;
}

GuiHeaders::GuiHeaders(const QString& qtIncludeRoot)
{
    // The usual ones, so the check holds where Qt's GUI headers are not installed.
    for (const char* name :
         {"QWidget",   "QApplication", "QGuiApplication", "QPainter",         "QPainterPath", "QColor",
          "QFont",     "QFontMetrics", "QIcon",           "QPixmap",          "QImage",       "QPen",
          "QBrush",    "QPalette",     "QKeyEvent",       "QMouseEvent",      "QPaintEvent",  "QLabel",
          "QLayout",   "QBoxLayout",   "QVBoxLayout",     "QHBoxLayout",      "QPushButton",  "QLineEdit",
          "QScreen",   "QWindow",      "QClipboard",      "QDesktopServices", "QValidator",   "QAction",
          "QShortcut", "QKeySequence", "QCursor",         "QTextDocument"})
        m_names.insert(QString::fromLatin1(name));
    if (qtIncludeRoot.isEmpty())
        return;
    for (const char* module : {"QtGui", "QtWidgets", "QtSvg", "QtSvgWidgets", "QtCharts", "QtPrintSupport",
                               "QtPdfWidgets", "QtOpenGL", "QtOpenGLWidgets"}) {
        const QDir dir(qtIncludeRoot + u'/' + QString::fromLatin1(module));
        // Class headers only (QWidget, not qwidget.h, which QtCore has its own kind of too).
        for (const QString& name : dir.entryList(QDir::Files))
            if (!name.isEmpty() && name.front() == u'Q' && !name.contains(u'.'))
                m_names.insert(name);
    }
}

bool GuiHeaders::isGui(const QString& bracketed) const
{
    static const QRegularExpression module(
        uR"(^Qt(Gui|Widgets|Svg|SvgWidgets|Charts|PrintSupport|PdfWidgets|OpenGL|OpenGLWidgets)(/|$))"_s);
    return module.match(bracketed).hasMatch() || m_names.contains(bracketed);
}

const std::vector<Rule>& rules()
{
    static const std::vector<Rule> all{
        {u"the kit and the shell know no feature"_s,
         [](const Place& file) { return file.layer == u"kit" || file.layer == u"shell"; },
         [](const Place&, const Include& inc, const GuiHeaders&) {
             return !inc.angled && placeOf(inc.path).layer == u"features";
         }},
        {u"a feature reaches another only through its logic or the shell's registry"_s,
         [](const Place& file) { return file.layer == u"features"; },
         [](const Place& file, const Include& inc, const GuiHeaders&) {
             if (inc.angled)
                 return false;
             const Place target = placeOf(inc.path);
             return target.layer == u"features" && target.feature != file.feature && target.half != u"logic";
         }},
        {u"a feature's logic is headless: no widgets, no kit, no shell, no screens"_s,
         [](const Place& file) { return file.layer == u"features" && file.half == u"logic"; },
         [](const Place&, const Include& inc, const GuiHeaders& gui) {
             if (inc.angled)
                 return gui.isGui(inc.path);
             const Place target = placeOf(inc.path);
             return target.layer == u"theme" || target.layer == u"kit" || target.layer == u"shell"
                    || (target.layer == u"features" && target.half != u"logic");
         }},
        {u"a headless layer uses neither widgets nor the interface layers"_s,
         [](const Place& file) { return headlessLayers().contains(file.layer); },
         [](const Place&, const Include& inc, const GuiHeaders& gui) {
             if (inc.angled)
                 return gui.isGui(inc.path);
             return isInterfaceLayer(placeOf(inc.path).layer);
         }},
        {u"a layer includes only its own or lower layers"_s, [](const Place& file) { return rankOf(file.layer) >= 0; },
         [](const Place& file, const Include& inc, const GuiHeaders&) {
             return !inc.angled && rankOf(placeOf(inc.path).layer) > rankOf(file.layer);
         }},
    };
    return all;
}

QString Violation::text() const
{
    return file + u':' + QString::number(line) + u": " + rule + u" (includes " + include + u')';
}

std::vector<Violation> check(const QString& appRoot, const GuiHeaders& gui)
{
    std::vector<Violation> out;
    const QDir root(appRoot);
    QStringList files;
    QDirIterator it(appRoot, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << root.relativeFilePath(it.next());
    files.sort();
    for (const QString& relative : files) {
        const Place place = placeOf(relative);
        for (const Include& inc : includesOf(root.filePath(relative))) {
            for (const Rule& rule : rules()) {
                if (rule.watches(place) && rule.refuses(place, inc, gui)) {
                    const QString shown = inc.angled ? u'<' + inc.path + u'>' : u'"' + inc.path + u'"';
                    out.push_back({relative, inc.line, rule.name, shown});
                }
            }
        }
    }
    return out;
}

} // namespace layout
