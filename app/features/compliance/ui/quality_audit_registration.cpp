#include "features/compliance/ui/quality_audit_registration.h"

#include <QPointer>

#include "features/compliance/ui/audit_trail_view.h"
#include "features/compliance/ui/quality_view.h"
#include "features/compliance/ui/time_zone_page.h"
#include "features/compliance/ui/time_zone_tile.h"
#include "kit/navigation/appearance_entry.h"
#include "kit/navigation/navigator.h"
#include "session/session.h"
#include "shell/workspace_context.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// After the offline panel's row, which stays the menu's first feature row.
constexpr int kTimeZoneMenuOrder = 350;

QCoro::Task<void> openTimeZonePage(QWidget* context, ApiClient& api, Session* session)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    (void)co_await nav->pushPage(new TimeZonePage(api, session), u"timeZone"_s);
}

} // namespace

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
                         return new AuditTrailView(api, context.company(), context.scope().session);
                     }});

    AccountMenuRow row;
    row.name = u"timeZone"_s;
    row.labelKey = u"timezone.menu"_s;
    row.icon = u"schedule"_s;
    row.offered = [](const AccountMenuContext& where) { return where.session != nullptr; };
    row.open = [](QWidget* context, ApiClient& api, const AccountMenuContext& where) {
        launch(openTimeZonePage(context, api, where.session.data()), u"time zone page"_s);
    };
    registry.addAccountMenuRow(kTimeZoneMenuOrder, std::move(row));
    // The appearance page carries the same tile under its subtitle.
    registry.provide(TimeZoneTileEntry{.make = [](Session& session, QWidget* parent) -> QWidget* {
        return new TimeZoneTile(session.api(), &session, parent);
    }});
}

} // namespace kv
