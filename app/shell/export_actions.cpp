/*
 * Turns an export request into a file the user saves or previews, taken from the service or made
 * on the device. The callers wrap the device's work in a callable; resolveTelling runs it or the
 * service's call, and answers a failure or a cancel with a message and an empty result.
 * withExportProgress ties a device run to a background job, a dialog and a shared cancel token,
 * and saveProduced stores what came out. The screen can close while a coroutine waits, so it is
 * held as a QPointer that then reads null. The client and the hub are not owned here and have to
 * outlive the work that uses them.
 */
#include "shell/export_actions.h"

#include <QFile>
#include <QPointer>

#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/dialogs/document_preview.h"
#include "kit/exports/export_parts.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "local_export/generators/export_text.h"
#include "local_export/local_export.h"
#include "offline/offline_hub.h"
#include "offline/sync_engine.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "session/session.h"
#include "shell/app_shell.h"
#include "shell/session_parts.h"
#include "util/async.h"
#include "util/background_work.h"
#include "util/file_names.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// How long the notice stays that a preview went to the desktop's reader; the notice of a failed
// opening uses kSaveMessageTime.
constexpr std::chrono::seconds kPreviewOpenedTime{3};

void showCancelled(QWidget* context)
{
    // The screen may have closed during the run; its QPointer then arrives here as null and there
    // is nowhere to show the bar.
    if (context)
        MessageBar::show(context, Strings::of(u"lx.cancelled"_s), kNeutralBarColour, kSaveMessageTime);
}

// Without a hub there is no offline state to ask, so the service counts as reachable.
bool reachable(OfflineHub* hub) { return !hub || hub->engine().online(); }

// The bytes of a result, read from its private file when the archive was written there (the
// file then goes: the saved copy is the user's; its job folder goes with the result).
QByteArray bytesOf(const LocalExportResult& result)
{
    // A result without a file carries its bytes in memory and can be read again; one with a file
    // is used up by the code below, so call this once per result.
    if (!result.file)
        return result.bytes;
    QFile file(*result.file);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Closed before the removal, because Windows does not delete a file that this handle still
    // holds open.
    file.close();
    QFile::remove(*result.file);
    return bytes;
}

// The zone a file made over `context` tells its times in: the user's, of the shell around it.
QString userZoneOf(const QWidget* context) { return Session::zoneOf(AppShell::sessionOf(context)); }

// Relies on the flow having filled one of the two results: when serverFile is empty, localResult
// must hold a value. False means nothing was saved, also when the screen has gone.
QCoro::Task<bool> saveProduced(QPointer<QWidget> where, const ExportFlowResult& produced)
{
    if (!where)
        co_return false;
    // The service's file is saved without a note, since the note tells how a device's file was
    // made.
    if (produced.serverFile) {
        const bool saved =
            co_await saveWithInfo(where, produced.serverFile->fileName, produced.serverFile->bytes, std::nullopt);
        co_return saved;
    }
    const LocalExportResult& made = *produced.localResult;
    // bytesOf moves a private file into memory and removes it before the save starts, so this step
    // cannot be repeated for the same result. The zone is read here too, while the screen is still
    // there.
    const bool saved =
        co_await saveWithInfo(where, made.filename, bytesOf(made),
                              localExportInfo(made, produced.path == ExportPath::fallback, userZoneOf(where)));
    co_return saved;
}

} // namespace

// Tries the wording of local exports first and leaves whatever that does not recognise to the
// general save error. A null context shows nothing, so callers may pass a QPointer whose screen
// has closed.
void showExportFailure(QWidget* context, std::exception_ptr failure)
{
    if (!context)
        return;
    if (const std::optional<QString> text = describeLocalExportError(failure)) {
        MessageBar::show(context, *text, kErrorBarColour, kSaveMessageTime);
        return;
    }
    showSaveError(context, failure);
}

LocalExportEngineOptions deviceExportOptions()
{
    // The zone is not set here: produceExport and exportDossierAndSave fill it in from the screen
    // when they find it empty.
    LocalExportEngineOptions options;
    // A function and not a value: the language is read when the engine asks for it, so a change
    // made after these options were built still counts.
    options.interfaceLanguage = [] { return AppLocale::instance().code.value(); };
    return options;
}

// Carries the same choices as exportDownloadOptions, in the engine's terms. Keep the two in step,
// or the device and the service would make different files for one request.
LocalExportRequest localExportRequest(const ExportRequest& request, const QString& format)
{
    LocalExportRequest out;
    out.companyToken = request.company;
    out.type = request.code;
    out.format = format;
    out.fiscalYearId = request.fiscalYearId;
    // An open end of the period stays unset. A set date travels as ISO text, so 5 March 2024
    // becomes "2024-03-05".
    if (request.from)
        out.from = request.from->toString(Qt::ISODate);
    if (request.to)
        out.to = request.to->toString(Qt::ISODate);
    for (const auto& [name, value] : request.params)
        out.params.insert(name, value);
    return out;
}

// Company, code and format are not among the options, because downloadExport takes them as
// arguments of their own. The dates stay dates here, unlike in localExportRequest.
ExportDownloadOptions exportDownloadOptions(const ExportRequest& request)
{
    ExportDownloadOptions options;
    options.fiscalYearId = request.fiscalYearId;
    options.from = request.from;
    options.to = request.to;
    options.params = request.params;
    return options;
}

QString previewFileName(const QString& serviceName)
{
    // Made safe first and tested for its ending afterwards, so nothing safeFilename changes can
    // cost the name its ".pdf".
    QString name = safeFilename(serviceName);
    // The case of the ending does not matter: "Report.PDF" is kept, while "report.html" becomes
    // "report.html.pdf".
    if (!name.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        name += u".pdf"_s;
    return name;
}

// Looks the step up as a report type, then as an engine step, and gives it back unchanged when
// neither knows it. For "zip" that means types.zip.label first, then lx.step.zip.
QString exportStepText(const QString& language, const QString& step)
{
    // The worker names the report it makes by its type code: the user reads its title.
    if (const std::optional<QString> title = ExportText(language).maybe(u"types."_s + step + u".label"_s))
        return *title;
    // An empty step would ask for the bare key "lx.step.", so it skips the lookup and comes back
    // empty.
    if (const QString key = u"lx.step."_s + step; !step.isEmpty() && Strings::has(language, key))
        return Strings::in(language, key);
    return step;
}

// Progress runs from the worker to the job's status and from there to the dialog; a cancel runs
// the other way, from the dialog to the job, whose stop callback trips the token. Job and dialog
// can each disappear before the work ends, so both are held by QPointer.
QCoro::Task<std::optional<LocalExportResult>> withExportProgress(QWidget* context, QString title, DeviceExportWork work)
{
    // Shared, because the job's stop callback keeps the token too and may outlive this coroutine.
    auto token = std::make_shared<ExportCancelToken>();
    // A job of the session's work, so that its end stops the worker too; a screen shown without
    // a session keeps its own.
    BackgroundWork alone;
    Session* session = AppShell::sessionOf(context);
    // With a session the job joins the session's work; otherwise it belongs to the local object,
    // which lives in this coroutine's frame and goes when it ends.
    BackgroundWork& background = session ? sessionWork(session->api(), session) : alone;
    QPointer<BackgroundJob> job = &background.start({.kind = u"local_export"_s,
                                                     .place = JobPlace::dialog,
                                                     .userId = session ? session->userId() : QString(),
                                                     .stop = [token] { token->cancel(); }});
    QPointer<ExportProgressDialog> dialog = openExportProgress(context, title, [job] {
        if (job)
            job->cancel();
    });
    // Read once, so that the step lines of one run stay in one language.
    const QString language = AppLocale::instance().code.value();
    // The dialog is the context of the connection, so Qt drops the connection when the dialog is
    // destroyed.
    if (dialog)
        QObject::connect(&job->status(), &NotifierBase::changed, dialog, [dialog, job, language] {
            // A change of status that comes after the end must not paint progress again.
            if (!job || job->over())
                return;
            const JobStatus& status = job->status().value();
            // A status without a fraction shows as 0.
            dialog->setProgress(status.fraction.value_or(0.0), exportStepText(language, status.step));
        });
    const ExportProgress onProgress = [job](double fraction, const QString& step) {
        if (job)
            job->progress(fraction, step);
    };
    // Kept instead of handled in the catch, so that the job is settled and the dialog closed on
    // every way out before the caller hears of it.
    std::exception_ptr failure;
    std::optional<LocalExportResult> result;
    try {
        result = co_await work(onProgress, *token);
    } catch (const LocalExportCancelled&) {
        // No result and no failure together are what mark a cancel below.
        result.reset();
    } catch (...) {
        failure = std::current_exception();
    }
    // Settles the job according to the end: failed, finished with a result, or cancelled when
    // there is neither. The failure's text stays empty here, as the caller is the one who words
    // it.
    if (job) {
        if (failure)
            job->fail(QString());
        else if (result)
            job->finish();
        else
            job->cancel();
    }
    // Has to come before the rethrow, which would leave the dialog open.
    closeExportProgress(dialog);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

namespace {

// The service-first flow, the device's part under the progress dialog titled `title`; without an
// offline layer the service alone, without a dialog. None when it failed or was cancelled (told).
QCoro::Task<std::optional<ExportFlowResult>> resolveTelling(QPointer<QWidget> where, OfflineHub* hub, bool forceLocal,
                                                            ServerExportCall server, QString title,
                                                            DeviceExportWork work)
{
    std::exception_ptr failure;
    bool cancelled = false;
    std::optional<ExportFlowResult> produced;
    try {
        // Without a hub only the service's call runs; forceLocal and the device's work have no
        // effect.
        if (!hub) {
            DownloadedFile file = co_await server();
            ExportFlowResult served;
            served.path = ExportPath::server;
            served.serverFile = std::move(file);
            produced = std::move(served);
        } else {
            // Captures copies, since the flow may call this after a wait on the service, when the
            // screen could already be closed.
            LocalExportCall local = [where, title, work]() -> QCoro::Task<LocalExportResult> {
                // The screen went before the device's part began: nothing to show it in.
                if (!where)
                    throw LocalExportCancelled();
                const std::optional<LocalExportResult> made = co_await withExportProgress(where, title, work);
                // withExportProgress reports a cancel as an empty result, but the flow expects a
                // plain one. Throwing again carries the cancel through resolveExport to the catch
                // below.
                if (!made)
                    throw LocalExportCancelled();
                co_return *made;
            };
            // Reachability is sampled once, as the flow starts.
            ExportFlowResult flow = co_await resolveExport(forceLocal, std::move(local), reachable(hub), server);
            produced = std::move(flow);
        }
    } catch (const LocalExportCancelled&) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // The messages wait until the try block is left. An empty return therefore tells callers that
    // the outcome has been dealt with and they need not report it again.
    if (cancelled) {
        qCDebug(lcUi).noquote() << "export cancelled";
        showCancelled(where);
        co_return std::nullopt;
    }
    if (failure) {
        showExportFailure(where, failure);
        co_return std::nullopt;
    }
    co_return produced;
}

} // namespace

QCoro::Task<std::optional<ExportFlowResult>> produceExport(QWidget* context, OfflineHub* hub,
                                                           LocalExportRequest request, bool forceLocal,
                                                           ServerExportCall server, LocalExportEngineOptions options)
{
    // Only fills a gap: a zone set by the caller wins. It must happen before the work below copies
    // the options.
    if (options.zone.isEmpty())
        options.zone = userZoneOf(context);
    // Everything is captured by value because the work starts later, inside the flow. The hub is a
    // bare pointer and needs no null check, since resolveTelling uses this work only when there is
    // a hub.
    DeviceExportWork work = [hub, request, options](ExportProgress onProgress,
                                                    ExportCancelToken& token) -> QCoro::Task<LocalExportResult> {
        // The engine lives in this coroutine's frame, so it lasts until produce has finished.
        LocalExportEngine engine(*hub, options);
        LocalExportResult out = co_await engine.produce(request, token, std::move(onProgress));
        co_return out;
    };
    const QString title = Strings::of(u"lx.progress.title"_s);
    QPointer<QWidget> where(context);
    std::optional<ExportFlowResult> produced =
        co_await resolveTelling(where, hub, forceLocal, std::move(server), title, std::move(work));
    co_return produced;
}

QCoro::Task<bool> exportAndSave(QWidget* context, OfflineHub* hub, LocalExportRequest request, ServerExportCall server,
                                bool forceLocal, LocalExportEngineOptions options)
{
    QPointer<QWidget> where(context);
    // Put together before the request is handed on, for the log lines at the end.
    const QString what = request.type + u' ' + request.format;
    const std::optional<ExportFlowResult> produced =
        co_await produceExport(context, hub, request, forceLocal, std::move(server), std::move(options));
    // A finished export whose screen has closed ends here as well and is not saved.
    if (!produced || !where) {
        // Failed or cancelled: the user has been told.
        qCDebug(lcUi).noquote() << "export" << what << "not-made";
        co_return false;
    }
    const bool saved = co_await saveProduced(where, *produced);
    qCDebug(lcUi).noquote() << "export" << what << (saved ? "saved" : "not-saved")
                            << (produced->serverFile ? "service" : "device");
    co_return saved;
}

// The dossier's counterpart of exportAndSave, with fullDossier as the engine's call. It returns
// nothing; whether the archive was saved only reaches the log.
QCoro::Task<void> exportDossierAndSave(QWidget* context, OfflineHub* hub, DossierToken companyToken,
                                       std::int64_t fiscalYearId, bool forceLocal, ServerExportCall server,
                                       LocalExportEngineOptions options)
{
    QPointer<QWidget> where(context);
    if (options.zone.isEmpty())
        options.zone = userZoneOf(context);
    DeviceExportWork work = [hub, companyToken, fiscalYearId, options](
                                ExportProgress onProgress, ExportCancelToken& token) -> QCoro::Task<LocalExportResult> {
        LocalExportEngine engine(*hub, options);
        // Handed to the engine as an optional, though on this road the year is always set.
        const std::optional<std::int64_t> year = fiscalYearId;
        LocalExportResult out = co_await engine.fullDossier(companyToken, year, token, std::move(onProgress));
        co_return out;
    };
    const QString title = Strings::of(u"lx.progress.dossier"_s);
    const std::optional<ExportFlowResult> produced =
        co_await resolveTelling(where, hub, forceLocal, std::move(server), title, std::move(work));
    if (!produced || !where)
        co_return;
    const bool saved = co_await saveProduced(where, *produced);
    // A device's archive is saved with its note on where it came from.
    qCDebug(lcUi).noquote() << "export full-dossier" << (saved ? "saved" : "not-saved")
                            << (produced->serverFile ? "service" : "device")
                            << (produced->path == ExportPath::fallback ? "fallback" : "");
}

// Describes one request twice, as a call to the service and as a request to the engine, and leaves
// the choice between them to exportAndSave.
QCoro::Task<void> downloadExportFile(QWidget* context, ApiClient& api, OfflineHub* hub, ExportRequest request,
                                     QString format, bool forceLocal)
{
    const ExportDownloadOptions options = exportDownloadOptions(request);
    // The values are copied into the callable, but the client is held by reference and must live
    // until the download ends.
    ServerExportCall server = [&api, company = request.company, code = request.code, format,
                               options]() -> QCoro::Task<DownloadedFile> {
        DownloadedFile file = co_await api.exports().downloadExport(company, code, format, options);
        co_return file;
    };
    LocalExportRequest local = localExportRequest(request, format);
    co_await exportAndSave(context, hub, std::move(local), std::move(server), forceLocal);
}

// Asks the service first and opens its PDF outside the application. The device's engine takes over
// when the hub is offline, when only a cached copy came, or when the service is unavailable.
QCoro::Task<void> previewExportPdf(QWidget* context, ApiClient& api, OfflineHub* hub, ExportRequest request,
                                   QString subtitle, LocalExportEngineOptions options)
{
    QPointer<QWidget> where(context);
    const bool localPossible = localExportAvailable(hub);
    bool fallback = false;
    // The order matters: the hub is read only after localExportAvailable has agreed.
    bool goLocal = localPossible && !hub->isOnline();
    if (!goLocal) {
        std::exception_ptr failure;
        try {
            const QString pdf = u"pdf"_s;
            // Hides the parameter of the same name inside this block. These are the service's
            // download options; the engine's options outside stay untouched for the device's road.
            ExportDownloadOptions options = exportDownloadOptions(request);
            const DownloadedFile file =
                co_await api.exports().downloadExport(request.company, request.code, pdf, std::move(options));
            // A copy from the offline cache may be old: the device makes a fresh one instead.
            if (file.fromCache && localPossible)
                throw ApiException(Strings::of(u"offline.requires_connection"_s), std::nullopt, {}, u"offline"_s);
            FileSaver& saver = FileSaver::instance();
            const QString name = previewFileName(file.fileName);
            const QString path = co_await saver.writeTempFile(name, file.bytes);
            // A refusal to open is not an exception: the message names the path so the user can
            // find the file, and the device is not asked to make another.
            const bool opened = co_await saver.openFile(path);
            qCDebug(lcUi).noquote() << "export preview" << request.code << (opened ? "opened" : "not-opened");
            if (where) {
                if (opened) {
                    MessageBar::hideCurrent(where);
                    MessageBar::show(where, Strings::of(u"exports.preview_opened"_s), kNeutralBarColour,
                                     kPreviewOpenedTime);
                } else {
                    MessageBar::show(where, Strings::of(u"exports.error_open"_s, {{u"path"_s, path}}), kErrorBarColour,
                                     kSaveMessageTime);
                }
            }
        } catch (...) {
            // Also catches the cached-copy case thrown above and a failure to write the temporary
            // file; the test below sorts them.
            failure = std::current_exception();
        }
        if (!failure)
            co_return;
        // The device steps in only if it can and the service was unavailable. Other failures, such
        // as a refusal by the service, are shown and end the preview.
        if (!localPossible || !isServerUnavailable(failure)) {
            if (where)
                showSaveError(where, failure);
            co_return;
        }
        // Stays false when the device was chosen at once for being offline, because the service
        // was then never tried.
        fallback = true;
    }
    if (!where)
        co_return;
    // The service is not asked again on this road.
    ServerExportCall none = []() -> QCoro::Task<DownloadedFile> {
        throw LocalExportCancelled();
        // Never reached, but the co_return makes this lambda a coroutine, so the throw surfaces
        // where the task is awaited and not at the call.
        co_return DownloadedFile{};
    };
    LocalExportRequest local = localExportRequest(request, u"pdf"_s);
    const std::optional<ExportFlowResult> produced =
        co_await produceExport(where, hub, std::move(local), true, none, std::move(options));
    if (!produced || !produced->localResult || !where)
        co_return;
    // The preview works from memory, as bytesOf has removed the private file by the time it opens.
    const QByteArray bytes = produced->serverFile ? produced->serverFile->bytes : bytesOf(*produced->localResult);
    const QString name = produced->serverFile ? produced->serverFile->fileName : produced->localResult->filename;
    QStringList parts;
    if (!subtitle.isEmpty())
        parts << subtitle;
    // The flag of this function is passed, not the flow's path: the flow was forced to the device,
    // and only this function knows that the service was tried before.
    parts << Strings::of(u"lx.preview_local"_s) << localExportInfo(*produced->localResult, fallback, userZoneOf(where));
    const std::optional<QString> shownUnder = parts.join(u" · "_s);
    qCDebug(lcUi).noquote() << "export preview" << request.code << "device" << (fallback ? "fallback" : "");
    co_await showDocumentPreviewBytes(where, bytes, name, request.label, shownUnder);
}

ExportActions exportActions(ApiClient& api, OfflineHub* hub)
{
    // Guards the stored actions against a hub that is deleted first: they then pass null and the
    // service works alone. The client has no such guard and must outlive the actions.
    QPointer<OfflineHub> keptHub(hub);
    ExportActions actions;
    actions.download = [&api, keptHub](QWidget* context, ExportRequest request, QString format,
                                       bool forceLocal) -> QCoro::Task<void> {
        co_await downloadExportFile(context, api, keptHub.data(), std::move(request), std::move(format), forceLocal);
    };
    actions.preview = [&api, keptHub](QWidget* context, ExportRequest request, QString subtitle) -> QCoro::Task<void> {
        co_await previewExportPdf(context, api, keptHub.data(), std::move(request), std::move(subtitle));
    };
    return actions;
}

} // namespace kv
