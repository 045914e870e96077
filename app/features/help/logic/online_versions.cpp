#include "features/help/logic/online_versions.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>

#include "services/http/http_client.h"
#include "util/json_text.h"
#include "util/json_view.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcVersions, "kv.help.versions")

// Far beyond the few lines of the answer.
constexpr qint64 kVersionsMaxBytes = 64 * 1024;

Json treeOf(const Json& root) { return root; }
Json treeOf(const JsonView& root) { return root.toJson(); }

} // namespace

OnlineVersions::OnlineVersions(QUrl service, QObject* parent)
    : QObject(parent), m_service(std::move(service)),
      m_http(std::make_unique<HttpClient>(m_service.toString(QUrl::StripTrailingSlash)))
{
    m_http->connectTimeout = std::chrono::seconds(6);
    m_http->receiveTimeout = std::chrono::seconds(8);
}

OnlineVersions::~OnlineVersions() = default;

QCoro::Task<std::optional<Json>> OnlineVersions::load(QString locale)
{
    if (m_answer || m_done)
        co_return std::optional<Json>(m_answer);
    if (m_inFlight) {
        QPointer<OnlineVersions> self(this);
        co_await qCoro(this, &OnlineVersions::settled);
        co_return self ? std::optional<Json>(self->m_answer) : std::nullopt;
    }
    m_inFlight = true;
    QPointer<OnlineVersions> self(this);
    std::optional<Json> answer;
    bool finished = false;
    try {
        HttpRequest request;
        request.path = u"/v1/versions"_s;
        request.query["locale"] = locale.toStdString();
        request.withoutToken = true;
        request.responseType = ResponseType::Bytes;
        request.maxBytes = kVersionsMaxBytes;
        HttpResponse response = co_await m_http->fetch(std::move(request));
        finished = true;
        // The answer is kept for the run as it came, for the card to read: the one tree made is
        // that of an object answer, from its text in place (through nlohmann's own reading
        // for a text simdjson reads otherwise), none for any other.
        const QByteArray& bytes = response.body.bytes;
        std::optional<std::optional<Json>> read = readJsonText(
            std::string_view(bytes.constData(), std::size_t(bytes.size())),
            [](const auto& root) { return root.is_object() ? std::optional<Json>(treeOf(root)) : std::nullopt; },
            nullptr, std::size_t(kVersionsMaxBytes));
        if (read && *read)
            answer = std::move(*read);
    } catch (const std::exception& error) {
        qCInfo(lcVersions).noquote() << "versions not read:" << error.what();
    } catch (...) {
        qCInfo(lcVersions) << "versions not read";
    }
    if (!self)
        co_return answer;
    m_inFlight = false;
    m_answer = answer;
    m_done = finished;
    Q_EMIT settled();
    co_return answer;
}

} // namespace kv
