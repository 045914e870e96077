/*
 * Makes the graph reachable in two ways: as a workspace tab, and as a pushed page that other code
 * opens through the registered GraphFocusEntry. Both build a GraphView and differ in its options:
 * the tab passes the fiscal year, the page a focus and the standalone flag, and both pass the
 * session.
 */
#include "features/graph/ui/graph_feature.h"

#include <QPointer>
#include <QVBoxLayout>

#include "features/graph/ui/graph_view.h"
#include "features/third_parties/logic/graph_focus_entry.h"
#include "kit/navigation/navigator.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "shell/workspace_context.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The page of its own: the graph focused on one node, with a close button.
QCoro::Task<void> openGraphFocus(QWidget* context, ApiClient& api, const DossierScope& scope, QString focus)
{
    // Looked up before the view is made, so without a navigator nothing is built and nothing
    // opens.
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    graph::GraphViewOptions options;
    options.focus = std::move(focus);
    options.standalone = true;
    options.session = scope.session;
    auto* view = new graph::GraphView(api, scope.company, std::move(options));
    (void)co_await nav->pushPage(view, u"GraphFocus"_s);
}

} // namespace

void registerGraphFeature(FeatureRegistry& registry)
{
    registry.addTab({.id = u"graph"_s,
                     .labelKey = u"nav.graph"_s,
                     .icon = u"hub"_s,
                     .helpPath = u"getting-started/overview"_s,
                     .viewName = u"GraphView"_s,
                     .order = 1310,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         graph::GraphViewOptions options;
                         options.fiscalYear = context.fiscalYear();
                         options.session = context.scope().session;
                         return new graph::GraphView(api, context.company(), std::move(options));
                     }});
    // openGraphFocus is local to this source file, so this pointer is the way in from elsewhere.
    registry.provide(GraphFocusEntry{&openGraphFocus});
}

} // namespace kv
