/*
 * Tells views whether this device can make exports, has document archives made, and turns the
 * outcome of a local export into sentences for the user. The availability, reachability and
 * archive functions first ask a replaceable global object and turn to the offline hub only when
 * none is set. The two text functions do not use that object: they build their wording from the
 * string catalogue and from the result or exception they are given.
 */
#include "local_export/local_export.h"

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "local_export/formats/formats.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/sync_engine.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// A bare pointer shared by the whole program: the object behind it must outlive its use, including
// an archive task still suspended, and be withdrawn with nullptr before it is destroyed.
DeviceExports* gDeviceExportsStandIn = nullptr;

// The catalogue's text of `key`, or `fallback` when no catalogue holds one.
QString localExportTextOr(const QString& key, const QString& fallback)
{
    // The catalogue answers a key it does not know with the key itself, which is how a missing
    // text is recognised here.
    const QString text = Strings::of(key);
    return text == key ? fallback : text;
}

} // namespace

namespace local_export {
void replaceDeviceExports(DeviceExports* stand) { gDeviceExportsStandIn = stand; }
} // namespace local_export

bool localExportAvailable(const OfflineHub* hub)
{
    if (gDeviceExportsStandIn)
        return gDeviceExportsStandIn->available();
    // Without a hub this answers no, while localServiceReachable answers yes.
    return hub && hub->store().available();
}

bool localServiceReachable(const OfflineHub* hub)
{
    if (gDeviceExportsStandIn)
        return gDeviceExportsStandIn->serviceReachable();
    return !hub || hub->engine().online();
}

QCoro::Task<LocalZip> deviceDocumentsZip(OfflineHub* hub, DossierToken companyToken,
                                         std::vector<std::int64_t> documentIds, QString mode)
{
    if (gDeviceExportsStandIn) {
        LocalZip zip = co_await gDeviceExportsStandIn->documentsZip(std::move(companyToken), std::move(documentIds),
                                                                    std::move(mode));
        co_return zip;
    }
    LocalZip zip = co_await localDocumentsZip(hub, std::move(companyToken), std::move(documentIds), std::move(mode));
    co_return zip;
}

QString localExportInfo(const LocalExportResult& result, bool fallback, const QString& zone)
{
    const ExportFormats formats(AppLocale::instance().code.value(), zone);
    QStringList sentences;
    if (fallback)
        sentences.append(Strings::of(u"lx.info.fallback"_s));
    // A device export names its date even when unknown, as "?", whereas an undated server copy has
    // a sentence of its own.
    if (result.origin == LocalExportOrigin::device)
        sentences.append(Strings::of(u"lx.info.device"_s,
                                     {{u"date"_s, result.dataAt ? formats.shortStamp(*result.dataAt) : u"?"_s}}));
    else if (result.dataAt)
        sentences.append(Strings::of(u"lx.info.server_copy"_s, {{u"date"_s, formats.shortStamp(*result.dataAt)}}));
    else
        sentences.append(Strings::of(u"lx.info.server_copy_undated"_s));
    if (!result.differences.isEmpty()) {
        QStringList labels;
        // The two dates have their names directly under "exports.", the other parameters under
        // "exports.param.". A name without a catalogue text is shown as it is.
        for (const QString& name : result.differences) {
            const QString key =
                name == u"from"_s || name == u"to"_s ? u"exports."_s + name : u"exports.param."_s + name;
            labels.append(localExportTextOr(key, name));
        }
        sentences.append(Strings::of(u"lx.info.differences"_s, {{u"list"_s, labels.join(u", "_s)}}));
    }
    // The counts of copied and missing files are told only when the result has files.
    if (result.files > 0)
        sentences.append(Strings::plural(u"lx.info.dossier"_s, result.files,
                                         {{u"files"_s, QString::number(result.files)},
                                          {u"server"_s, QString::number(result.serverCopies)},
                                          {u"missing"_s, QString::number(result.missing.size())}}));
    if (result.pending > 0)
        sentences.append(
            Strings::plural(u"lx.info.pending"_s, result.pending, {{u"count"_s, QString::number(result.pending)}}));
    return sentences.join(u' ');
}

// Rethrows the stored exception so that its type picks the text. An empty result tells the caller
// that the failure is of another kind and must be reported by other means.
std::optional<QString> describeLocalExportError(std::exception_ptr failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const LocalExportDenied& e) {
        return Strings::of(e.reason);
    } catch (const LocalExportUnavailable& e) {
        return Strings::of(u"lx.unavailable"_s,
                           {{u"type"_s, localExportTextOr(u"exports.type."_s + e.type, e.type)},
                            {u"reason"_s, localExportTextOr(u"lx.reason."_s + e.reason, e.reason)}});
    } catch (const LocalExportWorkerFailed& e) {
        // The worker's own words are English and technical: they stay in the log.
        if (!e.key.isEmpty()) {
            // A failure that carries a catalogue key gets its own text, filled with its arguments;
            // one without a key gets the general sentence below.
            StringArgs args;
            for (auto it = e.args.begin(); it != e.args.end(); ++it)
                args.append({it.key(), it.value()});
            return Strings::of(e.key, args);
        }
        return Strings::of(u"lx.worker_failed"_s);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace kv
