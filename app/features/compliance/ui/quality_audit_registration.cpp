/*
 * Registers the quality tab, the audit tab and a time-zone tile with the feature registry. Each is
 * handed over as a factory, so no widget is built here; the tab factories take the dossier's
 * company and session data from the workspace context at the moment they run.
 */
#include "features/compliance/ui/quality_audit_registration.h"

#include <QPointer>

#include "features/compliance/ui/audit_trail_view.h"
#include "features/compliance/ui/quality_view.h"
#include "features/compliance/ui/time_zone_tile.h"
#include "kit/navigation/appearance_entry.h"
#include "session/session.h"
#include "shell/workspace_context.h"

using namespace Qt::StringLiterals;

namespace kv {

void registerQualityAndAudit(FeatureRegistry& registry)
{
    registry.addTab({.id = u"quality"_s,
                     .labelKey = u"nav.quality"_s,
                     .icon = u"verified"_s,
                     .helpPath = u"closing/quality"_s,
                     .viewName = u"QualityView"_s,
                     .order = 1400,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // The callback is kept by the view and may be called after the context is
                         // gone. The QPointer then reads as null and the request to open a tab is
                         // dropped, where a captured reference would dangle.
                         QPointer<WorkspaceContext> workspace(&context);
                         return new QualityView(api, context.company(), Session::zoneOf(context.scope().session),
                                                [workspace](const QString& tab) {
                                                    if (workspace)
                                                        workspace->open(tab);
                                                });
                     }});
    registry.addTab({.id = u"audit"_s,
                     .labelKey = u"nav.audit"_s,
                     .icon = u"policy"_s,
                     .helpPath = u"getting-started/overview"_s,
                     .viewName = u"AuditView"_s,
                     .order = 1900,
                     .shows = TabShows::outsideDemo,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // This view takes the session itself, while the quality view above gets
                         // just the zone derived from it.
                         return new AuditTrailView(api, context.company(), context.scope().session);
                     }});

    // The signed-in user's zone is set on the appearance page, under its subtitle.
    registry.provide(TimeZoneTileEntry{.make = [](Session& session, QWidget* parent) -> QWidget* {
        return new TimeZoneTile(session.api(), &session, parent);
    }});
}

} // namespace kv
