/*
 * Keeps one process-wide factory in a function-local static, built on first use;
 * makeImportUploads() calls it with its arguments, or returns null while none is set.
 */
#include "kit/dialogs/import_uploads_door.h"

namespace kv {

namespace {

ImportUploadsFactory& uploadsFactory()
{
    static ImportUploadsFactory factory;
    return factory;
}

} // namespace

void setImportUploadsFactory(ImportUploadsFactory factory) { uploadsFactory() = std::move(factory); }

ImportUploads* makeImportUploads(ApiClient& api, const Company& company, QWidget* view, QWidget* panelSlot)
{
    const ImportUploadsFactory& factory = uploadsFactory();
    return factory ? factory(api, company, view, panelSlot) : nullptr;
}

} // namespace kv
