// The lines section of the import review: typing follows the rules of the lines model, wrong
// numbers are marked, the gaps against the read totals, adding and removing lines, choosing a
// code, and pictures in a light and a dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/imports/logic/import_lines.h"
#include "features/imports/ui/import_lines_section.h"
#include "kit/fields/account_picker.h"
#include "kit/fields/select_field.h"
#include "l10n/app_locale.h"
#include "support/screen_theme.h"
#include "theme/palette.h"
#include "theme/theme.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

VatCode sectionCode(std::int64_t id, const QString& code, int rate, const QString& direction)
{
    VatCode c;
    c.id = id;
    c.code = code;
    c.rate = JsonNumber(rate);
    c.direction = direction;
    c.nature = u"standard"_s;
    return c;
}

ImportLines::Setup sectionSetup(bool withReadTotals)
{
    ImportLines::Setup s;
    Account purchases;
    purchases.id = 5;
    purchases.number = u"604000"_s;
    purchases.label = u"Purchases"_s;
    s.accounts = {purchases};
    s.vatCodes = {sectionCode(1, u"P21"_s, 21, u"purchase"_s), sectionCode(2, u"P6"_s, 6, u"purchase"_s),
                  sectionCode(11, u"S21"_s, 21, u"sale"_s)};
    if (withReadTotals) {
        s.readNet = Decimal(100);
        s.readVat = Decimal(21);
        s.readGross = Decimal(121);
    }
    return s;
}

class ImportLinesSectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useTheme(u"papier"_s);
        AppLocale::instance().code.set(u"en"_s);
    }

    // A section over one line of net 100 at 21 %.
    void build(bool withReadTotals = true)
    {
        model = std::make_unique<ImportLines>(sectionSetup(withReadTotals));
        ExtractedDocument doc;
        ExtractedLine line;
        line.description = u"Consulting"_s;
        line.unitPrice = JsonNumber(100);
        line.amountNet = JsonNumber(100);
        line.vatRate = JsonNumber(21);
        line.accountSuggestion = u"604000"_s;
        doc.lines = {line};
        model->buildFromExtraction(doc);
        host = std::make_unique<QWidget>();
        host->resize(760, 420);
        auto* column = new QVBoxLayout(host.get());
        section = new ImportLinesSection(*model, host.get());
        column->addWidget(section);
        column->addStretch();
        host->show();
    }

    ImportLineEditor* editor(size_t index) const { return section->editorOf(model->lines().at(index).id); }
    QString cellText(const QString& row, const QString& column) const
    {
        return section->totalsPanel()->cell(row, column)->text();
    }
    void retype(QLineEdit* edit, const QString& text) const
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    void TearDown() override
    {
        host.reset();
        model.reset();
    }

    std::unique_ptr<ImportLines> model;
    std::unique_ptr<QWidget> host;
    ImportLinesSection* section = nullptr;
};

TEST_F(ImportLinesSectionTest, GapsFollowTheTypedNet)
{
    build();
    struct Case {
        QString net;
        QString netGap, vatGap, grossGap;
        bool netWrong;
    } cases[] = {
        {u"100"_s, u"="_s, u"="_s, u"="_s, false},
        // A cent of difference everywhere is accepted.
        {u"100.01"_s, u"="_s, u"="_s, u"="_s, false},
        {u"100,05"_s, u"+0.05"_s, u"="_s, u"+0.06"_s, false},
        {u"99.9"_s, u"-0.10"_s, u"-0.02"_s, u"-0.12"_s, false},
        // Grouped with points: counts as 0 and the field is marked.
        {u"1.234,50"_s, u"-100.00"_s, u"-21.00"_s, u"-121.00"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.net.toStdString());
        retype(editor(0)->amountNet(), c.net);
        EXPECT_EQ(editor(0)->amountNet()->text(), c.net);
        EXPECT_EQ(cellText(u"net"_s, u"gap"_s), c.netGap);
        EXPECT_EQ(cellText(u"vat"_s, u"gap"_s), c.vatGap);
        EXPECT_EQ(cellText(u"gross"_s, u"gap"_s), c.grossGap);
        EXPECT_EQ(editor(0)->amountNet()->property("kvError").toBool(), c.netWrong);
    }
    EXPECT_EQ(cellText(u"net"_s, u"read"_s), u"100.00"_s);
}

TEST_F(ImportLinesSectionTest, AmountsTakeTheChosenFontsAndTheirScale)
{
    // Amounts used a blank font setup: no monospaced family (the platform's fallback, a serif
    // here) and no text scale. The sizes at a scale of 1.25 are measured against those at 1.0.
    const FontSetup before = TextStyles::current();
    FontSetup chosen = before;
    chosen.monoFamily = resolveMonoFamily(u"DejaVu Sans Mono"_s);
    ASSERT_FALSE(chosen.monoFamily.isEmpty());
    const auto amountWidgets = [this] {
        return std::vector<const QWidget*>{section->totalsPanel()->cell(u"net"_s, u"read"_s), editor(0)->amountNet()};
    };
    std::vector<int> unscaled;
    chosen.scale = 1.0;
    TextStyles::setCurrent(chosen);
    build();
    for (const QWidget* w : amountWidgets()) {
        EXPECT_EQ(w->font().family(), chosen.monoFamily);
        EXPECT_GT(w->font().pixelSize(), 0);
        unscaled.push_back(w->font().pixelSize());
    }
    chosen.scale = 1.25;
    TextStyles::setCurrent(chosen);
    build();
    const auto scaled = amountWidgets();
    for (std::size_t i = 0; i < scaled.size(); ++i) {
        EXPECT_EQ(scaled[i]->font().family(), chosen.monoFamily) << i;
        EXPECT_NEAR(scaled[i]->font().pixelSize(), unscaled[i] * 1.25, 1.0) << i;
    }
    TextStyles::setCurrent(before);
}

TEST_F(ImportLinesSectionTest, QuantityAndPriceWriteTheNetAndOnlyNumbersCanBeTyped)
{
    build();
    QSignalSpy edited(section, &ImportLinesSection::edited);
    retype(editor(0)->quantity(), u"1"_s);
    retype(editor(0)->unitPrice(), u"0,125"_s);
    EXPECT_EQ(editor(0)->amountNet()->text(), u"0.13"_s);
    retype(editor(0)->quantity(), u"-1"_s);
    EXPECT_EQ(editor(0)->amountNet()->text(), u"-0.13"_s);
    EXPECT_EQ(cellText(u"net"_s, u"computed"_s), u"-0.13"_s);
    // Letters and blanks are dropped as they are typed.
    retype(editor(0)->quantity(), u"2x a"_s);
    EXPECT_EQ(editor(0)->quantity()->text(), u"2"_s);
    EXPECT_EQ(editor(0)->amountNet()->text(), u"0.25"_s);
    EXPECT_GT(edited.count(), 0);
}

TEST_F(ImportLinesSectionTest, FrenchNumbersShowACommaAndTypingKeepsItsOwnMark)
{
    AppLocale::instance().code.set(u"fr"_s);
    build();
    EXPECT_EQ(editor(0)->unitPrice()->text(), u"100,0000"_s);
    EXPECT_EQ(editor(0)->amountNet()->text(), u"100,00"_s);
    EXPECT_EQ(editor(0)->vatRate()->text(), u"21"_s);
    EXPECT_EQ(cellText(u"net"_s, u"computed"_s), u"100,00"_s);

    // The net the model computes from a typed price shows a comma; the price stays as typed.
    retype(editor(0)->unitPrice(), u"12.5"_s);
    EXPECT_EQ(editor(0)->unitPrice()->text(), u"12.5"_s);
    EXPECT_EQ(editor(0)->amountNet()->text(), u"12,50"_s);
    retype(editor(0)->quantity(), u"2,5"_s);
    EXPECT_EQ(editor(0)->amountNet()->text(), u"31,25"_s);

    // Back in English, the numbers not being typed show a point.
    AppLocale::instance().code.set(u"en"_s);
    EXPECT_EQ(editor(0)->amountNet()->text(), u"31.25"_s);
}

TEST_F(ImportLinesSectionTest, WithoutReadTotalsOnlyTheComputedColumnShows)
{
    build(false);
    auto* panel = section->totalsPanel();
    EXPECT_TRUE(panel->cell(u"net"_s, u"computed"_s)->isVisible());
    EXPECT_EQ(cellText(u"gross"_s, u"computed"_s), u"121.00"_s);
    for (const QString& row : {u"net"_s, u"vat"_s, u"gross"_s}) {
        EXPECT_FALSE(panel->cell(row, u"read"_s)->isVisible());
        EXPECT_FALSE(panel->cell(row, u"gap"_s)->isVisible());
    }
}

TEST_F(ImportLinesSectionTest, AddingAndRemovingLines)
{
    build();
    EXPECT_FALSE(editor(0)->removeButton()->isEnabled());
    QPointer<ImportLineEditor> first = editor(0);
    QTest::mouseClick(section->addButton(), Qt::LeftButton);
    ASSERT_EQ(model->lines().size(), 2u);
    ASSERT_NE(editor(1), nullptr);
    // The new line takes the last one's rate and account, not its amounts.
    EXPECT_EQ(editor(1)->vatRate()->text(), u"21"_s);
    EXPECT_EQ(editor(1)->amountNet()->text(), u"0.00"_s);
    EXPECT_TRUE(editor(1)->account()->field()->text().startsWith(u"604000"_s));
    EXPECT_TRUE(editor(0)->removeButton()->isEnabled());
    // The first editor is the same widget: typing in it is not interrupted by a new line.
    EXPECT_EQ(editor(0), first.data());

    QTest::mouseClick(first->removeButton(), Qt::LeftButton);
    ASSERT_EQ(model->lines().size(), 1u);
    EXPECT_EQ(section->editorOf(model->lines()[0].id), editor(0));
    EXPECT_FALSE(editor(0)->removeButton()->isEnabled());
    // Its editor goes once the click that removed it has been delivered.
    EXPECT_FALSE(first.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

TEST_F(ImportLinesSectionTest, ChoosingACodeWritesItsRate)
{
    build();
    SelectField* select = editor(0)->vatCode();
    ASSERT_EQ(select->items().size(), 3); // no code and the two purchase codes
    EXPECT_EQ(select->items()[0].label, u"No code"_s);
    EXPECT_EQ(select->items()[2].label, u"P6 (6 %)"_s);
    EXPECT_EQ(select->value().toLongLong(), 1);
    Q_EMIT select->changeRequested(QVariant::fromValue<qint64>(2));
    EXPECT_EQ(editor(0)->vatRate()->text(), u"6"_s);
    EXPECT_EQ(select->value().toLongLong(), 2);
    EXPECT_EQ(cellText(u"vat"_s, u"computed"_s), u"6.00"_s);
    // Typing a rate takes the code of that rate.
    retype(editor(0)->vatRate(), u"21"_s);
    EXPECT_EQ(select->value().toLongLong(), 1);
    // The sale direction offers its own codes.
    model->setDirection(u"sale"_s);
    EXPECT_EQ(editor(0)->vatCode()->items().size(), 2);
    EXPECT_EQ(editor(0)->vatCode()->value().toLongLong(), 11);
    EXPECT_EQ(editor(0)->findChild<QLabel*>()->text().isEmpty(), false);
}

TEST_F(ImportLinesSectionTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR is not set";
    QDir().mkpath(shotDir());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        build();
        paintAsScreen(*host, ThemeHub::instance().palette());
        QTest::mouseClick(section->addButton(), Qt::LeftButton);
        retype(editor(1)->description(), u"Delivery"_s);
        retype(editor(1)->unitPrice(), u"5"_s);
        retype(editor(0)->amountNet(), u"1.234,50"_s);
        kvtest::savePicture(host->grab(), shotDir() + u"/import_lines_"_s + theme + u".png"_s);
        TearDown();
    }
}

} // namespace
