// The fixed-asset register as the test service keeps it: a new asset comes with its
// depreciation plan, and a year's depreciation once booked stays booked, as an entry.
#include "http_helpers.h"
#include "support/test_service_fixture.h"

#include <cmath>

using namespace tstest;

namespace {

class FixedAssetRoutes : public DossierRoutesTest {
protected:
    Json assetNamed(const std::string& name)
    {
        Json list = bodyOf(client->Get((dossier.path() + "/fixed-assets").c_str(), auth));
        for (Json& asset : list)
            if (asset["name"] == name)
                return asset;
        ADD_FAILURE() << name;
        return Json();
    }
    static Json lineOf(Json asset, int year)
    {
        for (Json& line : asset["lines"])
            if (line["year"] == year)
                return line;
        return Json();
    }
};

// Each case's plan, year by year, summing to what is written off (the cost less the residual
// value): the straight line over its life, one bought in April written off pro rata temporis
// (its first year for nine months and the rest in a fourth), and degressive at twice the
// straight-line rate, at most 40 % (three years: 40 %, not 66.7 %), back to straight-line over
// the remaining years once that gives more (five years: from the fourth).
TEST_F(FixedAssetRoutes, ANewAssetComesWithItsPlan)
{
    struct Case {
        const char* name;
        const char* method;
        int years;
        bool prorata;
        std::vector<std::pair<int, double>> lines;
    };
    const std::vector<Case> cases = {
        {"Serveur de fichiers", "linear", 3, false, {{2025, 2000.0}, {2026, 2000.0}, {2027, 2000.0}}},
        {"Chariot élévateur", "linear", 3, true, {{2025, 1500.0}, {2026, 2000.0}, {2027, 2000.0}, {2028, 500.0}}},
        {"Poste de soudure", "declining", 3, false, {{2025, 2400.0}, {2026, 1800.0}, {2027, 1800.0}}},
        {"Compresseur", "declining", 5, false,
         {{2025, 2400.0}, {2026, 1440.0}, {2027, 864.0}, {2028, 648.0}, {2029, 648.0}}},
    };
    for (const Case& c : cases) {
        const Json body = {{"name", c.name},
                           {"acquisition_date", "2025-04-01"},
                           {"acquisition_cost", "6500.00"},
                           {"residual_value", "500.00"},
                           {"useful_life_years", c.years},
                           {"method", c.method},
                           {"prorata_temporis", c.prorata}};
        const auto created = post("/fixed-assets", body);
        ASSERT_TRUE(created);
        ASSERT_EQ(created->status, 201) << created->body;
        for (Json asset : {bodyOf(created), assetNamed(c.name)}) {
            ASSERT_EQ(asset["lines"].size(), c.lines.size()) << c.name << ": " << asset;
            long long written = 0;
            for (std::size_t i = 0; i < c.lines.size(); ++i) {
                EXPECT_EQ(asset["lines"][i]["year"], c.lines[i].first) << c.name;
                EXPECT_DOUBLE_EQ(asset["lines"][i]["amount"].get<double>(), c.lines[i].second) << c.name;
                EXPECT_EQ(asset["lines"][i]["status"], "planned") << c.name;
                written += std::llround(asset["lines"][i]["amount"].get<double>() * 100);
            }
            EXPECT_EQ(written, 600000) << c.name;
            EXPECT_DOUBLE_EQ(asset["lines"].back()["remaining_value"].get<double>(), 0.0) << c.name;
        }
    }
}

// Booking a year's depreciation shows in the register afterwards, for a canned asset and for
// one the dossier created; the other years stay planned. The booking is an entry of the books:
// the year's charge on a 63 account against a write-off on a 24/28 account, on the year's last
// day; booking the same year again books nothing more.
TEST_F(FixedAssetRoutes, ABookedYearStaysBooked)
{
    const auto entriesOn = [&](const std::string& day) {
        Json found = Json::array();
        Json page = get("/entries?per_page=500&from=" + day + "&to=" + day);
        for (const Json& entry : page["data"])
            if (entry.value("label", Json("")).get<std::string>().rfind("Amortissement", 0) == 0)
                found.push_back(entry);
        return found;
    };
    const auto number = [](const Json& value) {
        return value.is_string() ? std::stod(value.get<std::string>()) : value.get<double>();
    };
    const auto created = post("/fixed-assets", {{"name", "Presse à pain"},
                                                {"acquisition_date", "2025-01-10"},
                                                {"acquisition_cost", "9000.00"},
                                                {"useful_life_years", 3}});
    ASSERT_TRUE(created);
    ASSERT_EQ(created->status, 201) << created->body;
    const std::string year = "/" + std::to_string(dossier.openYear);
    for (const std::string name : {"Camionnette Renault Trafic 1-ABC-234", "Presse à pain"}) {
        Json before = assetNamed(name);
        ASSERT_EQ(lineOf(before, 2025)["status"], "planned") << name;
        const std::string lastDay = lineOf(before, 2025)["period_end"].get<std::string>();
        const std::size_t entriesBefore = entriesOn(lastDay).size();
        const std::string path = "/fixed-assets/" + std::to_string(before["id"].get<std::int64_t>()) + "/book" + year;
        const auto booked = post(path);
        ASSERT_TRUE(booked);
        ASSERT_EQ(booked->status, 200) << booked->body;
        Json after = assetNamed(name);
        EXPECT_EQ(lineOf(after, 2025)["status"], "booked") << name;
        EXPECT_EQ(lineOf(after, 2025)["booked_amount"], lineOf(after, 2025)["amount"]) << name;
        EXPECT_EQ(lineOf(after, 2026)["status"], "planned") << name;

        const Json entries = entriesOn(lastDay);
        ASSERT_EQ(entries.size(), entriesBefore + 1) << name << ": the year's depreciation is one entry";
        const Json& entry = entries.back();
        const double charge = number(lineOf(before, 2025)["amount"]);
        ASSERT_EQ(entry["lines"].size(), 2u) << entry;
        const Json& debit = entry["lines"][0];
        const Json& credit = entry["lines"][1];
        EXPECT_EQ(debit["account"]["number"].get<std::string>().substr(0, 2), "63") << entry;
        EXPECT_DOUBLE_EQ(number(debit["debit"]), charge) << name;
        EXPECT_TRUE(credit["account"]["number"].get<std::string>().rfind("24", 0) == 0
                    || credit["account"]["number"].get<std::string>().rfind("28", 0) == 0)
            << entry;
        EXPECT_DOUBLE_EQ(number(credit["credit"]), charge) << name;

        const auto again = post(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 200) << again->body;
        EXPECT_EQ(entriesOn(lastDay).size(), entriesBefore + 1) << name << ": booked once";
    }
}

// A disposal of one of the register's own assets stays: the list shows it disposed on its
// date at its price, its plan ends with the disposal's year, and a later disposal replaces it.
TEST_F(FixedAssetRoutes, ARegisteredAssetsDisposalIsKept)
{
    const std::string name = "Ordinateurs portables (4 postes)";
    const Json before = assetNamed(name);
    ASSERT_EQ(before["status"], "active") << before;
    const std::int64_t id = before["id"];
    const struct {
        const char* date;
        const char* price;
        double kept;
        int lastYear;
    } cases[] = {{"2025-06-30", "900.00", 900.0, 2025}, {"2024-11-15", "1250.50", 1250.5, 2024}};
    for (const auto& c : cases) {
        const auto disposed =
            post("/fixed-assets/" + std::to_string(id) + "/dispose", Json{{"date", c.date}, {"sale_price", c.price}});
        ASSERT_TRUE(disposed);
        ASSERT_EQ(disposed->status, 200) << disposed->body;
        for (const Json& asset : {bodyOf(disposed)["asset"], assetNamed(name)}) {
            EXPECT_EQ(asset["status"], "disposed") << c.date << ": " << asset;
            EXPECT_EQ(asset["disposed_on"], c.date) << asset;
            EXPECT_DOUBLE_EQ(asset["disposal_price"].get<double>(), c.kept) << asset;
            ASSERT_FALSE(asset["lines"].empty()) << asset;
            EXPECT_EQ(asset["lines"].back()["year"], c.lastYear) << asset;
        }
    }
}

} // namespace
