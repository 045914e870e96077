#include "features/books/ui/new_third_party_dialog.h"

#include "kit/navigation/navigator.h"
#include "shell/feature_registry.h"

namespace kv {

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<ThirdParty>> showNewThirdPartyDialog(QWidget* context, ApiClient&, QString, QString, QString)
{
    // The sheet the shell knows opens an existing party only; until the third parties' feature
    // offers the sheet for a new one, a page names it and no party comes back, so the form
    // keeps the party it had.
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return std::nullopt;
    const QString name = u"ThirdPartySheet"_s;
    DialogOptions options;
    options.name = name;
    co_await nav->showDialog(FeatureRegistry::placeholder(name), options);
    co_return std::nullopt;
}

} // namespace kv
