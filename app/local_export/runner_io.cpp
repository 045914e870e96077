#include "local_export/runner_io.h"

#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <exception>
#include <limits>
#include <stdexcept>
#include <typeinfo>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kv {

QCborValue cborOf(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return QCborValue(QCborValue::Null);
    case Json::value_t::boolean:
        return QCborValue(value.get<bool>());
    case Json::value_t::number_integer:
        return QCborValue(static_cast<qint64>(value.get<std::int64_t>()));
    case Json::value_t::number_unsigned: {
        const std::uint64_t n = value.get<std::uint64_t>();
        // CBOR has the range, QCborValue does not: beyond int64 the value travels as a real,
        // as every reader of such a number already treats it.
        return n <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? QCborValue(static_cast<qint64>(n))
                                                                                   : QCborValue(static_cast<double>(n));
    }
    case Json::value_t::number_float:
        return QCborValue(value.get<double>());
    case Json::value_t::string:
        return QCborValue(QString::fromStdString(value.get<std::string>()));
    case Json::value_t::binary: {
        const auto& raw = value.get_binary();
        return QCborValue(QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size())));
    }
    case Json::value_t::array: {
        QCborArray list;
        for (const Json& element : value)
            list.append(cborOf(element));
        return list;
    }
    case Json::value_t::object: {
        QCborMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), cborOf(it.value()));
        return map;
    }
    }
    return QCborValue(QCborValue::Null);
}

Json jsonOf(const QCborValue& value)
{
    switch (value.type()) {
    case QCborValue::Integer:
        return static_cast<std::int64_t>(value.toInteger());
    case QCborValue::Double:
        return value.toDouble();
    case QCborValue::True:
        return true;
    case QCborValue::False:
        return false;
    case QCborValue::String:
        return value.toString().toStdString();
    case QCborValue::ByteArray: {
        const QByteArray bytes = value.toByteArray();
        return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    case QCborValue::Array: {
        Json list = Json::array();
        for (const QCborValue& element : value.toArray())
            list.push_back(jsonOf(element));
        return list;
    }
    case QCborValue::Map: {
        Json map = Json::object();
        const QCborMap cbor = value.toMap();
        for (auto it = cbor.begin(); it != cbor.end(); ++it)
            map[it.key().toString().toStdString()] = jsonOf(it.value());
        return map;
    }
    default:
        return nullptr;
    }
}

namespace {

QCborMap exportMessage(const QString& key, const QCborValue& value, const QString& key2 = {},
                       const QCborValue& value2 = {})
{
    QCborMap message;
    message.insert(key, value);
    if (!key2.isEmpty())
        message.insert(key2, value2);
    return message;
}

} // namespace

QByteArray exportFrame(const QCborValue& message)
{
    const QByteArray body = message.toCbor();
    QByteArray out(4, '\0');
    qToBigEndian(static_cast<quint32>(body.size()), out.data());
    return out + body;
}

void ExportFrameReader::feed(const QByteArray& bytes)
{
    if (!m_oversized)
        m_buffer += bytes;
}

std::optional<QCborValue> ExportFrameReader::next()
{
    if (m_oversized || m_buffer.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    if (length > m_largest) {
        m_oversized = true;
        m_buffer.clear();
        return std::nullopt;
    }
    // In 64 bits: a length near 4 GiB plus its four bytes wraps in 32, and the frame would be
    // taken as a few bytes long (or none, read again and again without end).
    const quint64 whole = 4ull + length;
    if (static_cast<quint64>(m_buffer.size()) < whole)
        return std::nullopt;
    QCborParserError error;
    const QCborValue message = QCborValue::fromCbor(m_buffer.mid(4, static_cast<qsizetype>(length)), &error);
    m_buffer.remove(0, static_cast<qsizetype>(whole));
    // What Qt hands back for a frame it could not decode may not even be read safely (a byte
    // string broken off inside comes back as one whose bytes crash when asked for): such a
    // frame is an undefined value, no message to either side, and the stream stays in step.
    if (error.error != QCborError::NoError)
        return QCborValue();
    return message;
}

bool ProgressThrottle::admit(double fraction)
{
    const QDateTime now = nowFrom(m_clock);
    if (fraction >= 1.0 || !m_last || m_last->msecsTo(now) > m_interval.count()) {
        m_last = now;
        return true;
    }
    return false;
}

int serveExportJob(QIODevice& in, QIODevice& out, const ExportWork& work, Now clock)
{
    ExportFrameReader reader;
    std::optional<QCborValue> job;
    while (!job) {
        // The interface closes its end once the job is written: an empty read is the end.
        const QByteArray piece = in.read(1 << 16);
        if (piece.isEmpty())
            return 2;
        reader.feed(piece);
        job = reader.next();
    }
    const auto send = [&out](const QCborValue& message) {
        const QByteArray frame = exportFrame(message);
        qint64 written = 0;
        while (written < frame.size()) {
            const qint64 n = out.write(frame.constData() + written, frame.size() - written);
            if (n <= 0)
                throw std::runtime_error("the interface stopped reading");
            written += n;
        }
    };
    ProgressThrottle throttle(std::move(clock));
    const ExportProgress progress = [&](double fraction, const QString& step) {
        if (throttle.admit(fraction))
            send(exportMessage(u"p"_s, fraction, u"s"_s, step));
    };
    try {
        const Json answer = work(jsonOf(*job), progress);
        send(exportMessage(u"ok"_s, cborOf(answer)));
    } catch (const LocalDataCorrupt& e) {
        // What the user must read travels as a key and its values: the text stays for the log.
        QCborMap args;
        for (auto it = e.args.begin(); it != e.args.end(); ++it)
            args.insert(it.key(), it.value());
        QCborMap message = exportMessage(u"err"_s, QString::fromUtf8(e.what()));
        message.insert(u"key"_s, e.key);
        message.insert(u"args"_s, args);
        send(message);
    } catch (const std::exception& e) {
        send(exportMessage(u"err"_s,
                           QString(QString::fromUtf8(e.what()) + u'\n' + QString::fromLatin1(typeid(e).name()))));
    } catch (...) {
        send(exportMessage(u"err"_s, u"unknown failure\n"_s));
    }
    return 0;
}

} // namespace kv

namespace kv {

int serveExportJobOnStandardChannels(const ExportWork& work)
{
    QFile in;
    QFile out;
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered)
        || !out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 2;
    return serveExportJob(in, out, work);
}

} // namespace kv
