#include "offline/mutation_routing.h"

#include <QRegularExpression>

#include <algorithm>

namespace kv {

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression& routingCompanyPath()
{
    // Anchored at both ends of the whole text: a line break is no end of the path.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"/companies/([^/]+)(/.*)?"_s));
    return pattern;
}

// A path segment that addresses a record: an integer, negative for records made offline.
std::optional<std::int64_t> routingIdOf(const QString& segment)
{
    static const QRegularExpression integer(QRegularExpression::anchoredPattern(u"-?[0-9]+"_s));
    if (!integer.match(segment).hasMatch())
        return std::nullopt;
    return json::parseInteger(segment); // none beyond 64 bits
}

QString routingIgnoreOrRestore(const std::optional<Json>& body)
{
    const Json* restore = body ? json::at(*body, "restore") : nullptr;
    return restore && norm(*restore) == u"1"_s ? u"restore"_s : u"ignore"_s;
}

OutboxRoute routingRoute(const QString& company, const QString& resource, const QString& op, int priority,
                         std::optional<std::int64_t> id = std::nullopt,
                         std::optional<std::int64_t> parentId = std::nullopt,
                         std::optional<QString> action = std::nullopt)
{
    return OutboxRoute{company, resource, op, priority, id, parentId, std::move(action)};
}

} // namespace

const std::vector<OutboxResource>& outboxResources()
{
    static const std::vector<OutboxResource> table = {
        {u"accounts"_s, u"accounts"_s, 0, true, true, false},
        {u"journals"_s, u"journals"_s, 0, true, true, true},
        {u"vat_codes"_s, u"vat-codes"_s, 0, false, true, false},
        {u"journal_rules"_s, u"journal-rules"_s, 0, true, true, true},
        {u"bank_rules"_s, u"bank-rules"_s, 0, true, true, true},
        {u"recurring_entries"_s, u"recurring-entries"_s, 0, true, true, true},
        {u"analytic_codes"_s, u"analytic-codes"_s, 0, true, true, true},
        {u"third_parties"_s, u"third-parties"_s, 1, true, true, true},
        {u"fixed_assets"_s, u"fixed-assets"_s, 3, true, false, false},
    };
    return table;
}

const std::vector<std::pair<QString, QStringList>>& resourceForeignKeys()
{
    static const std::vector<std::pair<QString, QStringList>> table = {
        {u"third_parties"_s, {u"third_party_id"_s}},
        {u"accounts"_s,
         {u"account_id"_s, u"default_account_id"_s, u"control_account_id"_s, u"asset_account_id"_s,
          u"depreciation_account_id"_s, u"expense_account_id"_s, u"counterpart_account_id"_s}},
        {u"journals"_s, {u"journal_id"_s, u"target_journal_id"_s}},
        {u"analytic_codes"_s, {u"analytic_code_id"_s}},
        {u"vat_codes"_s, {u"vat_code_id"_s, u"default_vat_code_id"_s}},
    };
    return table;
}

const JsonKeys& allForeignKeys()
{
    static const JsonKeys all = [] {
        JsonKeys keys;
        for (const auto& [resource, fields] : resourceForeignKeys())
            for (const QString& field : fields)
                keys.insert(field.toStdString());
        return keys;
    }();
    return all;
}

std::optional<OutboxRoute> classifyMutation(const QString& method, const QString& path, const std::optional<Json>& body)
{
    const QRegularExpressionMatch match = routingCompanyPath().match(path);
    if (!match.hasMatch())
        return std::nullopt;
    if (body && !body->is_null() && !body->is_object())
        return std::nullopt;

    const QString company = match.captured(1);
    const QString verb = method.toUpper();
    const QStringList segments = match.captured(2).split(u'/', Qt::SkipEmptyParts);
    const qsizetype count = segments.size();
    const bool isPost = verb == u"POST"_s;
    const bool isUpdate = verb == u"PATCH"_s || verb == u"PUT"_s;

    if (count == 0) {
        if (isUpdate)
            return routingRoute(company, u"company_settings"_s, u"update"_s, 0);
        return std::nullopt;
    }

    const QString& first = segments[0];
    if (first == u"entries"_s) {
        if (!isPost)
            return std::nullopt;
        if (count == 1)
            return routingRoute(company, u"entries"_s, u"create"_s, 2, {}, {}, u"entry"_s);
        if (count == 2 && segments[1] == u"invoice"_s)
            return routingRoute(company, u"entries"_s, u"create"_s, 2, {}, {}, u"invoice"_s);
        return std::nullopt;
    }

    if (first == u"documents"_s) {
        const auto document = count >= 2 ? routingIdOf(segments[1]) : std::nullopt;
        if (!document)
            return std::nullopt;
        if (count == 4 && segments[2] == u"lines"_s && isUpdate) {
            const auto line = routingIdOf(segments[3]);
            if (!line)
                return std::nullopt;
            return routingRoute(company, u"document_lines"_s, u"update"_s, 3, line, document);
        }
        if (count == 3 && isPost) {
            if (segments[2] == u"ignore"_s)
                return routingRoute(company, u"documents"_s, u"action"_s, 3, document, {},
                                    routingIgnoreOrRestore(body));
            if (segments[2] == u"book"_s)
                return routingRoute(company, u"documents"_s, u"action"_s, 3, document, {}, u"book"_s);
        }
        return std::nullopt;
    }

    if (first == u"bank-transactions"_s) {
        const auto transaction = count == 3 && isPost ? routingIdOf(segments[1]) : std::nullopt;
        if (!transaction)
            return std::nullopt;
        if (segments[2] == u"ignore"_s)
            return routingRoute(company, u"bank_transactions"_s, u"action"_s, 4, transaction, {},
                                routingIgnoreOrRestore(body));
        if (segments[2] == u"book"_s)
            return routingRoute(company, u"bank_transactions"_s, u"action"_s, 4, transaction, {}, u"book"_s);
        return std::nullopt;
    }

    const auto& table = outboxResources();
    const auto row =
        std::find_if(table.begin(), table.end(), [&](const OutboxResource& r) { return r.segment == first; });
    if (row == table.end())
        return std::nullopt;
    if (count == 1) {
        if (isPost && row->create)
            return routingRoute(company, row->name, u"create"_s, row->priority);
        return std::nullopt;
    }
    if (count == 2) {
        const auto id = routingIdOf(segments[1]);
        if (!id)
            return std::nullopt;
        if (isUpdate && row->update)
            return routingRoute(company, row->name, u"update"_s, row->priority, id);
        if (verb == u"DELETE"_s && row->remove)
            return routingRoute(company, row->name, u"delete"_s, row->priority, id);
    }
    return std::nullopt;
}

QString segmentOfResource(const QString& resource)
{
    QString name = resource;
    name.replace(u'-', u'_');
    for (const OutboxResource& row : outboxResources())
        if (row.name == name)
            return row.segment;
    return name.replace(u'_', u'-');
}

std::optional<QString> companyOfPath(const QString& path)
{
    const QRegularExpressionMatch match = routingCompanyPath().match(path);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QString subPathOf(const QString& path)
{
    const QRegularExpressionMatch match = routingCompanyPath().match(path);
    return match.hasMatch() ? match.captured(2) : QString();
}

} // namespace kv
