// The corporate-tax done marks: per dossier and fiscal year, kept across a restart.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/vat/logic/biztax_done_marks.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

TEST(BiztaxDoneMarks, KeptPerDossierAndYearAcrossARestart)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"preferences.json"_s);
    {
        Preferences store(file);
        BiztaxDoneMarks first(store, DossierToken{u"tokA"_s}, 7);
        first.toggle(u"1001"_s);
        first.toggle(u"1002"_s, true);
        first.toggle(u"1001"_s, true); // already ticked: stays once
        BiztaxDoneMarks otherYear(store, DossierToken{u"tokA"_s}, 8);
        otherYear.toggle(u"9999"_s);
        BiztaxDoneMarks otherDossier(store, DossierToken{u"tokB"_s}, 7);
        otherDossier.toggle(u"1003"_s);
        otherDossier.toggle(u"1003"_s); // flipped back off
    }
    Preferences reopened(file);
    BiztaxDoneMarks again(reopened, DossierToken{u"tokA"_s}, 7);
    // A tick after the restart adds to the stored ones instead of replacing them.
    again.toggle(u"2000"_s);
    EXPECT_EQ(again.keys(), (QStringList{u"1001"_s, u"1002"_s, u"2000"_s}));
    EXPECT_EQ(BiztaxDoneMarks(reopened, DossierToken{u"tokA"_s}, 7).keys(), again.keys());
    EXPECT_EQ(BiztaxDoneMarks::storeKey(DossierToken{u"tokA"_s}, 7), u"biztax_done_tokA_7"_s);

    EXPECT_TRUE(BiztaxDoneMarks(reopened, DossierToken{u"tokB"_s}, 7).keys().isEmpty());
    EXPECT_EQ(BiztaxDoneMarks(reopened, DossierToken{u"tokA"_s}, 8).keys(), QStringList{u"9999"_s});

    // A reset leaves the key with an empty list.
    again.reset();
    EXPECT_EQ(reopened.value(u"biztax_done_tokA_7"_s), nlohmann::ordered_json::array());
}

} // namespace
