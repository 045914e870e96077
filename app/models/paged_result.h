#pragma once
// One page of any list answer of the service.
#include <QMap>
#include <QString>

#include <functional>
#include <vector>

#include "models/json_read.h"

namespace kv {

template <typename R>
struct PagedResult {
    std::vector<R> data;
    std::int64_t total = 0;
    std::int64_t currentPage = 0;
    std::int64_t lastPage = 0;
    // Counters by name over the whole filtered list ("pending", "booked", ...).
    QMap<QString, std::int64_t> counts;

    // Every element of "data" must be an object; the page is built whole or not at all.
    template <typename V, typename Reader>
    static PagedResult read(const V& json, Reader&& readItem)
    {
        return json::readRecord("PagedResult", [&] {
            PagedResult page;
            page.data = json::objectList<R>(json, "data", readItem);
            page.total = json::int_(json::at(json, "total"));
            page.currentPage = json::int_(json::at(json, "current_page"));
            page.lastPage = json::int_(json::at(json, "last_page"));
            json::forEachMember(json::objectOrNothing(json::at(json, "counts")),
                                [&](std::string_view key, const auto& value) {
                                    page.counts.insert(QString::fromUtf8(key.data(), qsizetype(key.size())),
                                                       json::int_(value));
                                });
            return page;
        });
    }
    static PagedResult fromJson(const Json& json, const std::function<R(const Json&)>& readItem)
    {
        return read(json, readItem);
    }
    static PagedResult fromJson(const Json& json)
    {
        return read(json, [](const Json& e) { return R::fromJson(e); });
    }
    // For the records whose reader reads a text in place too.
    static PagedResult fromJson(const JsonView& json)
    {
        return read(json, [](const JsonView& e) { return R::fromJson(e); });
    }
};

} // namespace kv
