// libFuzzer driver for the synchronisation's answers: a dossier with three queued changes (a
// new third party, a recurring entry naming it by its temporary id, a renamed journal) and a
// placed cursor is synchronised, and every request the engine sends is answered, in order,
// with the next segment of the input: push answers, the replay of single writes, pull pages,
// conflicts, the reachability probe. The engine may refuse an answer, keep a change or drop
// a page; a crash, a sanitizer report, an exception out of the run or a run that never ends
// is a finding.
//
// Input: segments separated by the byte 0x00, each a status byte (its value picks one of
// kStatuses) and then the answer's JSON body; when the segments run out every request gets 404.
#include <QUuid>

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "offline/pending_mutation.h"
#include "offline/sync_engine.h"
#include "services/http/http_client.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"

using namespace kv;

namespace {

const int kStatuses[] = {200, 200, 200, 200, 201, 202, 204, 400, 401, 403, 404, 405, 409, 410, 422, 500, 503};

// Answers every request in the request phase, so nothing goes to the network.
class ScriptedAnswers : public HttpInterceptor {
public:
    explicit ScriptedAnswers(QList<QByteArray> segments) : m_segments(std::move(segments)) {}

    QCoro::Task<HookOutcome> onRequest(HttpRequest& request) override
    {
        HttpResponse response;
        response.request = request;
        response.status = 404;
        if (!m_segments.isEmpty()) {
            const QByteArray segment = m_segments.takeFirst();
            if (!segment.isEmpty()) {
                response.status = kStatuses[static_cast<unsigned char>(segment.at(0)) % std::size(kStatuses)];
                const QByteArray body = segment.mid(1);
                Json json = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
                if (json.is_discarded()) {
                    response.body.kind = HttpBody::Kind::Text;
                    response.body.text = QString::fromUtf8(body);
                } else if (!body.trimmed().isEmpty()) {
                    response.body.kind = HttpBody::Kind::Json;
                    response.body.json = std::move(json);
                }
            }
        }
        if (response.status >= 200 && response.status < 300)
            co_return HookOutcome::resolve(std::move(response));
        co_return HookOutcome::reject(HttpError(HttpError::Kind::BadResponse, request, QString(), response));
    }

private:
    QList<QByteArray> m_segments;
};

PendingMutation change(const QString& scope, const QString& resource, const QString& op, const QString& method,
                       const QString& path, Json data)
{
    PendingMutation m;
    m.clientMutationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m.operationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m.userScope = scope;
    m.company = QStringLiteral("AB12");
    m.occurredAt = QDateTime(QDate(2024, 11, 2), QTime(9, 30), Qt::UTC);
    m.resource = resource;
    m.op = op;
    m.method = method;
    m.path = path;
    m.data = std::move(data);
    return m;
}

QCoro::Task<void> synchronise(QString folder, QList<QByteArray> segments)
{
    kvtest::MemorySecretStore keychain;
    keychain.items.insert(LocalStore::kKeyName, QString::fromLatin1(QByteArray(32, '\7').toBase64()));
    LocalStoreOptions options;
    options.folder = folder;
    options.secrets = &keychain;
    std::shared_ptr<LocalStore> store = co_await LocalStore::bootstrap(options);
    if (!store->available())
        co_return;
    // The engine's waits (periodic runs, retries, probes) move only with this clock, and it is
    // moved on only once the hub has gone: no input waits for real time.
    kvtest::ManualTime time;
    {
        OfflineHub hub(store, QStringLiteral("fuzz-device"), kvtest::offlineContracts(),
                       OfflineTime{time.clock(), time.sleeper()});
        HttpClient http(QStringLiteral("http://127.0.0.1:9/v1"));
        hub.attach(http);
        http.addInterceptor(std::make_shared<ScriptedAnswers>(std::move(segments)));

        const QString scope = hub.userScope();
        Json party = Json::object();
        party["name"] = "Garage Lenoir";
        PendingMutation creation =
            change(scope, QStringLiteral("third_parties"), QStringLiteral("create"), QStringLiteral("POST"),
                   QStringLiteral("/companies/AB12/third-parties"), party);
        creation.tempId = -1;
        creation.priority = 1;
        co_await hub.outbox().enqueue(creation);
        Json entry = Json::object();
        entry["third_party_id"] = -1;
        entry["label"] = "Rent";
        PendingMutation recurring =
            change(scope, QStringLiteral("recurring_entries"), QStringLiteral("create"), QStringLiteral("POST"),
                   QStringLiteral("/companies/AB12/recurring-entries"), entry);
        recurring.tempId = -2;
        recurring.priority = 0;
        co_await hub.outbox().enqueue(recurring);
        Json rename = Json::object();
        rename["name"] = "Achats";
        PendingMutation renamed = change(scope, QStringLiteral("journals"), QStringLiteral("update"),
                                         QStringLiteral("PATCH"), QStringLiteral("/companies/AB12/journals/3"), rename);
        renamed.id = 3;
        renamed.baseVersion = 4;
        co_await hub.outbox().enqueue(renamed);

        Json meta = Json::object();
        meta["cursor"] = "c-100";
        co_await hub.saveCompanyMeta(DossierToken{QStringLiteral("AB12")}, meta);
        hub.engine().setActiveCompany(DossierToken{QStringLiteral("AB12")});
        co_await hub.engine().syncNow(true);
        co_await hub.engine().stop();
    }
    time.advance(std::chrono::hours(24 * 7));
    co_await store->flush();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    kvfuzz::runInFreshStore([&](const QString& folder) { return synchronise(folder, input.split('\0')); });
    return 0;
}
