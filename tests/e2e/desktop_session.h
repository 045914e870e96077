#pragma once
// Drives the shipped program as a person would: a private X display, a private session bus
// with an unlocked keyring, the test service on loopback, and the real `kestravon` binary,
// with keys and clicks sent by xdotool. What the program does is read from the test
// service's request log, from the program's own debug lines (the "kv.startup" and "kv.ui"
// categories) and from screenshots of the display.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace kv::e2e {

using namespace std::chrono_literals;

// Only a hang ends a wait: a slow machine must never fail a check that would pass later.
inline constexpr std::chrono::milliseconds kPatience = 120s;

// Polls `ready` until it holds or `cap` runs out; answers whether it held.
bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds cap = kPatience);

// A process that is ended (and reaped) when this goes away.
class Child {
public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    QProcess& process() { return *m_process; }
    bool running() const;
    void start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               const QString& outputFile = {}, QProcess::ProcessChannelMode mode = QProcess::SeparateChannels);
    // Asks it to end (SIGTERM), then kills it after `grace`.
    void stop(std::chrono::milliseconds grace = 10s);
    std::optional<int> waitForExit(std::chrono::milliseconds cap = kPatience);

private:
    std::unique_ptr<QProcess> m_process;
};

// One request the test service logged.
struct LoggedRequest {
    std::string method;
    std::string path;
    nlohmann::json raw;
};

class TestService {
public:
    // `arguments` go to the service program after its port. Its data is kept in memory: it is
    // seeded again at every start, and a file would only add the disk's writes to each change.
    explicit TestService(const QStringList& arguments = {});
    QString address() const; // http://127.0.0.1:<port>
    std::vector<LoggedRequest> requests() const;
    void clearRequests() const;
    // Whether a request with this method has a path that matches `pattern` (a regular expression).
    bool saw(const std::string& method, const std::string& pattern) const;
    // How many requests with this method have a path matching `pattern` and a query string
    // (without its "?", as sent) matching `queryPattern`.
    int count(const std::string& method, const std::string& pattern, const std::string& queryPattern = {}) const;
    // The public tokens of the dossiers an account sees, asked over HTTP as the program would.
    std::vector<std::string> dossierTokens(const std::string& email, const std::string& password) const;
    // A GET of the service (path under "/v1") as that account; null when it fails.
    nlohmann::json getAs(const std::string& email, const std::string& password, const std::string& path) const;
    // A POST of a JSON body to the service (path under "/v1") as that account; answers the status.
    int postAs(const std::string& email, const std::string& password, const std::string& path,
               const nlohmann::json& body) const;
    // The same with a PUT (the user's settings kept by the service).
    int putAs(const std::string& email, const std::string& password, const std::string& path,
              const nlohmann::json& body) const;
    // The same GET's body as sent (a file the program saves, to compare byte for byte); none when it fails.
    std::optional<std::string> bytesAs(const std::string& email, const std::string& password,
                                       const std::string& path) const;
    // Posts to one of the service's control paths ("/__control/..."); answers the status.
    int control(const std::string& path, const nlohmann::json& body = nlohmann::json::object()) const;

private:
    Child m_process;
    int m_port = 0;
};

// Xvfb, a session bus and an unlocked keyring, each private to one test.
class Desktop {
public:
    enum class Bus { sessionWithKeyring, none };
    explicit Desktop(Bus bus = Bus::sessionWithKeyring);
    ~Desktop();
    const QString& display() const { return m_display; }
    QString folder() const { return m_root.path(); }
    // What every program of this desktop is started with: the display, the bus, private
    // home, XDG and temporary folders.
    QProcessEnvironment environment() const;

    // A bus of this desktop's own in the place of the machine's system bus (where polkit and
    // logind answer), for every program started after it.
    void startSystemBus();

    // A window manager (openbox) on this display, for a journey that minimises and restores a
    // window: without one nobody answers the request to iconify, so the window never leaves
    // the screen. The other journeys run without it, their windows placed where they ask.
    void startWindowManager();
    // Minimises the window `id` as its title bar's button would; restores it as a click on its
    // entry in a task bar would (the manager maps it again and gives it the focus).
    void minimise(const QString& id) const;
    void restore(const QString& id) const;

    // xdotool on this display; answers its standard output (trimmed).
    QString xdotool(const QStringList& arguments) const;
    // Types text into the focused window, as key presses.
    void type(const QString& text) const;
    // Presses a key combination (xdotool's names: "Return", "ctrl+q", "ctrl+2").
    void key(const QString& combination) const;
    // Button 1 is the left one, 3 the right one.
    void click(int x, int y, int button = 1) const;
    // The whole display as an image; also kept under the screenshot folder as `name`.png.
    QImage screenshot(const QString& name) const;
    // The whole display as an image, kept nowhere: a wait looks at it until the screen is as
    // it waits for, and keeps only the last one.
    QImage grab() const;
    // Keeps `image` under the screenshot folder as `name`.png.
    void keep(const QImage& image, const QString& name) const;

    // Drags `files` onto the point (`x`, `y`) as from a file manager's window: the drag source
    // (kv-e2e-drag-source) shows a window in a corner away from the point, the pointer presses
    // in it, moves to the point in steps and lets go once the window there says it takes the
    // files. `overTarget` runs just before the release, the drag held over the point (to look
    // at what the target shows meanwhile). Answers how the drag ended ("copy"; "none" when the
    // target refused it), empty when the source never got so far. The source stays until the
    // next drag or the desktop's end: the target reads the files from it after the drop.
    QString dragFilesOnto(const QStringList& files, int x, int y, const std::function<void()>& overTarget = {});

private:
    void endDragSource();

    QTemporaryDir m_root;
    QString m_display;
    QString m_bus;
    QString m_systemBus;
    Child m_x;
    Child m_dbus;
    Child m_systemDbus;
    Child m_keyring;
    Child m_dragSource;
    Child m_windowManager;
};

// The `kestravon` program on a desktop.
class Program {
public:
    // `binary` is the program to start; none: the one just built (programBinary()).
    Program(const Desktop& desktop, const TestService& service, const QStringList& arguments = {},
            const QString& logName = QStringLiteral("kestravon"), const QString& binary = {});
    ~Program();

    Child& child() { return m_child; }
    // The lines the program has written so far (its debug lines among them).
    QStringList logLines() const;
    // Whether a log line matches `pattern` (a regular expression); with `after`, only lines
    // past that count of lines.
    bool logged(const QString& pattern, qsizetype after = 0) const;
    bool waitForLog(const QString& pattern, qsizetype after = 0, std::chrono::milliseconds cap = kPatience) const;
    // The count of lines up to and with the first line past `after` matching `pattern`; -1 when
    // none came. What one action logs next is looked for from there, not from the count when
    // the wait ended: the program may already have written it by then.
    qsizetype waitForLogLine(const QString& pattern, qsizetype after = 0,
                             std::chrono::milliseconds cap = kPatience) const;
    qsizetype logCount() const { return logLines().size(); }
    QString logFile() const { return m_logFile; }

    // The id of the program's main window once it is mapped; 0 when it never was.
    QString waitForWindow() const;
    // Gives the main window the keyboard focus, as a click into it would.
    void focus() const;

private:
    const Desktop& m_desktop;
    Child m_child;
    QString m_logFile;
    // What logLines() has read of the log: its lines up to the last line feed, and the rest.
    mutable qint64 m_logRead = 0;
    mutable QStringList m_lines;
    mutable QByteArray m_partial;
};

// The program the journeys start, as built; its export worker lies beside it.
QString programBinary();
// The stand-in for polkit's authority the journeys start on a desktop's own system bus.
QString ownerAuthorityBinary();
// The source tree this program was built from (for the service's sample files).
QString sourceRoot();

// Whether the part `area` of `image` shows something: more than a few distinct colours.
bool showsSomething(const QImage& image, const QRect& area);
// The share (0..1) of pixels that differ between two images of one size in `area`.
double changedShare(const QImage& a, const QImage& b, const QRect& area);

// Where the end-to-end tests leave their screenshots and logs (printed by CI).
QString artefactFolder();

// The rows of a list answer, bare or wrapped in "data"; none for anything else.
inline const nlohmann::json& listRows(const nlohmann::json& body)
{
    static const nlohmann::json none = nlohmann::json::array();
    if (body.is_array())
        return body;
    if (body.is_object() && body.contains("data") && body["data"].is_array())
        return body["data"];
    return none;
}

} // namespace kv::e2e
