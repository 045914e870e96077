// The history views' small widgets: the filter select's all-entry, the period button and its
// clear button, and a revision tile's title, fold and revert button.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "features/books/ui/history_revision_tile.h"
#include "features/books/ui/history_widgets.h"
#include "kit/fields/select_field.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/wait.h"
#include "util/preferences.h"
#include "util/user_time.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Builds the real client chain (secret store, preferences, device identity, API client) that a
// revision tile has to be constructed with, though no test here sends a request. The members are
// initialised in the order they are declared, and each later one is built from earlier ones, so
// moving `api` or `identity` up would pass objects that do not exist yet.
class HistoryWidgetsTest : public ::testing::Test {
protected:
    // The expected texts are French, and the locale is one shared instance, so it is set again
    // before each test.
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:9"_s), prefs, store, identity, QString()};
};

TEST_F(HistoryWidgetsTest, TheFilterSelectShowsItsAllEntryForAnUnknownValue)
{
    FilterDropdown select(u"Tous les types"_s, 215);
    select.setOptions({{u"journals"_s, u"Journal"_s}, {u"accounts"_s, u"Compte"_s}});
    QSignalSpy changed(&select, &FilterDropdown::changed);

    // `vat_codes` is not among the two options, so the select falls back to the all-entry: no
    // shown value, and an invalid QVariant in the field.
    select.setCurrent(u"vat_codes"_s);
    EXPECT_FALSE(select.shown().has_value());
    EXPECT_FALSE(select.field()->value().isValid());
    // Choosing the all-entry that is shown already asks nothing.
    Q_EMIT select.field()->changeRequested(QVariant());
    // Covers `setCurrent` as well: neither it nor the repeated choice may emit.
    EXPECT_EQ(changed.count(), 0);

    Q_EMIT select.field()->changeRequested(QVariant(u"accounts"_s));
    ASSERT_EQ(changed.count(), 1);
    // `takeFirst` also empties the spy, so the count of 0 checked below covers only what follows.
    EXPECT_EQ(changed.takeFirst().at(0).value<std::optional<QVariant>>(), QVariant(u"accounts"_s));
    // Makes the requested value the current one; asking for it again is then no change.
    select.setCurrent(u"accounts"_s);
    Q_EMIT select.field()->changeRequested(QVariant(u"accounts"_s));
    EXPECT_EQ(changed.count(), 0);
    // Two options plus the all-entry, which comes first.
    EXPECT_EQ(select.field()->items().size(), 3);
    EXPECT_EQ(select.field()->items().front().label, u"Tous les types"_s);
}

TEST_F(HistoryWidgetsTest, ThePeriodButtonAndItsClearButton)
{
    PeriodButton period;
    // `isVisible()` is true only for a widget whose parents are shown too, so without this the
    // clear button would count as hidden even with a range set.
    period.show();
    QSignalSpy changed(&period, &PeriodButton::changed);
    EXPECT_EQ(period.button()->text(), u"Période"_s);
    EXPECT_FALSE(period.clearButton()->isVisible());
    period.setRange(DateRange{QDate(2025, 7, 1), QDate(2025, 7, 31)});
    EXPECT_EQ(period.button()->text(), u"01/07/2025 → 31/07/2025"_s);
    ASSERT_TRUE(period.clearButton()->isVisible());
    EXPECT_EQ(period.clearButton()->toolTip(), u"Effacer la période"_s);
    period.clearButton()->click();
    // Exactly one signal, from the click: `setRange` above emitted none.
    ASSERT_EQ(changed.count(), 1);
    // Clearing sends an empty optional, not a range with empty dates.
    EXPECT_FALSE(changed.takeFirst().at(0).value<std::optional<DateRange>>().has_value());
}

TEST_F(HistoryWidgetsTest, ATilesTitleFoldAndRevert)
{
    HistoryRevision bare;
    bare.subjectType = u"payroll_runs"_s;
    bare.subjectId = 42;
    RevisionTile plain(bare, api, DossierToken{u"AB"_s}, {}, true, UserTime::defaultZone());
    // The underscore becomes a blank and another blank follows; without a label, the id 42 is
    // shown as `#42`.
    EXPECT_EQ(plain.findChild<QLabel*>(u"subjectType"_s)->text(), u"payroll runs "_s);
    EXPECT_EQ(plain.findChild<ElidedLabel*>(u"subjectLabel"_s)->fullText(), u"#42"_s);
    EXPECT_FALSE(plain.expandable());
    EXPECT_FALSE(plain.findChild<QLabel*>(u"chevron"_s));
    // With no changes to unfold, the request is ignored and the tile stays folded.
    plain.setExpanded(true);
    EXPECT_FALSE(plain.expanded());
    EXPECT_FALSE(plain.revertButton()->isEnabled());
    EXPECT_EQ(plain.revertButton()->toolTip(), u"Ce changement ne peut pas être annulé."_s);

    HistoryRevision changed = bare;
    // Without an id there is no `#` text to fall back on, so the label is empty.
    changed.subjectId.reset();
    changed.canRevert = true;
    changed.version = 3;
    // One change with both values and one with no old value: false and true show as ✗ and ✓, while
    // the missing value shows as a dash that is not struck out.
    changed.changes = {HistoryChange{u"Actif"_s, Json(false), Json(true)},
                       HistoryChange{u"Ville"_s, std::nullopt, Json("Liège")}};
    RevisionTile tile(changed, api, DossierToken{u"AB"_s}, {}, false, UserTime::defaultZone());
    EXPECT_EQ(tile.findChild<ElidedLabel*>(u"subjectLabel"_s)->fullText(), QString());
    EXPECT_EQ(tile.findChild<ElidedLabel*>(u"changedFields"_s)->fullText(), u"Actif, Ville"_s);
    EXPECT_TRUE(tile.revertButton()->isEnabled());
    EXPECT_TRUE(tile.revertButton()->toolTip().isEmpty());
    tile.setExpanded(true);
    // Both lists follow the order of `changes`: index 0 is Actif, index 1 is Ville.
    const auto olds = tile.findChildren<QLabel*>(u"oldValue"_s);
    const auto news = tile.findChildren<QLabel*>(u"newValue"_s);
    ASSERT_EQ(olds.size(), 2);
    EXPECT_EQ(olds[0]->text(), u"✗"_s);
    EXPECT_TRUE(olds[0]->font().strikeOut());
    EXPECT_EQ(news[0]->text(), u"✓"_s);
    EXPECT_EQ(olds[1]->text(), u"-"_s);
    EXPECT_FALSE(olds[1]->font().strikeOut());
    EXPECT_EQ(tile.findChild<QLabel*>(u"version"_s)->text(), u"Version 3"_s);
}

} // namespace
