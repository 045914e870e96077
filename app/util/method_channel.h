#pragma once
// Named method channels between the host program and the application, in one process.
//
// Both sides share one ChannelMessenger (one per main window). Each side holds a
// MethodChannel per channel name: it installs the handler for the calls that the other
// side makes on that name, and calls the other side with invokeMethod().
//
// Values cross by copy as plain variants only: null, bool, integer (qint64), double,
// text (QString), bytes (QByteArray), list (QVariantList) and map with text keys
// (QVariantMap). Smaller integer kinds arrive as qint64, float as double, string lists
// as lists and hashes as maps; anything else (object pointers, dates, URLs...) is
// refused with the error "unsupported_value" instead of being passed on.
//
// Every call is delivered from the event loop, after the events already queued, never
// inside the caller's stack, and calls reach the other side in the order they were
// made. A name without a handler on the other side, a handler whose context object is
// gone, or a handler that answers notImplemented() all give the not-implemented answer,
// which callers treat as no answer. A handler that throws gives the error
// "handler_failed"; no exception ever crosses the event loop.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace kv {

enum class ChannelSide { Host, Application };

// One call as the receiving handler sees it.
struct MethodCall {
    QString method;
    QVariant arguments;
};

// The answer to a call: a value, an error (code, message, details), or not implemented.
class ChannelResult {
public:
    enum class Kind { Success, Error, NotImplemented };

    ChannelResult() = default; // success with a null value
    static ChannelResult success(QVariant value = {});
    static ChannelResult error(QString code, QString message = {}, QVariant details = {});
    static ChannelResult notImplemented();

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }

    // The answer of a success (null otherwise).
    const QVariant& value() const { return m_value; }
    const QString& errorCode() const { return m_code; }
    const QString& errorMessage() const { return m_message; }
    const QVariant& errorDetails() const { return m_details; }

private:
    Kind m_kind = Kind::Success;
    QVariant m_value;
    QString m_code;
    QString m_message;
    QVariant m_details;
};

// Error codes the channel layer itself answers with.
inline constexpr QLatin1String kChannelUnsupportedValue{"unsupported_value"};
inline constexpr QLatin1String kChannelHandlerFailed{"handler_failed"};

// Copies `value` into the plain form that crosses a channel. Answers nothing and, when
// `problem` is given, says what was refused and where (never the value itself).
std::optional<QVariant> toChannelValue(const QVariant& value, QString* problem = nullptr);

class MethodChannel;

// The shared switchboard of one main window: the handlers of both sides by name.
class ChannelMessenger : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<ChannelResult>(MethodCall)>;

    explicit ChannelMessenger(QObject* parent = nullptr);
    ~ChannelMessenger() override;

    // Whether `side` has a live handler on `channel`.
    bool hasHandler(ChannelSide side, const QString& channel) const;

private:
    friend class MethodChannel;

    struct Registration {
        Handler handler;
        QPointer<QObject> context;
        bool hasContext = false;
    };

    void setHandler(ChannelSide side, const QString& channel, Handler handler, QObject* context);
    std::optional<Registration> registration(ChannelSide side, const QString& channel) const;

    QHash<QString, Registration> m_host;
    QHash<QString, Registration> m_application;
};

// One side's handle on one named channel. Cheap to copy; it does not own the messenger
// and may outlive it (calls then answer not-implemented).
class MethodChannel {
public:
    using Handler = ChannelMessenger::Handler;
    using SyncHandler = std::function<ChannelResult(MethodCall)>;

    MethodChannel(ChannelMessenger* messenger, ChannelSide side, QString name);

    const QString& name() const { return m_name; }
    ChannelSide side() const { return m_side; }

    // Installs the handler for the other side's calls on this name, replacing any
    // earlier one. With a `context`, the handler is dropped when the context object is
    // destroyed, so a handler never outlives the object it works on.
    void setMethodCallHandler(Handler handler, QObject* context = nullptr);
    void setMethodCallHandler(SyncHandler handler, QObject* context = nullptr);
    void clearMethodCallHandler();

    // Calls `method` on the other side. Never throws; a refused argument answers the
    // error "unsupported_value" without calling anyone.
    QCoro::Task<ChannelResult> invokeMethod(QString method, QVariant arguments = {}) const;

private:
    QPointer<ChannelMessenger> m_messenger;
    ChannelSide m_side;
    QString m_name;
};

// The channels between the deliverables.
namespace channel_name {
inline constexpr QLatin1String window{"kestravon/window"};
inline constexpr QLatin1String files{"kestravon/files"};
inline constexpr QLatin1String panel{"kestravon/panel"};
inline constexpr QLatin1String ssoLink{"kestravon/sso_link"};
inline constexpr QLatin1String push{"kestravon/push"};
inline constexpr QLatin1String privacy{"kestravon/privacy"};
} // namespace channel_name

} // namespace kv
