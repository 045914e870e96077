#pragma once
// A link the application follows while it runs (the quick panel's "kestravon://open/..."), routed
// to the feature that registered its path. The root view waits until a session is open, the
// gate is open and the window can show a page, goes back to its first page, then hands the link
// to the route whose pattern its path matches; a path nobody registered does nothing more.
#include <QString>
#include <QStringView>

#include <functional>

#include <QCoro/QCoroTask>

#include "security/signin_links.h"
#include "util/clock.h"

class QWidget;

namespace kv {

class ApiClient;
class FeatureRegistry;
class Session;
struct ScreenArguments;

// What a link's handler works with: the window's client, the signed-in session, the registry,
// the root view's two moves and its pause. A handler that waits holds the session no longer than
// its first await (it may end meanwhile); the two moves do nothing once the window is gone.
struct LinkScope {
    ApiClient& api;
    Session& session;
    const FeatureRegistry& features;
    // Puts in `arguments` what the root view hands every screen it makes (the session keeper,
    // the offline layer).
    std::function<void(ScreenArguments& arguments)> handDown;
    // Opens `screen` as a page of the window, under the route name `name`.
    std::function<void(QWidget* screen, const QString& name)> openPage;
    // How a handler waits (tests make it instant).
    SleepFor sleep;
};

struct LinkRoute {
    // The link's path below "open/", word by word; "*" stands for one identifier
    // ("company/*": a dossier's link, whose token the target carries).
    QString pattern;
    std::function<void(const LinkScope& scope, const QxPanelTarget& link)> handle;
};

// A conversation link from outside (`QxOpenTarget`: a dossier, or the shop and fid the service
// resolves into one). The root view waits for it as for a panel link, without going back, and
// hands it to the one handler a feature registers; nobody registered: it is dropped.
struct OpenLinkRoute {
    std::function<QCoro::Task<void>(LinkScope scope, QxOpenTarget link)> handle;
};

// The path a parsed link stands for: its action, then the dossier's token when it names one
// ("company/tokA", "messenger").
QString linkPath(const QxPanelTarget& link);
// Whether `path` matches `pattern` word by word, "*" matching any one word.
bool linkPathMatches(QStringView pattern, QStringView path);

} // namespace kv
