// The texts and the mark of a document's warning about its third party.
#include <gtest/gtest.h>

#include <QImage>

#include "features/documents/ui/third_party_warning.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Compares whole sentences from thirdPartyWarningMessage with the expected text for a code, an
// optional date and the current language, then checks that ThirdPartyWarningIcon shows the same
// sentence as its tooltip and paints something. The language is shared by the whole process, so
// each case sets it before asking for the text, and both tests put English back at the end.
TEST(ThirdPartyWarningText, ByCodeAndDate)
{
    AppLocale::instance().code.set(u"en"_s);
    // A late hour in UTC stays the day the service sent, whatever the user's zone.
    const QDateTime lateInMay(QDate(2025, 5, 31), QTime(23, 30), Qt::UTC);
    // The date's form follows the language: 31/05/2025 in English, 31-05-2025 in Dutch, 31.05.2025
    // in German. A missing date is replaced by words in the same sentence.
    struct Case {
        QString language;
        ThirdPartyWarning warning;
        QString want;
    } cases[] = {
        {u"en"_s,
         {u"source_deleted"_s, lateInMay},
         u"Deleted in Brevalund on 31/05/2025: the entry is kept, it is up to you to decide whether to reverse it"_s},
        {u"en"_s,
         {u"vat_invalid_zero_rated"_s, lateInMay},
         u"Sale at 0 % VAT: the customer's VAT number is no longer valid at VIES (31/05/2025)"_s},
        {u"en"_s,
         {u"third_party_inactive"_s, lateInMay},
         u"Company inactive since 31/05/2025: check the invoicing (exempt VAT, intra-EU…)"_s},
        // Any other code speaks of an inactive party.
        {u"en"_s,
         {u"something_new"_s, std::nullopt},
         u"Company inactive since unknown date: check the invoicing (exempt VAT, intra-EU…)"_s},
        {u"fr"_s,
         {u"third_party_inactive"_s, std::nullopt},
         u"Entreprise inactive depuis le date inconnue : vérifiez la facturation (TVA exonérée, intracom…)"_s},
        {u"nl"_s,
         {u"source_deleted"_s, lateInMay},
         u"Verwijderd in Brevalund op 31-05-2025: de boeking blijft bewaard, u beslist zelf of ze tegengeboekt moet worden"_s},
        {u"de"_s,
         {u"vat_invalid_zero_rated"_s, lateInMay},
         u"Verkauf mit 0 % MwSt.: die USt-IdNr. des Kunden ist im MIAS nicht mehr gültig (31.05.2025)"_s},
    };
    for (const Case& c : cases) {
        AppLocale::instance().code.set(c.language);
        EXPECT_EQ(thirdPartyWarningMessage(c.warning), c.want) << c.warning.code.toStdString();
    }
    AppLocale::instance().code.set(u"en"_s);
}

TEST(ThirdPartyWarningMark, AmberIconWithTheMessageAsTooltip)
{
    AppLocale::instance().code.set(u"en"_s);
    const ThirdPartyWarning warning{u"source_deleted"_s, QDateTime(QDate(2025, 1, 2), QTime(0, 0))};
    ThirdPartyWarningIcon icon(warning);
    // Without a size argument the icon is 16 pixels square.
    EXPECT_EQ(icon.size(), QSize(16, 16));
    EXPECT_EQ(icon.toolTip(), thirdPartyWarningMessage(warning));
    AppLocale::instance().code.set(u"fr"_s);
    // The icon was built in English, so this shows that its tooltip follows a later change of
    // language.
    EXPECT_EQ(icon.toolTip(), thirdPartyWarningMessage(warning));
    EXPECT_TRUE(icon.toolTip().startsWith(u"Supprimé dans Brevalund le 02/01/2025"_s));
    AppLocale::instance().code.set(u"en"_s);

    ThirdPartyWarningIcon large(warning, 20);
    EXPECT_EQ(large.sizeHint(), QSize(20, 20));
    const QImage drawn = large.grab().toImage();
    bool inked = false;
    // Stops at the first pixel that is neither fully transparent nor the window's background
    // colour. An icon that painted nothing would leave inked false, whichever of the two the grab
    // is filled with.
    for (int y = 0; y < drawn.height() && !inked; ++y)
        for (int x = 0; x < drawn.width() && !inked; ++x)
            inked = qAlpha(drawn.pixel(x, y)) > 0 && drawn.pixelColor(x, y) != large.palette().window().color();
    EXPECT_TRUE(inked) << "the mark draws something";
}

} // namespace
