/*
 * Walks the application's source tree and gathers every breach of its architecture: includes that
 * cross a layer or feature boundary, cycles among the declared feature dependencies, and lines of
 * source that a text check refuses. check() drives the run: it lists the files, reads the
 * declarations in CMakeLists.txt, then passes each file through the text checks that fit its place
 * and its includes through the table of rules. Those choices rest on placeOf, which reads layer,
 * feature and half from a path, so paths must be relative to the application's root. Findings
 * collect in one vector, and none of them ends the run.
 */
#include "include_rules.h"

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "support/file_bytes.h"

namespace layout {

using namespace Qt::StringLiterals;

// Declared ahead because placeOf calls it before its definition. It leaves the path of the result
// unset; placeOf fills that in, so callers go through placeOf.
Place placeInTree(const QString& path);

namespace {

// The lines of the file at `path` as QFile::readLine gives them (each with its line break), none
// when it cannot be read (read whole: support/file_bytes.h says why).
QStringList linesOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened counts as one without lines, so the checks built on this find
    // nothing in it and report no error of their own.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return kvtest::fileLines(file);
}

// The workspace context's own move: showing another of its tabs.
const QStringList kWorkspaceSignals{u"openRequested"_s};

// Layers that must build without widgets. The rule for headless layers watches exactly these, so a
// new layer of that kind has to be added here as well as to the order in rankOf.
const QStringList& headlessLayers()
{
    static const QStringList layers{u"util"_s,     u"l10n"_s,    u"models"_s,  u"services"_s,
                                    u"security"_s, u"session"_s, u"offline"_s, u"local_export"_s};
    return layers;
}

// Layers whose headers draw or hold widgets.
bool isInterfaceLayer(const QString& layer)
{
    // The entry layer is not among them: a lower layer that includes it is refused by the order of
    // the layers, where entry stands highest.
    return layer == u"theme" || layer == u"kit" || layer == u"shell" || layer == u"features" || layer == u"mobile";
}

std::vector<Include> includesOf(const QString& path)
{
    std::vector<Include> found;
    // Only blanks may stand before the #, so a directive behind "//" does not match. The first
    // group keeps the opening mark, which tells angle brackets from quotes, and the second the
    // path: "# include" with QWidget in angle brackets gives the path QWidget and angled true.
    static const QRegularExpression directive(uR"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"_s);
    int line = 0;
    for (const QString& text : linesOf(path)) {
        ++line;
        const QRegularExpressionMatch m = directive.match(text);
        if (m.hasMatch())
            found.push_back({line, m.captured(2).trimmed(), m.captured(1) == u"<"});
    }
    return found;
}

// An include of the tree written relative to the file ("../../vat/ui/vat_view.h") or with angle
// brackets (<features/vat/ui/vat_view.h>) is judged as the quoted path from the application's
// root that it stands for.
Include asTreePath(const QString& relative, Include inc)
{
    // Takes the including file's folder as the base. From features/books/ui/entries_view.cpp,
    // "../../vat/ui/vat_view.h" becomes features/books/ui/../../vat/ui/vat_view.h, which cleanPath
    // folds to features/vat/ui/vat_view.h. Without this step placeOf would see ".." as the first
    // folder and find no layer, and no rule would refuse the include.
    if (inc.path.startsWith(u"./") || inc.path.startsWith(u"../")) {
        inc.path = QDir::cleanPath(QFileInfo(relative).path() + u'/' + inc.path);
        // The rules read an angled include as a header from outside the tree, so the mark has to
        // go once the path is known to lie inside.
        inc.angled = false;
    } else if (inc.angled && !placeOf(inc.path).layer.isEmpty()) {
        // A Qt header keeps its brackets: neither QWidget nor QtGui/QColor begins with a folder
        // that placeOf knows, so its layer is empty and the rules ask GuiHeaders about it instead.
        inc.angled = false;
    }
    return inc;
}

// A cycle in the declared graph, reported once at the declaration that closes it.
void checkFeatureGraph(const DeclaredFeatures& declared, std::vector<Violation>& out)
{
    // A feature missing from the map reads as 0, not visited yet. Telling 1 from 2 is what
    // separates a cycle from a shared dependency: if a and b both depend on c, the second visit
    // finds c at 2 and reports nothing.
    QMap<QString, int> state; // 1: on the path, 2: done
    QStringList path;
    // A std::function rather than auto, because the lambda calls itself by name. A dependency that
    // has no declaration of its own gives an empty list, so it is visited and marked done without
    // a finding.
    std::function<void(const QString&)> visit = [&](const QString& feature) {
        state[feature] = 1;
        path << feature;
        for (const QString& next : declared.depends.value(feature)) {
            if (state.value(next) == 1) {
                // The part of the path from the repeated feature on is the cycle; what led to it
                // is left out. With the path a, b, c and c depending on b, the text is "b -> c ->
                // b" and the line is that of c's declaration. A feature that depends on itself
                // gives "a -> a".
                const QStringList cycle = path.mid(path.indexOf(next)) << next;
                out.push_back({u"CMakeLists.txt"_s, declared.line.value(feature),
                               u"the declared feature dependencies have no cycle"_s, cycle.join(u" -> ")});
            } else if (state.value(next) == 0) {
                visit(next);
            }
        }
        // Leaves the path before it is marked done, so the path holds exactly the features at
        // state 1 and indexOf above finds its target.
        path.removeLast();
        state[feature] = 2;
    };
    // Each feature is tried as a start, since one that nothing depends on would not be reached
    // from another. Those already done are passed over, so each is visited once.
    for (auto it = declared.depends.cbegin(); it != declared.depends.cend(); ++it)
        if (state.value(it.key()) == 0)
            visit(it.key());
}

void checkSingletons(const QString& path, const QString& relative, std::vector<Violation>& out)
{
    // Takes a static member that answers a reference or a pointer and has no parameters: "static
    // ThemeHub& instance();" captures ThemeHub. The captured class name alone is looked up in the
    // list, whatever header it stands in.
    static const QRegularExpression declaration(
        uR"(^\s*static\s+([A-Za-z_][A-Za-z_0-9]*)\s*[&*]\s*instance\s*\(\s*\))"_s);
    int line = 0;
    for (const QString& text : linesOf(path)) {
        ++line;
        const QRegularExpressionMatch m = declaration.match(text);
        if (m.hasMatch() && !allowedSingletons().contains(m.captured(1)))
            out.push_back({relative, line, u"no new process-wide instance() beside the listed ones"_s,
                           m.captured(1) + u"::instance()"_s});
    }
}

// A line without its comment: from "//" that does not follow a ':' (a web address in a string).
QString withoutComment(const QString& line)
{
    // The first group holds the character before the slashes, and its length is added back when
    // cutting so that this character survives. In "a; // b" the match starts at the blank at 2
    // with a group of length 1, so the text is cut to 3 characters, "a; ".
    static const QRegularExpression comment(uR"((^|[^:])//.*$)"_s);
    QString text = line;
    const QRegularExpressionMatch m = comment.match(text);
    if (m.hasMatch())
        text.truncate(m.capturedStart() + m.capturedLength(1));
    return text;
}

void checkFeatureSource(const QString& path, const QString& relative, std::vector<Violation>& out)
{
    // The patterns are compiled once for the whole run, on the first call, since every line of
    // every feature file is matched against all of them.
    static const std::vector<std::pair<QString, QRegularExpression>> compiled = [] {
        std::vector<std::pair<QString, QRegularExpression>> list;
        for (const SourceRule& rule : featureSourceRules())
            list.emplace_back(rule.name, QRegularExpression(rule.pattern));
        return list;
    }();
    int line = 0;
    bool inBlockComment = false;
    // Taken by value because the comments are cut out of it in place. String literals stay, as a
    // colour written inside one is among the things the rules look for.
    for (QString text : linesOf(path)) {
        ++line;
        if (inBlockComment) {
            const qsizetype end = text.indexOf(u"*/");
            if (end < 0)
                continue;
            // What follows the end of the comment on the same line is code again and goes through
            // the rest of the checks.
            text = text.mid(end + 2);
            inBlockComment = false;
        }
        // Comments closed on the line go; one left open hides the rest of the line and what follows.
        for (qsizetype start = text.indexOf(u"/*"); start >= 0; start = text.indexOf(u"/*", start)) {
            const qsizetype end = text.indexOf(u"*/", start + 2);
            if (end < 0) {
                text.truncate(start);
                inBlockComment = true;
                break;
            }
            text.remove(start, end + 2 - start);
        }
        text = withoutComment(text);
        // One finding for each rule and line at most, showing the first match. Rules that share a
        // name still count apart, so a line that matches both colour patterns is reported twice.
        for (const auto& [name, pattern] : compiled) {
            const QRegularExpressionMatch m = pattern.match(text);
            if (m.hasMatch())
                out.push_back({relative, line, name, m.captured(0).trimmed()});
        }
    }
}

// The text of a line outside its comments ("//" to the end, "/* ... */" across lines), with
// the string literals left whole.
QString codeOf(const QString& line, bool& inBlock)
{
    QString code;
    bool inString = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
        if (inBlock) {
            if (c == u'*' && next == u'/') {
                inBlock = false;
                // Steps over the slash, which would otherwise count as code and could pair with a
                // slash after it to form a "//".
                ++i;
            }
            continue;
        }
        if (inString) {
            code += c;
            // An escape is copied together with the character after it, so an escaped quote does
            // not end the literal and an escaped backslash before the closing quote does not hide
            // that quote.
            if (c == u'\\' && i + 1 < line.size())
                code += line.at(++i);
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'/' && next == u'/')
            break;
        if (c == u'/' && next == u'*') {
            inBlock = true;
            ++i;
            continue;
        }
        // The inner loop stops on the closing quote and the outer loop's step passes it. Were the
        // literal kept, the double quote in a character literal would open a string here and a
        // later comment on the line would be read as code.
        if (c == u'\'') {
            // A character literal ('"' among them) stays out of the text.
            for (++i; i < line.size() && line.at(i) != u'\''; ++i)
                if (line.at(i) == u'\\')
                    ++i;
            continue;
        }
        if (c == u'"')
            inString = true;
        code += c;
    }
    return code;
}

// Each line of the file at `path` as `codeOf` gives it, with its number.
void eachCodeLine(const QString& path, const std::function<void(int line, const QString& code)>& visit)
{
    // Lives outside the loop so that a block comment opened on one line still hides the next. Each
    // line is visited, even one left empty, which keeps the numbers in step with the file.
    bool inBlock = false;
    int line = 0;
    for (const QString& text : linesOf(path))
        visit(++line, codeOf(text, inBlock));
}

// A static object that is not constant: one for the whole process, whatever the function or
// class it is declared in ("static QHash<QString, QImage> drawn;", "inline static int count = 0;").
void checkStatics(const QString& path, const QString& relative, std::vector<Violation>& out)
{
    // The look-ahead turns away const, constexpr, constinit and void right after static. The name
    // must be followed by "=", "{" or ";", with an array's brackets allowed between, so a function
    // such as "static int count(int a);" does not match, while "static QHash<QString, QImage>
    // drawn;" gives the name drawn.
    static const QRegularExpression declaration(
        uR"(^\s*(?:inline\s+)?static\s+(?:inline\s+)?(?!const\b|constexpr\b|constinit\b|void\b)[A-Za-z_][\w:]*(?:\s*<[^;=]*>)?\s*[*&]?\s*([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*(?:=|\{|;))"_s);
    const auto& allowed = allowedStatics();
    eachCodeLine(path, [&](int line, const QString& code) {
        const QRegularExpressionMatch m = declaration.match(code);
        if (!m.hasMatch())
            return;
        const QString name = m.captured(1);
        // File and name must both agree: a name allowed in one file is still refused in another,
        // and a listed file that is moved or renamed needs its entry changed too.
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&](const AllowedStatic& a) { return a.file == relative && a.name == name; }))
            out.push_back({relative, line, u"a process-wide static is one of the listed ones, each with its reason"_s,
                           u"static "_s + name});
    });
}

// A string literal that reads as a path of the service: "/", a word of lower-case letters
// and hyphens, then "/" or the literal's end ("/journals", "/companies/", "/sync/push"; not
// "/", "/{id}", "/kestravon_offline" nor "/.write_check").
void checkServicePaths(const QString& path, const QString& relative, std::vector<Violation>& out)
{
    // Takes an escaped pair as one unit, so an escaped quote does not end the literal. If it did,
    // the pairing of quotes would slip and the text between two literals would be read as a
    // literal. This needs codeOf to have left the literals whole and taken character literals out.
    static const QRegularExpression literal(uR"re("((?:[^"\\]|\\.)*)")re"_s);
    static const QRegularExpression servicePath(uR"(^/[a-z][a-z-]*(/|$))"_s);
    eachCodeLine(path, [&](int line, const QString& code) {
        // Goes through every literal of the line, so two service paths on one line give two
        // findings.
        for (QRegularExpressionMatchIterator it = literal.globalMatch(code); it.hasNext();) {
            const QString text = it.next().captured(1);
            if (servicePath.match(text).hasMatch())
                out.push_back({relative, line,
                               u"the offline engine names no service path: a feature declares its own in its "
                               u"offline contract"_s,
                               u'"' + text + u'"'});
        }
    });
}

// The shell's seams it keeps closed: it names only the screens it opens itself (a feature's
// screen is named in that feature's logic/), and the workspace context it hands the views has no
// signal for a feature's event (the features declare their events as types in their logic/ and
// publish them through the context).
void checkShellSeams(const QString& path, const QString& relative, std::vector<Violation>& out)
{
    // Takes the short form and the nested one, "namespace screen_names" as well as "namespace
    // shell::screen_names". The region then lasts until a line whose first character after blanks
    // is a closing brace, so the constants inside are expected to stand without such a line
    // between them.
    static const QRegularExpression screenNames(uR"(\bnamespace\s+(?:\w+::)*screen_names\b)"_s);
    static const QRegularExpression screenName(uR"(\bconstexpr\s+QStringView\s+(\w+)\s*=)"_s);
    static const QRegularExpression signal(uR"(^\s*void\s+(\w+)\s*\()"_s);
    // An access label such as "public:" or "private slots:" matches as well, because each of them
    // ends the list of signals.
    static const QRegularExpression section(uR"(^\s*(Q_SIGNALS|signals|public|protected|private)\b[^:]*:)"_s);
    const bool context = relative.endsWith(u"/workspace_context.h");
    bool inScreenNames = false;
    bool inSignals = false;
    eachCodeLine(path, [&](int line, const QString& code) {
        if (screenNames.match(code).hasMatch())
            inScreenNames = true;
        else if (code.trimmed().startsWith(u'}'))
            inScreenNames = false;
        if (inScreenNames) {
            const QRegularExpressionMatch m = screenName.match(code);
            // It is the constant's identifier that is compared with the list, not the string it
            // holds: "constexpr QStringView login = ..." is looked up as login.
            if (m.hasMatch() && !shellScreenNames().contains(m.captured(1)))
                out.push_back({relative, line,
                               u"the shell names only the screens it opens itself: a feature names its own in "
                               u"its logic/"_s,
                               m.captured(1)});
        }
        // Signals are judged in the workspace context's header alone; for the shell's other files
        // the work on the line ends here.
        if (!context)
            return;
        // A label line only switches the state and is not itself read as a signal. After
        // "Q_SIGNALS:" each line that starts with void and a name is compared with the allowed
        // signals, until the next label such as "private:" switches it off.
        if (const QRegularExpressionMatch m = section.match(code); m.hasMatch())
            inSignals = m.captured(1) == u"Q_SIGNALS" || m.captured(1) == u"signals";
        else if (inSignals) {
            const QRegularExpressionMatch v = signal.match(code);
            if (v.hasMatch() && !kWorkspaceSignals.contains(v.captured(1)))
                out.push_back({relative, line,
                               u"the workspace context has no signal for a feature's event: the feature "
                               u"declares an event type in its logic/ and publishes it through the context"_s,
                               v.captured(1)});
        }
    });
}

// A function of a feature's ui/ that makes a label of its own beside the kit's factory: a
// definition at the start of a line answering `QLabel*` (a class's members are not read).
void checkLabelHelpers(const QString& path, const QString& relative, std::vector<Violation>& out)
{
    // No blanks are allowed at the start, which is what leaves out the indented members of a
    // class. In a header only a line that begins with inline counts, so a bare prototype there is
    // passed over.
    static const QRegularExpression helper(uR"(^(?:static\s+)?(?:inline\s+)?QLabel\s*\*\s*(\w+)\s*\()"_s);
    const auto& allowed = allowedLabelHelpers();
    eachCodeLine(path, [&](int line, const QString& code) {
        const QRegularExpressionMatch m = helper.match(code);
        if (!m.hasMatch() || (relative.endsWith(u".h") && !code.startsWith(u"inline")))
            return;
        const QString name = m.captured(1);
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&](const AllowedLabelHelper& a) { return a.file == relative && a.name == name; }))
            out.push_back({relative, line,
                           u"a feature makes its labels with the kit's factory (kit/controls/styled_label.h)"_s,
                           name + u"()"_s});
    });
}

// The position just past the bracket that closes the one at `open` ('{' or '('), or -1.
qsizetype pastClosing(const QString& text, qsizetype open)
{
    // The character at open must be one of the two opening brackets, as anything else is treated
    // like a round one. Only that kind of bracket is counted, so the text must come with comments,
    // string contents and character literals already removed. For "{a{b}}" from 0 the depth goes
    // 1, 2, 1, 0 and the answer is 6.
    const QChar opening = text.at(open);
    const QChar closing = opening == u'{' ? u'}' : u')';
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text.at(i) == opening)
            ++depth;
        else if (text.at(i) == closing && --depth == 0)
            return i + 1;
    }
    return -1;
}

// A screen's try block that catches the service's failure and nothing wider: an answer the
// records cannot read (or any other failure) would leave the screen busy. Comments and the
// insides of string literals are not read.
void checkScreenCatches(const QString& path, const QString& relative, std::vector<Violation>& out)
{
    // Each literal is emptied to a bare pair of quotes. A brace or a "catch (" inside one would
    // otherwise upset the counting of brackets or pass for code.
    static const QRegularExpression literal(uR"re("(?:[^"\\]|\\.)*")re"_s);
    QString text;
    bool inBlock = false;
    for (const QString& line : linesOf(path)) {
        QString code = codeOf(line, inBlock);
        code.replace(literal, u"\"\""_s);
        // A line cut by a "//" comment loses its end: every line keeps exactly one.
        if (!code.endsWith(u'\n'))
            code += u'\n';
        text += code;
    }
    static const QRegularExpression tryBlock(uR"(\btry\s*\{)"_s);
    // The \G ties the match to the offset it is given, so only a catch that follows the previous
    // block directly belongs to this try. A plain search would run on and take the handlers of a
    // later one.
    static const QRegularExpression handler(uR"(\G\s*catch\s*\()"_s);
    static const QRegularExpression service(uR"(\bApiException\b)"_s);
    static const QRegularExpression wide(uR"(\bstd::exception\b|^\(\s*\.\.\.\s*\)$)"_s);
    static const QRegularExpression rethrow(uR"(\bthrow\s*;)"_s);
    // Positions are offsets into the joined text: start is the opening brace of the try body, end
    // is just past its closing brace or -1 when it has none, and serviceAt is the bracket of the
    // first handler that names ApiException, -1 for none. wider tells that some handler takes
    // everything and does not throw it on.
    struct TryBlock {
        qsizetype start = 0;
        qsizetype end = 0;
        qsizetype serviceAt = -1;
        bool wider = false;
    };
    std::vector<TryBlock> blocks;
    for (auto it = tryBlock.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        TryBlock block;
        block.start = m.capturedEnd() - 1;
        block.end = pastClosing(text, block.start);
        qsizetype at = block.end;
        // Follows the chain of handlers, with at moving just past each handler's body. An unclosed
        // body sets it to -1, which ends the loop, and position 0 cannot come up since a block's
        // end lies after its start.
        while (at > 0) {
            const QRegularExpressionMatch h = handler.match(text, at);
            if (!h.hasMatch())
                break;
            const qsizetype open = h.capturedEnd() - 1;
            const qsizetype close = pastClosing(text, open);
            if (close < 0)
                break;
            // The declaration keeps its round brackets, which the pattern for "(...)" relies on to
            // match the whole of it. It is simplified first, so a declaration broken over lines is
            // judged like one on a single line.
            const QString declaration = text.mid(open, close - open);
            const qsizetype body = text.indexOf(u'{', close);
            at = body < 0 ? -1 : pastClosing(text, body);
            if (service.match(declaration).hasMatch() && block.serviceAt < 0)
                block.serviceAt = open;
            // A wide handler that throws the failure on only hands it to the log, not the user.
            if (wide.match(declaration.simplified()).hasMatch() && at > 0
                && !rethrow.match(text.mid(body, at - body)).hasMatch())
                block.wider = true;
        }
        blocks.push_back(block);
    }
    for (const TryBlock& block : blocks) {
        if (block.serviceAt < 0 || block.wider)
            continue;
        // What the inner block lets through, an outer one that catches everything takes.
        const bool covered = std::any_of(blocks.begin(), blocks.end(), [&](const TryBlock& outer) {
            // The comparison is with the outer try's body, whose end comes before its handlers. A
            // block inside the body is covered; one inside an outer handler starts after that end
            // and is not, because an exception leaving a handler is not caught by its sibling
            // handlers.
            return outer.wider && outer.start < block.start && block.end > 0 && block.end <= outer.end;
        });
        if (!covered)
            out.push_back({relative, int(text.left(block.serviceAt).count(u'\n')) + 1,
                           u"a screen catches every failure of what it runs (util/screen_action.h), not the "
                           u"service's alone"_s,
                           u"catch (const ApiException&)"_s});
    }
}

} // namespace

// Identifiers of the screens the shell may name, compared by checkShellSeams. An entry belongs
// here only if the shell itself opens the screen.
const QStringList& shellScreenNames()
{
    // The home screens and the start animation, which the root view chooses between, and what a
    // sign-on link or a sign-in waiting for this device's approval opens before any feature's
    // screen is shown.
    static const QStringList names{u"login"_s, u"passwordChange"_s, u"companies"_s, u"splash"_s,
                                   u"sso"_s,   u"approveLogin"_s};
    return names;
}

const std::vector<AllowedLabelHelper>& allowedLabelHelpers()
{
    // Each entry gives the file, relative to the application's root, the function's name, and why
    // the kit's factory does not serve. checkLabelHelpers compares the first two exactly, so a
    // helper that is renamed or moved is reported until its entry follows.
    static const std::vector<AllowedLabelHelper> helpers{
        {u"features/vat/ui/vat_view.cpp"_s, u"vatChip"_s, u"a status chip: tinted ground, rounded, padded"_s},
        {u"features/vat/ui/biztax_view.cpp"_s, u"biztaxChip"_s, u"a status chip: tinted ground, rounded, padded"_s},
        {u"features/vat/ui/peppol_parts.cpp"_s, u"iconLabel"_s, u"an icon, not a text"_s},
        {u"features/agenda/ui/agenda_sidebar.cpp"_s, u"heading"_s,
         u"a sidebar heading in the inherited face at its own size, inset to the calendars"_s},
        {u"features/dossiers/ui/company_lookup_field.cpp"_s, u"chip"_s, u"an outlined chip"_s},
        {u"features/compliance/ui/audit_trail_view.cpp"_s, u"label"_s,
         u"a text of the trail that may shrink to nothing in its column"_s},
        {u"features/compliance/ui/audit_trail_view.cpp"_s, u"cell"_s,
         u"an elided cell that names itself whole in a delayed tip"_s},
        {u"features/exports/ui/exports_view.cpp"_s, u"iconLabel"_s, u"an icon, not a text"_s},
        {u"features/fiduciary/ui/fidu_kit.cpp"_s, u"fiduRefusal"_s, u"a refusal note, hidden until the form refuses"_s},
        {u"features/signin/ui/login_approval_screen.cpp"_s, u"iconLabel"_s, u"an icon, not a text"_s},
        {u"features/integrations/ui/partner/brevalund_document_history.cpp"_s, u"historyPill"_s,
         u"a status chip: tinted ground, rounded, padded"_s},
        {u"features/integrations/ui/partner/brevalund_document_history.cpp"_s, u"struck"_s,
         u"strikes a reverted line through"_s},
        {u"features/integrations/ui/overview_panel.cpp"_s, u"txt"_s,
         u"a cell of the overview table, made from its Cell"_s},
        {u"features/imports/ui/import_review_dialog.cpp"_s, u"revSectionTitle"_s,
         u"a section title with its own margins"_s},
        {u"features/imports/ui/import_review_dialog.cpp"_s, u"revIcon"_s, u"an icon, not a text"_s},
        {u"features/sync/ui/sync_panel.cpp"_s, u"syncPanelIcon"_s, u"an icon, not a text"_s},
        {u"features/sync/ui/offline_settings_card.cpp"_s, u"offlineCardWords"_s,
         u"puts its text afresh when the language changes"_s},
        {u"features/help/ui/help_centre_panel.cpp"_s, u"homeHeading"_s,
         u"a section heading in spaced capitals with its own margins"_s},
        {u"features/help/ui/about_panel.cpp"_s, u"pill"_s, u"a bordered pill"_s},
        {u"features/help/ui/shortcuts_dialog.cpp"_s, u"keycap"_s, u"a key cap"_s},
        {u"features/dashboard/ui/fixed_assets_view.cpp"_s, u"statusChip"_s,
         u"a status chip: tinted ground, rounded, padded"_s},
        {u"features/account_security/ui/account_deletion_flow.cpp"_s, u"notice"_s, u"a tinted, bordered notice box"_s},
        {u"features/account_security/ui/security_parts.cpp"_s, u"sessionTagLabel"_s, u"a tag chip"_s},
        {u"features/account_security/ui/profile_dialog.cpp"_s, u"profileRowIcon"_s, u"an icon, not a text"_s},
        {u"features/messenger/ui/messenger_tips_band.cpp"_s, u"tipLine"_s, u"a tip's row, laid out with its icon"_s},
        {u"features/books/ui/entries_view.cpp"_s, u"entriesBadge"_s,
         u"a status chip: tinted ground, rounded, padded"_s},
        {u"features/books/ui/history_view.cpp"_s, u"historyIconLabel"_s, u"an icon, not a text"_s},
        {u"features/documents/ui/document_list_row.cpp"_s, u"headerLabel"_s,
         u"an elided column heading in spaced capitals that follows the language"_s},
        {u"features/documents/ui/duplicate_visuals.cpp"_s, u"dupMenuLabel"_s,
         u"a menu row's text that lets the clicks through to its row"_s},
        {u"features/documents/ui/documents_export_dialog.cpp"_s, u"exportGlyph"_s, u"an icon, not a text"_s},
        {u"features/documents/ui/document_details.cpp"_s, u"detailsColouredLabel"_s,
         u"coloured through its palette as well, for the details' print"_s},
        {u"features/documents/ui/document_details.cpp"_s, u"detailsIcon"_s, u"an icon, not a text"_s},
    };
    return helpers;
}

const std::vector<SourceRule>& featureSourceRules()
{
    // Each rule pairs the text that is reported with the pattern searched in every line once its
    // comments are gone. The number patterns want a digit or 0x as the first argument, so
    // QColor(21, 128, 61) is refused while QColor(base) passes.
    static const std::vector<SourceRule> rules{
        // "#B45309" in a string, QColor(21, 128, 61), QColor{0x15, ...}, fromRgb(a)(0x...), 0xFF15803D.
        {u"a feature takes its colours from the palette or a tone of the theme"_s,
         uR"("[^"]*#(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})\b|\bQColor\s*(?:\w+\s*)?[({]\s*(?:0x|\d)|\bfromRgb[aF]?\s*\(\s*(?:0x|\d)|\bqRgba?\s*\(|\b0x(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})\b)"_s},
        // Qt's named colours (Qt::darkRed, Qt::white) and colours made from their parts by another
        // model (QColor::fromHsl(0, 80, 40)).
        {u"a feature takes its colours from the palette or a tone of the theme"_s,
         uR"(\bQt::(?:white|black|red|darkRed|green|darkGreen|blue|darkBlue|cyan|darkCyan|magenta|darkMagenta|yellow|darkYellow|gray|darkGray|lightGray|color0|color1)\b|\bfrom(?:Hsl|Hsv|Cmyk)F?\s*\()"_s},
        {u"a feature sets style sheets only through the theme's helpers"_s, uR"(\bsetStyleSheet\s*\()"_s},
    };
    return rules;
}

// Reads the kv_feature calls as text, without running CMake. If the file cannot be opened the
// result is empty, and checkFeatureGraph then has nothing to visit.
DeclaredFeatures readDeclaredFeatures(const QString& appRoot)
{
    DeclaredFeatures declared;
    QFile file(appRoot + u"/CMakeLists.txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        return declared;
    QString text = QString::fromUtf8(file.readAll());
    // Comments out, lines kept, so a declaration keeps its line number.
    static const QRegularExpression comment(uR"(#[^\n]*)"_s);
    // Has to come before the calls are searched: a closing bracket in a comment would end a call
    // early, and a call that is commented out would be taken for a declaration. The pattern stops
    // at the line break, which is why the lines keep their count.
    text.replace(comment, QString());
    // The class of everything but a closing bracket takes line breaks too, so a call spread over
    // several lines is read whole.
    static const QRegularExpression call(uR"(\bkv_feature\s*\(([^)]*)\))"_s);
    static const QRegularExpression space(uR"(\s+)"_s);
    static const QRegularExpression keyword(uR"(^[A-Z_]+$)"_s);
    for (auto it = call.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QStringList words = m.captured(1).split(space, Qt::SkipEmptyParts);
        QString name;
        QStringList depends;
        QString section;
        for (const QString& word : words) {
            // A word in capitals and underscores opens a section, and the words after it belong to
            // that section until the next one. "NAME books DEPENDS vat dossiers" gives the name
            // books and the dependencies vat and dossiers; words under any other keyword are
            // ignored, as is a second word after NAME.
            if (keyword.match(word).hasMatch()) {
                section = word;
            } else if (section == u"NAME" && name.isEmpty()) {
                name = word;
            } else if (section == u"DEPENDS") {
                depends << word;
            }
        }
        if (name.isEmpty())
            continue;
        // A second call with the same name replaces the first, both its dependencies and its line.
        declared.depends[name] = depends;
        declared.line[name] = int(text.left(m.capturedStart()).count(u'\n')) + 1;
    }
    return declared;
}

const QStringList& allowedSingletons()
{
    // Class names as checkSingletons captures them, without file or namespace. A class listed here
    // whose object is a non-constant static in a source file needs an entry in allowedStatics too,
    // since that check knows nothing of this list.
    static const QStringList classes{
        u"AppLocale"_s,         u"AppPreferences"_s,   u"BlurPolicy"_s,         u"CredentialVault"_s,
        u"DeviceIdentity"_s,    u"DeviceOwnerCheck"_s, u"FileSaver"_s,          u"GridLayoutStore"_s,
        u"HelpHints"_s,         u"LinkInbox"_s,        u"QxPanelBridge"_s,      u"Reachability"_s,
        u"RemoteAppConfig"_s,   u"SecureVault"_s,      u"ShortcutDispatcher"_s, u"SignInLinkHub"_s,
        u"SystemColorScheme"_s, u"ThemeHub"_s,         u"WindowInset"_s,
    };
    return classes;
}

const std::vector<AllowedStatic>& allowedStatics()
{
    // Builds the entry of a static that backs an instance() function and words its reason from the
    // owner: with ThemeHub it reads "the one object behind ThemeHub::instance()".
    const auto behind = [](const char* file, const char* name, const char* owner) {
        return AllowedStatic{QString::fromLatin1(file), QString::fromLatin1(name),
                             u"the one object behind "_s + QString::fromLatin1(owner) + u"::instance()"_s};
    };
    // Builds the entry of a cache of drawn pictures or measures, all with one shared reason. A
    // cache that holds anything belonging to a user does not fit that reason.
    const auto drawn = [](const char* file, const char* name) {
        return AllowedStatic{QString::fromLatin1(file), QString::fromLatin1(name),
                             u"pictures or measures drawn once per look and size: no user's data"_s};
    };
    static const std::vector<AllowedStatic> list{
        behind("util/app_preferences.cpp", "prefs", "AppPreferences"),
        behind("util/blur_policy.cpp", "policy", "BlurPolicy"),
        behind("util/help_hints.cpp", "hints", "HelpHints"),
        behind("util/remote_app_config.cpp", "config", "RemoteAppConfig"),
        behind("util/file_saver.cpp", "saver", "FileSaver"),
        behind("kit/controls/reachability.cpp", "reachability", "Reachability"),
        behind("kit/grid/grid_layout_store.cpp", "store", "GridLayoutStore"),
        behind("shell/window_inset.cpp", "window", "WindowInset"),
        behind("shell/shortcut_dispatcher.cpp", "dispatcher", "ShortcutDispatcher"),
        behind("theme/palette.cpp", "hub", "ThemeHub"),
        behind("theme/theme.cpp", "scheme", "SystemColorScheme"),
        behind("l10n/app_locale.cpp", "locale", "AppLocale"),
        {u"l10n/strings.cpp"_s, u"read"_s,
         u"the interface texts of each language asked for, read once from the resources"_s},
        {u"l10n/strings.cpp"_s, u"mutex"_s, u"guards those texts, which workers ask for too"_s},
        behind("security/signin_link_hub.cpp", "hub", "SignInLinkHub"),
        behind("security/secure_vault.cpp", "vault", "SecureVault"),
        behind("security/link_inbox.cpp", "inbox", "LinkInbox"),
        behind("security/panel_bridge.cpp", "bridge", "QxPanelBridge"),
        {u"util/preferences.cpp"_s, u"store"_s, u"the device's preferences file, read once for the run"_s},
        {u"util/loadable_module.cpp"_s, u"folder"_s,
         u"the one folder a test makes the modules be looked for in, empty in the program"_s},
        {u"util/loadable_module.cpp"_s, u"mutex"_s, u"guards that folder, which workers read too"_s},
        {u"util/preferences_sync.cpp"_s, u"live"_s,
         u"which synchronisers are alive, so that a late answer finds none that is gone"_s},
        {u"util/preferences_sync.cpp"_s, u"serials"_s, u"the numbers that tell synchronisers apart"_s},
        {u"services/http/http_client.cpp"_s, u"clients"_s,
         u"the clients alive, each ended once when the application quits"_s},
        {u"services/http/http_client.cpp"_s, u"watched"_s, u"the application whose end the clients hear"_s},
        {u"services/cloud_sync_io.cpp"_s, u"queues"_s,
         u"one queue per folder on this disk, so that two runs never write the same files"_s},
        {u"kit/navigation/help_link.cpp"_s, u"opener"_s, u"how help pages open on this desktop"_s},
        {u"kit/controls/remote_image.cpp"_s, u"loader"_s,
         u"the loader of images from the service's addresses: no token, one cache of public pictures"_s},
        {u"kit/dialogs/alert_dialog.cpp"_s, u"inset"_s, u"the window's inset the dialogs keep clear of"_s},
        {u"kit/grid/data_grid.cpp"_s, u"timer"_s, u"the run's clock for double clicks"_s},
        {u"app_entry.cpp"_s, u"shown"_s, u"the one start-up failure dialog of the run"_s},
        {u"shell/app_lock_gate.cpp"_s, u"lock"_s, u"the app lock of this machine"_s},
        {u"shell/app_lock_gate.cpp"_s, u"shown"_s, u"whether the lock screen covers the one window"_s},
        {u"theme/theme.cpp"_s, u"applied"_s, u"the style sheet the application wears"_s},
        {u"security/device_owner_check.cpp"_s, u"polkit"_s, u"this machine's owner check"_s},
        {u"features/dossiers/logic/lookup_state.cpp"_s, u"entries"_s,
         u"the service's reference lists (legal forms, lookups by country), the same for every user"_s},
        {u"features/dossiers/logic/lookup_state.cpp"_s, u"labels"_s,
         u"the labels of activity codes, the same for every user"_s},
        {u"features/signin/ui/password_reset.cpp"_s, u"taken"_s,
         u"the reset link of the launch, taken once in the run"_s},
        {u"features/imports/logic/import_lines.cpp"_s, u"counter"_s, u"the run's numbers for new lines"_s},
        {u"features/third_parties/ui/party_marks.cpp"_s, u"language"_s,
         u"the language the cached labels below are in"_s},
        {u"features/third_parties/ui/party_marks.cpp"_s, u"labels"_s, u"the two kinds' labels in that language"_s},
        drawn("kit/controls/drawn_looks.cpp", "drawn"),
        drawn("kit/icons/country_flag.cpp", "cache"),
        drawn("kit/icons/intra_eu_vat_badge.cpp", "drawn"),
        drawn("features/third_parties/ui/third_party_rows.cpp", "drawn"),
        drawn("features/third_parties/ui/party_marks.cpp", "widths"),
        drawn("features/third_parties/ui/party_marks.cpp", "drawn"),
    };
    return list;
}

// Works on the text alone and never asks the disk, so it serves for a file of the tree and for the
// path in an include alike. A path that belongs to no layer gives an empty layer, which the rules
// take as lying outside the tree.
Place placeOf(const QString& path)
{
    Place place = placeInTree(path);
    place.path = QDir::cleanPath(path);
    return place;
}

Place placeInTree(const QString& path)
{
    const QStringList parts = QDir::cleanPath(path).split(u'/');
    if (parts.isEmpty())
        return {};
    const QString& first = parts.front();
    // A file directly in the root has a place only when its name starts with "app_entry.". That is
    // also why a bare header name such as QWidget is given no layer.
    if (parts.size() == 1)
        return first.startsWith(u"app_entry.") ? Place{u"entry"_s, {}, {}} : Place{};
    if (first == u"features") {
        // The half is simply the third part of the path: features/vat/ui/vat_view.h gives vat and
        // ui, and deeper folders change nothing. For a file directly in the feature's folder it is
        // the file's own name, which is neither logic nor ui, so other features may not include
        // it.
        Place place{first, parts.size() > 1 ? parts[1] : QString(), parts.size() > 2 ? parts[2] : QString()};
        return place;
    }
    // The phone layout: one folder at the features' level, with its own logic/ and ui/.
    if (first == u"mobile")
        return {first, {}, parts.size() > 2 ? parts[1] : QString()};
    // The remaining layers are recognised by having a rank, so a new top-level folder stays
    // unknown to all the include rules until it is added to the order in rankOf.
    if (rankOf(first) >= 0)
        return {first, {}, {}};
    return {};
}

int rankOf(const QString& layer)
{
    // Lowest first; layers in one row share a rank and may include each other as far as this order
    // goes. Narrower rules then part some of them: util and theme share rank 0, yet util is
    // headless and may not include theme, and features and mobile share a rank though no feature
    // may include mobile.
    static const QList<QStringList> order{
        {u"util"_s, u"l10n"_s, u"theme"_s},
        {u"models"_s},
        {u"services"_s, u"security"_s},
        {u"session"_s},
        {u"offline"_s, u"local_export"_s},
        {u"kit"_s},
        {u"shell"_s},
        {u"features"_s, u"mobile"_s},
        {u"entry"_s},
    };
    for (int rank = 0; rank < order.size(); ++rank) {
        if (order[rank].contains(layer))
            return rank;
    }
    // Below every real rank, so an include from outside the tree never counts as lying above the
    // file that includes it.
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
    // Without a Qt folder the names above are the whole set, and a GUI header missing from them is
    // recognised only when it is written with its module.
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
    // Takes the module alone or followed by a slash, so QtGui and QtWidgets/QLabel match and
    // QtGuiExtras does not. A bare class name is left to the set of names.
    static const QRegularExpression module(
        uR"(^Qt(Gui|Widgets|Svg|SvgWidgets|Charts|PrintSupport|PdfWidgets|OpenGL|OpenGLWidgets)(/|$))"_s);
    return module.match(bracketed).hasMatch() || m_names.contains(bracketed);
}

const std::vector<Rule>& rules()
{
    // Each entry has the name that is reported, a test of the files it watches and a test of the
    // includes it refuses. All are asked, and one include can break several: from
    // features/books/logic, an undeclared include of features/vat/ui/vat_view.h breaks the rule on
    // reaching another feature, the one on headless logic and the one on declared dependencies.
    static const std::vector<Rule> all{
        {u"the kit and the shell know no feature"_s,
         [](const Place& file) { return file.layer == u"kit" || file.layer == u"shell"; },
         [](const Place&, const Include& inc, const GuiHeaders&, const DeclaredFeatures&) {
             const QString layer = placeOf(inc.path).layer;
             return !inc.angled && (layer == u"features" || layer == u"mobile");
         }},
        {u"no feature knows the phone layout"_s, [](const Place& file) { return file.layer == u"features"; },
         [](const Place&, const Include& inc, const GuiHeaders&, const DeclaredFeatures&) {
             return !inc.angled && placeOf(inc.path).layer == u"mobile";
         }},
        {u"the phone layout reaches a feature only through its logic or the shell's registry"_s,
         [](const Place& file) { return file.layer == u"mobile"; },
         [](const Place&, const Include& inc, const GuiHeaders&, const DeclaredFeatures&) {
             if (inc.angled)
                 return false;
             const Place target = placeOf(inc.path);
             // Anything that is not under logic is refused, so a header directly in a feature's
             // folder is out of reach as well as its ui/.
             return target.layer == u"features" && target.half != u"logic";
         }},
        {u"the phone layout's logic is headless: no widgets, no kit, no shell, no screens"_s,
         [](const Place& file) { return file.layer == u"mobile" && file.half == u"logic"; },
         [](const Place&, const Include& inc, const GuiHeaders& gui, const DeclaredFeatures&) {
             if (inc.angled)
                 return gui.isGui(inc.path);
             // The phone layout's own screens are refused here along with the features', so its
             // logic may include from mobile/ nothing but other logic.
             const Place target = placeOf(inc.path);
             return target.layer == u"theme" || target.layer == u"kit" || target.layer == u"shell"
                    || (target.layer == u"features" && target.half != u"logic")
                    || (target.layer == u"mobile" && target.half != u"logic");
         }},
        {u"a feature reaches another only through its logic or the shell's registry"_s,
         [](const Place& file) { return file.layer == u"features"; },
         [](const Place& file, const Include& inc, const GuiHeaders&, const DeclaredFeatures&) {
             if (inc.angled)
                 return false;
             const Place target = placeOf(inc.path);
             // Within one feature this rule leaves every include alone; what its logic may take
             // from its own ui/ is decided by the next rule.
             return target.layer == u"features" && target.feature != file.feature && target.half != u"logic";
         }},
        {u"a feature's logic is headless: no widgets, no kit, no shell, no screens"_s,
         [](const Place& file) { return file.layer == u"features" && file.half == u"logic"; },
         [](const Place&, const Include& inc, const GuiHeaders& gui, const DeclaredFeatures&) {
             if (inc.angled)
                 return gui.isGui(inc.path);
             const Place target = placeOf(inc.path);
             // The feature's name is not compared here, so logic that includes the ui/ of its own
             // feature is refused like any other.
             return target.layer == u"theme" || target.layer == u"kit" || target.layer == u"shell"
                    || (target.layer == u"features" && target.half != u"logic");
         }},
        {u"a headless layer uses neither widgets nor the interface layers"_s,
         [](const Place& file) { return headlessLayers().contains(file.layer); },
         [](const Place&, const Include& inc, const GuiHeaders& gui, const DeclaredFeatures&) {
             // Past asTreePath an angled include comes from outside the tree, so only the question
             // whether it is a GUI header remains for it.
             if (inc.angled)
                 return gui.isGui(inc.path);
             return isInterfaceLayer(placeOf(inc.path).layer);
         }},
        {u"a feature includes only the features it declares (kv_feature DEPENDS)"_s,
         [](const Place& file) { return file.layer == u"features"; },
         [](const Place& file, const Include& inc, const GuiHeaders&, const DeclaredFeatures& declared) {
             if (inc.angled)
                 return false;
             const Place target = placeOf(inc.path);
             // Applies to the logic of another feature too: an include that the other rules allow
             // still needs its declaration in CMakeLists.txt.
             return target.layer == u"features" && target.feature != file.feature
                    && !declared.declares(file.feature, target.feature);
         }},
        {u"the kit includes only the theme, util, l10n and models"_s,
         [](const Place& file) { return file.layer == u"kit"; },
         [](const Place&, const Include& inc, const GuiHeaders&, const DeclaredFeatures&) {
             if (inc.angled)
                 return false;
             const QString layer = placeOf(inc.path).layer;
             // Narrower than the order of the layers: services ranks below the kit and would pass
             // there, but is refused here. An empty layer passes, being a quoted header from
             // outside the tree.
             return !layer.isEmpty() && layer != u"kit" && layer != u"theme" && layer != u"util" && layer != u"l10n"
                    && layer != u"models";
         }},
        {u"a layer includes only its own or lower layers"_s, [](const Place& file) { return rankOf(file.layer) >= 0; },
         [](const Place& file, const Include& inc, const GuiHeaders&, const DeclaredFeatures&) {
             // Equal ranks pass, so a layer may include itself and those in its own row. The kit
             // at rank 5 including the shell at 6 is refused.
             return !inc.angled && rankOf(placeOf(inc.path).layer) > rankOf(file.layer);
         }},
    };
    return all;
}

QString Violation::text() const
{
    // The last part is what the check found, which for the text checks is a name, a literal or a
    // cycle rather than an include; the wording stays the same for all of them.
    return file + u':' + QString::number(line) + u": " + rule + u" (includes " + include + u')';
}

std::vector<Violation> check(const QString& appRoot, const GuiHeaders& gui)
{
    std::vector<Violation> out;
    const QDir root(appRoot);
    QStringList files;
    QDirIterator it(appRoot, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    // Paths are made relative to the root at once, because placeOf and the allow lists compare
    // them in that form. They are joined to the root again only to open the file.
    while (it.hasNext())
        files << root.relativeFilePath(it.next());
    // The directory iterator promises no order, so sorting is what gives the same report on every
    // machine and run.
    files.sort();
    const DeclaredFeatures declared = readDeclaredFeatures(appRoot);
    // Looks at the declarations as a whole and not at one file, so it runs once, and its findings
    // come before those of the files.
    checkFeatureGraph(declared, out);
    for (const QString& relative : files) {
        // Headers only, as that is where a class declares its instance(); the object behind it is
        // covered by checkStatics, which runs on headers and sources alike.
        if (relative.endsWith(u".h"))
            checkSingletons(root.filePath(relative), relative, out);
        checkStatics(root.filePath(relative), relative, out);
        const Place place = placeOf(relative);
        if (place.layer == u"features" || place.layer == u"mobile")
            checkFeatureSource(root.filePath(relative), relative, out);
        if (place.layer == u"features" && place.half == u"ui")
            checkLabelHelpers(root.filePath(relative), relative, out);
        if (place.layer == u"shell")
            checkShellSeams(root.filePath(relative), relative, out);
        if (place.layer == u"offline")
            checkServicePaths(root.filePath(relative), relative, out);
        // Screens are the sources under ui/ of a feature or of the phone layout, and every source
        // of the shell. Headers are not read for their try blocks.
        if (relative.endsWith(u".cpp")
            && (((place.layer == u"features" || place.layer == u"mobile") && place.half == u"ui")
                || place.layer == u"shell"))
            checkScreenCatches(root.filePath(relative), relative, out);
        for (const Include& written : includesOf(root.filePath(relative))) {
            // The rules judge the normalised path, while the finding shows the include as it was
            // written, so that it can be searched for in the file.
            const Include inc = asTreePath(relative, written);
            for (const Rule& rule : rules()) {
                // The place is tested first, so a rule's second test may count on the file being
                // one it watches.
                if (rule.watches(place) && rule.refuses(place, inc, gui, declared)) {
                    const QString shown = written.angled ? u'<' + written.path + u'>' : u'"' + written.path + u'"';
                    out.push_back({relative, inc.line, rule.name, shown});
                }
            }
        }
    }
    return out;
}

} // namespace layout
