#include "features/integrations/logic/overview_readers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

#include "l10n/strings.h"
#include "util/formats.h"

namespace kv::integrations {

using namespace Qt::StringLiterals;

Json mapOf(const Json* value)
{
    if (value && value->is_object())
        return *value;
    return Json::object();
}

std::vector<Json> objectsOf(const Json* value)
{
    std::vector<Json> out;
    if (!value || !value->is_array())
        return out;
    for (const Json& entry : *value)
        if (entry.is_object())
            out.push_back(entry);
    return out;
}

std::int64_t integerOf(const Json* value)
{
    if (!value || value->is_null() || value->is_boolean())
        return 0;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return 0;
        return value->get<std::int64_t>();
    }
    if (value->is_number_float()) {
        const double d = std::trunc(value->get<double>());
        // Only what an int64 holds is cast: beyond it the cast itself would be undefined.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
            return 0;
        return static_cast<std::int64_t>(d);
    }
    if (!value->is_string())
        return 0;
    const QString text = json::textOf(value).trimmed();
    const QString head = text.section(u'.', 0, 0);
    bool ok = false;
    const qlonglong n = head.toLongLong(&ok);
    return ok ? n : 0;
}

double realOf(const Json* value)
{
    if (!value || value->is_null() || value->is_boolean())
        return 0;
    if (value->is_number())
        return value->get<double>();
    if (!value->is_string())
        return 0;
    bool ok = false;
    const double d = json::textOf(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

namespace {

QString plainText(const Json* value) { return json::absent(value) ? QString() : json::textOf(value); }

std::optional<QDate> plainDate(const QString& text)
{
    static const QRegularExpression shape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

QString dateText(const Json* value)
{
    const QString text = plainText(value);
    if (text.isEmpty())
        return {};
    const auto date = plainDate(text.left(10));
    if (!date)
        return text;
    return dateFormat().format(*date);
}

QString dateTimeText(const Json* value, const QString& zone)
{
    const QString text = plainText(value);
    if (text.isEmpty())
        return {};
    if (const auto date = plainDate(text))
        return dateFormat().format(*date);
    const auto instant = json::parseIsoDate(text);
    if (!instant || !instant->isValid())
        return text;
    return dateTimeFormat(zone).format(*instant);
}

JobProgress readProgress(const Json& progress)
{
    JobProgress out;
    out.state = plainText(json::at(progress, "state"));
    out.percent = static_cast<int>(std::clamp<std::int64_t>(integerOf(json::at(progress, "pct")), 0, 100));
    if (const Json* label = json::at(progress, "label"); label && label->is_string())
        out.label = json::textOf(label);
    if (const Json* error = json::at(progress, "error"); error && error->is_string())
        out.error = json::textOf(error);
    const std::vector<Json> log = objectsOf(json::at(progress, "log"));
    const std::size_t from = log.size() > 5 ? log.size() - 5 : 0;
    for (std::size_t i = log.size(); i > from; --i) {
        const Json& entry = log[i - 1];
        const QString status = plainText(json::at(entry, "status"));
        out.lines.push_back({plainText(json::at(entry, "at")) + u"  "_s + plainText(json::at(entry, "msg")),
                             status == u"failed" || status == u"warn"});
    }
    return out;
}

Json queuedProgress()
{
    return Json{{"state", "queued"}, {"pct", 0}, {"label", json::toUtf8(Strings::of(u"ov.queued"_s))},
                {"log", Json::array()}};
}

std::uint64_t ProgressFollow::start()
{
    ++m_job;
    m_following = true;
    // A request of the earlier job still out stays the one in flight: its answer is dropped.
    return m_job;
}

std::optional<std::uint64_t> ProgressFollow::tick()
{
    if (!m_following || m_inFlight)
        return std::nullopt;
    m_inFlight = true;
    return m_job;
}

bool ProgressFollow::answer(std::uint64_t ticket, const std::optional<JobProgress>& progress)
{
    // Only one request is ever out, so any answer ends it.
    m_inFlight = false;
    if (ticket != m_job)
        return false; // an earlier job's answer
    if (!m_following || !progress)
        return false;
    if (progress->ended())
        m_following = false;
    return true;
}

void ProgressFollow::stop() { m_following = false; }

} // namespace kv::integrations
