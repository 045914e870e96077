#pragma once
// Once per run the feed is read with a client of its own (no authorisation, no application
// headers, 10 s to answer, a bounded body) and turned into an offer; any failure is no offer.
#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "features/account_security/logic/update/update_feed.h"
#include "features/account_security/logic/update/update_trust.h"

class QNetworkAccessManager;

namespace kv::update_check {

// The most a feed may hold.
constexpr qint64 kMaxFeedBytes = 256 * 1024;

QCoro::Task<std::optional<UpdateOffer>> offer(QNetworkAccessManager& network, UpdateTrust trust, QString version,
                                              qint64 build, QString language, QString platform);

} // namespace kv::update_check
