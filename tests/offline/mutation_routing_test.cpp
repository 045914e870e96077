// The writes that may be queued while the service is unreachable, as the features' offline
// contracts declare them, the resources' segments and the fields that carry temporary ids.
#include <gtest/gtest.h>

#include "offline/mutation_routing.h"
#include "support/offline_contracts.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::OutboxRoute;

namespace {

// Flattens a route into one line so that the table below can hold plain strings. A missing id,
// parent or action shows as "-" and a refused write as "none", as in "abc documents action p3
// id=42 parent=- restore".
std::string routeText(const std::optional<OutboxRoute>& r)
{
    if (!r)
        return "none";
    // Serves optional texts and optional integers alike. The decltype is never evaluated, so an
    // empty optional is not dereferenced there, and if constexpr drops the branch that does not
    // fit: std::to_string would not compile for a QString.
    auto opt = [](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, QString>)
            return v ? v->toStdString() : std::string("-");
        else
            return v ? std::to_string(*v) : std::string("-");
    };
    return r->company.text().toStdString() + " " + r->resource.toStdString() + " " + r->op.toStdString() + " p"
           + std::to_string(r->priority) + " id=" + opt(r->id) + " parent=" + opt(r->parentId) + " " + opt(r->action);
}

TEST(MutationRouting, ClassifiesWrites)
{
    struct Case {
        const char* method;
        const char* path;
        const char* body; // nullptr: no body
        const char* route;
    };
    // The method's case, a trailing slash and doubled slashes do not matter, but a trailing
    // newline refuses the path. Ids are digits with an optional minus: -3 passes, while "+4", "x"
    // and a number of twenty digits give no route. Paths take only the hyphenated segment,
    // although the route names the resource with an underscore. For ignore the body decides:
    // restore true or 1 makes the action restore, 0, false or no body leaves ignore, and a body
    // that is not an object refuses the write.
    const Case cases[] = {
        // The dossier itself: its settings.
        {"PUT", "/companies/abc", nullptr, "abc company_settings update p0 id=- parent=- -"},
        {"patch", "/companies/abc/", "{}", "abc company_settings update p0 id=- parent=- -"},
        {"POST", "/companies/abc", nullptr, "none"},
        // Entries.
        {"POST", "/companies/abc/entries", "{}", "abc entries create p2 id=- parent=- entry"},
        {"POST", "/companies/abc/entries/invoice", "{}", "abc entries create p2 id=- parent=- invoice"},
        {"POST", "/companies/abc//entries//invoice/", "{}", "abc entries create p2 id=- parent=- invoice"},
        {"POST", "/companies/abc/entries/reverse", "{}", "none"},
        {"PUT", "/companies/abc/entries", "{}", "none"},
        // Documents and their lines.
        {"POST", "/companies/abc/documents/42/ignore", R"({"restore": true})",
         "abc documents action p3 id=42 parent=- restore"},
        {"POST", "/companies/abc/documents/42/ignore", R"({"restore": 1})",
         "abc documents action p3 id=42 parent=- restore"},
        {"POST", "/companies/abc/documents/42/ignore", R"({"restore": 0})",
         "abc documents action p3 id=42 parent=- ignore"},
        {"POST", "/companies/abc/documents/42/ignore", nullptr, "abc documents action p3 id=42 parent=- ignore"},
        {"POST", "/companies/abc/documents/42/ignore", "[]", "none"},
        {"POST", "/companies/abc/documents/42/ignore", R"("form")", "none"},
        {"POST", "/companies/abc/documents/-3/book", nullptr, "abc documents action p3 id=-3 parent=- book"},
        {"PATCH", "/companies/abc/documents/42/lines/7", "{}", "abc document_lines update p3 id=7 parent=42 -"},
        {"PATCH", "/companies/abc/documents/42/lines/x", "{}", "none"},
        {"PATCH", "/companies/abc/documents/x/lines/7", "{}", "none"},
        {"POST", "/companies/abc/documents/42/lines/7", "{}", "none"},
        {"POST", "/companies/abc/documents", "{}", "none"},
        {"POST", "/companies/abc/documents/+4/book", nullptr, "none"},
        // Bank transactions.
        {"POST", "/companies/abc/bank-transactions/5/ignore", R"({"restore": false})",
         "abc bank_transactions action p4 id=5 parent=- ignore"},
        {"POST", "/companies/abc/bank-transactions/5/book", "{}", "abc bank_transactions action p4 id=5 parent=- book"},
        {"POST", "/companies/abc/bank-transactions/5/match", "{}", "none"},
        {"DELETE", "/companies/abc/bank-transactions/5/book", nullptr, "none"},
        // The generic resources and what each allows.
        {"DELETE", "/companies/abc/accounts/9", nullptr, "none"},
        {"POST", "/companies/abc/accounts", "{}", "abc accounts create p0 id=- parent=- -"},
        {"DELETE", "/companies/abc/journals/-2", nullptr, "abc journals delete p0 id=-2 parent=- -"},
        {"POST", "/companies/abc/vat-codes", "{}", "none"},
        {"PUT", "/companies/abc/vat-codes/3", "{}", "abc vat_codes update p0 id=3 parent=- -"},
        {"POST", "/companies/abc/fixed-assets", "{}", "abc fixed_assets create p3 id=- parent=- -"},
        {"PUT", "/companies/abc/fixed-assets/3", "{}", "none"},
        {"DELETE", "/companies/abc/third-parties/12", nullptr, "abc third_parties delete p1 id=12 parent=- -"},
        {"PATCH", "/companies/abc/third-parties/x", "{}", "none"},
        {"PATCH", "/companies/abc/third-parties/99999999999999999999", "{}", "none"},
        {"POST", "/companies/abc/third-parties/12", "{}", "none"},
        {"PATCH", "/companies/abc/third-parties/12/notes", "{}", "none"},
        {"POST", "/companies/abc/third_parties", "{}", "none"},
        {"POST", "/companies/abc/uploads", "{}", "none"},
        // Outside a dossier.
        {"POST", "/firms/abc/accounts", "{}", "none"},
        {"PUT", "/companies", "{}", "none"},
        {"POST", "/companies/abc/accounts\n", "{}", "none"},
    };
    const kv::OfflineContracts contracts = kvtest::offlineContracts();
    for (const Case& c : cases) {
        // No body and an empty object are different inputs, so nullptr becomes nullopt rather than
        // a JSON null or {}.
        const std::optional<Json> body = c.body ? std::optional<Json>(Json::parse(c.body)) : std::nullopt;
        EXPECT_EQ(routeText(contracts.classify(QString::fromUtf8(c.method), QString::fromUtf8(c.path), body)), c.route)
            << c.method << " " << c.path;
    }
}

TEST(MutationRouting, SegmentsCompaniesAndForeignKeys)
{
    // Either spelling of a resource gives the same hyphenated segment, so callers need not convert
    // first; a name without a separator passes through unchanged.
    const std::pair<QString, QString> segments[] = {
        {u"vat_codes"_s, u"vat-codes"_s},
        {u"vat-codes"_s, u"vat-codes"_s},
        {u"entries"_s, u"entries"_s},
        {u"bank_transactions"_s, u"bank-transactions"_s},
        {u"document_lines"_s, u"document-lines"_s},
    };
    for (const auto& [resource, segment] : segments)
        EXPECT_EQ(kv::segmentOfResource(resource), segment) << resource.toStdString();

    struct PathCase {
        QString path;
        std::optional<QString> company;
        QString subPath;
    };
    // The sub-path is what follows the token, its slash included, so "/companies/abc/" leaves "/"
    // where "/companies/abc" leaves nothing. Without a token, or with anything before
    // "/companies", there is no company and the sub-path is empty.
    const PathCase paths[] = {
        {u"/companies/abc/journals/12"_s, u"abc"_s, u"/journals/12"_s},
        {u"/companies/abc"_s, u"abc"_s, u""_s},
        {u"/companies/abc/"_s, u"abc"_s, u"/"_s},
        {u"/companies/"_s, std::nullopt, u""_s},
        {u"/v1/companies/abc"_s, std::nullopt, u""_s},
    };
    for (const PathCase& c : paths) {
        EXPECT_EQ(kv::companyOfPath(c.path), c.company) << c.path.toStdString();
        EXPECT_EQ(kv::subPathOf(c.path), c.subPath) << c.path.toStdString();
    }

    const kv::OfflineContracts contracts = kvtest::offlineContracts();
    const kv::JsonKeys& keys = contracts.allForeignKeys();
    // The count pins the union over all the contracts: one that adds or loses a foreign key
    // changes it, and this number has to follow. A record's own "id" must stay out of the set.
    EXPECT_EQ(keys.size(), 13u);
    EXPECT_TRUE(keys.contains("counterpart_account_id"));
    EXPECT_TRUE(keys.contains("default_vat_code_id"));
    EXPECT_FALSE(keys.contains("id"));
}

} // namespace
