#include "desktop_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kv::e2e {

namespace {

// A wait that ends at its cap rather than on its line costs that long and hides what it
// waited for: it names the line on stderr, beside the test's own failure if any. Short
// waits that expect silence are left quiet.
void reportVainWait(const QString& pattern, std::chrono::milliseconds cap)
{
    if (cap >= std::chrono::seconds(10))
        std::fprintf(stderr, "waited %lld s in vain for the log line /%s/\n",
                     static_cast<long long>(cap.count() / 1000), qPrintable(pattern));
}

[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

// Reads the process's standard output until a line matches `pattern`; answers its first group.
QString readLineMatching(QProcess& process, const QRegularExpression& pattern, std::chrono::milliseconds cap)
{
    QByteArray seen;
    QString found;
    waitUntil(
        [&] {
            process.waitForReadyRead(100);
            seen += process.readAllStandardOutput();
            const QStringList lines = QString::fromUtf8(seen).split(QLatin1Char('\n'));
            for (const QString& line : lines) {
                const auto match = pattern.match(line.trimmed());
                if (match.hasMatch()) {
                    found = match.captured(1);
                    return true;
                }
            }
            return process.state() == QProcess::NotRunning;
        },
        cap);
    return found;
}

QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        fail(program + QStringLiteral(" did not start"));
    if (!process.waitForFinished(int(std::chrono::milliseconds(kPatience).count())))
        fail(program + QStringLiteral(" did not finish"));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString testName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return QStringLiteral("outside");
    return QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name());
}

QString testFolder()
{
    const QString folder = artefactFolder() + QLatin1Char('/') + testName();
    QDir().mkpath(folder);
    return folder;
}

} // namespace

bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds cap)
{
    QElapsedTimer clock;
    clock.start();
    while (true) {
        if (ready())
            return true;
        if (clock.elapsed() > cap.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(50);
    }
}

QString artefactFolder()
{
    const QString chosen = qEnvironmentVariable("KV_E2E_ARTEFACTS");
    return chosen.isEmpty() ? QStringLiteral(KV_E2E_ARTEFACTS_DEFAULT) : chosen;
}

// ---- Child ---------------------------------------------------------------------------------

Child::~Child() { stop(5s); }

bool Child::running() const { return m_process && m_process->state() != QProcess::NotRunning; }

void Child::start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                  const QString& outputFile, QProcess::ProcessChannelMode mode)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(mode);
    if (!outputFile.isEmpty()) {
        m_process->setStandardOutputFile(outputFile, QIODevice::Append);
        if (mode != QProcess::MergedChannels)
            m_process->setStandardErrorFile(outputFile, QIODevice::Append);
    }
    m_process->start(program, arguments);
    if (!m_process->waitForStarted(30000))
        fail(program + QStringLiteral(" did not start: ") + m_process->errorString());
}

void Child::stop(std::chrono::milliseconds grace)
{
    if (!running())
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(int(grace.count()))) {
        m_process->kill();
        m_process->waitForFinished(10000);
    }
}

std::optional<int> Child::waitForExit(std::chrono::milliseconds cap)
{
    if (!m_process)
        return std::nullopt;
    if (running() && !m_process->waitForFinished(int(cap.count())))
        return std::nullopt;
    if (m_process->exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process->exitCode();
}

// ---- TestService ---------------------------------------------------------------------------

TestService::TestService(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    m_process.start(QStringLiteral(KV_TEST_SERVICE_BINARY),
                    QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments,
                    environment);
    static const QRegularExpression listening(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)"));
    const QString port = readLineMatching(m_process.process(), listening, kPatience);
    if (port.isEmpty())
        fail(QStringLiteral("the test service did not say where it listens"));
    m_port = port.toInt();
}

QString TestService::address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

std::vector<LoggedRequest> TestService::requests() const
{
    httplib::Client client("127.0.0.1", m_port);
    client.set_read_timeout(60, 0);
    const auto answer = client.Get("/__control/requests");
    if (!answer || answer->status != 200)
        fail(QStringLiteral("the test service's request log cannot be read"));
    std::vector<LoggedRequest> out;
    const nlohmann::json body = nlohmann::json::parse(answer->body, nullptr, false);
    if (!body.is_object() || !body.contains("data") || !body["data"].is_array())
        return out;
    for (const auto& entry : body["data"]) {
        LoggedRequest request;
        request.method = entry.value("method", std::string());
        request.path = entry.value("path", std::string());
        request.raw = entry;
        out.push_back(std::move(request));
    }
    return out;
}

void TestService::clearRequests() const
{
    httplib::Client client("127.0.0.1", m_port);
    client.Delete("/__control/requests");
}

bool TestService::saw(const std::string& method, const std::string& pattern) const
{
    const QRegularExpression expression(QString::fromStdString(pattern));
    for (const LoggedRequest& request : requests())
        if (request.method == method && expression.match(QString::fromStdString(request.path)).hasMatch())
            return true;
    return false;
}

int TestService::count(const std::string& method, const std::string& pattern, const std::string& queryPattern) const
{
    const QRegularExpression path(QString::fromStdString(pattern));
    const QRegularExpression query(QString::fromStdString(queryPattern));
    int found = 0;
    for (const LoggedRequest& request : requests())
        if (request.method == method && path.match(QString::fromStdString(request.path)).hasMatch()
            && query.match(QString::fromStdString(request.raw.value("raw_query", std::string()))).hasMatch())
            ++found;
    return found;
}

namespace {

// Signs in over HTTP as the program would; answers the bearer token.
std::string signInOverHttp(httplib::Client& client, const std::string& email, const std::string& password)
{
    client.set_read_timeout(60, 0);
    const nlohmann::json credentials{{"email", email}, {"password", password}, {"device_name", "e2e"}};
    const auto login = client.Post("/v1/auth/login", credentials.dump(), "application/json");
    if (!login || login->status != 200)
        fail(QStringLiteral("the test account cannot sign in over HTTP"));
    return nlohmann::json::parse(login->body).value("token", std::string());
}

} // namespace

std::optional<std::string> TestService::bytesAs(const std::string& email, const std::string& password,
                                                const std::string& path) const
{
    httplib::Client client("127.0.0.1", m_port);
    const std::string token = signInOverHttp(client, email, password);
    const auto answer = client.Get("/v1" + path, {{"Authorization", "Bearer " + token}});
    if (!answer || answer->status != 200)
        return std::nullopt;
    return answer->body;
}

nlohmann::json TestService::getAs(const std::string& email, const std::string& password, const std::string& path) const
{
    const std::optional<std::string> body = bytesAs(email, password, path);
    return body ? nlohmann::json::parse(*body, nullptr, false) : nlohmann::json();
}

namespace {

// A request with a JSON body as `email`, signed in over HTTP first; answers the status.
int sendAs(int port, bool put, const std::string& email, const std::string& password, const std::string& path,
           const nlohmann::json& body)
{
    httplib::Client client("127.0.0.1", port);
    const std::string token = signInOverHttp(client, email, password);
    const httplib::Headers headers{{"Authorization", "Bearer " + token}};
    const auto answer = put ? client.Put("/v1" + path, headers, body.dump(), "application/json")
                            : client.Post("/v1" + path, headers, body.dump(), "application/json");
    return answer ? answer->status : 0;
}

} // namespace

int TestService::postAs(const std::string& email, const std::string& password, const std::string& path,
                        const nlohmann::json& body) const
{
    return sendAs(m_port, false, email, password, path, body);
}

int TestService::putAs(const std::string& email, const std::string& password, const std::string& path,
                       const nlohmann::json& body) const
{
    return sendAs(m_port, true, email, password, path, body);
}

int TestService::control(const std::string& path, const nlohmann::json& body) const
{
    httplib::Client client("127.0.0.1", m_port);
    client.set_read_timeout(60, 0);
    const auto answer = client.Post(path, body.dump(), "application/json");
    return answer ? answer->status : 0;
}

std::vector<std::string> TestService::dossierTokens(const std::string& email, const std::string& password) const
{
    const nlohmann::json body = getAs(email, password, "/companies");
    if (body.is_null())
        fail(QStringLiteral("the dossiers cannot be listed over HTTP"));
    const nlohmann::json& rows = body.is_object() && body.contains("data") ? body["data"] : body;
    std::vector<std::string> tokens;
    if (rows.is_array())
        for (const auto& row : rows)
            if (row.is_object() && row.contains("public_token") && row["public_token"].is_string())
                tokens.push_back(row["public_token"].get<std::string>());
    return tokens;
}

// ---- Desktop -------------------------------------------------------------------------------

Desktop::Desktop(Bus bus)
{
    if (!m_root.isValid())
        fail(QStringLiteral("no temporary folder"));
    for (const char* sub : {"home", "config", "data", "cache", "run", "tmp"})
        QDir(m_root.path()).mkpath(QString::fromLatin1(sub));
    for (const char* sub : {"run", "tmp"})
        QFile::setPermissions(m_root.path() + u'/' + QLatin1String(sub),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.remove(QStringLiteral("DISPLAY"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));

    // Xvfb names its display once it is ready for clients. Without -noreset it starts over
    // when its last client leaves, and a program started again at that moment (the second
    // launch of a journey) finds no display to connect to.
    m_x.start(QStringLiteral("Xvfb"),
              {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
               QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")},
              base);
    static const QRegularExpression number(QStringLiteral("^(\\d+)$"));
    const QString display = readLineMatching(m_x.process(), number, kPatience);
    if (display.isEmpty())
        fail(QStringLiteral("Xvfb did not start"));
    m_display = QLatin1Char(':') + display;

    if (bus == Bus::none)
        return;
    QProcessEnvironment busEnvironment = environment();
    m_dbus.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
                 busEnvironment);
    static const QRegularExpression address(QStringLiteral("^(unix:.*)$"));
    m_bus = readLineMatching(m_dbus.process(), address, kPatience);
    if (m_bus.isEmpty())
        fail(QStringLiteral("the session bus did not start"));

    // A login keyring made and unlocked without a prompt, as on a desktop after sign-in.
    m_keyring.start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")},
        environment(), m_root.path() + QStringLiteral("/keyring.log"));
    m_keyring.process().write("pw");
    m_keyring.process().closeWriteChannel();
    const bool secrets = waitUntil([&] {
        const QString answer =
            run(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                 QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:org.freedesktop.secrets")},
                environment());
        return answer.contains(QStringLiteral("boolean true"));
    });
    if (!secrets)
        fail(QStringLiteral("the keyring did not come up on the session bus"));
}

void Desktop::startSystemBus()
{
    m_systemDbus.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
                       environment());
    static const QRegularExpression address(QStringLiteral("^(unix:.*)$"));
    m_systemBus = readLineMatching(m_systemDbus.process(), address, kPatience);
    if (m_systemBus.isEmpty())
        fail(QStringLiteral("the desktop's system bus did not start"));
}

void Desktop::startWindowManager()
{
    // No session manager to join and no menu of its own to read: only the windows' states.
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, environment(),
                          m_root.path() + QStringLiteral("/openbox.log"));
    // Openbox makes its own (unmapped) window once it holds the display's manager selection.
    const bool managing = waitUntil([&] {
        return !xdotool({QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("openbox")}).isEmpty();
    });
    if (!managing)
        fail(QStringLiteral("the window manager did not start"));
}

void Desktop::minimise(const QString& id) const { xdotool({QStringLiteral("windowminimize"), id}); }

void Desktop::restore(const QString& id) const { xdotool({QStringLiteral("windowactivate"), id}); }

Desktop::~Desktop()
{
    endDragSource();
    m_windowManager.stop(5s);
    m_keyring.stop(5s);
    m_systemDbus.stop(5s);
    m_dbus.stop(5s);
    m_x.stop(5s);
}

QProcessEnvironment Desktop::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString root = m_root.path();
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    // The programs' temporary files stay with the desktop, where a journey can look at them.
    environment.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("KESTRAVON_API_URL"));
    environment.remove(QStringLiteral("KESTRAVON_DOCS_URL"));
    environment.remove(QStringLiteral("KESTRAVON_UI_TEST_RUNNER"));
    if (!m_display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), m_display);
    else
        environment.remove(QStringLiteral("DISPLAY"));
    // Without a bus of its own, none at all: with a display, D-Bus would otherwise start one
    // on the first call, and a keyring behind it that asks for a new password on screen.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       m_bus.isEmpty() ? QStringLiteral("disabled:") : m_bus);
    if (!m_systemBus.isEmpty())
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemBus);
    return environment;
}

QString Desktop::xdotool(const QStringList& arguments) const
{
    return run(QStringLiteral("xdotool"), arguments, environment());
}

void Desktop::type(const QString& text) const
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

void Desktop::key(const QString& combination) const
{
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), combination});
}

void Desktop::click(int x, int y, int button) const
{
    xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
             QString::number(button)});
}

QImage Desktop::grab() const
{
    // Read from the display itself rather than through a tool: a picture is taken every few
    // moments while a journey waits for the screen to settle, and a process per picture (with
    // its PNG) cost more than the program it watched.
    Display* x = XOpenDisplay(m_display.toLocal8Bit().constData());
    if (!x)
        fail(QStringLiteral("no connection to the display ") + m_display);
    const Window root = DefaultRootWindow(x);
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, root, &attributes);
    XImage* shot = XGetImage(x, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                             ZPixmap);
    QImage image;
    // The desktop is 24 bits deep, kept in 32 per pixel: the layout of QImage::Format_RGB32.
    if (shot && shot->bits_per_pixel == 32)
        image = QImage(reinterpret_cast<const uchar*>(shot->data), shot->width, shot->height, shot->bytes_per_line,
                       QImage::Format_RGB32)
                    .copy();
    if (shot)
        XDestroyImage(shot);
    XCloseDisplay(x);
    if (image.isNull())
        fail(QStringLiteral("the display ") + m_display + QStringLiteral(" gave no picture"));
    return image;
}

void Desktop::keep(const QImage& image, const QString& name) const
{
    // zlib's fastest level: the pictures are for people reading a run, and the default's
    // deflate is most of what saving one costs.
    const QString file = testFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!image.save(file, "PNG", 80))
        fail(QStringLiteral("no screenshot ") + file);
}

QImage Desktop::screenshot(const QString& name) const
{
    QImage image = grab();
    keep(image, name);
    return image;
}

namespace {

// The lines a process writes on its standard output, read as they come and kept, so that each
// wait looks past the lines the last one took.
class OutputLines {
public:
    explicit OutputLines(QProcess& process) : m_process(process) {}

    // The first line past those already taken that matches `pattern`, once it comes; no match
    // when the process ends or `cap` runs out first.
    QRegularExpressionMatch next(const QRegularExpression& pattern, std::chrono::milliseconds cap = kPatience)
    {
        QRegularExpressionMatch found;
        waitUntil(
            [&] {
                m_process.waitForReadyRead(50);
                m_pending += m_process.readAllStandardOutput();
                qsizetype end;
                while ((end = m_pending.indexOf('\n')) >= 0) {
                    const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
                    m_pending.remove(0, end + 1);
                    if (auto match = pattern.match(line); match.hasMatch()) {
                        found = std::move(match);
                        return true;
                    }
                }
                return m_process.state() == QProcess::NotRunning;
            },
            cap);
        return found;
    }

private:
    QProcess& m_process;
    QByteArray m_pending;
};

} // namespace

void Desktop::endDragSource()
{
    if (!m_dragSource.running())
        return;
    m_dragSource.process().closeWriteChannel();
    if (!m_dragSource.waitForExit(10s))
        m_dragSource.stop(5s);
}

QString Desktop::dragFilesOnto(const QStringList& files, int x, int y, const std::function<void()>& overTarget)
{
    endDragSource();
    // The source's window goes in the corner of the 1600x1000 screen farthest from the point,
    // above every other window (the last one mapped, no window manager to stack them).
    const int left = x < 800 ? 1460 : 20;
    const int top = y < 500 ? 890 : 20;
    QProcessEnvironment sourceEnvironment = environment();
    // On this display, whatever platform the tests themselves run on.
    sourceEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_dragSource.start(QStringLiteral(KV_DRAG_SOURCE_BINARY),
                       QStringList{QStringLiteral("--at"), QString::number(left), QString::number(top)} + files,
                       sourceEnvironment, {}, QProcess::SeparateChannels);
    OutputLines said(m_dragSource.process());
    const auto stopped = [](const char* where) {
        std::fprintf(stderr, "the drag source stopped short: %s\n", where);
        return QString();
    };
    static const QRegularExpression ready(QStringLiteral("^ready (-?\\d+) (-?\\d+)$"));
    const auto window = said.next(ready);
    if (!window.hasMatch())
        return stopped("its window never showed");
    const QPoint from(window.captured(1).toInt(), window.captured(2).toInt());
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
             QStringLiteral("mousedown"), QStringLiteral("1")});
    if (!said.next(QRegularExpression(QStringLiteral("^dragging$"))).hasMatch())
        return stopped("the press in its window began no drag");

    // XDND follows the pointer's motion: the source learns where the pointer is from each motion
    // event and only then asks the window beneath. A few steps on the way, as a hand moves.
    const QPoint to(x, y);
    constexpr int kSteps = 5;
    for (int step = 1; step <= kSteps; ++step) {
        const QPoint at = from + (to - from) * step / kSteps;
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    }
    // The source asks the window under the pointer one position at a time and drops the
    // motion that comes while it waits for the answer; the last step may be among those, and
    // the answer then speaks of a point on the way. A nudge of a pixel about the point asks
    // again there, until the window answers that it takes the files: a wait on the source's
    // word, the nudges only repeating the question.
    static const QRegularExpression action(QStringLiteral("^action (\\S+)$"));
    bool taken = false;
    for (int nudge = 0; nudge < 60 && !taken && m_dragSource.running(); ++nudge) {
        const auto answer = said.next(action, 2s);
        taken = answer.hasMatch() && answer.captured(1) != QStringLiteral("none");
        if (!taken)
            xdotool({QStringLiteral("mousemove"), QString::number(x + (nudge % 2 == 0 ? 1 : 0)), QString::number(y)});
    }
    if (taken && overTarget)
        overTarget();
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    const auto dropped = said.next(QRegularExpression(QStringLiteral("^dropped (\\S+)$")));
    return dropped.hasMatch() ? dropped.captured(1) : stopped("the release ended no drag");
}

// ---- Program -------------------------------------------------------------------------------

QString programBinary() { return QStringLiteral(KV_KESTRAVON_BINARY); }

QString ownerAuthorityBinary() { return QStringLiteral(KV_OWNER_AUTHORITY_BINARY); }

QString sourceRoot() { return QStringLiteral(KV_SOURCE_ROOT); }

Program::Program(const Desktop& desktop, const TestService& service, const QStringList& arguments,
                 const QString& logName, const QString& binary)
    : m_desktop(desktop)
{
    m_logFile = testFolder() + QLatin1Char('/') + logName + QStringLiteral(".log");
    QFile::remove(m_logFile);
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("KESTRAVON_API_URL"), service.address());
    // The documentation site stands beside the service.
    environment.insert(QStringLiteral("KESTRAVON_DOCS_URL"), service.address() + QStringLiteral("/docs"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // More categories on demand, for a run that must be understood rather than checked.
    const QString more = qEnvironmentVariable("KV_E2E_LOGGING_RULES");
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kv.startup.debug=true;kv.ui.debug=true")
                                                               + (more.isEmpty() ? QString() : u';' + more));
    environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("0"));
    // French is the language of a machine whose own is not offered.
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.remove(QStringLiteral("LC_ALL"));
    const QString program = binary.isEmpty() ? programBinary() : binary;
    // KV_E2E_PROGRAM_WRAPPER: a command the program runs under (a profiler, scripts/startup-order).
    if (const QString wrapper = qEnvironmentVariable("KV_E2E_PROGRAM_WRAPPER"); !wrapper.isEmpty())
        m_child.start(wrapper, QStringList{program} + arguments, environment, m_logFile, QProcess::MergedChannels);
    else
        m_child.start(program, arguments, environment, m_logFile, QProcess::MergedChannels);
}

Program::~Program() { m_child.stop(10s); }

QStringList Program::logLines() const
    // Only what the program wrote since the last look is read and split: the journeys look at
    // the log several times for every key they press, and a long one read whole each time cost
    // more than the program's own work.
{
    QFile file(m_logFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() < m_logRead) {
        m_logRead = 0;
        m_lines.clear();
        m_partial.clear();
    }
    if (file.size() > m_logRead && file.seek(m_logRead)) {
        const QByteArray fresh = file.readAll();
        m_logRead += fresh.size();
        m_partial += fresh;
        const qsizetype end = m_partial.lastIndexOf('\n');
        if (end >= 0) {
            m_lines += QString::fromUtf8(m_partial.first(end)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            m_partial.remove(0, end + 1);
        }
    }
    // A line the program is still writing counts as written, as when the file was read whole.
    if (m_partial.isEmpty())
        return m_lines;
    QStringList lines = m_lines;
    lines += QString::fromUtf8(m_partial).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines;
}

bool Program::logged(const QString& pattern, qsizetype after) const
{
    const QRegularExpression expression(pattern);
    const QStringList lines = logLines();
    for (qsizetype i = after; i < lines.size(); ++i)
        if (expression.match(lines.at(i)).hasMatch())
            return true;
    return false;
}

bool Program::waitForLog(const QString& pattern, qsizetype after, std::chrono::milliseconds cap) const
{
    const bool seen = waitUntil([&] { return logged(pattern, after); }, cap);
    if (!seen)
        reportVainWait(pattern, cap);
    return seen;
}

qsizetype Program::waitForLogLine(const QString& pattern, qsizetype after, std::chrono::milliseconds cap) const
{
    const QRegularExpression expression(pattern);
    qsizetype found = -1;
    waitUntil(
        [&] {
            const QStringList lines = logLines();
            for (qsizetype i = after; i < lines.size(); ++i)
                if (expression.match(lines.at(i)).hasMatch()) {
                    found = i + 1;
                    return true;
                }
            return false;
        },
        cap);
    if (found < 0)
        reportVainWait(pattern, cap);
    return found;
}

QString Program::waitForWindow() const
{
    QString id;
    waitUntil([&] {
        const QString found = m_desktop.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("^Kestravon$")});
        id = found.section(QLatin1Char('\n'), 0, 0).trimmed();
        return !id.isEmpty();
    });
    return id;
}

void Program::focus() const
{
    const QString id = waitForWindow();
    if (!id.isEmpty())
        m_desktop.xdotool({QStringLiteral("windowfocus"), id});
}

// ---- images --------------------------------------------------------------------------------

bool showsSomething(const QImage& image, const QRect& area)
{
    QSet<QRgb> colours;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 3)
        for (int x = inside.left(); x <= inside.right(); x += 3) {
            colours.insert(image.pixel(x, y));
            if (colours.size() > 8)
                return true;
        }
    return false;
}

double changedShare(const QImage& a, const QImage& b, const QRect& area)
{
    if (a.size() != b.size())
        return 1.0;
    const QRect inside = area.intersected(a.rect());
    qint64 changed = 0;
    qint64 total = 0;
    for (int y = inside.top(); y <= inside.bottom(); y += 2)
        for (int x = inside.left(); x <= inside.right(); x += 2) {
            ++total;
            if (a.pixel(x, y) != b.pixel(x, y))
                ++changed;
        }
    return total ? double(changed) / double(total) : 0.0;
}

} // namespace kv::e2e
