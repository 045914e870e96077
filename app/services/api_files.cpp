// Downloads, previews and signed files.
#include "services/api_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

#include "l10n/strings.h"
#include "services/record_answers.h"
#include "services/request_builders.h"
#include "util/service_address.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// A name from the service, made safe to use as a file name on this computer: no folders,
// no leading dots, no control characters, "." and ".." refused, bounded length.
std::optional<QString> cleanFileName(const QString& raw)
{
    QString name = raw;
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (cut >= 0)
        name = name.mid(cut + 1);
    QString out;
    for (const QChar c : name)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u':') ? u'_' : c;
    // Blanks and dots in turn until neither leads: ". .x" must not end as ".x", nor ". ." as ".".
    out = out.trimmed();
    while (out.startsWith(u'.')) {
        out.remove(0, 1);
        out = out.trimmed();
    }
    if (out.isEmpty())
        return std::nullopt;
    if (out.size() > 180) {
        const QString suffix = QFileInfo(out).suffix().left(16);
        out =
            out.left(180 - (suffix.isEmpty() ? 0 : suffix.size() + 1)) + (suffix.isEmpty() ? QString() : u'.' + suffix);
    }
    return out;
}

std::optional<QString> percentDecodeUtf8(const QString& text)
{
    const QByteArray raw = text.toUtf8();
    QByteArray bytes;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == '%') {
            if (i + 2 >= raw.size())
                return std::nullopt;
            bool ok = false;
            const int v = raw.mid(i + 1, 2).toInt(&ok, 16);
            if (!ok || !std::isxdigit(static_cast<unsigned char>(raw.at(i + 1)))
                || !std::isxdigit(static_cast<unsigned char>(raw.at(i + 2))))
                return std::nullopt;
            bytes.append(static_cast<char>(v));
            i += 2;
        } else {
            bytes.append(raw.at(i));
        }
    }
    QString decoded = QString::fromUtf8(bytes);
    if (decoded.toUtf8() != bytes)
        return std::nullopt; // not valid UTF-8
    return decoded;
}

// The most bytes a file fetched from the service may take: it is handed over in memory.
constexpr qint64 kDownloadMaxBytes = qint64(512) << 20;

// Where a file's answer streams before it is read back once: it is held in memory one time,
// never in the network's buffers as well, and the offline store keeps it from the file. The
// file lies in a folder only this user may enter, and goes with it.
class Spool {
public:
    explicit Spool(HttpRequest& request) : m_folder(QDir::tempPath() + u"/kestravon-download-XXXXXX"_s)
    {
        if (!m_folder.isValid())
            throw ApiException(Strings::of(u"error.generic"_s));
        request.saveTo = m_folder.filePath(u"answer"_s);
        request.responseType = ResponseType::Bytes;
        if (!request.maxBytes)
            request.maxBytes = kDownloadMaxBytes;
        m_limit = *request.maxBytes;
    }

    // The answer's bytes: from the file, or as a hook that answered in its place gave them.
    QByteArray bytes(const HttpResponse& answer) const
    {
        QFile written(m_folder.filePath(u"answer"_s));
        QByteArray out;
        if (written.open(QIODevice::ReadOnly))
            out = written.read(m_limit + 1);
        else if (answer.body.kind == HttpBody::Kind::Bytes)
            out = answer.body.bytes;
        else
            throw ApiException(Strings::of(u"exports.error_empty"_s));
        if (out.size() > m_limit)
            throw ApiException(
                Strings::of(u"error.download_too_large"_s, {{u"size"_s, QString::number(m_limit >> 20)}}));
        return out;
    }

private:
    QTemporaryDir m_folder;
    qint64 m_limit = 0;
};

} // namespace

std::optional<QString> answers::dispositionFilename(const QString& header)
{
    static const QRegularExpression extended(u"filename\\*\\s*=\\s*(?:UTF-8|utf-8)''([^;]+)"_s);
    if (const auto m = extended.match(header); m.hasMatch()) {
        if (auto decoded = percentDecodeUtf8(m.captured(1).trimmed()))
            return cleanFileName(*decoded);
    }
    static const QRegularExpression plain(u"filename\\s*=\\s*\"?([^\";]*)"_s);
    if (const auto m = plain.match(header); m.hasMatch()) {
        const QString name = m.captured(1).trimmed();
        if (!name.isEmpty())
            return cleanFileName(name);
    }
    return std::nullopt;
}

QString ApiClient::downloadKey(const QString& path, const Json& query)
{
    QString key = u"download|"_s + path;
    if (!query.is_object() || query.empty())
        return key;
    QList<std::pair<std::string, QString>> entries;
    for (auto it = query.begin(); it != query.end(); ++it)
        entries.append({it.key(), json::textOf(it.value())});
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList parts;
    for (const auto& [k, v] : entries)
        parts << QString::fromStdString(k) + u'=' + v;
    return key + u'?' + parts.join(u'&');
}

QCoro::Task<DownloadedFile> ApiClient::download(QString path, QString defaultName, std::chrono::milliseconds timeout,
                                                Json query)
{
    const QString key = downloadKey(path, query);
    HttpRequest r = requests::request(u"GET"_s, path, std::nullopt, query);
    r.receiveTimeout = timeout;
    r.extra.cacheFile = key;
    const Spool spool(r);
    const HttpResponse answer = co_await send(std::move(r));
    QByteArray bytes = spool.bytes(answer);
    if (bytes.isEmpty())
        throw ApiException(Strings::of(u"exports.error_empty"_s));
    const bool fromCache = answer.extra.fromCache;
    std::optional<QString> name;
    if (!fromCache)
        name = answers::dispositionFilename(answer.headers.value(u"content-disposition"_s).value_or(QString()));
    const QString metaKey = u"dlname|"_s + key;
    if (name) {
        if (m_offline)
            m_offline->writeMeta(metaKey, Json(name->toStdString()));
    } else if (m_offline) {
        if (auto stored = m_offline->readMeta(metaKey);
            stored && stored->is_string() && !stored->get<std::string>().empty())
            name = cleanFileName(json::fromUtf8(stored->get<std::string>()));
    }
    co_return DownloadedFile{name.value_or(defaultName), std::move(bytes), fromCache};
}

QCoro::Task<QString> ApiClient::previewUrl(DossierToken company, QString url)
{
    // Same origin as the service, not a text prefix: "https://api.example.evil" must not pass
    // for "https://api.example".
    const QUrl target(url);
    if (target.isValid() && m_http->isServiceOrigin(target))
        co_return url;
    co_return co_await relayPreviewUrl(company, url);
}

QCoro::Task<QString> ApiClient::relayPreviewUrl(DossierToken company, QString url)
{
    Json query = Json::object();
    query["url"] = url.toStdString();
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) {
            const auto u = json::at(body, "url");
            if (!u || !u->is_string())
                throw RecordReadError("preview answer without an address");
            return json::textOf(u);
        });
    };
    co_return read(co_await send(
        requests::request(u"GET"_s, u"/companies/"_s + seg(company) + u"/files/preview-url"_s, std::nullopt, query)));
}

QCoro::Task<QByteArray> ApiClient::fetchSignedBytes(QString url)
{
    // Another origin gets neither the bearer token nor the device headers (the HTTP layer
    // drops them for any address outside the service's origin). The signature in the address
    // is itself the access, so it travels only over https (http stays for this machine); any
    // other scheme, a file: address above all, would read or send what it must not.
    const QUrl target(url);
    const bool secure =
        target.isValid() && !target.host().isEmpty()
        && (target.scheme() == u"https"_s || (target.scheme() == u"http"_s && isLoopbackHost(target.host())));
    if (!secure)
        throw ApiException(Strings::of(u"error.invalid_address"_s));
    HttpRequest r = requests::request(u"GET"_s, url);
    r.withoutToken = true;
    r.receiveTimeout = std::chrono::seconds(300);
    const Spool spool(r);
    const HttpResponse answer = co_await send(std::move(r));
    co_return spool.bytes(answer);
}

} // namespace kv
