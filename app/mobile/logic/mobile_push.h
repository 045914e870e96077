#pragma once
// Turning push notifications on from the phone's settings: the phone is asked for its push
// token and environment over the "kestravon/push" channel, and a token it gives is registered
// with the service for this device. The desktop's host serves no such channel, so there the
// answer is "off" and nothing reaches the service.
#include <QString>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "util/method_channel.h"

namespace kv {

struct MobilePushServices {
    // Calls `method` on the push channel, without arguments.
    std::function<QCoro::Task<ChannelResult>(QString method)> call;
    // Registers this device for pushes: environment, provider, token.
    std::function<QCoro::Task<void>(std::optional<QString>, std::optional<QString>, std::optional<QString>)>
        registerDevice;
};

struct MobilePushOutcome {
    // On when a token was registered, off when the phone gave none; none: as it was (the
    // registration failed, and `failure` says why in the user's words).
    std::optional<bool> state;
    std::optional<QString> failure;
};

// The longest token or environment taken from the phone; a longer answer counts as none.
inline constexpr qsizetype kMobilePushTextLimit = 4096;
// The provider the service is told of with every token.
inline constexpr QLatin1String kMobilePushProvider{"apns"};

QCoro::Task<MobilePushOutcome> registerMobilePush(MobilePushServices services);

} // namespace kv
