/*
 * Carries a call made through one side's handle to the handler the other side installed under the
 * same name. Arguments are copied to plain form at once, the call then waits for the event loop,
 * and only after that is the handler looked up, so one installed or removed in between still
 * counts. The answer goes back through the same copy. The messenger keeps one table per side,
 * keyed by channel name, and a handle holds only a guarded pointer to it.
 */
#include "util/method_channel.h"

#include "util/async.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <exception>
#include <limits>

namespace kv {

// ---- ChannelResult ---------------------------------------------------------------

ChannelResult ChannelResult::success(QVariant value)
{
    ChannelResult r;
    r.m_kind = Kind::Success;
    r.m_value = std::move(value);
    return r;
}

ChannelResult ChannelResult::error(QString code, QString message, QVariant details)
{
    ChannelResult r;
    r.m_kind = Kind::Error;
    r.m_code = std::move(code);
    r.m_message = std::move(message);
    r.m_details = std::move(details);
    return r;
}

ChannelResult ChannelResult::notImplemented()
{
    ChannelResult r;
    r.m_kind = Kind::NotImplemented;
    return r;
}

// ---- plain values -----------------------------------------------------------------

namespace {

// The explicit qint64 fixes the stored type, so that receivers meet one integer type whatever
// width was sent.
QVariant integer(qint64 v) { return QVariant::fromValue<qint64>(v); }

// Answers false in each case, so that a caller can refuse and return in one statement; `problem`
// may be null. A date that is second in the list under "rows" reads "unsupported value (QDate) at
// $.rows[1]".
bool refuse(QString* problem, const QString& what, const QString& where)
{
    if (problem)
        *problem = QStringLiteral("unsupported value (%1) at %2").arg(what, where);
    return false;
}

// Recursive: each list item or map entry is copied by a further call, with its place added to
// `where`. The first refusal ends the whole copy, and a list or map is put in `out` only once
// complete, so a half-copied one never gets out.
bool copyPlain(const QVariant& in, QVariant& out, QString* problem, const QString& where)
{
    switch (in.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out = QVariant();
        return true;
    case QMetaType::Bool:
        out = QVariant(in.toBool());
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        out = integer(in.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
        const qulonglong v = in.toULongLong();
        // From 2^63 up the cast below would turn the number negative: 18446744073709551615 would
        // arrive as -1.
        if (v > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return refuse(problem, QStringLiteral("integer beyond 64-bit signed range"), where);
        out = integer(static_cast<qint64>(v));
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        out = QVariant(in.toDouble());
        return true;
    case QMetaType::QString:
        out = QVariant(in.toString());
        return true;
    case QMetaType::QByteArray:
        out = QVariant(in.toByteArray());
        return true;
    case QMetaType::QStringList: {
        QVariantList list;
        const QStringList strings = in.toStringList();
        list.reserve(strings.size());
        for (const QString& s : strings)
            list.append(QVariant(s));
        out = QVariant(list);
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList items = in.toList();
        QVariantList list;
        list.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            QVariant item;
            if (!copyPlain(items.at(i), item, problem, where + QStringLiteral("[%1]").arg(i)))
                return false;
            list.append(item);
        }
        out = QVariant(list);
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap items = in.toMap();
        QVariantMap map;
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            QVariant item;
            if (!copyPlain(it.value(), item, problem, where + QLatin1Char('.') + it.key()))
                return false;
            map.insert(it.key(), item);
        }
        out = QVariant(map);
        return true;
    }
    case QMetaType::QVariantHash: {
        const QVariantHash items = in.toHash();
        QVariantMap map;
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            QVariant item;
            if (!copyPlain(it.value(), item, problem, where + QLatin1Char('.') + it.key()))
                return false;
            map.insert(it.key(), item);
        }
        out = QVariant(map);
        return true;
    }
    default:
        return refuse(problem, QString::fromLatin1(in.metaType().name()), where);
    }
}

// A result whose value or details cannot cross becomes an error the caller can read.
ChannelResult plainResult(const ChannelResult& result)
{
    QString problem;
    if (result.isSuccess()) {
        if (auto value = toChannelValue(result.value(), &problem))
            return ChannelResult::success(*value);
        return ChannelResult::error(kChannelUnsupportedValue, QStringLiteral("answer: ") + problem);
    }
    if (result.isError()) {
        if (auto details = toChannelValue(result.errorDetails(), &problem))
            return ChannelResult::error(result.errorCode(), result.errorMessage(), *details);
        // The handler's own code and message give way to this error, since a result carries only
        // one.
        return ChannelResult::error(kChannelUnsupportedValue, QStringLiteral("error details: ") + problem);
    }
    return result;
}

// Takes the result by value, so that it lives in the coroutine's frame and not in a caller's
// variable.
QCoro::Task<ChannelResult> readyResult(ChannelResult result) { co_return result; }

} // namespace

std::optional<QVariant> toChannelValue(const QVariant& value, QString* problem)
{
    QVariant out;
    if (!copyPlain(value, out, problem, QStringLiteral("$")))
        return std::nullopt;
    return out;
}

// ---- ChannelMessenger -------------------------------------------------------------

ChannelMessenger::ChannelMessenger(QObject* parent) : QObject(parent) {}

ChannelMessenger::~ChannelMessenger() = default;

void ChannelMessenger::setHandler(ChannelSide side, const QString& channel, Handler handler, QObject* context)
{
    auto& table = side == ChannelSide::Host ? m_host : m_application;
    // An empty handler removes the entry; any other replaces the earlier one, as a table holds one
    // handler per name.
    if (!handler) {
        table.remove(channel);
        return;
    }
    // The last member records that a context was given: a QPointer reads null both when there was
    // none and when its object has died, and only the second makes the handler dead.
    table.insert(channel, Registration{std::move(handler), QPointer<QObject>(context), context != nullptr});
}

std::optional<ChannelMessenger::Registration> ChannelMessenger::registration(ChannelSide side,
                                                                             const QString& channel) const
{
    const auto& table = side == ChannelSide::Host ? m_host : m_application;
    const auto it = table.constFind(channel);
    // An entry whose context is gone stays in the table and reads as absent until it is replaced
    // or removed.
    if (it == table.cend() || !it->handler || (it->hasContext && !it->context))
        return std::nullopt;
    return *it;
}

bool ChannelMessenger::hasHandler(ChannelSide side, const QString& channel) const
{
    return registration(side, channel).has_value();
}

// ---- MethodChannel ----------------------------------------------------------------

MethodChannel::MethodChannel(ChannelMessenger* messenger, ChannelSide side, QString name)
    : m_messenger(messenger), m_side(side), m_name(std::move(name))
{}

void MethodChannel::setMethodCallHandler(Handler handler, QObject* context)
{
    if (m_messenger)
        m_messenger->setHandler(m_side, m_name, std::move(handler), context);
}

void MethodChannel::setMethodCallHandler(SyncHandler handler, QObject* context)
{
    // An empty function must be caught here: wrapped in the lambda below, it would count as an
    // installed handler and throw std::bad_function_call when called.
    if (!handler) {
        clearMethodCallHandler();
        return;
    }
    // Called synchronously, so a throw lands in the dispatcher's catch like any other.
    setMethodCallHandler(
        Handler([handler = std::move(handler)](MethodCall call) { return readyResult(handler(std::move(call))); }),
        context);
}

void MethodChannel::clearMethodCallHandler()
{
    if (m_messenger)
        m_messenger->setHandler(m_side, m_name, Handler(), nullptr);
}

// A QCoro task starts running at once, so the arguments are copied in the caller's stack, as they
// stand at the call, and a refusal is answered without waiting for the event loop.
QCoro::Task<ChannelResult> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    // Everything this handle holds is copied before the first suspension: the handle
    // may be gone by the time the call is delivered.
    const QPointer<ChannelMessenger> messenger = m_messenger;
    // Handlers are filed under the side that installed them, so a call from Host looks in the
    // Application table and the reverse.
    const ChannelSide target = m_side == ChannelSide::Host ? ChannelSide::Application : ChannelSide::Host;
    const QString name = m_name;

    QString problem;
    std::optional<QVariant> plain = toChannelValue(arguments, &problem);
    if (!plain)
        co_return ChannelResult::error(kChannelUnsupportedValue, QStringLiteral("arguments: ") + problem);

    // From here on only the locals above may be used, not the members of this handle.
    co_await yieldToEventLoop();

    // Tested after the yield, as the messenger may have been destroyed during it; once the handler
    // is copied, it is not touched again.
    if (!messenger)
        co_return ChannelResult::notImplemented();
    // A copy: the handler stays alive for this call even if it is replaced meanwhile.
    const std::optional<ChannelMessenger::Registration> registration = messenger->registration(target, name);
    if (!registration)
        co_return ChannelResult::notImplemented();
    const ChannelMessenger::Handler handler = registration->handler;

    // The call and the handler's task are named locals, not temporaries inside the
    // co_await expression: g++ 12 may destroy such temporaries twice.
    MethodCall call{std::move(method), std::move(*plain)};
    ChannelResult result;
    QString failure;
    bool failed = false;
    // A plain handler throws at the call itself, while a coroutine's exception comes out at the
    // co_await; the try has to span both.
    try {
        QCoro::Task<ChannelResult> answer = handler(std::move(call));
        result = co_await answer;
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failed = true;
        failure = QStringLiteral("unknown failure");
    }
    if (failed)
        co_return ChannelResult::error(kChannelHandlerFailed, failure);
    // The answer is held to the same rule as the arguments: a handler that returns a QDate as its
    // value gives the caller "unsupported_value".
    co_return plainResult(result);
}

} // namespace kv
