// The CODA card's export: a period and a format; the period's ZIP of raw files from the service
// or, when it cannot be reached, assembled on the device; the statements in PDF, XLSX or CSV
// through the export engine.
#include <QDate>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "features/bank/logic/coda_export_memory.h"
#include "features/bank/ui/bank_cards.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/reachability.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/segmented_control.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/date_picker_model.h"
#include "kit/fields/date_range_picker.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "local_export/engine.h"
#include "local_export/local_export.h"
#include "local_export/local_zips.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/sync_engine.h"
#include "services/api_client.h"
#include "services/endpoints/bank.h"
#include "services/endpoints/exports.h"
#include "services/endpoints/reports.h"
#include "session/session.h"
#include "shell/export_actions.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The dialog's width in pixels, set as a fixed width, so the picker, the range label and the
// format control inside it all share this room.
constexpr int kExportDialogWidth = 480;
// The two days become the picker's bounds; the export below does not compare the chosen range with
// them again.
const QDate kExportFirstDay(2000, 1, 1);
const QDate kExportLastDay(2100, 1, 1);

// What the dialog hands back. The format is the key itself: "cod" leads to the ZIP of raw files,
// any other key to the export of the statements.
struct CodaExportChoice {
    BankDateSpan range;
    QString format;
};

// The dialog; none when closed without "Exporter".
QCoro::Task<std::optional<CodaExportChoice>> askCodaExport(QWidget* context, BankCardsHost& host, BankDateSpan initial)
{
    // Without a navigator there is nowhere to show the dialog, and the caller gets the same empty
    // result as for a cancel.
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    // Shared between this coroutine and the handlers below: each copies the pointer, so what a
    // handler writes while the dialog is open is what is read after the wait. It starts on the raw
    // files.
    auto choice = std::make_shared<CodaExportChoice>(CodaExportChoice{initial, u"cod"_s});

    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"codaExportDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(u"download", PaletteRole::accent));
    dialog->setTitle(Strings::of(u"bank.coda_export_title"_s));
    dialog->setFixedWidth(kExportDialogWidth);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(Strings::of(u"flt2.export_period"_s), content));
    auto* period = new DateRangeButton(content);
    period->setObjectName(u"codaExportPeriod"_s);
    period->setClearable(false);
    period->setVatRegime(host.vatRegime().isEmpty() ? std::nullopt : std::optional(host.vatRegime()));
    period->setBounds(kExportFirstDay, kExportLastDay);
    period->setRange(DateRange{initial.from, initial.to});
    // Captures the client's address and a copy of the token instead of the host. A failed request
    // gives an empty list, so the picker goes without buckets and no error leaves the loader.
    period->setBucketLoader([api = &host.api(), token = host.companyToken()]() -> QCoro::Task<QList<PeriodBucket>> {
        QList<PeriodBucket> out;
        try {
            const std::vector<PeriodBucket> buckets = co_await api->reports().periodBuckets(token, u"bank"_s);
            out = QList<PeriodBucket>(buckets.begin(), buckets.end());
        } catch (...) {
            out.clear();
        }
        co_return out;
    });
    column->addWidget(period);
    auto* rangeText = new QLabel(content);
    rangeText->setObjectName(u"codaExportRange"_s);
    setTextTone(rangeText, TextTone::muted);
    // Reads the range from the shared choice, so a handler must write the choice before calling
    // it.
    const auto showRange = [rangeText, choice] {
        rangeText->setText(
            dates::fmtRange(DateRange{choice->range.from, choice->range.to}, AppLocale::instance().code.value()));
    };
    showRange();
    column->addWidget(rangeText);
    // The handler applies the picker's request itself: first the choice, then the button, then the
    // label that reads the choice. The session is held weakly because it may end while the dialog
    // is open.
    QObject::connect(period, &DateRangeButton::changeRequested, period,
                     [period, choice, showRange, session = QPointer<Session>(host.session()),
                      token = host.companyToken()](std::optional<DateRange> range) {
                         // Clearing is not offered: only a chosen range replaces the dialog's.
                         if (!range)
                             return;
                         choice->range = {range->start, range->end};
                         period->setRange(range);
                         showRange();
                         // Offered again when the dialog reopens for this dossier, while the
                         // session lasts, as the filters' period is.
                         if (CodaExportMemory* memory = CodaExportMemory::of(session))
                             memory->periods[token] = choice->range;
                     });

    column->addSpacing(8);
    column->addWidget(new QLabel(Strings::of(u"flt2.format"_s), content));
    auto* formats = new SegmentedControl(content);
    formats->setObjectName(u"codaExportFormat"_s);
    formats->setGroupLabel(Strings::of(u"flt2.format"_s));
    QList<Segment> segments;
    // Each segment carries the format key as its value, so the handler below can copy the chosen
    // value straight into the choice.
    for (const QString& format : codaExportFormats())
        segments.append(Segment{format, codaExportFormatLabel(format), {}, std::nullopt, {}});
    formats->setSegments(segments);
    formats->setValue(choice->format);
    // As with the period, the handler stores the value and then sets it on the control.
    QObject::connect(formats, &SegmentedControl::changeRequested, formats, [formats, choice](const QVariant& value) {
        choice->format = value.toString();
        formats->setValue(value);
    });
    column->addWidget(formats);
    dialog->setContent(content);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"codaExportCancel"_s, false, false);
    dialog->addAnswer(Strings::of(u"bank.coda_export_action"_s), u"codaExportGo"_s, true, true);

    DialogOptions options;
    options.name = dialog->objectName();
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // No answer means the dialog was closed, and a false one that it was cancelled; both end as
    // none.
    if (!answer || !answer->toBool())
        co_return std::nullopt;
    co_return std::optional<CodaExportChoice>(*choice);
}

} // namespace

// Asks for a period and a format, then takes one of two paths: statements go through
// exportAndSave, raw files through the service or the device. The files are taken by value, so the
// caller's list may change during the waits. The host is a reference used after them and must
// outlive the export.
QCoro::Task<void> exportCodaPeriod(QWidget* context, BankCardsHost& host, std::vector<CodaFile> files)
{
    if (files.empty())
        co_return;
    // Turns null if the card is destroyed while the dialog is open; the export then ends without a
    // message.
    QPointer<QWidget> view(context);
    const BankDateSpan initial = codaExportOpeningRange(CodaExportMemory::of(host.session()), host.companyToken(),
                                                        files, host.chosenRange(), QDate::currentDate());
    const std::optional<CodaExportChoice> choice = co_await askCodaExport(context, host, initial);
    if (!choice || !view)
        co_return;
    // Where the bars show, noted now: the card may be rebuilt while the export runs.
    QPointer<QWidget> where(view->window());
    ApiClient& api = host.api();
    const DossierToken token = host.companyToken();
    const QString from = choice->range.from.toString(Qt::ISODate);
    const QString to = choice->range.to.toString(Qt::ISODate);

    if (choice->format != u"cod"_s) {
        // The range travels in two forms: as ISO text such as 2024-03-01 in the request for the
        // device, and as dates in the options for the service.
        LocalExportRequest request{token, u"bank-statements"_s, choice->format, std::nullopt, from, to, {}};
        ExportDownloadOptions options;
        options.from = choice->range.from;
        options.to = choice->range.to;
        co_await exportAndSave(where ? where.data() : view.data(), host.offlineHub(), request,
                               [&api, token, format = choice->format, options]() -> QCoro::Task<DownloadedFile> {
                                   DownloadedFile file = co_await api.exports().downloadExport(
                                       token, u"bank-statements"_s, format, options);
                                   co_return file;
                               });
        co_return;
    }

    // The hub may be null. The device then counts as not available, and the store is not asked.
    OfflineHub* hub = host.offlineHub();
    CodaZipRoads roads;
    roads.hub = hub != nullptr;
    roads.serviceReachable = Reachability::instance().serviceReachable();
    roads.localAvailable = hub && hub->store().available();

    // After the roads below exactly one of bytes and failure is set, which is what allows the
    // bytes to be read without a check when saving.
    std::optional<QByteArray> bytes;
    std::optional<QString> info;
    std::exception_ptr failure;
    bool local = codaZipOnDeviceFirst(roads);
    if (!local) {
        try {
            QByteArray zip = co_await api.bank().downloadCodaZip(token, choice->range.from, choice->range.to);
            bytes = std::move(zip);
        } catch (...) {
            failure = std::current_exception();
        }
        // Decided after the handler, since a coroutine cannot wait inside a catch block. For
        // example, the service looked reachable but the download fails as unavailable: if the
        // device may step in, the failure is dropped and the next block builds the ZIP.
        if (failure && codaZipDeviceAfterFailure(roads, isServerUnavailable(failure))) {
            failure = nullptr;
            local = true;
        }
    }
    if (local) {
        try {
            LocalZip zip = co_await localCodaZip(hub, token, choice->range.from, choice->range.to);
            // Tells how many files the local ZIP holds and how many are missing. A ZIP from the
            // service leaves the info empty.
            info = codaLocalZipInfo(zip.count, static_cast<int>(zip.missing.size()));
            bytes = std::move(zip.bytes);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Names the last road tried, for the trace: a service failure followed by a local attempt
    // reads "device".
    const char* road = local ? "device" : "service";
    // Both may have gone during the waits. The result is then dropped, a failure as well as a
    // finished ZIP.
    if (!view || !where)
        co_return;
    if (failure) {
        showExportFailure(where, failure);
        qCDebug(lcUi).noquote() << "coda export failed" << road;
        co_return;
    }
    const bool saved = co_await saveWithInfo(where, codaZipName(choice->range), *bytes, info);
    qCDebug(lcUi).noquote() << "coda export" << (saved ? "saved" : "not saved") << road;
}

} // namespace kv
