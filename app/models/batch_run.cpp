/*
 * Follows one batch on the service from creation to its end and hands out its file. start()
 * launches the run() coroutine, which creates the batch, then sleeps and fetches by token until
 * the status is neither queued nor running, replacing m_record with each answer. cancel() and
 * stop() only set m_closed; run() looks at it after every wait and leaves quietly. Listeners read
 * the new state through the accessors when changed() arrives, and becameReady() or failedNow()
 * follows it once the outcome is known.
 */
#include "models/batch_run.h"

#include "l10n/strings.h"
#include "util/async.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

DocumentBatchRun::DocumentBatchRun(DocumentBatchBackend backend, QString action, QStringList items, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_action(std::move(action)), m_items(std::move(items))
{}

DocumentBatchRun::~DocumentBatchRun() { m_closed = true; }

void DocumentBatchRun::start()
{
    if (m_started)
        return;
    // Set before the launch, so a second call returns above and cannot create a second batch.
    m_started = true;
    launch(run(), u"document batch"_s);
}

void DocumentBatchRun::cancel()
{
    if (m_closed)
        return;
    m_closed = true;
    // The token exists only once creation has answered, so an earlier cancel() just closes the
    // run.
    if (m_record && !m_record->token.isEmpty() && m_backend.cancel) {
        auto cancel = m_backend.cancel;
        const QString token = m_record->token;
        launch(
            [cancel, token]() -> QCoro::Task<void> {
                try {
                    co_await cancel(token);
                } catch (...) {
                    // The batch expires on the service by itself; nobody waits for this answer.
                }
            },
            u"document batch: cancel"_s);
    }
    Q_EMIT changed();
}

void DocumentBatchRun::stop()
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT changed();
}

QString DocumentBatchRun::fileName() const
{
    if (m_record)
        return m_record->fileName;
    return isPrint() ? u"print.pdf"_s : u"documents.zip"_s;
}

bool DocumentBatchRun::finished() const { return m_closed || m_error || (m_record && !m_record->inProgress()); }

std::optional<QString> DocumentBatchRun::describe(const std::optional<QString>& code)
{
    if (!code || code->isEmpty())
        return std::nullopt;
    const QString key = u"batch.error."_s + *code;
    const QString text = Strings::of(key);
    // A lookup that hands the key back unchanged counts as "no text", so an unknown code never
    // shows as a raw key and the caller can fall back.
    if (text == key)
        return std::nullopt;
    return text;
}

QString DocumentBatchRun::failedText(const BatchRecord& record)
{
    if (record.status == u"expired"_s)
        return Strings::of(u"batch.error.expired"_s);
    return describe(record.errorCode).value_or(Strings::of(u"batch.failed"_s));
}

void DocumentBatchRun::setError(const QString& text)
{
    // Stored before the signals, so slots already see finished() as true and can read error().
    m_error = text;
    Q_EMIT changed();
    Q_EMIT failedNow();
}

QCoro::Task<QByteArray> DocumentBatchRun::fileBytes()
{
    if (m_bytes)
        co_return QByteArray(*m_bytes);
    QPointer<DocumentBatchRun> self(this);
    auto download = m_backend.download;
    const QString token = m_record ? m_record->token : QString();
    QByteArray bytes = co_await download(token);
    // The run may be gone after the wait; the caller still gets its bytes. A download that throws
    // never reaches this line, so nothing is kept and the next call downloads again.
    if (self)
        m_bytes = bytes;
    co_return bytes;
}

QCoro::Task<QByteArray> DocumentBatchRun::downloadAgain()
{
    auto download = m_backend.download;
    const QString token = m_record ? m_record->token : QString();
    QByteArray bytes = co_await download(token);
    co_return bytes;
}

QCoro::Task<void> DocumentBatchRun::run()
{
    QPointer<DocumentBatchRun> self(this);
    // Copies: the operations must outlive a run destroyed while one of them is under way.
    const DocumentBatchBackend backend = m_backend;
    const QString action = m_action;
    const QStringList items = m_items;
    const bool print = isPrint();

    std::optional<Json> created;
    std::optional<QString> failure;
    try {
        Json answer = co_await backend.create(action, items);
        created = std::move(answer);
    } catch (const UserFacingFailure& e) {
        // The catalogue text for the code wins; the failure's own text is used only when the code
        // has none.
        failure = describe(e.failureCode()).value_or(e.userText());
    } catch (...) {
        failure = Strings::of(u"batch.error_generic"_s, {{u"detail"_s, failureText(std::current_exception())}});
    }
    // self is tested first because m_closed lives in the object, which may have been destroyed
    // during the wait.
    if (!self || m_closed)
        co_return;
    if (failure) {
        setError(*failure);
        co_return;
    }
    m_record = BatchRecord::read(*created, items.size(), print);
    Q_EMIT changed();
    if (m_record->token.isEmpty()) {
        // Nothing to follow: say so rather than showing a batch that never moves.
        setError(Strings::of(u"batch.failed"_s));
        co_return;
    }
    const QString token = m_record->token;

    while (true) {
        // The wait comes before the first fetch too, so becameReady() needs a polled answer even
        // if creation already reported "ready".
        co_await backend.sleep(backend.interval);
        if (!self || m_closed)
            co_return;
        std::optional<Json> polled;
        try {
            Json answer = co_await backend.fetch(token);
            polled = std::move(answer);
        } catch (...) {
            // Counted below: a lost answer is retried at the normal pace.
        }
        if (!self || m_closed)
            co_return;
        if (!polled) {
            ++m_failures;
            // With a limit of 5, four lost answers in a row are tolerated and the fifth ends the
            // run; one good answer in between restarts the count.
            if (m_failures >= kBatchMaxFailures) {
                setError(Strings::of(u"batch.connection_lost"_s));
                co_return;
            }
            Q_EMIT changed();
            continue;
        }
        m_failures = 0;
        m_record = BatchRecord::read(*polled, items.size(), print);
        // A polled answer may leave the token out; cancel() and the downloads take it from
        // m_record, so the known one is put back.
        if (m_record->token.isEmpty())
            m_record->token = token;
        Q_EMIT changed();
        if (m_record->inProgress())
            continue;
        if (m_record->ready()) {
            if (!m_readySeen) {
                m_readySeen = true;
                Q_EMIT becameReady();
            }
        } else {
            // m_error stays empty here: the reason is in the record, and failedText() words it.
            Q_EMIT failedNow();
        }
        co_return;
    }
}

} // namespace kv
