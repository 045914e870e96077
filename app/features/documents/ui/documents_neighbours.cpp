#include "features/documents/ui/documents_neighbours.h"

#include <QLabel>
#include <QVBoxLayout>

#include "features/documents/logic/documents_state.h"
#include "kit/controls/kit_style.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "shell/feature_registry.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

void openNeighbourPlaceholder(QWidget* context, const QString& viewName)
{
    // A null context, or one with no navigator around it, opens nothing.
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        return;
    DialogOptions options;
    options.name = viewName;
    nav->open(RouteKind::page, FeatureRegistry::placeholder(viewName), options);
}

QCoro::Task<QStringList> pickImportFiles(QWidget* context)
{
    // The page is not awaited, so the task ends with no files at once.
    openNeighbourPlaceholder(context, u"import_picker"_s);
    co_return QStringList();
}

void importDocumentFiles(QWidget* context, DocumentsState&, const QStringList& files)
{
    // An empty pick adds nothing.
    if (files.isEmpty())
        return;
    openNeighbourPlaceholder(context, u"import_batch"_s);
}

} // namespace kv
