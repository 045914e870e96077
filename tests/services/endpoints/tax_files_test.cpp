// The corporate-tax preparation CSV against the test service: live, bytes, the client's
// default time-outs, its own "locale"; an empty answer is an empty file, not a failure.
#include "services/call_table.h"
#include "services/endpoints/tax_files.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using kv::ApiClientTaxFiles;

namespace {

// Downloads one CSV twice, first as the service gives it and then with a forced empty answer, and
// checks the bytes, the file name and the request. Both rows find the fiscal year through
// fiscalYearId, and the {fy} in their expected paths stands for the id that the first row saves,
// so that row has to stay first.
class ApiClientTaxFilesTest : public CallTableTest {};

// Needs the row's context, so the year is looked up while a row runs and not when the table is
// built.
std::int64_t fiscalYearId(CallContext& c) { return c.books().latestYear; }

} // namespace

TEST_F(ApiClientTaxFilesTest, EveryCall)
{
    const std::string dossier = "/v1/companies/" + seed().dossiers.at(0).publicToken;

    runTable("ApiClientTaxFiles",
             {
                 {"biztaxPreparationCsv",
                  "named by the service; its own locale, then the format",
                  [](CallContext& c) -> QCoro::Task<void> {
                      // Fills the {fy} of the expected path. The second row uses the same
                      // placeholder without setting it.
                      c.saved["fy"] = fiscalYearId(c);
                      const auto file = co_await c.api.taxFiles().biztaxPreparationCsv(c.dossier(), fiscalYearId(c));
                      // The hyphen tells the service's name from the client's own default, which
                      // starts with "biztax_preparation_".
                      EXPECT_TRUE(file.fileName.startsWith(u"biztax-"_s));
                      EXPECT_TRUE(file.bytes.startsWith("code;"));
                      EXPECT_FALSE(file.fromCache);
                      const auto logged = c.service.requests();
                      EXPECT_EQ(logged.front().queryValue("locale"), std::optional<std::string>("fr"));
                      EXPECT_EQ(logged.front().queryValue("format"), std::optional<std::string>("csv"));
                  },
                  {.method = "GET",
                   .path = dossier + "/fiscal-years/{fy}/biztax",
                   .query = {"locale", "format"},
                   .live = true,
                   .responseType = kv::ResponseType::Bytes}},
                 {"biztaxPreparationCsv",
                  "zero bytes: an empty file under the default name",
                  [dossier](CallContext& c) -> QCoro::Task<void> {
                      const std::int64_t year = fiscalYearId(c);
                      // The real id is needed here, as this path is built inside the row and has
                      // no placeholder.
                      c.service.forceAnswer(dossier + "/fiscal-years/" + std::to_string(year) + "/biztax",
                                            {.status = 200, .body = Json("")}, 1);
                      const auto file = co_await c.api.taxFiles().biztaxPreparationCsv(c.dossier(), year);
                      EXPECT_TRUE(file.bytes.isEmpty());
                      // The default name is built from the id of the year, not its code: id 7
                      // would give biztax_preparation_7.csv.
                      EXPECT_EQ(file.fileName, u"biztax_preparation_"_s + QString::number(year) + u".csv"_s);
                  },
                  {.method = "GET",
                   .path = dossier + "/fiscal-years/{fy}/biztax",
                   .query = {"locale", "format"},
                   .live = true,
                   .responseType = kv::ResponseType::Bytes}},
             });
}
