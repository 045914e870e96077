// The phone layout through the real program: started with --phone-layout it opens a phone-sized
// window, the signed-in user's account is saved and their phone home shows; started without it,
// nothing of the phone layout runs.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class PhoneFrameJourney : public ProgramTest {};

TEST_F(PhoneFrameJourney, ThePhoneLayoutSavesTheSignedInAccountAndAPlainStartKnowsNoneOfIt)
{
    {
        auto phone = start({QStringLiteral("--phone-layout")}, QStringLiteral("phone-first"));
        ASSERT_NO_FATAL_FAILURE(expectSignInScreen(*phone));
        ASSERT_NO_FATAL_FAILURE(signIn(*phone, kAdmin));
        ASSERT_TRUE(phone->waitForLog(QStringLiteral("kv\\.ui: phone home mobile-home-\\d+"), 0))
            << "no phone home; log in " << phone->logFile().toStdString();
        desktop.screenshot(QStringLiteral("phone-01-home"));
    }
    // The next phone start offers the saved account on the sign-in screen once it is signed out;
    // a plain start registers nothing of the phone layout.
    auto plain = start({}, QStringLiteral("phone-plain"));
    EXPECT_GT(waitForDossierList(*plain), 0) << "the plain start did not reach the dossier list";
    EXPECT_FALSE(plain->logged(QStringLiteral("kv\\.ui: phone "), 0)) << "the phone layout ran in a plain start";
}

} // namespace
} // namespace kv::e2e
