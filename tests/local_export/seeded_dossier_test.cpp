// The stand-in service's year of books (Van den Berg, 2024) downloaded for offline use over real
// HTTP, then made into reports on the device from what the download kept: the books show their
// gap, their reversal and their VAT, the VAT summary and the balances come out, and the annual
// accounts come from the service's own PDF kept by the download.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "local_export/data/local_data_loader.h"
#include "local_export/engine.h"
#include "local_export/generators/local_reports.h"
#include "local_export/writers/csv_writer.h"
#include "models/company.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/prefetch.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "support/keeping_hook.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "util/async.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// As the program asks them: the families the service words in the user's language carry a
// "locale" (the VAT returns among them), and the download keeps them under it.
class WordedRequests : public HttpInterceptor {
public:
    QCoro::Task<HookOutcome> onRequest(HttpRequest& request) override
    {
        if (ApiClient::userLocalePath().match(request.path).hasMatch()) {
            Json query = request.query.is_object() ? request.query : Json::object();
            query["locale"] = "nl";
            request.query = std::move(query);
        }
        co_return HookOutcome::next();
    }
};

class SeededDossierTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        auto store = kvtest::run(LocalStore::bootstrap(options));
        ASSERT_TRUE(store.value && (*store.value)->available());
        // Waits of the download pass at once and move its clock.
        SleepFor sleep = [this](std::chrono::milliseconds delay) -> QCoro::Task<void> {
            time.now = time.now.addMSecs(delay.count());
            co_await yieldToEventLoop();
        };
        hub = std::make_unique<OfflineHub>(*store.value, u"device-7"_s, kvtest::offlineContracts(),
                                           OfflineTime{time.clock(), sleep});
        client = std::make_unique<HttpClient>(baseUrl());
        client->headers().set(u"Authorization"_s, u"Bearer "_s + adminToken());
        client->headers().set(u"X-Device-Id"_s, u"device-7"_s);
        client->addInterceptor(std::make_shared<WordedRequests>());
        client->addInterceptor(std::make_shared<kvtest::KeepingHook>(*hub));
        hub->useClientForTesting(client.get());
        ASSERT_TRUE(kvtest::run(hub->setSessionUser(QString::number(seed().admin.id))).value);

        token = DossierToken{QString::fromStdString(seed().dossiers.at(1).publicToken)};
        HttpRequest request;
        request.path = u"/companies/"_s + token.text();
        auto answer = kvtest::run(client->fetch(request));
        ASSERT_TRUE(answer.value);
        const Company company = Company::fromJson(answer.value->body.value());
        for (const FiscalYear& year : company.fiscalYears)
            if (year.code == u"2024"_s)
                yearId = year.id;
        ASSERT_NE(yearId, 0) << "the dossier has no 2024 year";
        FiscalYear year;
        year.id = yearId;
        for (const FiscalYear& y : company.fiscalYears)
            if (y.id == yearId)
                year = y;
        ASSERT_TRUE(kvtest::run(downloadCompanyForOffline(*hub, company, year, true)).value);
        ASSERT_TRUE(hub->prefetchedAt(token));
    }

    void TearDown() override
    {
        ASSERT_TRUE(kvtest::runUntil([&] { return client->inFlight() == 0; }));
    }

    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    kvtest::ManualTime time;
    std::unique_ptr<OfflineHub> hub;
    std::unique_ptr<HttpClient> client;
    DossierToken token;
    std::int64_t yearId = 0;
};

const ChecksSection* checksOf(const Report& report)
{
    for (const auto& section : report.sections)
        if (const auto* checks = dynamic_cast<const ChecksSection*>(section.get()))
            return checks;
    return nullptr;
}

const CheckItem* checkNamed(const Report& report, const QString& label)
{
    if (const ChecksSection* checks = checksOf(report))
        for (const CheckItem& item : checks->items)
            if (item.label == label)
                return &item;
    return nullptr;
}

TEST_F(SeededDossierTest, TheDownloadedYearMakesItsBooksVatAndBalancesOnTheDevice)
{
    LocalDataLoader loader(*hub);
    const auto loaded = kvtest::run(loader.load(token, yearId));
    ASSERT_TRUE(loaded.value);
    const LocalDataset& data = *loaded.value;
    const ExportText text(u"fr"_s);
    LocalReports reports(data, text, ExportFormats(u"fr"_s));

    // Every type the device makes for a year comes out of the download.
    for (const QString& code : {u"general-ledger"_s, u"journals"_s, u"sales"_s, u"purchases"_s, u"financial"_s,
                                u"trial-balance"_s, u"vat-summary"_s, u"accounts"_s, u"third-parties"_s}) {
        try {
            EXPECT_TRUE(reports.report(code)) << code.toStdString();
        } catch (const LocalDataMissing& missing) {
            ADD_FAILURE() << code.toStdString() << " lacks " << missing.what();
        }
    }

    // The sales journal's number never used, and the invoice billed twice and reversed.
    const Report ledger = *reports.report(u"general-ledger"_s);
    const CheckItem* numbering = checkNamed(ledger, text(u"check_numbering"_s));
    ASSERT_TRUE(numbering);
    EXPECT_EQ(numbering->ok, false);
    EXPECT_TRUE(numbering->detail && numbering->detail->contains(u"VKP"_s)) << numbering->detail->toStdString();
    const CheckItem* balanced = checkNamed(ledger, text(u"check_balanced"_s));
    ASSERT_TRUE(balanced);
    EXPECT_EQ(balanced->ok, true);
    EXPECT_GT(ledger.rowCount(), 200) << "a year of books fills several pages";
    const Report journals = *reports.report(u"journals"_s);
    const CheckItem* reversals = checkNamed(journals, text(u"check_reversals"_s));
    ASSERT_TRUE(reversals && reversals->detail);
    EXPECT_TRUE(reversals->detail->startsWith(u"1 "_s)) << reversals->detail->toStdString();

    // The purchase book's VAT register holds both rates of the office park's bills.
    const QString purchases = QString::fromUtf8(CsvWriter::report(*reports.report(u"purchases"_s)));
    for (const QString& column : {u"\"Base 6 %\""_s, u"\"Base 21 %\""_s, u"\"TVA 6 %\""_s, u"\"TVA 21 %\""_s})
        EXPECT_TRUE(purchases.contains(column)) << purchases.toStdString();
    EXPECT_TRUE(purchases.contains(
        u"2024-01-10;000002;KPG/24/1;\"Kantoorpark Gent NV\";BE0734283862;188,00;2400,00;11,28;504,00"_s))
        << "the office park's first bill at both rates:\n"
        << purchases.toStdString();

    // The VAT summary adds up the twelve months: the sales grid is the year's turnover.
    const QString vat = QString::fromUtf8(CsvWriter::report(*reports.report(u"vat-summary"_s)));
    EXPECT_TRUE(vat.contains(u"\n03;"_s)) << vat.toStdString();
    const Report summary = *reports.report(u"vat-summary"_s);
    const CheckItem* vatBalance = checkNamed(summary, text(u"vat_check_balance"_s));
    ASSERT_TRUE(vatBalance);
    EXPECT_EQ(vatBalance->ok, true);

    const Report balance = *reports.report(u"trial-balance"_s);
    const CheckItem* trial = checkNamed(balance, text(u"check_trial_balanced"_s));
    ASSERT_TRUE(trial);
    EXPECT_EQ(trial->ok, true);

    // The year's result is one figure in every format: the flat CSV's result line (over the
    // accounts' types) says what the PDF's and the workbook's check (over the classes) says.
    const CheckItem* result = checkNamed(balance, text(u"check_result"_s));
    ASSERT_TRUE(result && result->detail);
    QString printed = *result->detail;
    printed.remove(QRegularExpression(u"[\\s\\x{00A0}\\x{202F}]"_s));
    const QString flat = QString::fromUtf8(*reports.legacyCsv(u"trial-balance"_s));
    const QString resultLine = flat.split(u'\n').filter(u"RÉSULTAT"_s).value(0);
    const QString amount = resultLine.split(u';').value(5).remove(u'-');
    EXPECT_NE(amount, u"0,00"_s) << resultLine.toStdString();
    EXPECT_TRUE(!amount.isEmpty() && printed.startsWith(amount + u"EUR"_s))
        << resultLine.toStdString() << " against " << result->detail->toStdString();
}

TEST_F(SeededDossierTest, TheEngineMakesTheBooksOnTheDeviceAndKeepsTheServicesAnnualAccounts)
{
    LocalExportEngineOptions options;
    options.workerProgram = QStringLiteral(KV_EXPORT_WORKER);
    options.archiveFolder = dir.filePath(u"archives"_s);
    LocalExportEngine engine(*hub, options);
    const auto produce = [&](const QString& type, const QString& format) {
        ExportCancelToken cancel;
        LocalExportRequest request{token, type, format, yearId, std::nullopt, std::nullopt, {}};
        return kvtest::run(engine.produce(request, cancel, {}));
    };
    // What the download kept is enough for the device: the service's kept copies of these
    // are not what comes out.
    for (const QString& type : {u"general-ledger"_s, u"purchases"_s, u"trial-balance"_s, u"vat-summary"_s}) {
        for (const QString& format : {u"pdf"_s, u"xlsx"_s, u"csv"_s}) {
            const auto made = produce(type, format);
            ASSERT_TRUE(made.value) << type.toStdString() << ' ' << format.toStdString();
            EXPECT_EQ(made.value->origin, LocalExportOrigin::device)
                << type.toStdString() << ' ' << format.toStdString();
        }
    }
    // The annual accounts need what only the service computes: its kept PDF stands in.
    const auto kept = produce(u"annual-accounts"_s, u"pdf"_s);
    ASSERT_TRUE(kept.value) << "no kept copy of the annual accounts";
    EXPECT_EQ(kept.value->origin, LocalExportOrigin::serverCopy);
    EXPECT_TRUE(kept.value->bytes.startsWith("%PDF")) << kept.value->bytes.left(40).toStdString();
}

} // namespace
