// Method channels between the host and the application: values cross as plain copies,
// calls are delivered from the event loop in order, and every failure comes back as an
// answer, never as an exception.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QUrl>
#include <QVariantHash>

#include <QCoro/QCoroTask>

#include <limits>
#include <optional>
#include <stdexcept>

#include "support/wait.h"
#include "util/async.h"
#include "util/method_channel.h"

using kv::ChannelMessenger;
using kv::ChannelResult;
using kv::ChannelSide;
using kv::MethodCall;
using kv::MethodChannel;

namespace {

// Drives the event loop until `task` has answered.
ChannelResult answerOf(QCoro::Task<ChannelResult> task)
{
    // Shared with the launched coroutine, which may still write its answer after this function has
    // stopped waiting.
    auto result = std::make_shared<std::optional<ChannelResult>>();
    kv::launch([task = std::move(task), result]() mutable -> QCoro::Task<> { *result = co_await task; },
               QStringLiteral("test call"));
    EXPECT_TRUE(kvtest::runUntil([&] { return result->has_value(); }));
    // If nothing arrived, the failed expectation above has recorded it and the caller gets an
    // error result with the code no_answer, so an empty optional is not read.
    return result->value_or(ChannelResult::error(QStringLiteral("no_answer")));
}

// A variant written with its kind at every level, so that a test sees 3 and 3.0 apart.
QString shape(const QVariant& v)
{
    // Matches exact type ids. An int, an unsigned, a float, a QStringList or a QVariantHash falls
    // through to other(...), so such a value that crossed without being converted is visible in
    // the text.
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("null");
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::LongLong:
        return QStringLiteral("int(%1)").arg(v.toLongLong());
    case QMetaType::Double:
        // Seventeen significant digits tell any two doubles apart. 3.0 prints as double(3), so the
        // word and not the digits marks the kind.
        return QStringLiteral("double(%1)").arg(v.toDouble(), 0, 'g', 17);
    case QMetaType::QString:
        return QStringLiteral("text(%1)").arg(v.toString());
    case QMetaType::QByteArray:
        return QStringLiteral("bytes(%1)").arg(QString::fromLatin1(v.toByteArray().toHex()));
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant& item : v.toList())
            items << shape(item);
        return QStringLiteral("[") + items.join(QLatin1Char(',')) + QStringLiteral("]");
    }
    case QMetaType::QVariantMap: {
        QStringList items;
        const QVariantMap map = v.toMap();
        // A QVariantMap is walked in key order, so the text does not depend on the order of
        // insertion.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            items << it.key() + QLatin1Char(':') + shape(it.value());
        return QStringLiteral("{") + items.join(QLatin1Char(',')) + QStringLiteral("}");
    }
    default:
        return QStringLiteral("other(%1)").arg(QString::fromLatin1(v.metaType().name()));
    }
}

class MethodChannelTest : public ::testing::Test {
protected:
    // Declared first because both channels take its address; it is destroyed after them. The
    // channels share one name and differ only in their side.
    ChannelMessenger messenger;
    MethodChannel host{&messenger, ChannelSide::Host, QStringLiteral("kestravon/test")};
    MethodChannel app{&messenger, ChannelSide::Application, QStringLiteral("kestravon/test")};
};

} // namespace

TEST_F(MethodChannelTest, EveryValueKindCrossesAsAPlainCopyBothWays)
{
    QVariantMap nested;
    // The length of 2 is given because the first byte is a nul, at which a plain C string would
    // end.
    nested.insert(QStringLiteral("deep"),
                  QVariantList{QVariant(), QVariant(false), QVariant(QByteArray("\x00\xff", 2))});
    QVariantHash hash;
    hash.insert(QStringLiteral("h"), QVariant(7u));
    // Several of these kinds are not among those shape() names, such as int, unsigned, float,
    // QStringList and QVariantHash, so each has to be converted on the way over.
    QVariantMap arguments;
    arguments.insert(QStringLiteral("null"), QVariant());
    arguments.insert(QStringLiteral("nullptr"), QVariant::fromValue(nullptr));
    arguments.insert(QStringLiteral("bool"), true);
    arguments.insert(QStringLiteral("int"), 3);
    arguments.insert(QStringLiteral("big"), QVariant::fromValue<qint64>(std::numeric_limits<qint64>::max()));
    arguments.insert(QStringLiteral("unsigned"), QVariant::fromValue<qulonglong>(5));
    arguments.insert(QStringLiteral("double"), 3.0);
    arguments.insert(QStringLiteral("float"), QVariant::fromValue(0.5f));
    arguments.insert(QStringLiteral("text"), QStringLiteral("Société"));
    arguments.insert(QStringLiteral("bytes"), QByteArray("PDF"));
    arguments.insert(QStringLiteral("strings"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    arguments.insert(QStringLiteral("list"), QVariantList{1, QVariantList{2.5, QStringLiteral("x")}, nested});
    arguments.insert(QStringLiteral("hash"), hash);

    // Integers of each width arrive as 64-bit ones, 0.5f as a double, the string list as a list,
    // the hash as a map and nullptr as null. 504446 is "PDF" in hex, and the keys are sorted.
    const QString expected =
        QStringLiteral("{big:int(9223372036854775807),bool:true,bytes:bytes(504446),double:double(3),float:double(0.5),"
                       "hash:{h:int(7)},int:int(3),list:[int(1),[double(2.5),text(x)],{deep:[null,false,bytes(00ff)]}],"
                       "null:null,nullptr:null,strings:[text(a),text(b)],text:text(Société),unsigned:int(5)}");

    QString seenByApp;
    app.setMethodCallHandler(MethodChannel::SyncHandler([&](MethodCall call) {
        seenByApp = call.method + QLatin1Char(' ') + shape(call.arguments);
        // Sending the arguments back takes them over the channel a second time, now as an answer,
        // so one call covers both conversions.
        return ChannelResult::success(call.arguments); // echoed back as the answer
    }));
    const ChannelResult toApp = answerOf(host.invokeMethod(QStringLiteral("echo"), arguments));
    ASSERT_TRUE(toApp.isSuccess());
    EXPECT_EQ(seenByApp, QStringLiteral("echo ") + expected);
    EXPECT_EQ(shape(toApp.value()), expected);

    host.setMethodCallHandler(
        MethodChannel::SyncHandler([](MethodCall call) { return ChannelResult::success(call.arguments); }));
    const ChannelResult toHost = answerOf(app.invokeMethod(QStringLiteral("echo"), arguments));
    ASSERT_TRUE(toHost.isSuccess());
    EXPECT_EQ(shape(toHost.value()), expected);

    // Scalars at the top level too.
    EXPECT_EQ(shape(answerOf(host.invokeMethod(QStringLiteral("echo"), QVariant(short(-4)))).value()),
              QStringLiteral("int(-4)"));
    // A call made without arguments carries a null variant, and the echo returns it as null.
    EXPECT_EQ(shape(answerOf(host.invokeMethod(QStringLiteral("echo"))).value()), QStringLiteral("null"));
}

TEST_F(MethodChannelTest, NobodyServingGivesNotImplemented)
{
    // No handler at all on the other side.
    EXPECT_TRUE(answerOf(host.invokeMethod(QStringLiteral("state"))).isNotImplemented());

    // A handler installed on the caller's own side does not serve the caller.
    host.setMethodCallHandler(MethodChannel::SyncHandler([](MethodCall) { return ChannelResult::success(1); }));
    EXPECT_TRUE(answerOf(host.invokeMethod(QStringLiteral("state"))).isNotImplemented());

    // A handler that does not know the method.
    app.setMethodCallHandler(MethodChannel::SyncHandler([](MethodCall call) {
        return call.method == QLatin1String("known") ? ChannelResult::success(true) : ChannelResult::notImplemented();
    }));
    // Not implemented can also be the handler's own reply, and the caller sees the same result as
    // when nobody serves.
    EXPECT_TRUE(answerOf(host.invokeMethod(QStringLiteral("unknown"))).isNotImplemented());
    EXPECT_TRUE(answerOf(host.invokeMethod(QStringLiteral("known"))).isSuccess());

    // Another channel name.
    MethodChannel other(&messenger, ChannelSide::Host, QStringLiteral("kestravon/other"));
    // The handler on app would know this method but serves another channel name, so the name takes
    // part in choosing the handler.
    EXPECT_TRUE(answerOf(other.invokeMethod(QStringLiteral("known"))).isNotImplemented());

    // A cleared handler.
    app.clearMethodCallHandler();
    EXPECT_TRUE(answerOf(host.invokeMethod(QStringLiteral("known"))).isNotImplemented());
}

TEST_F(MethodChannelTest, HandlerGoesWithItsContext)
{
    // Held by a plain pointer because the test deletes it halfway, to end the handler's context
    // while the channels live on.
    auto* window = new QObject();
    app.setMethodCallHandler(MethodChannel::SyncHandler([](MethodCall) { return ChannelResult::success(1); }), window);
    EXPECT_TRUE(messenger.hasHandler(ChannelSide::Application, QStringLiteral("kestravon/test")));
    EXPECT_TRUE(answerOf(host.invokeMethod(QStringLiteral("state"))).isSuccess());
    delete window;
    EXPECT_FALSE(messenger.hasHandler(ChannelSide::Application, QStringLiteral("kestravon/test")));
    // Deleting the context removed the handler, so the call gets an ordinary answer instead of
    // running a callback whose window is gone.
    EXPECT_TRUE(answerOf(host.invokeMethod(QStringLiteral("state"))).isNotImplemented());
}

TEST(MethodChannel, MessengerGoneGivesNotImplemented)
{
    // On the heap so that it can be deleted while both channels still exist.
    auto* messenger = new ChannelMessenger();
    MethodChannel host(messenger, ChannelSide::Host, QStringLiteral("kestravon/test"));
    MethodChannel app(messenger, ChannelSide::Application, QStringLiteral("kestravon/test"));
    app.setMethodCallHandler(MethodChannel::SyncHandler([](MethodCall) { return ChannelResult::success(1); }));

    // Destroyed after the call was made but before it was delivered.
    QCoro::Task<ChannelResult> pending = host.invokeMethod(QStringLiteral("state"));
    delete messenger;
    EXPECT_TRUE(answerOf(std::move(pending)).isNotImplemented());
    // A call begun after the messenger is gone gets the same answer as the one that was pending.
    EXPECT_TRUE(answerOf(host.invokeMethod(QStringLiteral("state"))).isNotImplemented());
    app.setMethodCallHandler(
        MethodChannel::SyncHandler([](MethodCall) { return ChannelResult::success(1); })); // no effect, no crash
}

TEST_F(MethodChannelTest, FailingHandlersAnswerErrors)
{
    // The method name chooses the way to fail. A name matched by none of the tests reaches the
    // last return, whose details hold a QUrl; the call named "odd details" gets there that way.
    app.setMethodCallHandler(MethodChannel::SyncHandler([](MethodCall call) -> ChannelResult {
        if (call.method == QLatin1String("throw"))
            throw std::runtime_error("disk full");
        if (call.method == QLatin1String("refuse"))
            return ChannelResult::error(QStringLiteral("bad_args"), QStringLiteral("path and bytes are required"),
                                        QVariantMap{{QStringLiteral("field"), QStringLiteral("path")}});
        if (call.method == QLatin1String("odd answer"))
            return ChannelResult::success(QVariant::fromValue(QDateTime::currentDateTimeUtc()));
        return ChannelResult::error(QStringLiteral("x"), QString(), QVariant::fromValue(QUrl()));
    }));

    const ChannelResult thrown = answerOf(host.invokeMethod(QStringLiteral("throw")));
    ASSERT_TRUE(thrown.isError());
    // An exception turns into the code handler_failed with its what() text as the message.
    EXPECT_EQ(thrown.errorCode(), QStringLiteral("handler_failed"));
    EXPECT_EQ(thrown.errorMessage(), QStringLiteral("disk full"));

    const ChannelResult refused = answerOf(host.invokeMethod(QStringLiteral("refuse")));
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.errorCode(), QStringLiteral("bad_args"));
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("path and bytes are required"));
    EXPECT_EQ(shape(refused.errorDetails()), QStringLiteral("{field:text(path)}"));

    const ChannelResult oddAnswer = answerOf(host.invokeMethod(QStringLiteral("odd answer")));
    ASSERT_TRUE(oddAnswer.isError());
    // The handler reported success, but a QDateTime cannot cross the channel, so the caller gets
    // an error in its place.
    EXPECT_EQ(oddAnswer.errorCode(), QStringLiteral("unsupported_value"));

    const ChannelResult oddDetails = answerOf(host.invokeMethod(QStringLiteral("odd details")));
    ASSERT_TRUE(oddDetails.isError());
    // The details of an error are held to the same rule as a value: the QUrl replaces the
    // handler's own code x with unsupported_value.
    EXPECT_EQ(oddDetails.errorCode(), QStringLiteral("unsupported_value"));

    // An asynchronous handler that fails after suspending.
    host.setMethodCallHandler([](MethodCall) -> QCoro::Task<ChannelResult> {
        // After this suspension the handler has already returned its task, so the exception comes
        // out through the task and not through the call that started the handler. The roles are
        // swapped too: host serves and app calls.
        co_await kv::yieldToEventLoop();
        throw std::runtime_error("gone wrong later");
    });
    const ChannelResult later = answerOf(app.invokeMethod(QStringLiteral("any")));
    ASSERT_TRUE(later.isError());
    EXPECT_EQ(later.errorCode(), QStringLiteral("handler_failed"));
    EXPECT_EQ(later.errorMessage(), QStringLiteral("gone wrong later"));
}

TEST_F(MethodChannelTest, UnsupportedArgumentsAreRefusedBeforeAnyCall)
{
    int calls = 0;
    app.setMethodCallHandler(MethodChannel::SyncHandler([&](MethodCall) {
        ++calls;
        return ChannelResult::success();
    }));
    QObject window;
    // A pointer, a date, a URL deep inside containers, and an unsigned number too large for a
    // signed 64-bit one. An unsigned 5 crosses in the first test, so in the last case it is the
    // range that is refused and not the type.
    const QVariant cases[] = {
        QVariant::fromValue(&window),
        QVariant(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)),
        QVariantMap{{QStringLiteral("list"), QVariantList{1, QVariant(QUrl(QStringLiteral("https://x.example")))}}},
        QVariant::fromValue<qulonglong>(std::numeric_limits<qulonglong>::max()),
    };
    // Matched to cases by index, so the two arrays and the loop's count of 4 change together. The
    // path starts at $ for the whole argument: $.list[1] is the second item of the list under the
    // key list.
    const QString where[] = {QStringLiteral("at $"), QStringLiteral("at $"), QStringLiteral("at $.list[1]"),
                             QStringLiteral("at $")};
    for (int i = 0; i < 4; ++i) {
        const ChannelResult r = answerOf(host.invokeMethod(QStringLiteral("save"), cases[i]));
        ASSERT_TRUE(r.isError()) << i;
        EXPECT_EQ(r.errorCode(), QStringLiteral("unsupported_value")) << i;
        EXPECT_TRUE(r.errorMessage().endsWith(where[i])) << r.errorMessage().toStdString();
        EXPECT_FALSE(r.errorMessage().contains(QStringLiteral("x.example"))); // names the kind, not the value
    }
    // Calls are delivered later from the event loop, so a count taken without this could be 0
    // merely because a delivery was still waiting.
    kvtest::drainEvents();
    EXPECT_EQ(calls, 0);

    QString problem;
    // The conversion can be used without a channel: it returns an empty optional and puts the
    // reason, with the type's name, into problem.
    EXPECT_FALSE(kv::toChannelValue(QVariant::fromValue(&window), &problem).has_value());
    EXPECT_TRUE(problem.contains(QStringLiteral("QObject*")));
}

TEST_F(MethodChannelTest, CallsAreDeliveredLaterAndInOrder)
{
    QStringList seen;
    app.setMethodCallHandler(MethodChannel::SyncHandler([&](MethodCall call) {
        seen << call.method;
        return ChannelResult::success(call.method);
    }));

    auto first = std::make_shared<std::optional<ChannelResult>>();
    auto second = std::make_shared<std::optional<ChannelResult>>();
    QStringList answers;
    // The launched body runs up to its first wait before launch returns, so the call "first" is
    // made before "second".
    kv::launch(
        [&, first]() -> QCoro::Task<> {
            *first = co_await host.invokeMethod(QStringLiteral("first"));
            answers << QStringLiteral("first");
        },
        QStringLiteral("first"));
    kv::launch(
        [&, second]() -> QCoro::Task<> {
            *second = co_await host.invokeMethod(QStringLiteral("second"));
            answers << QStringLiteral("second");
        },
        QStringLiteral("second"));
    // Nothing is delivered inside the caller's stack.
    EXPECT_TRUE(seen.isEmpty());

    // An assertion, because the optionals are dereferenced below and must hold a value by then.
    ASSERT_TRUE(kvtest::runUntil([&] { return first->has_value() && second->has_value(); }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // Order is checked at both ends: seen records how the handler was called, answers how the
    // waiting callers were resumed.
    EXPECT_EQ(answers, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ((*first)->value().toString(), QStringLiteral("first"));
    EXPECT_EQ((*second)->value().toString(), QStringLiteral("second"));
}

TEST_F(MethodChannelTest, ReplacedHandlerFinishesTheCallItTook)
{
    int finishedByOld = 0;
    // A lambda coroutine reads its captures through the closure object, not from its own frame.
    // The closure must therefore outlive the suspension even though a new handler is installed in
    // the meantime.
    app.setMethodCallHandler([&finishedByOld, tag = QStringLiteral("old")](MethodCall) -> QCoro::Task<ChannelResult> {
        co_await kv::yieldToEventLoop();
        ++finishedByOld;
        co_return ChannelResult::success(tag); // the capture must still be alive here
    });
    auto answer = std::make_shared<std::optional<ChannelResult>>();
    kv::launch([&, answer]() -> QCoro::Task<> { *answer = co_await host.invokeMethod(QStringLiteral("slow")); },
               QStringLiteral("slow"));
    // Let the call reach the old handler, then replace it while it is suspended.
    QCoreApplication::processEvents();
    ASSERT_FALSE(answer->has_value());
    app.setMethodCallHandler(
        MethodChannel::SyncHandler([](MethodCall) { return ChannelResult::success(QStringLiteral("new")); }));

    ASSERT_TRUE(kvtest::runUntil([&] { return answer->has_value(); }));
    EXPECT_EQ(finishedByOld, 1);
    // The answer comes from the handler that took the call. The replacement serves only calls
    // delivered after it was installed, as the last line shows.
    EXPECT_EQ((*answer)->value().toString(), QStringLiteral("old"));
    EXPECT_EQ(answerOf(host.invokeMethod(QStringLiteral("again"))).value().toString(), QStringLiteral("new"));
}
