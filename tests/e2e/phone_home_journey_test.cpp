// The phone home through the real program started with --phone-layout: the user signs in,
// browses and narrows the dossiers (a chip, then typed text), opens a dossier and its
// compliance page and comes back, opens a conversation from the messages tab and a result of
// the search tab; in the settings it asks for push notifications, which this desktop cannot
// give, and chooses another language. Every step clicks where the program says its control is.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class PhoneHomeJourney : public ProgramTest {
protected:
    // Clicks `what` and waits for `shown` (a pattern of the log) past the click.
    void tap(const Program& program, const QString& what, const QString& shown)
    {
        const qsizetype before = program.logCount();
        ASSERT_TRUE(clickWhereShown(program, what, 0, [&] { return program.logged(shown, before); }))
            << "a tap on " << what.toStdString() << " never gave " << shown.toStdString() << "; log in "
            << program.logFile().toStdString();
    }

    // The count of the last "phone <what> shown <n>" line past `after`, once there is one.
    static int shownPast(const Program& program, const QString& what, qsizetype after)
    {
        int shown = -1;
        waitUntil([&] { return (shown = lastShownOf(program, what, after)) >= 0; });
        return shown;
    }

    // The token of the first card `prefix` ("phone dossier") in sight past `after`.
    static QString firstCardInSight(const Program& program, const QString& prefix, qsizetype after)
    {
        const QRegularExpression card(QStringLiteral("kv\\.ui: ") + prefix
                                      + QStringLiteral(" (\\w+) at -?\\d+ -?\\d+$"));
        QString token;
        waitUntil([&] {
            const QStringList lines = program.logLines();
            for (qsizetype i = after; i < lines.size() && token.isEmpty(); ++i)
                if (const auto m = card.match(lines.at(i)); m.hasMatch())
                    token = m.captured(1);
            return !token.isEmpty();
        });
        return token;
    }
};

TEST_F(PhoneHomeJourney, TheUserBrowsesFiltersOpensReadsAndSearchesOnThePhone)
{
    auto phone = start({QStringLiteral("--phone-layout")}, QStringLiteral("phone-home"));
    ASSERT_NO_FATAL_FAILURE(expectSignInScreen(*phone));
    ASSERT_NO_FATAL_FAILURE(signIn(*phone, kAdmin));
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: phone home "), 0))
        << "no phone home; log in " << phone->logFile().toStdString();

    // Every dossier first; the unread chip keeps those with a conversation waiting (a few of
    // them have one at all), the first chip brings them all back.
    const int all = shownPast(*phone, QStringLiteral("phone dossiers"), 0);
    ASSERT_GT(all, 1) << "the dossiers tab showed no list; log in " << phone->logFile().toStdString();
    qsizetype before = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(tap(*phone, QStringLiteral("phone dossiers chip 1"),
                                QStringLiteral("kv\\.ui: phone dossiers shown \\d+ typed 0$")));
    EXPECT_LT(lastShownOf(*phone, QStringLiteral("phone dossiers"), before), all) << "the chip kept every dossier";
    desktop.screenshot(QStringLiteral("phone-home-01-unread"));
    before = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(tap(*phone, QStringLiteral("phone dossiers chip 0"),
                                QStringLiteral("kv\\.ui: phone dossiers shown %1 typed 0$").arg(all)));

    // Typed text narrows them to the one dossier, which opens on a tap.
    ASSERT_NO_FATAL_FAILURE(
        tap(*phone, QStringLiteral("phone dossiers filter"), QStringLiteral("kv\\.ui: focus mobileDossiersFilter")));
    before = phone->logCount();
    const QString name = QStringLiteral("Brasserie De Smet");
    desktop.type(name);
    const qsizetype narrowed =
        phone->waitForLogLine(QStringLiteral("kv\\.ui: phone dossiers shown 1 typed %1$").arg(name.size()), before);
    ASSERT_GE(narrowed, 0) << "the typed name did not narrow the list to one dossier";
    const QString dossier = firstCardInSight(*phone, QStringLiteral("phone dossier"), narrowed);
    ASSERT_FALSE(dossier.isEmpty()) << "the dossier's card never showed";
    ASSERT_NO_FATAL_FAILURE(tap(*phone, QStringLiteral("phone dossier ") + dossier,
                                QStringLiteral("kv\\.ui: route opened mobileDossier$")));
    // The page takes the keyboard once it has slid in; a tap before lands in the slide.
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: focus .*mobileDossierPage"), before));
    desktop.screenshot(QStringLiteral("phone-home-02-dossier"));

    // Its compliance row opens the dossier's status as a page of the phone's own; Escape leaves
    // it, then the dossier's page, back to the list.
    before = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(
        tap(*phone, QStringLiteral("phone dossier compliance"), QStringLiteral("kv\\.ui: route opened mobileCompliance$")));
    EXPECT_FALSE(phone->logged(QStringLiteral("kv\\.ui: workspace open "), before));
    desktop.screenshot(QStringLiteral("phone-home-03-compliance"));
    before = phone->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: route closed mobileCompliance$"), before))
        << "Escape did not leave the compliance page; log in " << phone->logFile().toStdString();
    before = phone->logCount();
    desktop.key(QStringLiteral("Escape"));
    EXPECT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: route closed mobileDossier$"), before))
        << "Escape did not come back to the list";

    // The messages tab lists the conversations; one opens and its thread loads.
    ASSERT_NO_FATAL_FAILURE(tap(*phone, QStringLiteral("phone tab 1"), QStringLiteral("kv\\.ui: phone tab messages$")));
    before = phone->logCount();
    ASSERT_GT(shownPast(*phone, QStringLiteral("phone conversations"), 0), 0) << "no conversation listed";
    const QString conversation = firstCardInSight(*phone, QStringLiteral("phone conversation"), 0);
    ASSERT_FALSE(conversation.isEmpty()) << "no conversation in sight";
    desktop.screenshot(QStringLiteral("phone-home-04-messages"));
    before = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(tap(*phone, QStringLiteral("phone conversation ") + conversation,
                                QStringLiteral("kv\\.ui: route opened mobileThread$")));
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: messenger thread \\S+ loaded \\d+ .* ready$"), before))
        << "the conversation never loaded; log in " << phone->logFile().toStdString();
    desktop.screenshot(QStringLiteral("phone-home-05-thread"));
    before = phone->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: route closed mobileThread$"), before))
        << "Escape did not leave the conversation";

    // The search tab takes the keyboard; a name finds the dossier, which opens from the results.
    before = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(tap(*phone, QStringLiteral("phone tab 2"), QStringLiteral("kv\\.ui: phone tab search$")));
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: focus mobileSearchField"), before))
        << "the search field never took the keyboard";
    before = phone->logCount();
    const QString sought = QStringLiteral("De Smet");
    desktop.type(sought);
    const qsizetype found = phone->waitForLogLine(
        QStringLiteral("kv\\.ui: phone search shown [1-9]\\d* \\d+ \\d+ typed %1$").arg(sought.size()), before);
    ASSERT_GE(found, 0) << "the search found no dossier";
    const QString result = firstCardInSight(*phone, QStringLiteral("phone search dossier"), found);
    ASSERT_FALSE(result.isEmpty()) << "no dossier among the results in sight";
    desktop.screenshot(QStringLiteral("phone-home-06-search"));
    ASSERT_NO_FATAL_FAILURE(tap(*phone, QStringLiteral("phone search dossier ") + result,
                                QStringLiteral("kv\\.ui: route opened mobileDossier$")));
}

TEST_F(PhoneHomeJourney, TheSettingsFindNoPushesOnTheDesktopAndSpeakTheChosenLanguage)
{
    auto phone = start({QStringLiteral("--phone-layout")}, QStringLiteral("phone-settings"));
    ASSERT_NO_FATAL_FAILURE(expectSignInScreen(*phone));
    ASSERT_NO_FATAL_FAILURE(signIn(*phone, kAdmin));
    ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: phone home "), 0))
        << "no phone home; log in " << phone->logFile().toStdString();
    ASSERT_NO_FATAL_FAILURE(
        tap(*phone, QStringLiteral("phone account button"), QStringLiteral("kv\\.ui: phone panel settings at ")));
    const qsizetype panel = phone->logCount();
    ASSERT_NO_FATAL_FAILURE(
        tap(*phone, QStringLiteral("phone panel settings"), QStringLiteral("kv\\.ui: phone settings language fr$")));
    // Its rows stand where they will stay once the messenger picture card, the last part of the
    // page to learn its state, has.
    ASSERT_TRUE(phone->waitForLog(
        QStringLiteral("kv\\.ui: messenger avatar card available \\w+ picture \\w+ busy no$"), panel))
        << "the settings never settled; log in " << phone->logFile().toStdString();

    // This desktop's host serves no push channel: the row says so and the service hears nothing.
    ASSERT_NO_FATAL_FAILURE(
        tap(*phone, QStringLiteral("phone settings mobilePush"), QStringLiteral("kv\\.ui: phone settings push off$")));
    desktop.screenshot(QStringLiteral("phone-settings-01-push"));
    // The device is registered at sign-in; none of its registrations carries a push token.
    for (const LoggedRequest& r : service.requests()) {
        if (r.method == "POST" && r.path == "/v1/account/devices/register") {
            EXPECT_EQ(r.raw.value("body", std::string()).find("push_token"), std::string::npos);
        }
    }

    // English chosen in the sheet: the page words itself in it at once.
    ASSERT_NO_FATAL_FAILURE(
        tap(*phone, QStringLiteral("phone settings mobileLanguage"), QStringLiteral("kv\\.ui: phone language en at ")));
    ASSERT_NO_FATAL_FAILURE(
        tap(*phone, QStringLiteral("phone language en"), QStringLiteral("kv\\.ui: phone settings language en$")));
    desktop.screenshot(QStringLiteral("phone-settings-02-english"));
}

} // namespace
} // namespace kv::e2e
