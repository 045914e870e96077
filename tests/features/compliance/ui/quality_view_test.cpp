// The data-quality tab against the in-process test service: the checks as the service words
// them (an unknown code among them, in words of its own), a detail unfolded that stays unfolded across a rerun, a
// check leading to its tab, and the duplicate pairs whose Close after a settled pair reruns
// the report while a click beside the dialog does not; with KV_SHOT_DIR set, pictures in a
// light and a dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "features/compliance/ui/duplicate_pairs_dialog.h"
#include "features/compliance/ui/quality_view.h"
#include "features/compliance/ui/signed_in_screen_test.h"
#include "features/documents/logic/document_pair_resolver.h"
#include "kit/controls/live_results.h"
#include "kit/controls/small_controls.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/documents.h"
#include "shell/feature_registry.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class QualityViewTest : public kvtest::SignedInScreenTest {
protected:
    void SetUp() override
    {
        SignedInScreenTest::SetUp();
        FeatureRegistry::attach(window.get(), &registry);
    }
    void TearDown() override
    {
        FeatureRegistry::attach(window.get(), nullptr);
        SignedInScreenTest::TearDown();
    }

    // The third dossier holds the seeded look-alike documents.
    void open(std::size_t dossier = 2)
    {
        token = QString::fromStdString(seed().dossiers.at(dossier).publicToken);
        const auto company = kvtest::run(api->companies().company(DossierToken{token}));
        ASSERT_TRUE(company.value.has_value());
        view = new QualityView(*api, *company.value, u"Europe/Brussels"_s,
                               [this](const QString& tab) { openedTabs << tab; });
        show(view);
        ASSERT_TRUE(settled());
    }
    bool settled()
    {
        const bool ok = kvtest::runUntil([&] { return view->query().value().has_value() && !view->query().loading(); });
        kvtest::drainEvents();
        return ok;
    }
    std::size_t reportLoads() { return service().requestsTo(path("/quality")).size(); }
    std::string path(const std::string& tail) const { return "/v1/companies/" + token.toStdString() + tail; }
    QWidget* card(const QString& code) { return view->findChild<QWidget*>(u"qualityCheck_"_s + code); }
    QPushButton* button(const QString& code, const QString& name)
    {
        QWidget* c = card(code);
        return c ? c->findChild<QPushButton*>(name) : nullptr;
    }
    DuplicatePairsDialog* pairsDialog()
    {
        DuplicatePairsDialog* dialog = kvtest::topmostOf<DuplicatePairsDialog>(window.get(), nav);
        if (dialog)
            kvtest::runUntil([&] { return dialog->pairs().has_value() || dialog->error().has_value(); });
        kvtest::drainEvents();
        return dialog;
    }
    // The resolver answers as told, after declaring the pair distinct on the service when it
    // says so.
    void provideResolver(std::optional<DocumentPairResolver::Answer> answer)
    {
        registry.provide(DocumentPairResolver{
            [this, answer](QObject*, ApiClient& client, Company company, ImportedDocument a,
                           DuplicateCandidate b) -> QCoro::Task<std::optional<DocumentPairResolver::Answer>> {
                compared.emplace_back(a.id, b.id);
                if (answer && answer->dismissed)
                    co_await client.documents().dismissDocumentDuplicate(company.token(), a.id, b.id);
                co_return answer;
            }});
    }

    FeatureRegistry registry;
    QualityView* view = nullptr;
    QString token;
    QStringList openedTabs;
    std::vector<std::pair<std::int64_t, std::int64_t>> compared;
};

TEST_F(QualityViewTest, ChecksAsTheServiceWordsThemAndWhereTheyLead)
{
    open();
    const QualityReport& report = *view->query().value();
    ASSERT_EQ(report.checks.size(), 24u);
    // The unknown code reads as a check of the service's, leads nowhere and takes no click.
    ASSERT_NE(card(u"ledger_gaps"_s), nullptr);
    QStringList texts;
    for (const QLabel* label : card(u"ledger_gaps"_s)->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(u"Autre contrôle du service"_s)) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(u"1 point signalé par ce contrôle."_s)) << texts.join(u'|').toStdString();
    EXPECT_EQ(button(u"ledger_gaps"_s, u"qualityAction"_s), nullptr);
    QTest::mouseClick(card(u"ledger_gaps"_s), Qt::LeftButton);
    EXPECT_TRUE(openedTabs.isEmpty());
    // A check with only a year and a date has nothing to unfold.
    EXPECT_EQ(button(u"depreciations_unbooked"_s, u"qualityDetailToggle"_s), nullptr);
    // The hint carries the count and the detail's unmatched.
    EXPECT_EQ(card(u"bank_pending"_s)->findChild<QLabel*>(u"qualityHint"_s)->text(),
              u"4 mouvements à traiter, dont 1 sans proposition de rapprochement."_s);

    button(u"bank_balance_mismatch"_s, u"qualityAction"_s)->click();
    QTest::mouseClick(card(u"depreciations_unbooked"_s), Qt::LeftButton);
    EXPECT_EQ(openedTabs, (QStringList{u"bank"_s, u"fixed_assets"_s}));

    view->setFilter(quality::Filter::ok);
    kvtest::drainEvents();
    EXPECT_EQ(card(u"bank_pending"_s), nullptr);
    EXPECT_NE(card(u"recurring_entries_due"_s), nullptr);
}

// A theme chosen with the view open: the cards are made again in its colours, from the report
// already there (they kept the former theme's surface, white cards on a dark page).
TEST_F(QualityViewTest, AThemeChosenWhileOpenRecoloursTheCards)
{
    open();
    const std::size_t loads = reportLoads();
    const auto card = [&] {
        return view->findChild<LiveResultsBase*>(u"qualityResults"_s)
            ->bodyWidget()
            ->findChild<QWidget*>(u"qualityCheck_bank_pending"_s);
    };
    for (const QString& theme : {u"encre"_s, u"papier"_s}) {
        useTheme(theme);
        kvtest::drainEvents();
        ASSERT_NE(card(), nullptr);
        EXPECT_TRUE(card()->styleSheet().contains(StyleRule::sheetColour(Palette::current().surface())))
            << theme.toStdString() << ": " << card()->styleSheet().toStdString();
    }
    EXPECT_EQ(reportLoads(), loads) << "the report is not asked for again";
}

// A change of language with the view open: its title, its summary and its checks follow,
// without the report being asked for again.
TEST_F(QualityViewTest, TheOpenViewFollowsTheLanguage)
{
    AppLocale::instance().set(u"fr"_s);
    open();
    const std::size_t loads = reportLoads();
    const auto title = [&] { return view->findChild<QLabel*>(u"qualityTitle"_s)->text(); };
    // The rows now on screen (those they replace may linger until deleted).
    const auto rows = [&] { return view->findChild<LiveResultsBase*>(u"qualityResults"_s)->bodyWidget(); };
    const auto hint = [&](const QString& code) {
        return rows()->findChild<QWidget*>(u"qualityCheck_"_s + code)->findChild<QLabel*>(u"qualityHint"_s)->text();
    };
    ASSERT_EQ(title(), Strings::in(u"fr"_s, u"quality.title"_s));
    for (const QString& language : {u"nl"_s, u"de"_s, u"fr"_s}) {
        AppLocale::instance().set(language);
        kvtest::drainEvents();
        EXPECT_EQ(title(), Strings::in(language, u"quality.title"_s)) << language.toStdString();
        EXPECT_EQ(hint(u"ledger_gaps"_s), Strings::pluralIn(language, u"quality.hint_unknown"_s, 1, {{u"n"_s, u"1"_s}}))
            << language.toStdString();
        const QualityReport& report = *view->query().value();
        const QString score = Strings::pluralIn(
            language, u"quality.summary_score"_s, report.score,
            {{u"score"_s, QString::number(report.score)}, {u"total"_s, QString::number(report.total)}});
        QStringList shown;
        for (const QLabel* label : rows()->findChildren<QLabel*>())
            shown << label->text();
        EXPECT_TRUE(shown.contains(score)) << score.toStdString();
    }
    AppLocale::instance().set(u"fr"_s);
    EXPECT_EQ(reportLoads(), loads) << "the texts are made again from the report on screen";
}

TEST_F(QualityViewTest, AnUnfoldedDetailStaysUnfoldedAcrossARerun)
{
    open();
    button(u"invoice_lines_without_vat_code"_s, u"qualityDetailToggle"_s)->click();
    kvtest::drainEvents();
    const auto samples = [&] {
        QStringList lines;
        if (QWidget* c = card(u"invoice_lines_without_vat_code"_s))
            for (QLabel* l : c->findChildren<QLabel*>(u"qualitySample"_s))
                lines << l->text();
        return lines;
    };
    ASSERT_EQ(samples().size(), 2);
    EXPECT_TRUE(samples().front().startsWith(u"VEN 12 · "_s));
    EXPECT_TRUE(samples().front().endsWith(u" · 05/03/2024"_s));

    const std::size_t before = reportLoads();
    view->findChild<QPushButton*>(u"qualityRerun"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return reportLoads() == before + 1; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(view->expanded().contains(u"invoice_lines_without_vat_code"_s));
    EXPECT_EQ(samples().size(), 2);
}

// The list is made again at each unfold: the one who pressed the toggle, far down the list,
// stays where they were and keeps the keyboard on it, never sent through every control of the
// old list to the sidebar.
TEST_F(QualityViewTest, AnUnfoldKeepsTheListWhereItWasAndTheKeyboardOnTheToggle)
{
    open();
    auto* scroll = view->findChild<QScrollArea*>(u"qualityScroll"_s);
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // The detailed check lowest in the list.
    QString code;
    for (QPushButton* toggle : view->findChildren<QPushButton*>(u"qualityDetailToggle"_s))
        for (QWidget* w = toggle; w; w = w->parentWidget())
            if (w->objectName().startsWith(u"qualityCheck_"_s)) {
                const QString mine = w->objectName().mid(13);
                if (code.isEmpty() || w->mapTo(view, QPoint()).y() > card(code)->mapTo(view, QPoint()).y())
                    code = mine;
                break;
            }
    ASSERT_FALSE(code.isEmpty());
    QStringList leftTo;
    const kvtest::ScopedConnection listening =
        QObject::connect(qApp, &QApplication::focusChanged, view, [&](QWidget*, QWidget* now) {
            if (now && !view->isAncestorOf(now))
                leftTo << now->objectName();
        });
    for (const bool unfold : {true, false}) {
        SCOPED_TRACE(unfold ? "unfold" : "fold");
        QPushButton* toggle = button(code, u"qualityDetailToggle"_s);
        scroll->ensureWidgetVisible(toggle);
        toggle->setFocus(Qt::TabFocusReason);
        kvtest::drainEvents();
        const int at = bar->value();
        ASSERT_GT(at, 0);
        QTest::keyClick(toggle, Qt::Key_Space);
        kvtest::drainEvents();
        EXPECT_EQ(view->expanded().contains(code), unfold);
        EXPECT_EQ(bar->value(), at);
        EXPECT_EQ(QApplication::focusWidget(), button(code, u"qualityDetailToggle"_s));
        EXPECT_EQ(leftTo, QStringList{});
    }
}

TEST_F(QualityViewTest, TheReportRerunsAfterASettledPairClosedWithCloseOnly)
{
    open();
    // Beside the dialog after a settled pair: no rerun.
    provideResolver(DocumentPairResolver::Answer{.dismissed = true});
    std::size_t loads = reportLoads();
    button(u"document_duplicates"_s, u"qualityAction"_s)->click();
    DuplicatePairsDialog* dialog = pairsDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->pairs()->size(), 4u);
    QStringList scores;
    for (QWidget* row : dialog->findChildren<QWidget*>(QRegularExpression(u"^pairRow"_s)))
        scores << row->findChild<StatusBadge*>(u"pairScore"_s)->label();
    EXPECT_EQ(scores,
              (QStringList{u"Similarité 100 %"_s, u"Similarité 90 %"_s, u"Similarité 89 %"_s, u"Similarité 0 %"_s}));
    dialog->findChild<QWidget*>(u"pairRow3"_s)->findChild<QPushButton*>(u"pairCompare"_s)->click();
    ASSERT_TRUE(
        kvtest::runUntil([&] { return dialog->changed() && dialog->pairs() && dialog->pairs()->size() == 3u; }));
    nav->pop(); // the veil
    kvtest::drainEvents();
    EXPECT_EQ(reportLoads(), loads);

    // Closed by its button after nothing happened: no rerun either.
    provideResolver(std::nullopt);
    QTest::mouseClick(card(u"document_duplicates"_s), Qt::LeftButton);
    dialog = pairsDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QWidget*>(u"pairRow0"_s)->findChild<QPushButton*>(u"pairCompare"_s)->click();
    kvtest::drainEvents();
    EXPECT_FALSE(dialog->changed());
    kvtest::topmostOf<AlertDialog>(window.get(), nav)->findChild<QPushButton*>(u"pairsClose"_s)->click();
    kvtest::drainEvents();
    EXPECT_EQ(reportLoads(), loads);

    // A merge, then Close: the report runs again.
    provideResolver(DocumentPairResolver::Answer{.merged = MergeResult{}});
    button(u"document_duplicates"_s, u"qualityAction"_s)->click();
    dialog = pairsDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QWidget*>(u"pairRow0"_s)->findChild<QPushButton*>(u"pairCompare"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->changed(); }));
    kvtest::topmostOf<AlertDialog>(window.get(), nav)->findChild<QPushButton*>(u"pairsClose"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return reportLoads() == loads + 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(compared.size(), 3u);
}

TEST_F(QualityViewTest, AFailedPairsLoadOffersARetry)
{
    open();
    service().forceStatus(path("/quality/duplicates"), 500, 1);
    button(u"document_duplicates"_s, u"qualityAction"_s)->click();
    DuplicatePairsDialog* dialog = pairsDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->error().has_value());
    EXPECT_TRUE(dialog->refreshButton()->isEnabled());
    auto* error = dialog->findChild<ErrorMessage*>(u"pairsError"_s);
    ASSERT_NE(error, nullptr);
    error->retryButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->pairs().has_value(); }));
    EXPECT_EQ(dialog->pairs()->size(), 4u);
}

TEST_F(QualityViewTest, ADossierNotCheckedIsRedAtNoughtOfNought)
{
    std::size_t other = 0;
    for (std::size_t i = 0; i < seed().dossiers.size(); ++i)
        if (seed().dossiers[i].countryPack != "BE")
            other = i;
    open(other);
    EXPECT_EQ(view->query().value()->total, 0);
    auto* empty = view->findChild<QLabel*>(u"qualityFilterEmpty"_s);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(view->findChild<QLabel*>(u"qualityOpenLine"_s)->text(), u"Tous les points de contrôle sont au vert."_s);
}

// A report is the service's to fill: thousands of checks make the first hundred cards, the
// open ones first, and a line counts the rest; the filter still counts them all.
TEST_F(QualityViewTest, AReportOfThousandsOfChecksShowsTheFirstCardsAndCountsTheRest)
{
    Json checks = Json::array();
    for (int i = 0; i < 2500; ++i)
        checks.push_back(
            Json{{"code", "extra_" + std::to_string(i)}, {"severity", i % 2 == 0 ? "warning" : "ok"}, {"count", 1}});
    token = QString::fromStdString(seed().dossiers.at(2).publicToken);
    service().forceAnswer(path("/quality"),
                          {.status = 200, .body = Json{{"score", 1250}, {"total", 2500}, {"checks", checks}}}, 1);
    open();
    ASSERT_EQ(view->query().value()->checks.size(), 2500u);
    const auto cards = [this] {
        qsizetype n = 0;
        for (const QWidget* w : view->findChildren<QWidget*>())
            n += w->objectName().startsWith(u"qualityCheck_extra_"_s) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(cards(), qsizetype(quality::kMostCards));
    EXPECT_NE(card(u"extra_198"_s), nullptr) << "the open checks come first";
    EXPECT_EQ(card(u"extra_1"_s), nullptr);
    const auto* more = view->findChild<QLabel*>(u"qualityMoreChecks"_s);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), u"… et 2400 autres points de contrôle"_s);

    view->setFilter(quality::Filter::ok);
    kvtest::drainEvents();
    EXPECT_EQ(cards(), qsizetype(quality::kMostCards));
    EXPECT_NE(card(u"extra_1"_s), nullptr);
    EXPECT_EQ(view->findChild<QLabel*>(u"qualityMoreChecks"_s)->text(), u"… et 1150 autres points de contrôle"_s);
}

TEST_F(QualityViewTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    open();
    provideResolver(std::nullopt);
    // The first card, so the picture holds its samples.
    button(u"invoice_lines_without_vat_code"_s, u"qualityDetailToggle"_s)->click();
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        view->query().run();
        ASSERT_TRUE(settled());
        kvtest::savePicture(window->grab(), dir + u"/quality-detail-"_s + theme + u".png"_s);
        button(u"document_duplicates"_s, u"qualityAction"_s)->click();
        ASSERT_NE(pairsDialog(), nullptr);
        kvtest::savePicture(window->grab(), dir + u"/quality-pairs-"_s + theme + u".png"_s);
        kvtest::topmostOf<AlertDialog>(window.get(), nav)->findChild<QPushButton*>(u"pairsClose"_s)->click();
        kvtest::drainEvents();
    }
}

} // namespace
