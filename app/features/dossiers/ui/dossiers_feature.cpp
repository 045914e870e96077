#include "features/dossiers/ui/dossiers_feature.h"

#include "features/dossiers/ui/companies_screen.h"
#include "features/dossiers/ui/dossier_list_icons.h"

namespace kv {

void registerDossiersFeature(FeatureRegistry& registry)
{
    registry.addScreen(screen_names::companies,
                       [](ApiClient& api, const ScreenArguments&) -> QWidget* { return new CompaniesScreen(api); });
    // The account menu marks the chosen language and the user's firm with the list's icons.
    registry.addIcon(u"check", [](QPainter& p, const QRectF& box, const QColor& colour) {
        paintListIcon(p, box, ListIcon::check, colour);
    });
    registry.addIcon(u"building", [](QPainter& p, const QRectF& box, const QColor& colour) {
        paintListIcon(p, box, ListIcon::building, colour);
    });
}

} // namespace kv
