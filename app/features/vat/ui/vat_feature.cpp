#include "features/vat/ui/vat_feature.h"

#include <QPointer>

#include "features/vat/logic/biztax_entry.h"
#include "features/vat/ui/biztax_view.h"
#include "features/vat/ui/peppol_view.h"
#include "features/vat/ui/vat_view.h"
#include "kit/icons/icon_names.h"
#include "offline/offline_hub.h"
#include "session/session.h"
#include "shell/workspace_context.h"

using namespace Qt::StringLiterals;

namespace kv {

void registerVatFeature(FeatureRegistry& registry)
{
    registry.addTab({.id = u"vat"_s,
                     .labelKey = u"nav.vat"_s,
                     .icon = u"percent"_s,
                     .key = TabKey{.digit = 5},
                     .helpPath = u"vat/declaration"_s,
                     .viewName = u"VatView"_s,
                     .order = 1100,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // Validating, replacing or reopening books or reverses entries, but the
                         // tab shows none of them and the entries' tabs are made afresh when
                         // chosen: telling the workspace would only make this tab again, on the
                         // workspace's year, without the period and the message the user had.
                         return new VatView(api, context.scope(), {});
                     }});
    // Jumps to a box of the declaration's grid, answered by the VAT view while it is shown.
    registry.addCommand({.id = u"vat_grid"_s,
                         .labelKey = u"shortcuts.vat_grid"_s,
                         .key = CommandKey{.key = Qt::Key_G, .command = true},
                         .group = u"vat"_s,
                         .order = command_order::features + 20,
                         .menu = MenuPlace{.menu = u"menu.edit"_s, .section = 1, .order = 30},
                         .icon = icon::gridOn.toString(),
                         .scope = u"vat"_s});
    // The corporate-tax preparation, opened by the annual accounts and the firm's tax pane.
    registry.provide(BiztaxEntry{&BiztaxView::open});
    // The workspace lists the Peppol tab; its view is the registration screen.
    registry.addTabView(u"peppol"_s, [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
        QPointer<WorkspaceContext> workspace(&context);
        return new PeppolView(api, context.company(), Session::zoneOf(context.scope().session),
                              [workspace](const QString& tab) {
                                  if (workspace)
                                      workspace->open(tab);
                              });
    });
}

} // namespace kv
