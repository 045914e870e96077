#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/log_capture.h"
#include "support/phone_examples.h"
#include "util/loadable_module.h"
#include "util/phone_numbers.h"

using namespace kv;
using namespace kv::phone;

namespace {

TEST(PhoneNumbers, ToE164)
{
    struct C {
        const char* country;
        const char* typed;
        std::optional<QString> want;
    } cases[] = {
        {"BE", "0470/12.34.56", QStringLiteral("+32470123456")},
        {"BE", "0033 6 12 34 56 78", QStringLiteral("+33612345678")},
        {"BE", "+33 (6) 12-34-56-78", QStringLiteral("+33612345678")},
        {"LU", "621 123 456", QStringLiteral("+352621123456")},
        {"FR", "006 12", QStringLiteral("+612")},
        // A leading 0 is the trunk prefix only where the country has one.
        {"IT", "02 12 34 56 78", QStringLiteral("+390212345678")},
        {"IT", "+39 02 1234 5678", QStringLiteral("+390212345678")},
        {"CI", "01 23 45 67 89", QStringLiteral("+2250123456789")},
        {"BE", "+32 (0)470 12 34 56", QStringLiteral("+32470123456")},
        {"FR", "0032 (0)2 572 57 57", QStringLiteral("+3225725757")},
        {"BE", "+44 (0)20 7946 0958", QStringLiteral("+442079460958")},
        {"BE", "4", QStringLiteral("+324")}, // a first digit typed
        {"BE", "", std::nullopt},
        {"BE", " ./()- ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toE164(dialOf(QString::fromLatin1(c.country)), QString::fromLatin1(c.typed)), c.want) << c.typed;
}

TEST(PhoneNumbers, DetectsCountryOfInternationalNumbers)
{
    struct C {
        const char* typed;
        const char* preferred;
        const char* want; // "" for none
    } cases[] = {
        {"0033 6 12 34 56 78", "BE", "FR"},
        {"+1 514 555 0100", "CA", "CA"},
        {"+1 514 555 0100", "ca", "CA"},
        {"+1 514 555 0100", "BE", "US"},
        {"+1 514 555 0100", "", "US"},
        {"+3524 12 34", "BE", "LU"},
        {"+352", "FR", "LU"},
        {"+351 912", "", "PT"},
        {"+7 495", "", ""},
        {"0470 12 34 56", "BE", ""},
        {"", "BE", ""},
    };
    for (const auto& c : cases) {
        const auto found = detectDialCountry(QString::fromLatin1(c.typed), QString::fromLatin1(c.preferred));
        EXPECT_EQ(found ? found->code : QString(), QString::fromLatin1(c.want)) << c.typed << " / " << c.preferred;
    }
}

TEST(PhoneNumbers, ValidityAndNationalForm)
{
    struct C {
        const char* number;
        bool valid;
    } cases[] = {
        {"+32470123456", true},       {"+0470123456", false},   {"+123456", false},
        {"+1234567890123456", false}, {"32470123456", false},   {"+390212345678", true},
        {"+1234567", false},          // seven digits, but no number of the North American plan
        {"+39212345678", false},      // the Italian fixed line without its 0
        {"+320470123456", false},     // a Belgian trunk 0 is no part of the number
        {"+2250123456789", true},     {"+225123456789", false}, // Côte d'Ivoire: ten digits since 2021
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidE164(QString::fromLatin1(c.number)), c.valid) << c.number;
    EXPECT_FALSE(isValidE164(std::nullopt));

    EXPECT_EQ(nationalForm(QStringLiteral("+32470123456"), dialOf(QStringLiteral("BE"))),
              QStringLiteral("470 12 34 56"));
    EXPECT_EQ(nationalForm(QStringLiteral("+33612345678"), dialOf(QStringLiteral("FR"))),
              QStringLiteral("612 34 56 78"));
    EXPECT_EQ(nationalForm(QStringLiteral("+3224567890"), dialOf(QStringLiteral("BE"))), QStringLiteral("24 56 78 90"));
    EXPECT_EQ(nationalForm(QStringLiteral("+32"), dialOf(QStringLiteral("BE"))), QString());
}

// What the field shows of a stored number, read back, is that number: in every country offered.
TEST(PhoneNumbers, NationalFormReadsBackAsTheSameNumber)
{
    for (const auto& example : kvtest::kPhoneExamples) {
        const QString number = QString::fromLatin1(example.e164);
        EXPECT_TRUE(isValidE164(number)) << example.e164;
        const auto country = detectDialCountry(number, QString::fromLatin1(example.country));
        ASSERT_TRUE(country) << example.e164;
        EXPECT_EQ(country->code, QString::fromLatin1(example.country));
        const QString shown = nationalForm(number, *country);
        EXPECT_EQ(toE164(*country, shown), number) << example.e164 << " shown as " << shown.toStdString();
        EXPECT_EQ(toE164(*country, u'+' + country->dial + u' ' + shown), number) << example.e164;
    }
}

TEST(PhoneNumbers, CountryListAndFallback)
{
    ASSERT_EQ(dialCountries().size(), 49);
    EXPECT_EQ(dialOf(QStringLiteral("lu")).dial, QStringLiteral("352"));
    EXPECT_EQ(dialOf(QStringLiteral("XX")).code, QStringLiteral("BE"));
    EXPECT_EQ(dialCountries().back().code, QStringLiteral("AU"));
    EXPECT_EQ(typedCharactersOnly(QStringLiteral("+32 (0)470/12.34-56 abc")), QStringLiteral("+32 (0)470/12.34-56 "));
}

// The rules live in a module loaded on first use. Where it is missing or is no module, no
// number can be checked (each reads as invalid, as typed) and the log says which module; the
// program goes on, and the module of the build tree answers again once it is found.
TEST(PhoneNumbers, ReadAsNotCheckableWithoutTheirModule)
{
    const QString belgian = QStringLiteral("+32470123456");
    ASSERT_TRUE(isValidE164(belgian)) << "the module of the build tree answers";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString notAModule = folder.filePath(QStringLiteral("broken"));
    ASSERT_TRUE(QDir().mkpath(notAModule));
    QFile fake(notAModule + QStringLiteral("/phone_numbers.so"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a shared object");
    fake.close();

    struct {
        const char* name;
        QString folder;
    } const cases[] = {
        {"no such folder", folder.filePath(QStringLiteral("absent"))},
        {"a folder without it", folder.path()},
        {"a file that is no module", notAModule},
    };
    for (const auto& c : cases) {
        const ModuleFolderOverride elsewhere(c.folder);
        const kvtest::LogCapture log;
        EXPECT_FALSE(isValidE164(belgian)) << c.name;
        // Read as typed, its trunk 0 kept: nothing knows it is Belgium's.
        EXPECT_EQ(toE164(dialOf(QStringLiteral("BE")), QStringLiteral("+32 (0)470 12 34 56")),
                  QStringLiteral("+320470123456"))
            << c.name;
        EXPECT_TRUE(log.contains(QStringLiteral("phone_numbers.so"))) << c.name;
    }
    EXPECT_TRUE(isValidE164(belgian));
}

} // namespace
