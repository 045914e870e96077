// The filing options read from a return and the body sent back: only a JSON true turns a switch
// on, absent and null texts read as empty, the first justification alone is shown, and the body
// sends blanks as null and the justifications as received, the first with its edited text.
#include <gtest/gtest.h>

#include "features/fiduciary/logic/fidu_readers.h"
#include "features/fiduciary/logic/vat_filing_options.h"
#include "util/json_text.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

TEST(VatFilingOptions, OnlyTheValueTrueTurnsASwitchOn)
{
    // One value is put under all three switches at once, so a switch read more loosely than the
    // others shows up. The text "true", the number 1, null and an object all leave it off.
    const struct {
        Json value;
        bool on;
    } cases[] = {{true, true}, {false, false}, {"true", false}, {1, false}, {nullptr, false}, {Json::object(), false}};
    for (const auto& c : cases) {
        const VatFilingOptions read = readVatFilingOptions(
            Json{{"restitution", c.value}, {"payment_forms", c.value}, {"client_listing_nihil", c.value}});
        EXPECT_EQ(read.restitution, c.on) << c.value.dump();
        EXPECT_EQ(read.paymentForms, c.on) << c.value.dump();
        EXPECT_EQ(read.nilClientListing, c.on) << c.value.dump();
    }
}

TEST(VatFilingOptions, TextsAndTheFirstJustificationAreRead)
{
    const VatFilingOptions read = readVatFilingOptions(
        Json{{"replaced_reference", "1-0417497106-000123"},
             {"comment", nullptr},
             {"justifications",
              Json::array({{{"comment", "Grille 72 élevée : investissement."}}, {{"comment", "Autre"}}})}});
    EXPECT_EQ(read.replacedReference, u"1-0417497106-000123"_s);
    EXPECT_EQ(read.comment, QString());
    // The second justification, "Autre", is not added to the shown text.
    EXPECT_EQ(read.justification, u"Grille 72 élevée : investissement."_s);

    // A number is shown in its text form; a justification that is no object, or without a
    // comment, shows nothing; an answer that is no object reads as no options.
    EXPECT_EQ(readVatFilingOptions(Json{{"comment", 42}}).comment, u"42"_s);
    // The first entry is a text and the second a proper justification, yet nothing is shown: the
    // reader looks at the first place only and does not search on for a usable one.
    EXPECT_EQ(readVatFilingOptions(Json{{"justifications", Json::array({"text", {{"comment", "x"}}})}}).justification,
              QString());
    EXPECT_EQ(readVatFilingOptions(Json{{"justifications", Json::array({{{"comment", nullptr}}})}}).justification,
              QString());
    EXPECT_FALSE(readVatFilingOptions(Json::array({true})).restitution);
}

TEST(VatFilingOptions, TheBodyTrimsSendsBlanksAsNullAndOneJustificationAtMost)
{
    VatFilingOptions options;
    options.restitution = true;
    options.replacedReference = u"  1-0417497106-000123 "_s;
    options.comment = u" \n "_s;
    options.justification = u"  Investissement.\n"_s;
    // These options were never read from an answer, so the list holds only the typed
    // justification. The two switches left alone go out as false instead of being omitted, and the
    // outer blanks and line end are trimmed.
    EXPECT_EQ(vatFilingOptionsBody(options).dump(),
              R"({"restitution":true,"payment_forms":false,"client_listing_nihil":false,)"
              R"("replaced_reference":"1-0417497106-000123","comment":null,)"
              R"("justifications":[{"comment":"Investissement."}]})");
    // A blank justification gives an empty list, not null and not an entry with an empty comment,
    // unlike the blank texts beside it.
    options.justification = u"   "_s;
    options.replacedReference.clear();
    options.comment = u"Déposé par le cabinet"_s;
    EXPECT_EQ(vatFilingOptionsBody(options).dump(),
              R"({"restitution":true,"payment_forms":false,"client_listing_nihil":false,)"
              R"("replaced_reference":null,"comment":"Déposé par le cabinet","justifications":[]})");
}

TEST(VatFilingOptions, ASaveSendsBackTheJustificationsItDoesNotShow)
{
    // The entries carry a "grid" key that the options do not show as a field. It has to survive
    // the round trip, or a save would cut the justifications off from their grids.
    const Json received = parseJson(std::string_view(
        R"({"justifications": [{"grid": "72", "comment": "Investissement."}, {"grid": "81", "comment": "Stock"}]})"));
    VatFilingOptions options = readVatFilingOptions(received);
    options.justification = u" Investissement : camionnette. "_s;
    // The edited text is trimmed and replaces only the comment of the first received entry, so its
    // grid 72 stays and the second entry is unchanged.
    EXPECT_EQ(vatFilingOptionsBody(options).at("justifications").dump(),
              R"([{"grid":"72","comment":"Investissement : camionnette."},{"grid":"81","comment":"Stock"}])");
    // Emptying the text removes the whole first entry, grid included, and the second moves up. The
    // next read of that list would therefore show "Stock".
    options.justification.clear();
    EXPECT_EQ(vatFilingOptionsBody(options).at("justifications").dump(), R"([{"grid":"81","comment":"Stock"}])");
}

TEST(FiduReaders, ListsAndMapsOfAnyShape)
{
    // Entries that are no objects become empty objects instead of being skipped, so each row keeps
    // its place and can be read by key.
    const std::vector<Json> rows = fdList(Json::array({{{"a", 1}}, 3, "x"}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Json{{"a", 1}}));
    EXPECT_EQ(rows[1], Json::object());
    EXPECT_EQ(rows[2], Json::object());
    // A value of the wrong shape gives an empty result: an object is no list, an array is no map,
    // and a lone text is not a list of one.
    EXPECT_TRUE(fdList(Json{{"a", 1}}).empty());
    EXPECT_EQ(fdMap(Json::array({1})), Json::object());
    EXPECT_EQ(fdStrings(Json::array({1, "texte"})), (QStringList{u"1"_s, u"texte"_s}));
    EXPECT_TRUE(fdStrings(Json("x")).isEmpty());
}

TEST(FiduReaders, AmountsAreDashedOnlyWhenMissing)
{
    // When `present` is false a null pointer is passed, which stands for a missing key; a JSON
    // null and an empty text are dashed as well. Zero is a real amount and shows as 0.00, as does
    // the text "abc". The double nearest to 1.005 lies just below it, so rounding its binary value
    // would give 1.00; the expected 1.01 needs the decimal digits as written.
    const struct {
        Json value;
        bool present;
        const char* shown;
    } cases[] = {{nullptr, false, "-"},   {nullptr, true, "-"},  {"", true, "-"},       {0, true, "0.00"},
                 {"12.5", true, "12.50"}, {1.005, true, "1.01"}, {"abc", true, "0.00"}, {-3, true, "-3.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(fdAmount(c.present ? &c.value : nullptr, NumberFormatStyle::anglo, u"en"_s),
                  QString::fromLatin1(c.shown))
            << c.value.dump();
}

} // namespace
