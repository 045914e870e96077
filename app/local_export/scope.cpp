/*
 * Lets an export go ahead by finishing, or refuses it by throwing LocalExportDenied with the
 * message key of the first rule that fails. The store and the scope are tested before the loader
 * is asked, since its answers count only for the right user. rememberFormer and isFormer share
 * formerKey, so a mark belongs to one scope and one dossier.
 */
#include "local_export/scope.h"

#include "local_export/data/local_data_loader.h"
#include "local_export/export_values.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"

using namespace Qt::StringLiterals;

namespace kv::local_export_scope {

// The token and the code are held by value, so they outlive the suspensions below; the hub is a
// reference and must outlive the task.
QCoro::Task<void> check(OfflineHub& hub, DossierToken token, QString code, bool demoActive)
{
    if (!hub.store().available())
        throw LocalExportDenied(u"lx.denied.storage"_s);
    const QString scope = hub.userScope();
    if (scope == u"anon"_s)
        throw LocalExportDenied(u"lx.denied.unknown"_s);
    // A demonstration's data and the user's own never answer for each other.
    if (demoActive != (scope == u"demo"_s))
        throw LocalExportDenied(u"lx.denied.unknown"_s);
    LocalDataLoader loader(hub);
    const bool known = co_await loader.perimeterKnown();
    if (!known)
        throw LocalExportDenied(u"lx.denied.unknown"_s);
    const std::optional<Json> listed = co_await loader.companyInPerimeter(token);
    if (!listed)
        throw LocalExportDenied(u"lx.denied.outside"_s);
    // No stored mark counts as not former: just a stored true narrows the choice to the two
    // document exports.
    if (isFormer(hub, token).value_or(false) && code != u"documents"_s && code != u"documents-zip"_s)
        throw LocalExportDenied(u"lx.denied.former"_s);
    if (code == u"audit-trail"_s && demoActive)
        throw LocalExportDenied(u"lx.denied.outside"_s);
}

QString formerKey(const OfflineHub& hub, const DossierToken& token)
{
    return u"lx_former|"_s + hub.userScope() + u'|' + token.text();
}

std::optional<bool> isFormer(const OfflineHub& hub, const DossierToken& token)
{
    const std::optional<Json> mark = hub.store().readMeta(formerKey(hub, token));
    if (!mark || !mark->is_boolean())
        return std::nullopt;
    return mark->get<bool>();
}

void rememberFormer(OfflineHub& hub, const DossierToken& token, bool former)
{
    hub.store().writeMeta(formerKey(hub, token), Json(former));
}

} // namespace kv::local_export_scope
