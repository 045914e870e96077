/*
 * Checks what the small controls work out from their input: initials and colours from names, a
 * flag or a text tile from a country code, an E.164 number from typed text. Many cases call static
 * helpers or read a control that is never shown; the phone cases edit the field's inner editor and
 * follow its changed signal. The last test puts many of the controls on one page and saves a
 * picture per theme, only when a picture directory is set. It changes the palette of the
 * process-wide ThemeHub and puts the former one back at the end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/controls/bank_badge.h"
#include "kit/controls/party_avatar.h"
#include "kit/controls/user_avatar.h"
#include "kit/fields/phone_field.h"
#include "kit/icons/brand_logo.h"
#include "kit/icons/country_flag.h"
#include "kit/icons/intra_eu_vat_badge.h"
#include "session/party_logos.h"
#include "support/phone_examples.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "theme/palette.h"
#include "tiny_http_server.h"

using namespace kv;

namespace {

// Keeps a missing name apart from an empty one: null gives nullopt, "" gives an empty string. The
// text is read as UTF-8 because the tables hold accented letters.
std::optional<QString> s(const char* text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

TEST(PartyAvatar, Initials)
{
    // Legal forms are left out in either letter case and at either end, so "NV" alone leaves
    // nothing and gives "?". Two words give a letter each, while a single word gives its first
    // two, as in "Colruyt" to CO. The apostrophe does not split a word and a lone "&" is not one,
    // so "O'Neil & Sons" gives OS.
    struct C {
        const char* name;
        const char* want;
    } cases[] = {
        {"SPRL Dupont Frères", "DF"},
        {"sa Atelier Lumière bvba", "AL"},
        {"!!! ...", "?"},
        {nullptr, "?"},
        {"Colruyt", "CO"},
        {"  jean   dupont ", "JD"},
        {"O'Neil & Sons", "OS"},
        {"ÉCOLE", "ÉC"},
        {"NV", "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PartyAvatar::initials(s(c.name)), QString::fromUtf8(c.want)) << (c.name ? c.name : "(none)");
}

TEST(PartyAvatar, ColourIsStableAcrossCaseAndBlanks)
{
    // Letter case and outer blanks must drop out before the colour is computed, otherwise one
    // party would change colour with the way its name was typed.
    EXPECT_EQ(PartyAvatar::colorOf(s("Dupont SA")), PartyAvatar::colorOf(s("  dupont sa ")));
    EXPECT_EQ(PartyAvatar::colorOf(std::nullopt), QColor::fromRgba(0xFF6366F1));
    // "a" is 97: 97 % 10 = 7.
    EXPECT_EQ(PartyAvatar::colorOf(s("A")), QColor::fromRgba(0xFF14B8A6));
}

TEST(PartyAvatar, FailedLogoKeepsInitials)
{
    PartyLogos logos;
    PartyLogos::Fetch fetch = [](QString) -> QCoro::Task<std::vector<Json>> {
        // The row's id is the number 1, while the avatar below is built with the text "1".
        co_return std::vector<Json>{Json{{"id", 1}, {"name", "Dupont"}, {"url", "http://127.0.0.1:9/none.png"}}};
    };
    // Built before the logos are fetched, so the avatar has to follow the store's later changes;
    // the store is declared first and outlives it.
    PartyAvatar avatar(QStringLiteral("Dupont"), QStringLiteral("1"), 32, &logos);
    kvtest::run(logos.ensure(fetch, QStringLiteral("d")));
    kvtest::drainEvents();
    EXPECT_FALSE(avatar.showsLogo());
}

TEST(UserAvatar, InitialsAndTint)
{
    const auto user = [](const char* name, const char* email) {
        CurrentUser u;
        u.name = QString::fromUtf8(name);
        u.email = QString::fromUtf8(email);
        return u;
    };
    EXPECT_EQ(UserAvatar::initialsOf(nullptr), QStringLiteral("\u00b7"));
    const CurrentUser blank = user("", "");
    EXPECT_EQ(UserAvatar::initialsOf(&blank), QStringLiteral("\u00b7"));
    EXPECT_EQ(UserAvatar::tintOf(&blank), QColor::fromRgba(0xFF0369A1));
    EXPECT_EQ(UserAvatar::tintOf(nullptr), QColor::fromRgba(0xFF0369A1));
    // A user's single word gives one letter, unlike a party's, which gives two. With three words
    // the first and the last count, so "Anne Marie Dupont" gives AD.
    const CurrentUser one = user("madonna", "m@x.be");
    EXPECT_EQ(UserAvatar::initialsOf(&one), QStringLiteral("M"));
    const CurrentUser three = user(" Anne  Marie Dupont ", "");
    EXPECT_EQ(UserAvatar::initialsOf(&three), QStringLiteral("AD"));
    // A name without any letter counts as no name, and the e-mail supplies the initial.
    const CurrentUser symbols = user("(( ))", "zoe@example.com");
    EXPECT_EQ(UserAvatar::initialsOf(&symbols), QStringLiteral("Z"));
    // Sum of "ab" = 195, 195 % 6 = 3.
    const CurrentUser ab = user("Whoever", "ab");
    EXPECT_EQ(UserAvatar::tintOf(&ab), QColor::fromRgba(0xFFB45309));
}

TEST(CountryFlag, CodesAndFallbackTile)
{
    // Codes are trimmed and matched in any letter case. An empty fallback text stands both for a
    // known country and for an empty code; "zz" has the right length but no flag, so it is written
    // out like "b" and "bel".
    EXPECT_EQ(CountryFlag(QStringLiteral(" BE "), 24).fallbackText(), QString());
    EXPECT_EQ(CountryFlag(QStringLiteral("fr"), 24).fallbackText(), QString());
    EXPECT_EQ(CountryFlag(QStringLiteral("b"), 24).fallbackText(), QStringLiteral("B"));
    EXPECT_EQ(CountryFlag(QStringLiteral("bel"), 24).fallbackText(), QStringLiteral("BEL"));
    EXPECT_EQ(CountryFlag(QString(), 24).fallbackText(), QString());
    EXPECT_EQ(CountryFlag(QStringLiteral("zz"), 24).fallbackText(), QStringLiteral("ZZ"));
    EXPECT_EQ(flagRenderer(QStringLiteral("../x")), nullptr);
    // The height is three quarters of the width: 24 x 3 / 4 = 18.
    EXPECT_EQ(CountryFlag(QStringLiteral("be"), 24).sizeHint(), QSize(24, 18));
}

// A number that is not valid at VIES keeps the badge's place: only its colour and opacity go.
TEST(IntraEuVatBadge, AnInvalidNumberIsGreyedAndFadedAtTheSameSize)
{
    // Painting on a transparent image leaves only the badge's own alpha in each pixel, and using
    // the same origin and width for both states lets them be compared pixel by pixel.
    const auto picture = [](bool valid) {
        QImage image(QSize(18, 14), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintIntraEuVatBadge(p, QPointF(0, 0), 18, valid);
        return image;
    };
    EXPECT_EQ(IntraEuVatBadge(true, 18).sizeHint(), IntraEuVatBadge(false, 18).sizeHint());
    EXPECT_EQ(IntraEuVatBadge(false, 16).sizeHint(), QSize(16, 12));
    const QImage valid = picture(true);
    const QImage faded = picture(false);
    int coloured = 0;
    for (int y = 0; y < valid.height(); ++y)
        for (int x = 0; x < valid.width(); ++x) {
            const QColor v = valid.pixelColor(x, y);
            const QColor f = faded.pixelColor(x, y);
            coloured += v.hsvSaturation() > 80;
            // Grey means equal channels; the small tolerance takes up rounding.
            EXPECT_LT(std::abs(f.red() - f.blue()), 3) << x << "," << y;
            // An opaque pixel of the valid badge, alpha 255, allows int(114.75) + 1 = 115 in the
            // faded one; the extra 1 is for rounding.
            EXPECT_LE(f.alpha(), int(v.alpha() * 0.45) + 1) << x << "," << y;
        }
    // More than 126 of the 252 pixels must be clearly coloured. Without this check two blank
    // pictures would pass the comparisons above.
    EXPECT_GT(coloured, valid.width() * valid.height() / 2);
}

TEST(PhoneField, ReportsE164AndFollowsTheCountry)
{
    InternationalPhoneField field(std::nullopt, QStringLiteral("BE"));
    std::optional<QString> lastNumber;
    QString lastCode;
    int reports = 0;
    QObject::connect(&field, &InternationalPhoneField::changed, &field, [&](std::optional<QString> n, QString c) {
        lastNumber = n;
        lastCode = c;
        ++reports;
    });
    // Each text goes whole into an emptied editor, but the field is the same one throughout, so
    // its country carries over from one call to the next.
    const auto type = [&](const QString& text) {
        field.editor()->clear();
        field.editor()->setFocus();
        field.editor()->insert(text); // insert emits textEdited, as typing does
    };

    // The separators are dropped and the leading 0 gives way to the prefix of the current country,
    // +32.
    type(QStringLiteral("0470/12.34.56"));
    EXPECT_GT(reports, 0);
    EXPECT_EQ(lastNumber, QStringLiteral("+32470123456"));
    EXPECT_EQ(lastCode, QStringLiteral("BE"));

    // A leading 00 is read like a plus sign, so typing alone moves the field from Belgium to
    // France.
    type(QStringLiteral("0033 6 12 34 56 78"));
    EXPECT_EQ(lastNumber, QStringLiteral("+33612345678"));
    EXPECT_EQ(field.country().code, QStringLiteral("FR"));

    // The prefix 352 is recognised although another digit follows it directly. Letters are removed
    // from the text as it is entered, but the blank before them stays.
    type(QStringLiteral("+3524 12 34 abc"));
    EXPECT_EQ(field.country().code, QStringLiteral("LU"));
    EXPECT_EQ(field.text(), QStringLiteral("+3524 12 34 "));

    // Choosing Belgium rewrites an international number in national form.
    type(QStringLiteral("+33 6 12 34 56 78"));
    // The national digits 612345678 are kept and only the prefix changes, from +33 to +32; the
    // example number in the empty editor follows the chosen country as well.
    field.chooseCountry(QStringLiteral("BE"));
    EXPECT_EQ(field.text(), QStringLiteral("612 34 56 78"));
    EXPECT_EQ(lastNumber, QStringLiteral("+32612345678"));
    EXPECT_EQ(field.editor()->placeholderText(), QStringLiteral("470 12 34 56"));

    field.editor()->selectAll();
    field.editor()->del();
    // An emptied field reports that there is no number, yet still names its country.
    EXPECT_EQ(lastNumber, std::nullopt);
    EXPECT_EQ(lastCode, QStringLiteral("BE"));
}

TEST(PhoneField, InitialNumbers)
{
    // The number's own prefix wins over the country passed with it.
    InternationalPhoneField international(QStringLiteral("0033612345678"), QStringLiteral("BE"));
    EXPECT_EQ(international.country().code, QStringLiteral("FR"));
    EXPECT_EQ(international.text(), QStringLiteral("612 34 56 78"));
    EXPECT_TRUE(international.editor()->placeholderText().isEmpty());
    // The prefix +1 is shared by several countries, so here the passed code has to decide.
    InternationalPhoneField canada(QStringLiteral("+1 514 555 0100"), QStringLiteral("CA"));
    EXPECT_EQ(canada.country().code, QStringLiteral("CA"));
    // Without an international prefix the passed country stands, in any letter case, and the text
    // is left as it was, leading 0 included.
    InternationalPhoneField national(QStringLiteral("0470 12 34 56"), QStringLiteral("lu"));
    EXPECT_EQ(national.country().code, QStringLiteral("LU"));
    EXPECT_EQ(national.text(), QStringLiteral("0470 12 34 56"));
    // An unknown code falls back to Belgium.
    InternationalPhoneField unknown(std::nullopt, QStringLiteral("XX"));
    EXPECT_EQ(unknown.country().code, QStringLiteral("BE"));
}

// A stored number shows in national form and stays that number when it is edited: a blank
// typed at its end reports it unchanged, in every country the field offers.
TEST(PhoneField, StoredNumbersSurviveAnEdit)
{
    for (const auto& example : kvtest::kPhoneExamples) {
        const QString number = QString::fromLatin1(example.e164);
        InternationalPhoneField field(number, QString::fromLatin1(example.country));
        EXPECT_EQ(field.country().code, QString::fromLatin1(example.country));
        // Starts as none, so a field that reported nothing at all would fail the comparison too.
        std::optional<QString> reported;
        QObject::connect(&field, &InternationalPhoneField::changed, &field,
                         [&](std::optional<QString> n, QString) { reported = n; });
        field.editor()->setFocus();
        // Moves the cursor to the end without selecting, because insert() would replace a
        // selection.
        field.editor()->end(false);
        field.editor()->insert(QStringLiteral(" "));
        EXPECT_EQ(reported, number) << example.e164 << " shown as " << field.text().toStdString();
    }
}

// Offscreen pictures of the controls in a light and a dark theme, for a look by eye.
TEST(RulesWidgets, Shots)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    const Palette before = ThemeHub::instance().palette();
    rulestest::TinyServer photoServer;
    photoServer.body = rulestest::png(48);
    for (const char* theme : {"papier", "encre"}) {
        // Only the roles change from theme to theme; the rest of the palette is taken from the one
        // in use before.
        Palette palette = before;
        palette.roles = ThemeSpec::byId(QString::fromLatin1(theme));
        ThemeHub::instance().setPalette(palette);

        QWidget page;
        page.setAutoFillBackground(true);
        // The page is a plain widget that paints from its Qt palette, so the theme's colours are
        // copied there besides being set in ThemeHub.
        QPalette qp = page.palette();
        qp.setColor(QPalette::Window, palette.background());
        qp.setColor(QPalette::WindowText, palette.ink());
        qp.setColor(QPalette::Base, palette.surface());
        qp.setColor(QPalette::Text, palette.ink());
        page.setPalette(qp);
        auto* column = new QVBoxLayout(&page);

        auto* phone = new InternationalPhoneField(QStringLiteral("+32470123456"), QStringLiteral("BE"),
                                                  QStringLiteral("Phone"), std::nullopt, &page);
        column->addWidget(phone);
        column->addWidget(new InternationalPhoneField(std::nullopt, QStringLiteral("BE"), QStringLiteral("Empty"),
                                                      QStringLiteral("Enter a valid number"), &page));

        auto* avatars = new QHBoxLayout;
        for (const char* n : {"Dupont Frères SPRL", "Atelier Lumière", "Colruyt", "!!!", "Zeta Logistics"})
            avatars->addWidget(new PartyAvatar(QString::fromUtf8(n), std::nullopt, 36, &page));
        CurrentUser user;
        user.name = QStringLiteral("Anne Dupont");
        user.email = QStringLiteral("anne@example.com");
        avatars->addWidget(new UserAvatar(user, 36, &page));
        avatars->addWidget(new UserAvatar(std::nullopt, 36, &page));
        auto* withPhoto = new UserAvatar(user, 36, &page);
        withPhoto->setPhotoUrl(photoServer.url());
        avatars->addWidget(withPhoto);
        avatars->addStretch();
        column->addLayout(avatars);

        auto* banks = new QHBoxLayout;
        for (const char* iban : {"BE68 4301 2345 6789", "BE68 0430 0000 0000", "BE10 9001 2345 6789",
                                 "NL91 RABO 0417 1643 00", "FR76 3000 3000 0000 0000 0000 000", "BE10 9671 2345 6789"})
            if (auto brand = BankBranding::resolve(QString::fromLatin1(iban), std::nullopt))
                banks->addWidget(new BankBadge(*brand, 28, std::nullopt, &page));
        banks->addWidget(new BrandLogo(28, &page));
        banks->addStretch();
        column->addLayout(banks);

        auto* flags = new QHBoxLayout;
        for (const char* code : {"be", " FR ", "nl", "lu", "de", "gb", "ch", "us", "jp", "bel", "x", "zz"})
            flags->addWidget(new CountryFlag(QString::fromLatin1(code), 28, 3, &page));
        flags->addStretch();
        column->addLayout(flags);

        page.resize(520, 300);
        page.show();
        // The photo arrives over HTTP after the page is shown, so a picture taken at once could
        // miss it.
        EXPECT_TRUE(kvtest::runUntil([withPhoto] { return withPhoto->showsPhoto(); }));
        kvtest::drainEvents();
        EXPECT_TRUE(
            kvtest::savePicture(page.grab(), dir + QStringLiteral("/rules-%1.png").arg(QString::fromLatin1(theme))));
    }
    // The checks in the loop are EXPECTs, which carry on after a failure, so the palette is put
    // back even then.
    ThemeHub::instance().setPalette(before);
}

} // namespace
