#pragma once
// One running program per user: a later launch hands its kestravon:// links to the
// running one over a local socket and exits.
//
// The socket lives in a folder only the user can enter (XDG_RUNTIME_DIR, else a 0700
// folder in the user's cache folder), is itself readable by the user only, and the
// running program talks only to peers of its own user id. A message is small and
// bounded: a header line, one link per line, an empty line; the answer is "OK".
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace kv::host {

// What every link of the program begins with.
inline constexpr QLatin1String kLinkPrefix{"kestravon://"};

// The socket's path: in XDG_RUNTIME_DIR when that folder is the user's own and private,
// else in a private folder under the user's cache folder. Empty when neither can be
// had (the program then runs without forwarding).
QString instanceSocketPath();

// Whether `folder` is a directory owned by the current user that no one else may enter
// or list. With `repair`, a folder of the user's with wider rights is narrowed first.
bool isPrivateFolder(const QString& folder, bool repair = false);

// Whether the process at the other end of the connected local socket `descriptor` runs
// under `uid`.
bool peerHasUid(qintptr descriptor, uid_t uid);

// What became of a later launch's attempt to reach the running program.
enum class ForwardOutcome {
    Forwarded,    // the running program took the links (or the request to come forward)
    NoInstance,   // nobody at that path
    Stale,        // a socket file that nobody answers on
    Failed,       // someone is there but did not take the message, or is not this user
    LinksLeftOut, // the running program took the message, but some links could not go in it
};

// Hands `links` (those that begin with "kestravon://"; others are ignored) to the
// program listening at `socketPath`. A link the message cannot carry (too long, a line
// break inside, past the count) is logged and left out; the rest still goes. Waits at most
// `timeout` in all; no event loop.
ForwardOutcome forwardToRunningInstance(const QString& socketPath, const QStringList& links,
                                        std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
// Asks the program listening at `socketPath` to open or close its quick panel
// (`kestravon --toggle-panel`, for a desktop's own shortcut).
ForwardOutcome forwardPanelToggle(const QString& socketPath,
                                  std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

// The line that asks for the quick panel instead of links.
inline constexpr char kTogglePanelLine[] = "TOGGLE-PANEL";

// What a later launch's message asks for, read from the bytes that arrived so far.
struct InstanceMessage {
    enum class State { Incomplete, Refused, Accepted };
    State state = State::Incomplete;
    const char* refusal = nullptr; // Refused: why, for the log line
    QStringList links;             // Accepted: its kestravon:// links, in the order given
    bool activation = false;       // Accepted without any link line: come to the front
    bool togglePanel = false;      // Accepted with the one line kTogglePanelLine: open or close the panel
};

// Reads a message: a header line, one link per line, an empty line, nothing after it and at
// most InstanceServer::kMaxMessageBytes. `moreWaiting`: bytes still wait after `buffer`.
InstanceMessage readInstanceMessage(const QByteArray& buffer, bool moreWaiting);

// The running program's side: listens at the path and reports each message.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxMessageBytes = 64 * 1024;
    static constexpr qsizetype kMaxLinks = 16;
    static constexpr int kMaxPeers = 8;

    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at `socketPath`. Fails when the path is taken, even by a stale socket:
    // removing one is the caller's decision.
    bool listen(const QString& socketPath);
    QString socketPath() const;

    // How long a peer may take to send its whole message (5 s).
    void setPeerDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    // The user id peers must run under (the current one); tests change it.
    void setExpectedPeerUid(uid_t uid) { m_expectedUid = uid; }

Q_SIGNALS:
    // A link a later launch forwarded, in the order it was given.
    void linkReceived(const QString& link);
    // A later launch without links: the window should come to the front.
    void activationRequested();
    // `kestravon --toggle-panel`: the quick panel should open, or close when open.
    void panelToggleRequested();

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    QLocalServer* m_server = nullptr;
    std::chrono::milliseconds m_deadline{5000};
    uid_t m_expectedUid;
    int m_peers = 0;
};

} // namespace kv::host
