#include "features/books/ui/new_third_party_dialog.h"

#include "features/third_parties/logic/third_party_entries.h"
#include "kit/navigation/navigator.h"
#include "shell/feature_registry.h"

namespace kv {

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<ThirdParty>> showNewThirdPartyDialog(QWidget* context, ApiClient& api,
                                                               DossierToken companyToken, QString kind,
                                                               QString countryPack)
{
    if (const ThirdPartySheet* sheet = FeatureRegistry::find<ThirdPartySheet>(context); sheet && sheet->create) {
        std::optional<ThirdParty> saved =
            co_await sheet->create(context, api, std::move(companyToken), std::move(kind), std::move(countryPack));
        co_return saved;
    }
    // Nobody offers the sheet (a test that registers only the books): a page names it and no
    // party comes back, so the form keeps the party it had.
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
