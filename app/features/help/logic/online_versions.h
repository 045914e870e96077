#pragma once
// The versions the service publishes for its web, desktop and mobile clients, asked once per
// run of its default address without token or hooks. A well-formed answer is kept for the run;
// a malformed one answers nothing for the rest of the run; a failure lets the next card ask.
// The answer is the one value kept as JSON (the card reads it as it came): it is made from the
// text in place, as nlohmann's tree of the same text.
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

#include "models/json_read.h"

namespace kv {

class HttpClient;

class OnlineVersions : public QObject {
    Q_OBJECT
public:
    explicit OnlineVersions(QUrl service, QObject* parent = nullptr);
    ~OnlineVersions() override;

    // Never fails.
    QCoro::Task<std::optional<Json>> load(QString locale);
    const std::optional<Json>& cached() const { return m_answer; }

Q_SIGNALS:
    void settled();

private:
    QUrl m_service;
    std::unique_ptr<HttpClient> m_http;
    std::optional<Json> m_answer;
    bool m_inFlight = false;
    bool m_done = false; // a finished request: nothing more is asked this run
};

} // namespace kv
