// The audit trail against the in-process test service and its 6,000 events: filters sent as
// the service reads them, the pager, answers that arrive in the reverse order of their
// requests, a failed page that keeps the page and events shown and says so, events that unfold,
// and times that follow a change of the user's zone; with KV_SHOT_DIR set, pictures wide and
// at 719 pixels in a light and a dark theme.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "features/compliance/ui/audit_trail_view.h"
#include "features/compliance/ui/signed_in_screen_test.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Drives an AuditTrailView built on a signed-in session and compares what it shows with the
// requests the test service logged. open() fills token, which path() and so audits() need, then
// creates the view and waits for its first load. Tests that follow later loads call countAnswers()
// once the view exists; settledAfter(n) then waits for the n-th load after the first, in the
// service's log and in the count of settled signals. That count starts at 1 to stand for the load
// open() has already waited for.
class AuditTrailViewTest : public kvtest::SignedInScreenTest {
protected:
    void open()
    {
        token = QString::fromStdString(seed().dossiers.at(0).publicToken);
        const auto company = kvtest::run(api->companies().company(DossierToken{token}));
        ASSERT_TRUE(company.value.has_value());
        view = new AuditTrailView(*api, *company.value, session.get());
        show(view);
        // With a count of 0 one logged request is enough and answered is already 1, so this wait
        // works before countAnswers() has connected anything.
        ASSERT_TRUE(settledAfter(0));
    }
    // Waits until `count` loads after the first have answered.
    bool settledAfter(std::size_t count)
    {
        // The log holds the first load too, hence count + 1. A request is logged before its answer
        // comes, so the log alone would end the wait too early; loading() covers the rest.
        const bool ok = kvtest::runUntil([&] { return audits().size() >= count + 1 && !view->state().loading(); });
        // An overtaken answer does not show in loading(). In the reversed-answers test
        // settledAfter(2) finds three requests logged and page 3 loaded, so the first wait ends at
        // once and this one gives the held answer time to arrive.
        kvtest::runUntil([&] { return answered >= int(count) + 1; });
        kvtest::drainEvents();
        return ok;
    }
    std::vector<kvts::LoggedRequest> audits() { return service().requestsTo(path("/audit")); }
    std::string path(const std::string& tail) const { return "/v1/companies/" + token.toStdString() + tail; }
    QString pagerText() { return view->findChild<QLabel*>(u"auditPageText"_s)->text(); }
    QStringList firstDates()
    {
        QStringList out;
        for (QLabel* l : view->findChildren<QLabel*>(u"auditDate"_s))
            out << l->text();
        return out;
    }
    void countAnswers()
    {
        // The view is also the context object, so the connection ends with it. Called before
        // open(), there would be no view to connect to.
        QObject::connect(view, &AuditTrailView::settled, view, [this] { ++answered; });
    }

    AuditTrailView* view = nullptr;
    QString token;
    int answered = 1;
};

TEST_F(AuditTrailViewTest, FiltersAreSentAsTheServiceReadsThem)
{
    open();
    countAnswers();
    EXPECT_EQ(view->state().total(), 6000);
    // 6000 events over 120 pages are 50 events a page.
    EXPECT_EQ(pagerText(), u"1 / 120"_s);
    EXPECT_FALSE(view->findChild<QPushButton*>(u"auditReset"_s)->isVisibleTo(view));

    view->setPeriod(DateRange{QDate(2025, 11, 1), QDate(2025, 11, 30)});
    ASSERT_TRUE(settledAfter(1));
    const kvts::LoggedRequest sent = audits().back();
    EXPECT_EQ(sent.queryValue("from"), std::optional<std::string>("2025-11-01"));
    // The start goes out as a bare date, the end with the last second of its day, so that events
    // stamped during the 30th fall inside the period.
    EXPECT_EQ(sent.queryValue("to"), std::optional<std::string>("2025-11-30 23:59:59"));
    EXPECT_EQ(sent.queryValue("page"), std::optional<std::string>("1"));
    // The whole last day counts: the events of the 30th are there.
    EXPECT_TRUE(view->state().items().front().at("occurred_at").get<std::string>().starts_with("2025-11-30"));
    EXPECT_TRUE(view->findChild<QPushButton*>(u"auditReset"_s)->isVisibleTo(view));

    // Spaces alone are no search.
    auto* search = view->findChild<QLineEdit*>(u"auditSearch"_s);
    QTest::keyClicks(search, u"   "_s);
    // The spaces still cause a load, which this waits for; what must be missing from its request
    // is q.
    ASSERT_TRUE(settledAfter(2));
    EXPECT_EQ(audits().back().queryValue("q"), std::nullopt);

    view->resetFilters();
    ASSERT_TRUE(settledAfter(3));
    EXPECT_EQ(audits().back().queryValue("from"), std::nullopt);
    EXPECT_EQ(view->state().total(), 6000);
}

TEST_F(AuditTrailViewTest, TheHundredthPageIsTheLast)
{
    open();
    countAnswers();
    view->goToPage(100);
    ASSERT_TRUE(settledAfter(1));
    // The pager goes on telling the 120 pages that the events fill, while Next is off at page 100:
    // the limit is on the pages that can be reached, not on the number shown.
    EXPECT_EQ(pagerText(), u"100 / 120"_s);
    EXPECT_FALSE(view->findChild<QPushButton*>(u"auditNext"_s)->isEnabled());
    EXPECT_TRUE(view->findChild<QPushButton*>(u"auditPrevious"_s)->isEnabled());
    view->findChild<QPushButton*>(u"auditPrevious"_s)->click();
    ASSERT_TRUE(settledAfter(2));
    EXPECT_EQ(pagerText(), u"99 / 120"_s);
}

TEST_F(AuditTrailViewTest, ReversedAnswersLeaveTheLastPageAskedFor)
{
    open();
    countAnswers();
    // Page 2's answer is held back until page 3's has come.
    service().addDelay(path("/audit"), std::chrono::minutes(1), 1);
    view->goToPage(2);
    // The delay is meant for one request. Page 2's must be in the log before page 3 is asked for,
    // or the delay could fall on page 3's instead.
    ASSERT_TRUE(kvtest::runUntil([&] { return audits().size() == 2; }));
    view->goToPage(3);
    // Loading is over once page 3 has answered, although page 2's request is still open.
    ASSERT_TRUE(settledAfter(1));
    EXPECT_EQ(view->state().page(), 3);
    service().releaseDelays();
    ASSERT_TRUE(settledAfter(2));
    EXPECT_EQ(view->state().page(), 3);
    EXPECT_EQ(pagerText(), u"3 / 120"_s);
    // Ids count down from 6000, the newest first. Pages 1 and 2 take 100 events, 6000 to 5901, so
    // page 3 begins at 5900.
    EXPECT_EQ(view->state().items().front().at("id").get<int>(), 6000 - 100);
}

TEST_F(AuditTrailViewTest, AFailedPageKeepsThePageAndItsEventsAndSaysSo)
{
    open();
    countAnswers();
    // A copy, to compare with the state after the failed load.
    const Json firstEvent = view->state().items().front();
    view->toggle(audit::eventKey(firstEvent));
    service().forceStatus(path("/audit"), 503, 1);
    view->findChild<QPushButton*>(u"auditNext"_s)->click();
    ASSERT_TRUE(settledAfter(1));
    // The page number must go back with the events; left at 2, the pager would name a page whose
    // events are not the ones on show.
    EXPECT_EQ(view->state().page(), 1);
    EXPECT_EQ(pagerText(), u"1 / 120"_s);
    EXPECT_EQ(view->state().items().front(), firstEvent);
    EXPECT_NE(view->findChild<QWidget*>(u"auditDetail"_s), nullptr); // still unfolded
    // The auditError notice belongs to a first load with nothing to show. With events on show the
    // failure goes to the message bar instead.
    EXPECT_EQ(view->findChild<ErrorMessage*>(u"auditError"_s), nullptr);
    MessageBar* bar = MessageBar::current(view);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->text().contains(u"page 1"_s)) << bar->text().toStdString();

    // The next page that comes clears the message.
    view->findChild<QPushButton*>(u"auditNext"_s)->click();
    ASSERT_TRUE(settledAfter(2));
    EXPECT_EQ(view->state().page(), 2);
    EXPECT_TRUE(kvtest::runUntil([&] { return MessageBar::current(view) == nullptr; }));
}

TEST_F(AuditTrailViewTest, AFirstFailureIsTheNoticeWithARetry)
{
    // open() sets the token as well, but the forced status needs path() before open() sends the
    // first request.
    token = QString::fromStdString(seed().dossiers.at(0).publicToken);
    service().forceStatus(path("/audit"), 500, 1);
    // The wait inside open() is met by a failed load too: it asks for a request and for the end of
    // loading, not for events.
    open();
    auto* notice = view->findChild<ErrorMessage*>(u"auditError"_s);
    ASSERT_NE(notice, nullptr);
    notice->retryButton()->click();
    // countAnswers() is not connected here, so the wait is on the total that only a successful
    // retry brings.
    ASSERT_TRUE(kvtest::runUntil([&] { return view->state().total() == 6000; }));
    kvtest::drainEvents();
    EXPECT_TRUE(view->findChild<QWidget*>(u"auditContent"_s)->isVisible());
}

TEST_F(AuditTrailViewTest, TimesFollowTheUsersZone)
{
    open();
    const QString brussels = firstDates().front();
    EXPECT_EQ(brussels, u"01/12/2025 10:00"_s); // 09:00 UTC
    // In December Brussels is one hour ahead of UTC and New York five behind, so the event of
    // 09:00 UTC goes from 10:00 to 04:00.
    session->userTime().configure(u"America/New_York"_s);
    kvtest::drainEvents();
    EXPECT_EQ(firstDates().front(), u"01/12/2025 04:00"_s);
    EXPECT_TRUE(view->findChild<QLabel*>(u"auditZone"_s)->text().endsWith(u"America/New_York"_s));
}

// A language chosen while the trail is open words its header, its filters and what the
// answers filled in again, without asking the service again and keeping the filter chosen.
TEST_F(AuditTrailViewTest, ALanguageChangeWordsTheHeaderFiltersAndRowsAgain)
{
    open();
    const std::size_t asked = audits().size();
    AppLocale::instance().code.set(u"nl"_s);
    kvtest::drainEvents();
    EXPECT_EQ(view->findChild<QLabel*>(u"auditTitle"_s)->text(), Strings::of(u"audit.title"_s));
    EXPECT_EQ(view->findChild<QLineEdit*>(u"auditSearch"_s)->placeholderText(), Strings::of(u"audit.search_hint"_s));
    // This line carries the total from the answer and the user's zone, so it shows that texts
    // filled in by a load are worded again without another load.
    EXPECT_EQ(view->findChild<QLabel*>(u"auditZone"_s)->text(),
              Strings::plural(
                  u"audit.zone"_s, view->state().total(),
                  {{u"n"_s, QString::number(view->state().total())}, {u"zone"_s, session->userTime().zone.value()}}));
    EXPECT_EQ(audits().size(), asked);
    AppLocale::instance().code.set(u"fr"_s);
    kvtest::drainEvents();
    EXPECT_EQ(view->findChild<QLabel*>(u"auditTitle"_s)->text(), Strings::of(u"audit.title"_s));
}

// A theme chosen with the trail open: its header band is drawn again in the new theme's tint,
// from the events already there.
TEST_F(AuditTrailViewTest, AThemeChosenWhileOpenDrawsTheRowsAgain)
{
    open();
    const std::size_t asked = audits().size();
    // Looked up at each call, so that a band replaced by the redraw is not held on to.
    const auto band = [&] {
        const QList<QWidget*> bands = view->findChildren<QWidget*>(u"auditHeader"_s);
        return bands.isEmpty() ? nullptr : bands.last();
    };
    // With two themes in turn the second is a real change, whichever theme the window began with.
    for (const QString& theme : {u"encre"_s, u"papier"_s}) {
        useTheme(theme);
        kvtest::drainEvents();
        QColor tint = Palette::current().surfaceAlt();
        tint.setAlphaF(0.8);
        ASSERT_NE(band(), nullptr);
        EXPECT_TRUE(band()->styleSheet().contains(StyleRule::sheetColour(tint))) << theme.toStdString();
    }
    EXPECT_EQ(audits().size(), asked);
}

TEST_F(AuditTrailViewTest, AnEventUnfoldsItsChanges)
{
    open();
    // The sixth event changes a fiscal year.
    const Json event = view->state().items().at(5);
    // Guards the seed's order: were another event in sixth place, the texts expected below would
    // mean nothing.
    ASSERT_EQ(event.at("event"), "fiscalyear.updated");
    view->toggle(audit::eventKey(event));
    kvtest::drainEvents();
    auto* text = view->findChild<QLabel*>(u"auditDetailText"_s);
    ASSERT_NE(text, nullptr);
    // A changed field reads name : before → after, with ∅ where there was no value before.
    EXPECT_TRUE(text->text().contains(u"end_date : 2025-12-31 → 2026-06-30"_s));
    EXPECT_TRUE(text->text().contains(u"label : ∅ → 2025-26"_s));
    EXPECT_TRUE(text->text().contains(u"\"hash\""_s));
}

TEST_F(AuditTrailViewTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    open();
    view->toggle(audit::eventKey(view->state().items().at(5)));
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        window->resize(1280, 900);
        // Page 1 is loaded again for each theme, and the picture waits until that load is over.
        view->goToPage(1);
        kvtest::runUntil([&] { return !view->state().loading(); });
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/audit-wide-"_s + theme + u".png"_s);
        window->resize(719, 900);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/audit-719-"_s + theme + u".png"_s);
    }
}

} // namespace
