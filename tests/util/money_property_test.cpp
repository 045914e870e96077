// The money type against Python's decimal module on 10,000 generated cases: reading typed
// amounts, rounding to the cent, line VAT with rates received as JSON numbers, and sums.
// The cases and their results come from tests/fixtures/money/money_cases.tsv, which
// tests/fixtures/money/make_money_cases.py writes.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include "util/decimal.h"

namespace {

struct MoneyCase {
    int line = 0;
    QStringList fields;
};

std::vector<MoneyCase> moneyCases()
{
    QFile file(QStringLiteral(KV_MONEY_CASES));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<MoneyCase> cases;
    int line = 0;
    while (!file.atEnd()) {
        ++line;
        const QString text = QString::fromUtf8(file.readLine()).chopped(1);
        if (!text.isEmpty())
            cases.push_back({line, text.split(QLatin1Char('\t'))});
    }
    return cases;
}

// A rate as the service sends it: a JSON number, read as a double, entering through its
// shortest text.
std::optional<kv::Decimal> rateFromJson(const QString& rate)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(rate).toUtf8());
    return kv::Decimal::fromDouble(doc.array().at(0).toDouble());
}

std::string described(const MoneyCase& c)
{
    return "line " + std::to_string(c.line) + ": " + c.fields.join(u" | ").toStdString();
}

TEST(MoneyProperty, AgreesWithPythonsDecimalOnEveryGeneratedCase)
{
    const std::vector<MoneyCase> cases = moneyCases();
    ASSERT_EQ(cases.size(), 10000u) << "run tests/fixtures/money/make_money_cases.py";
    std::map<QString, int> checked;
    int failures = 0;
    for (const MoneyCase& c : cases) {
        const QString kind = c.fields.value(0);
        const QString expected = c.fields.last();
        std::optional<QString> got;
        try {
            if (kind == u"read") {
                if (const auto amount = kv::readAmount(c.fields.value(1)))
                    got = amount->rounded(2).toString(2);
            } else if (kind == u"round") {
                if (const auto value = kv::Decimal::parse(c.fields.value(1)))
                    got = value->rounded(2).toString(2);
            } else if (kind == u"vat") {
                const auto base = kv::Decimal::parse(c.fields.value(1));
                const auto rate = rateFromJson(c.fields.value(2));
                if (base && rate)
                    got = kv::lineVat(*base, *rate).toString(2);
            } else if (kind == u"sum") {
                kv::Decimal sum;
                bool read = true;
                for (const QString& amount : c.fields.value(1).split(QLatin1Char(';'))) {
                    const auto value = kv::readAmount(amount);
                    read = read && value.has_value();
                    if (value)
                        sum += *value;
                }
                if (read)
                    got = sum.toString(2);
            } else {
                ADD_FAILURE() << "unknown kind, " << described(c);
                continue;
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << ", " << described(c);
            continue;
        }
        ++checked[kind];
        if (got != std::optional<QString>(expected)) {
            // The first few are enough to see the fault; the count tells its extent.
            if (++failures <= 10)
                ADD_FAILURE() << "got " << got.value_or(QStringLiteral("(unreadable)")).toStdString() << ", "
                              << described(c);
        }
    }
    EXPECT_EQ(failures, 0);
    for (const char* kind : {"read", "round", "vat", "sum"})
        EXPECT_EQ(checked[QString::fromLatin1(kind)], 2500) << kind;
}

} // namespace
