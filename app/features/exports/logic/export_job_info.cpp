/*
 * The getters look their key up in the job's JSON at the moment of the call, and text of the wrong
 * type counts as absent. The active, failed and done tests all go through status(), so its default
 * also decides how a row without a status is treated.
 */
#include "features/exports/logic/export_job_info.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

std::optional<QString> textAt(const Json& raw, std::string_view key)
{
    const Json* v = json::at(raw, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return json::fromUtf8(v->get<std::string>());
}

std::optional<QDateTime> dateAt(const Json& raw, std::string_view key)
{
    const std::optional<QString> text = textAt(raw, key);
    if (!text)
        return std::nullopt;
    return json::parseIsoDate(*text);
}

} // namespace

std::int64_t ExportJobInfo::id() const { return json::int_(json::at(m_raw, "id")); }

QString ExportJobInfo::status() const { return textAt(m_raw, "status").value_or(u"queued"_s); }

QString ExportJobInfo::kind() const { return textAt(m_raw, "kind").value_or(u"export"_s); }

QString ExportJobInfo::type() const { return textAt(m_raw, "type").value_or(QString()); }

QString ExportJobInfo::format() const { return textAt(m_raw, "format").value_or(QString()); }

QString ExportJobInfo::label() const
{
    // A label of nothing but spaces counts as none; one that is kept is returned untrimmed.
    const std::optional<QString> label = textAt(m_raw, "label");
    if (label && !label->trimmed().isEmpty())
        return *label;
    return type();
}

int ExportJobInfo::progress() const { return int(json::int_(json::at(m_raw, "progress"))); }

std::optional<std::int64_t> ExportJobInfo::size() const
{
    // Checked before reading, so that an unknown size stays apart from a size of 0.
    const Json* v = json::at(m_raw, "size");
    if (!v || !v->is_number())
        return std::nullopt;
    return json::int_(v);
}

std::optional<QString> ExportJobInfo::error() const { return textAt(m_raw, "error"); }

bool ExportJobInfo::downloaded() const
{
    // Only a JSON true counts: a 1 or the text "true" leaves the job not downloaded.
    const Json* v = json::at(m_raw, "downloaded");
    return v && v->is_boolean() && v->get<bool>();
}

std::optional<QString> ExportJobInfo::downloadUrl() const { return textAt(m_raw, "download_url"); }

std::optional<QString> ExportJobInfo::filename() const { return textAt(m_raw, "filename"); }

std::optional<QString> ExportJobInfo::companyName() const
{
    const Json* company = json::at(m_raw, "company");
    if (!company || !company->is_object())
        return std::nullopt;
    return textAt(*company, "name");
}

std::optional<QDateTime> ExportJobInfo::createdAt() const { return dateAt(m_raw, "created_at"); }

std::optional<QDateTime> ExportJobInfo::startedAt() const { return dateAt(m_raw, "started_at"); }

bool ExportJobInfo::isActive() const
{
    // A row without a status reads as queued and so keeps the poll going. A status outside the
    // known ones is neither active, failed nor done.
    const QString s = status();
    return s == u"queued" || s == u"running";
}

bool ExportJobInfo::isFailed() const
{
    const QString s = status();
    return s == u"failed" || s == u"cancelled";
}

ExportJobInfo ExportJobInfo::markedDownloaded() const
{
    // The whole JSON is copied and one key set, so the fields no getter reads stay in the new job.
    Json copy = m_raw;
    copy["downloaded"] = true;
    return ExportJobInfo(std::move(copy));
}

} // namespace kv
