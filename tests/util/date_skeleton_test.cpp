/*
 * Formats one fixed day and time through every listed form and compares the text with literals for
 * French, Dutch, English and German. The date and the minute of the day go in separately, and each
 * form picks the parts it writes. A last check covers raising the first letter, which the French
 * and Dutch day and month names need at the start of a line.
 */
#include <gtest/gtest.h>

#include "util/date_skeleton.h"

using kv::DateSkeleton;

namespace {

// Every form in the four interface languages, on Tuesday 15 October 2024 at 09:05.
TEST(DateSkeleton, WritesEachFormInEachLanguage)
{
    const QDate day(2024, 10, 15);
    // Minutes since midnight: 9 * 60 + 5 = 545. The hour form j drops the 5, while Hm keeps it.
    const int at = 9 * 60 + 5;
    struct C {
        DateSkeleton form;
        const char* fr;
        const char* nl;
        const char* en;
        const char* de;
    } cases[] = {
        {DateSkeleton::yMMMMEEEEd, "mardi 15 octobre 2024", "dinsdag 15 oktober 2024", "Tuesday, October 15, 2024",
         "Dienstag, 15. Oktober 2024"},
        {DateSkeleton::yMMMM, "octobre 2024", "oktober 2024", "October 2024", "Oktober 2024"},
        {DateSkeleton::MMMd, "15 oct.", "15 okt.", "Oct 15", "15. Okt."},
        {DateSkeleton::yMMMd, "15 oct. 2024", "15 okt. 2024", "Oct 15, 2024", "15. Okt. 2024"},
        {DateSkeleton::E, "mar.", "di", "Tue", "Di."},
        {DateSkeleton::j, "09 h", "09", "9 AM", "09 Uhr"},
        {DateSkeleton::Hm, "09:05", "09:05", "09:05", "09:05"},
        {DateSkeleton::MMMEd, "mar. 15 oct.", "di 15 okt.", "Tue, Oct 15", "Di., 15. Okt."},
        {DateSkeleton::yMMMEd, "mar. 15 oct. 2024", "di 15 okt. 2024", "Tue, Oct 15, 2024", "Di., 15. Okt. 2024"},
        {DateSkeleton::yMd, "15/10/2024", "15/10/2024", "10/15/2024", "15.10.2024"},
    };
    for (const auto& c : cases) {
        const auto text = [&](const char* tag) {
            return kv::formatSkeleton(QLocale(QString::fromLatin1(tag)), c.form, day, at).toStdString();
        };
        EXPECT_EQ(text("fr_BE"), c.fr);
        EXPECT_EQ(text("nl_BE"), c.nl);
        EXPECT_EQ(text("en"), c.en);
        EXPECT_EQ(text("de"), c.de);
    }
}

TEST(DateSkeleton, CapitalizesOnlyTheFirstLetter)
{
    EXPECT_EQ(kv::capitalizedFirst(QStringLiteral("mardi 15 octobre")), QStringLiteral("Mardi 15 octobre"));
    // An empty text has no first letter to raise and must come back empty.
    EXPECT_EQ(kv::capitalizedFirst(QString()), QString());
}

} // namespace
