#pragma once
// One export job as the service listed it: a read-only view over its JSON, read on demand so
// that a field the client does not know yet survives every copy.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

#include "models/json_read.h"

namespace kv {

class ExportJobInfo {
public:
    ExportJobInfo() = default;
    explicit ExportJobInfo(Json raw) : m_raw(std::move(raw)) {}

    const Json& raw() const { return m_raw; }

    std::int64_t id() const;
    // "queued" when the service sent none.
    QString status() const;
    // "export" or "full-dossier".
    QString kind() const;
    QString type() const;
    QString format() const;
    // The label when it says something, else the export code.
    QString label() const;
    int progress() const;
    std::optional<std::int64_t> size() const;
    std::optional<QString> error() const;
    bool downloaded() const;
    std::optional<QString> downloadUrl() const;
    std::optional<QString> filename() const;
    std::optional<QString> companyName() const;
    std::optional<QDateTime> createdAt() const;
    std::optional<QDateTime> startedAt() const;

    bool isDossier() const { return kind() == u"full-dossier"; }
    bool isActive() const;
    bool isFailed() const;
    bool isDone() const { return status() == u"done"; }
    // Nothing more will happen to it on its own: failed, or done and fetched.
    bool isSettled() const { return !isActive() && (downloaded() || isFailed()); }

    // The same job with "downloaded" true.
    ExportJobInfo markedDownloaded() const;

    bool operator==(const ExportJobInfo& other) const { return m_raw == other.m_raw; }

private:
    Json m_raw = Json::object();
};

} // namespace kv
