#pragma once
// Start-up of the host program: become the running program, or hand the links to the one
// that runs already.
#include <QString>
#include <QStringList>

#include <memory>

namespace kv::host {

class InstanceServer;
class MainWindow;
class SsoLinkChannel;

// The process arguments that begin with "kestravon://", without the program's own name.
QStringList launchLinksFrom(const QStringList& arguments);
// Whether the arguments ask for the quick panel ("--toggle-panel").
bool togglePanelAsked(const QStringList& arguments);
// Whether the arguments ask for the phone layout ("--phone-layout"); always false in a build
// without it.
bool phoneLayoutAsked(const QStringList& arguments);

class HostInstance {
public:
    enum class Start {
        Primary,      // this is the running program: window open, later launches are heard
        Standalone,   // window open, but later launches cannot reach this one
        Forwarded,    // another program took the links; this one should exit with 0
        Failed,       // another program is there but did not answer; exit with an error
        LinksLeftOut, // another program took the launch but not every link; exit with an error
    };

    explicit HostInstance(SsoLinkChannel& links);
    HostInstance();
    ~HostInstance();

    // Claims `socketPath` (empty: no forwarding at all), else forwards `launchLinks` to
    // the program that holds it. The main window exists afterwards unless the answer
    // is Forwarded or Failed; it is not shown yet.
    // With `togglePanel` (`kestravon --toggle-panel`), a running program is asked to open or
    // close its quick panel instead; with none running, this one starts and opens it.
    Start start(const QStringList& launchLinks, const QString& socketPath, bool togglePanel = false);

    MainWindow* window() const { return m_window.get(); }
    InstanceServer* server() const { return m_server.get(); }

private:
    void openWindow(const QStringList& launchLinks);

    SsoLinkChannel& m_links;
    std::unique_ptr<InstanceServer> m_server;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace kv::host
