/*
 * Replays a scripted offline session against a local store and a service, in such a way that it
 * can be stopped anywhere and run again. run() opens the store, builds the hub and the client and
 * hands them to steps(), which passes through three stages, each skipped once its flag stands in
 * progress.json, and then synchronises until nothing is pending. Each scripted write has a fixed
 * id, looked up in that file and in the outbox before it is queued. finalState() reduces the
 * outcome to what can be compared between runs; storeOneFile() is a smaller scenario of its own on
 * the same store folder.
 */
#include "offline_scenario/sync_scenario.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSaveFile>
#include <QTcpServer>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

#include "models/json_tools.h"
#include "offline/local_store.h"
#include "offline/mutation_routing.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/optimistic.h"
#include "offline/outbox.h"
#include "offline/sync_engine.h"
#include "services/http/http_client.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "util/async.h"

namespace kvscenario {

using kv::Json;
using namespace Qt::StringLiterals;

namespace {

// Relative to the dossier's path. steps() fetches these and finalState() reports them. The
// journals and recurring entries must stay in the list, because the offline stage takes an
// existing journal and an account from their cached answers.
const QStringList kCachedLists = {u"/journals"_s, u"/third-parties"_s, u"/journal-rules"_s, u"/recurring-entries"_s};

QString progressPath(const QString& folder) { return folder + u"/progress.json"_s; }

// A missing or unreadable file gives an empty object, which means that no stage is done.
Json readProgress(const QString& folder)
{
    QFile file(progressPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    const QByteArray bytes = file.readAll();
    // With false as the last argument a parse error throws nothing: the result is a discarded
    // value, which is no object and so falls back to the empty one below.
    Json progress = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    return progress.is_object() ? progress : Json::object();
}

// Written whole or not at all: a kill while writing leaves the previous progress.
void writeProgress(const QString& folder, const Json& progress)
{
    QSaveFile file(progressPath(folder));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("progress not writable");
    const std::string text = progress.dump();
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit())
        throw std::runtime_error("progress not written");
}

// A missing flag counts as not done. value() throws on anything but an object, which is why
// readProgress() returns nothing else.
bool done(const Json& progress, const char* step) { return progress.value(step, false) == true; }

// An address where nothing listens: every request fails as with the network gone.
QString unreachableUrl()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port; it must be read before close(), after which the
    // server no longer has one.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return u"http://127.0.0.1:%1/v1"_s.arg(port);
}

// The journals, third parties and rules as a list of records, whichever shape the answer has.
Json stripVolatile(const Json& value)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string& key = it.key();
            // Leaves out times at any depth, since the function calls itself for nested values:
            // "created_at" goes, "label" stays. A key that is just "_at" is kept.
            if (key.size() > 3 && key.compare(key.size() - 3, 3, "_at") == 0)
                continue;
            out[key] = stripVolatile(it.value());
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value)
            out.push_back(stripVolatile(item));
        return out;
    }
    return value;
}

struct Write {
    const char* id;
    QString method;
    QString path;
};

// The strings and the body are taken by value because a coroutine's frame must own what it still
// needs after a wait; the client is a reference and must outlive the task. Only the status comes
// back, from which queueWrite() tells a queued write.
QCoro::Task<int> sendWrite(kv::HttpClient& http, QString method, QString path, Json body, QString mutationId)
{
    kv::HttpRequest request;
    request.method = method;
    request.path = path;
    request.json = std::move(body);
    request.extra.clientMutationId = mutationId;
    const kv::HttpResponse response = co_await http.fetch(std::move(request));
    co_return response.status;
}

// The first record of a cached list of the dossier whose `field` is `value`.
QCoro::Task<Json> cachedRecord(kv::OfflineHub& hub, QString path, const char* field, Json value)
{
    const std::optional<kv::CacheHit> hit = co_await hub.cache().exact(path, {});
    // The list is looked at through `hit`, which therefore has to live as long as the loop. No
    // cached answer, or no matching record, ends in a null Json.
    if (const Json* list = hit ? kv::listOf(hit->body) : nullptr)
        for (const Json& item : *list)
            if (item.is_object() && item.value(field, Json()) == value)
                co_return item;
    co_return Json();
}

// Polls, giving the event loop its turn so that the run can get on. It has no time limit of its
// own.
QCoro::Task<void> waitForIdle(kv::OfflineHub& hub)
{
    while (hub.engine().syncing())
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
}

// Empty both when the change is no longer in the outbox and when it has no temporary id.
std::optional<qint64> tempIdOf(kv::OfflineHub& hub, const QString& mutationId)
{
    const kv::Outbox::Change change = hub.outbox().byId(mutationId);
    return change ? change->tempId : std::nullopt;
}

// Queues one scripted write unless an earlier run did: the progress file, or the outbox when
// the program died between the queueing and the progress file.
QCoro::Task<void> queueWrite(kv::OfflineHub& hub, kv::HttpClient& http, QString folder, Json& progress, QString id,
                             QString method, QString path, Json body)
{
    Json written = progress.value("writes", Json::array());
    for (const Json& w : written)
        if (w == id.toStdString())
            co_return;
    // If the program died after the outbox took the write but before the progress file did, the id
    // is found here: nothing is sent again and only the progress is caught up.
    if (!hub.outbox().byId(id)) {
        const int status = co_await sendWrite(http, std::move(method), std::move(path), std::move(body), id);
        // Any other answer stops the scenario before the id is noted, so the next start tries this
        // write again.
        if (status != 202)
            throw std::runtime_error("a write was not queued: " + std::to_string(status));
    }
    // Noted only after the outbox has the write. The other way round, a kill in between would make
    // the next start skip a write that was never queued.
    written.push_back(id.toStdString());
    progress["writes"] = written;
    writeProgress(folder, progress);
}

// The same, handed straight to the queueing step of the request hook, as the hook does once
// it has taken a write: it reaches the outbox at once, where a request would first go
// through the client.
QCoro::Task<void> queueTaken(kv::OfflineHub& hub, QString folder, Json& progress, QString id, QString method,
                             QString path, Json body)
{
    Json written = progress.value("writes", Json::array());
    for (const Json& w : written)
        if (w == id.toStdString())
            co_return;
    if (!hub.outbox().byId(id)) {
        std::optional<kv::OutboxRoute> route = hub.contracts().classify(method, path, body);
        if (!route)
            throw std::runtime_error("a write the hook would not queue");
        // classify() has to come first: it reads the body that is moved away here.
        const kv::QueuedMutation queued =
            co_await hub.optimistic().queue(std::move(*route), method, path, std::move(body), id);
        if (!queued.change)
            throw std::runtime_error("a write was not queued");
    }
    written.push_back(id.toStdString());
    progress["writes"] = written;
    writeProgress(folder, progress);
}

} // namespace

QString storeFolder(const QString& folder) { return folder + u"/kestravon_offline"_s; }

QCoro::Task<Json> finalState(kv::OfflineHub& hub, QString dossier)
{
    Json state = Json::object();
    Json outbox = Json::array();
    for (const kv::Outbox::Change& change : hub.outbox().all())
        outbox.push_back({{"client_mutation_id", change->clientMutationId.toStdString()},
                          {"status", change->status.toStdString()},
                          {"resource", change->resource.toStdString()},
                          {"op", change->op.toStdString()}});
    state["outbox"] = outbox;
    Json cache = Json::object();
    for (const QString& list : kCachedLists) {
        const QString path = u"/companies/"_s + dossier + list;
        const std::optional<kv::CacheHit> hit = co_await hub.cache().exact(path, {});
        // A list that is not cached is reported as null rather than left out, so that its absence
        // shows in a comparison.
        cache[list.toStdString()] = hit ? stripVolatile(hit->body) : Json();
    }
    state["cache"] = cache;
    co_return state;
}

namespace {

// The steps after the start, from where an earlier run stopped.
QCoro::Task<Json> steps(kv::OfflineHub& hub, std::shared_ptr<kv::LocalStore> store, kv::HttpClient& http, Setup setup,
                        Json progress, QString unreachable)
{
    const QString dossierPath = u"/companies/"_s + setup.dossier;

    if (!done(progress, "cached")) {
        for (const QString& list : kCachedLists) {
            kv::HttpRequest request;
            request.path = dossierPath + list;
            co_await http.fetch(std::move(request));
            // A cache write that failed is no error of the request: read it back.
            if (!co_await hub.cache().exact(dossierPath + list, {}))
                throw std::runtime_error("a list was not cached");
        }
        // Kept offline: the engine pulls the dossier from now on.
        Json record = Json::object();
        record["name"] = "Scenario";
        co_await hub.saveCompanyMeta(kv::DossierToken{setup.dossier}, std::move(record));
        // The cursor is checked right after the next run, so a run already going is waited for
        // first.
        co_await waitForIdle(hub);
        co_await hub.engine().syncNow(true);
        if (hub.companyMeta(kv::DossierToken{setup.dossier}).value("cursor", Json()).is_null())
            throw std::runtime_error("the first run placed no cursor");
        // Set only once the lists are cached and the cursor is placed; a stop before this repeats
        // the whole stage, which queues nothing.
        progress["cached"] = true;
        writeProgress(setup.folder, progress);
        // A kill just before this line does no harm to the order of events: on the next start
        // run() sees "cached" without "offline_done" and builds the client on the unreachable
        // address.
        http.setBaseUrl(unreachable);
    }

    if (!done(progress, "offline_done")) {
        // An existing journal to rename: the first one the service listed.
        const std::optional<kv::CacheHit> journals = co_await hub.cache().exact(dossierPath + u"/journals"_s, {});
        const Json* list = journals ? kv::listOf(journals->body) : nullptr;
        if (!list || list->empty())
            throw std::runtime_error("no cached journal");
        // The service's own id, used for the rename and as the recurring entry's journal.
        const std::optional<std::int64_t> existing = kv::jsonId(list->front().value("id", Json()));
        if (!existing)
            throw std::runtime_error("a cached journal without id");

        // Not a coroutine itself: it moves its arguments into queueWrite(), whose frame keeps them
        // while it waits. `progress` goes by reference, so each write adds to the same list.
        const auto queue = [&](QString id, QString method, QString path, Json body) {
            return queueWrite(hub, http, setup.folder, progress, std::move(id), std::move(method), dossierPath + path,
                              std::move(body));
        };
        const Json newJournal = Json::parse(R"({"code": "OFF1", "label": "Offline journal", "type": "purchase"})");
        co_await queue(u"scenario-journal"_s, u"POST"_s, u"/journals"_s, newJournal);
        const Json newParty = Json::parse(R"({"name": "Offline supplier", "type": "supplier"})");
        co_await queue(u"scenario-party"_s, u"POST"_s, u"/third-parties"_s, newParty);
        // Asked of the outbox, not remembered from the queueing, so that a restart which skips the
        // creation still finds the same id.
        const std::optional<qint64> journal = tempIdOf(hub, u"scenario-journal"_s);
        if (!journal)
            throw std::runtime_error("the new journal has no temporary id");
        Json newRule = Json::parse(R"({"match_value": "OFF-", "direction": "purchase"})");
        // The rule points at a journal the service does not know yet, so the creation has to reach
        // it first.
        newRule["journal_id"] = *journal;
        co_await queue(u"scenario-rule"_s, u"POST"_s, u"/journal-rules"_s, newRule);
        // A recurring entry on the new party, its lines on an account a seeded one uses.
        const std::optional<qint64> party = tempIdOf(hub, u"scenario-party"_s);
        if (!party)
            throw std::runtime_error("the new party has no temporary id");
        const std::optional<kv::CacheHit> templates =
            co_await hub.cache().exact(dossierPath + u"/recurring-entries"_s, {});
        const Json* seeded = templates ? kv::listOf(templates->body) : nullptr;
        const Json* lines = seeded && !seeded->empty() ? kv::json::at(seeded->front(), "lines") : nullptr;
        // The account comes from the first line of the first cached entry. Each step may find
        // nothing (no answer, an empty list, no lines), and all of these end in the one error
        // below.
        const std::optional<std::int64_t> account = lines && lines->is_array() && !lines->empty()
                                                        ? kv::jsonId(lines->front().value("account_id", Json()))
                                                        : std::nullopt;
        if (!account)
            throw std::runtime_error("no cached recurring entry with an account");
        Json newRecurring = Json::parse(R"({"label": "Offline rent", "frequency": "monthly",
                                            "next_date": "2031-01-01"})");
        newRecurring["journal_id"] = *existing;
        newRecurring["third_party_id"] = *party;
        // Debit and credit are both 100.00, so the entry balances. The temporary party id stands
        // at the top of the record and again inside the second line: its replacement by the
        // service's id has to reach nested values too.
        newRecurring["lines"] =
            Json::array({Json{{"account_id", *account}, {"debit", "100.00"}},
                         Json{{"account_id", *account}, {"third_party_id", *party}, {"credit", "100.00"}}});
        co_await queue(u"scenario-recurring"_s, u"POST"_s, u"/recurring-entries"_s, newRecurring);
        const Json rename = Json::parse(R"({"label": "Renamed offline"})");
        co_await queue(u"scenario-rename"_s, u"PATCH"_s, u"/journals/"_s + QString::number(*existing), rename);
        // A kill before this flag repeats the stage, but the writes already queued are recognised
        // by their ids.
        progress["offline_done"] = true;
        writeProgress(setup.folder, progress);
    }

    // Outside the stages on purpose: after the offline stage the client still has the unreachable
    // address. On a start past that stage it already has this one.
    http.setBaseUrl(setup.serviceUrl);
    if (!done(progress, "edit_while_sent")) {
        // A run starts; while it marks the new journal as sent, before it posts it, the
        // journal is edited (once it is made, the edit names the service's id).
        co_await waitForIdle(hub);
        // Taken before the run starts, as the loop below watches `sent` through it. It is null
        // when the creation had already left the outbox, and the loop is then skipped.
        const kv::Outbox::Change journal = hub.outbox().byId(u"scenario-journal"_s);
        // Launched, not awaited: the edit has to be made while this run is under way.
        kv::launch(hub.engine().syncNow(true), u"scenario run"_s);
        // The edit must find the creation marked as sent: made before the mark it is folded
        // into the creation, which is another (also sound) path. A run that fails before the
        // mark (a store job failing) is started again.
        for (int attempt = 0; journal && !journal->sent && hub.outbox().byId(u"scenario-journal"_s) && attempt < 2000;
             ++attempt) {
            if (!hub.engine().syncing())
                kv::launch(hub.engine().syncNow(true), u"scenario run"_s);
            // At most 2000 waits of 2 ms, so about four seconds of sleeping. Each wait also lets
            // the launched run advance.
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        }
        QString path = dossierPath + u"/journals/"_s;
        // A journal still in the outbox when this stage began is named by its temporary id.
        // Otherwise it has been pushed already, and the cached list gives the record by its code.
        if (journal && journal->tempId) {
            path += QString::number(*journal->tempId);
        } else {
            const Json made = co_await cachedRecord(hub, dossierPath + u"/journals"_s, "code", "OFF1");
            const std::optional<std::int64_t> id = kv::jsonId(made.value("id", Json()));
            // A negative id is a temporary one. With the creation gone from the outbox it would
            // name nothing the service knows.
            if (!id || *id < 0)
                throw std::runtime_error("the new journal is neither queued nor cached");
            path += QString::number(*id);
        }
        // A restart after the queueing but before the flag comes through here again; the fixed id
        // keeps the edit from being queued twice.
        co_await queueTaken(hub, setup.folder, progress, u"scenario-edit"_s, u"PATCH"_s, path,
                            Json::parse(R"({"label": "Edited while sent"})"));
        progress["edit_while_sent"] = true;
        writeProgress(setup.folder, progress);
    }
    for (int round = 0; round < 20; ++round) {
        co_await waitForIdle(hub);
        co_await hub.engine().probe();
        co_await waitForIdle(hub);
        co_await hub.engine().syncNow(true);
        co_await waitForIdle(hub);
        // An outbox without pending changes is not enough, as a run may also fail while pulling. A
        // change that stays in the outbox but is no longer pending does not hold up the end;
        // finalState() lists it.
        bool settled = !hub.engine().lastError().has_value();
        for (const kv::Outbox::Change& change : hub.outbox().all())
            settled = settled && !change->isPending();
        if (settled)
            break;
    }
    co_await store->flush();
    co_return co_await finalState(hub, setup.dossier);
}

} // namespace

QCoro::Task<void> storeOneFile(QString folder, QString storeKey)
{
    kvtest::MemorySecretStore keychain;
    keychain.items.insert(kv::LocalStore::kKeyName, storeKey);
    kv::LocalStoreOptions options;
    options.folder = storeFolder(folder);
    options.secrets = &keychain;
    std::shared_ptr<kv::LocalStore> store = co_await kv::LocalStore::bootstrap(options);
    // A note means the store was not simply opened as it was left, and a file from the earlier run
    // could then be missing without any error.
    if (!store->available() || !store->openingNote().isEmpty())
        throw std::runtime_error("the store did not open cleanly");
    // 300 KiB of a pattern 26 letters long. As 4096 is no multiple of 26, blocks of that size
    // differ from their neighbours: the first starts with 'A', the second with 'O' (4096 % 26 =
    // 14), so a lost or swapped block shows.
    QByteArray statement(300 * 1024, '\0');
    for (qsizetype i = 0; i < statement.size(); ++i)
        statement[i] = char('A' + i % 26);
    const QString key = u"download|/companies/AB/coda-files/1/download"_s;
    // The key is the same on each start, so this finds what a killed run left. No file at all is
    // fine: the kill came before it was stored. The write below then replaces or creates it.
    if (store->hasFile(key) && co_await store->readFile(key) != statement)
        throw std::runtime_error("a file left by an interrupted run is not whole");
    co_await store->writeFile(key, statement);
    if (co_await store->readFile(key) != statement)
        throw std::runtime_error("the file did not read back");
    co_await store->flush();
}

QCoro::Task<Json> run(Setup setup)
{
    kvtest::MemorySecretStore keychain;
    // This keychain lives in memory and ends with the process, so each start must put the same key
    // in before bootstrap().
    keychain.items.insert(kv::LocalStore::kKeyName, setup.storeKey);
    kv::LocalStoreOptions options;
    options.folder = storeFolder(setup.folder);
    options.secrets = &keychain;
    std::shared_ptr<kv::LocalStore> store = co_await kv::LocalStore::bootstrap(options);
    if (!store->available())
        throw std::runtime_error("the store did not open");
    // A store set aside would leave an empty one in use while progress.json still says that its
    // stages are done and its writes queued.
    if (!store->openingNote().isEmpty())
        throw std::runtime_error("the store was set aside: " + store->openingNote().toStdString());

    kv::OfflineHub hub(store, u"scenario-device"_s, kvtest::offlineContracts());
    Json progress = readProgress(setup.folder);
    const QString unreachable = unreachableUrl();

    // A program started again in the middle of its offline hour is still without a network.
    kv::HttpClient http(done(progress, "cached") && !done(progress, "offline_done") ? unreachable : setup.serviceUrl);
    http.headers().set(u"Authorization"_s, u"Bearer "_s + setup.token);
    http.headers().set(u"Accept"_s, u"application/json"_s);
    hub.engine().setActiveCompany(kv::DossierToken{setup.dossier});
    // steps() relies on the client being attached: the cached answers and the 202 of a queued
    // write come from the hub.
    hub.attach(http);

    // The engine stops before the hub goes, whichever way the steps end.
    std::exception_ptr failure;
    Json state;
    try {
        // The hub and the client go by reference and live in this frame until the task ends; the
        // setup and the progress are copies of its own.
        state = co_await steps(hub, store, http, setup, progress, unreachable);
    } catch (...) {
        // A handler cannot contain co_await, so the exception is kept, the engine stopped and the
        // store flushed below, and only then is it thrown on.
        failure = std::current_exception();
    }
    co_await hub.engine().stop();
    co_await store->flush();
    if (failure)
        std::rethrow_exception(failure);
    co_return state;
}

} // namespace kvscenario
