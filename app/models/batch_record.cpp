#include "models/batch_record.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kv {

namespace {

std::int64_t batchCountOfDouble(double v)
{
    if (!std::isfinite(v) || v < 0 || v > static_cast<double>(kMaxBatchCount))
        return 0;
    return static_cast<std::int64_t>(v); // cut toward zero
}

} // namespace

std::int64_t batchCount(const Json* value)
{
    if (json::absent(value))
        return 0;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned()) {
            const auto u = value->get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(kMaxBatchCount) ? 0 : static_cast<std::int64_t>(u);
        }
        const auto i = value->get<std::int64_t>();
        return i < 0 || i > kMaxBatchCount ? 0 : i;
    }
    if (value->is_number_float())
        return batchCountOfDouble(value->get<double>());
    if (value->is_string()) {
        bool ok = false;
        const double v = json::fromUtf8(value->get<std::string>()).trimmed().toDouble(&ok);
        return ok ? batchCountOfDouble(v) : 0;
    }
    return 0;
}

BatchRecord BatchRecord::read(const Json& answer, qsizetype itemCount, bool print)
{
    BatchRecord r;
    const auto text = [&](std::string_view key) -> std::optional<QString> {
        const Json* v = json::at(answer, key);
        if (json::absent(v))
            return std::nullopt;
        return v->is_string() ? json::fromUtf8(v->get<std::string>()) : json::textOf(v);
    };
    r.token = text("token").value_or(QString());
    r.status = text("status").value_or(u"queued"_s);
    const Json* total = json::at(answer, "total");
    r.total = json::absent(total) ? std::max<qsizetype>(itemCount, 0) : batchCount(total);
    r.done = batchCount(json::at(answer, "done"));
    r.added = batchCount(json::at(answer, "added"));
    r.pages = batchCount(json::at(answer, "pages"));
    r.fileSize = batchCount(json::at(answer, "file_size"));
    const auto name = text("file_name");
    r.fileName = name && !name->trimmed().isEmpty() ? *name : (print ? u"print.pdf"_s : u"documents.zip"_s);
    if (const Json* list = json::at(answer, "skipped"); list && list->is_array()) {
        for (const Json& item : *list) {
            if (!item.is_object())
                continue;
            BatchSkip s;
            const Json* label = json::at(item, "label");
            const Json* key = json::absent(label) ? json::at(item, "item") : label;
            if (!json::absent(key))
                s.label = json::textOf(key);
            if (const Json* reason = json::at(item, "reason"); !json::absent(reason))
                s.reason = json::textOf(reason);
            r.skipped.append(s);
        }
    }
    const Json* count = json::at(answer, "skipped_count");
    r.skippedCount = json::absent(count) ? r.skipped.size() : batchCount(count);
    if (const auto code = text("error_code"); code && !code->isEmpty())
        r.errorCode = code;
    return r;
}

std::optional<double> BatchRecord::progress() const
{
    if (status == u"queued"_s || total <= 0)
        return std::nullopt;
    return std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
}

QString batchMegabytes(std::int64_t bytes)
{
    constexpr std::int64_t kMegabyte = 1'048'576;
    const double mb = static_cast<double>(std::max<std::int64_t>(bytes, 0)) / kMegabyte;
    return QString::number(mb, 'f', bytes < 10 * kMegabyte ? 1 : 0);
}

} // namespace kv
