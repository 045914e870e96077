// A monthly rent template created and its due entries generated, through the real window: the
// entries tab's "Récurrentes" button, the template editor typed into with the keyboard, and
// "Générer les échues"; read from the program's "kv.ui" lines and the service's request log.
// The service's "today" is fixed two months after the program's, so the new template is due
// three times.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>

namespace kv::e2e {
namespace {

class RecurringJourney : public ProgramTest {};

TEST_F(RecurringJourney, AMonthlyRentTemplateIsCreatedAndItsDueEntriesGenerated)
{
    const QDate later = QDate::currentDate().addMonths(2);
    ASSERT_EQ(service.control("/__control/recurring-today",
                              {{"today", later.toString(QStringLiteral("yyyy-MM-dd")).toStdString()}}),
              200);
    const auto started = start({}, QStringLiteral("recurring"));
    Program& program = *started;
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(program));
    // The entries tab, then its "Récurrentes" button; the tab may show its rows as the
    // dossier opens.
    qsizetype before = program.logCount();
    ASSERT_FALSE(openFirstMatch(program, QStringLiteral("Boulangerie")).isEmpty());
    desktop.key(QStringLiteral("ctrl+2"));
    program.waitForLog(QStringLiteral("kv\\.ui: workspace tab entries$"), before, 10s);
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: entries shown"), before));
    desktop.key(QStringLiteral("ctrl+f"));
    ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("entriesRecurring"), 40))
        << "Tab never reached the recurring button";
    before = program.logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: recurring shown \\d+"), before))
        << "the recurring entries dialog did not list its templates";
    desktop.screenshot(QStringLiteral("recurring-01-dialog"));

    // "Nouveau modèle": the label takes the focus; a rent of 850 from an expense to the bank.
    ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("recurringNew"), 40));
    before = program.logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: recurring editor shown"), before));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus recurringEditorLabel"), before));
    desktop.type(QStringLiteral("Loyer mensuel"));
    ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("recurringEditorAccount"), 40));
    desktop.type(QStringLiteral("61"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("recurringEditorDebit"), 40));
    desktop.type(QStringLiteral("850"));
    ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("recurringEditorAccount"), 40));
    desktop.type(QStringLiteral("55"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("recurringEditorCredit"), 40));
    desktop.type(QStringLiteral("850,00"));
    desktop.screenshot(QStringLiteral("recurring-02-editor"));
    ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("recurringEditorCreate"), 40));
    before = program.logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: recurring template created"), before))
        << "the template was not created";
    ASSERT_TRUE(service.saw("POST", "^/v1/companies/[^/]+/recurring-entries$"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: recurring shown \\d+"), before));

    // "Générer les échues": the new template is due three times (the dossier's own templates may
    // add theirs).
    ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("recurringGenerateAll"), 40));
    before = program.logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: recurring generated \\d+"), before))
        << "the generation never answered";
    const int created = lastLogCapture(program, QStringLiteral("kv\\.ui: recurring generated (\\d+)"), before).toInt();
    EXPECT_GE(created, 3) << "the rent's three due months were not generated";
    ASSERT_TRUE(service.saw("POST", "^/v1/companies/[^/]+/recurring-entries/generate$"));
    desktop.screenshot(QStringLiteral("recurring-03-generated"));
}

} // namespace
} // namespace kv::e2e
