// The update feed: the version rule, both build and version newer, notes, and an offer only
// for a package that passes every test (the feed alone never writes our update notice).
#include <gtest/gtest.h>

#include "account_security/update_feed.h"
#include "features/account_security/logic/update/update_feed.h"
#include "features/account_security/logic/update/update_signature.h"
#include "features/account_security/logic/update/update_trust.h"
#include "util/json_view.h"

using namespace Qt::StringLiterals;
namespace feed = kv::update_feed;

namespace {

// Goes into the package addresses of the feed. Its host has to be in trustOf's list, and its plain
// http passes because loopbackHttp is set there; change one without the other and the good offers
// fail too.
const std::string kRoot = "http://127.0.0.1:8123";

// Builds the trust that fits one test service: its key, its tag and its loopback address. A feed
// signed with another service's key does not pass under it.
kv::UpdateTrust trustOf(const kvts::UpdateFeed& service)
{
    kv::UpdateTrust trust;
    trust.hosts = {u"127.0.0.1"_s};
    trust.loopbackHttp = true;
    trust.tag = QByteArray::fromStdString(service.tag());
    trust.keys = {QByteArray::fromStdString(service.publicKey())};
    return trust;
}

// The service builds its feed in a different JSON type from the client's, so it crosses over as
// text, as it would on the wire.
kv::Json asClientJson(const nlohmann::ordered_json& j) { return kv::Json::parse(j.dump()); }

// The feed's offer read from its tree, after the check that a view of its text offers the same.
std::optional<kv::UpdateOffer> offerFor(const kv::Json& json, const kv::UpdateTrust& trust,
                                        const QString& version = u"2.1.4"_s, qint64 build = 107,
                                        const QString& language = u"en"_s)
{
    // The signatures in the feed are filed by platform, so the tests ask for the one they run on.
    const QString platform = kv::update_signature::platform();
    const auto fromTree = feed::offerOf(json, version, build, language, platform, trust);
    // The lambda is generic because the reader hands it a view whose type differs from kv::Json.
    // The result is nested: the outer optional says whether the text could be read, the inner one
    // whether there is an offer.
    const auto fromText = kv::readJsonText(json.dump(), [&](const auto& f) {
        return feed::offerOf(f, version, build, language, platform, trust);
    });
    EXPECT_TRUE(fromText) << json.dump();
    if (fromText) {
        EXPECT_EQ(fromText->has_value(), fromTree.has_value()) << json.dump();
        // The fields are compared when both ways gave an offer; a disagreement on that has already
        // been reported just above.
        if (*fromText && fromTree) {
            const kv::UpdateOffer& a = **fromText;
            EXPECT_EQ(a.version, fromTree->version);
            EXPECT_EQ(a.build, fromTree->build);
            EXPECT_EQ(a.notes, fromTree->notes);
            EXPECT_EQ(a.package.url, fromTree->package.url);
            EXPECT_EQ(a.package.size, fromTree->package.size);
            EXPECT_EQ(a.package.sha256, fromTree->package.sha256);
        }
    }
    // The checks above do not stop the test, so the caller gets the tree's answer even when the
    // two ways differ.
    return fromTree;
}

// The notes read from the feed's tree, after the check that a view of its text reads the same.
QString notesFor(const kv::Json& json, const QString& language)
{
    const QString fromTree = feed::notesIn(json, language);
    const auto fromText = kv::readJsonText(json.dump(), [&](const auto& f) { return feed::notesIn(f, language); });
    // The expected value is wrapped so that text that could not be read fails here, instead of
    // passing for empty notes.
    EXPECT_EQ(fromText, std::optional<QString>(fromTree)) << json.dump();
    return fromTree;
}

} // namespace

TEST(UpdateFeed, VersionRule)
{
    struct Case {
        QString candidate;
        QString current;
        bool newer;
    };
    // Parts compare as numbers, so 10.0 is above 9.9, and a missing part counts as 0: 2.2 beats
    // 2.1.9 while 0.0 equals 0.0.0. A fourth part wins nothing. A version with a part that is no
    // number is never newer, even where its leading digits are: 2.4-beta.1 does not beat 2.3.
    const Case cases[] = {
        {u"2.1.5"_s, u"2.1.4"_s, true},       {u"2.2"_s, u"2.1.9"_s, true},         {u"2.1.4.1"_s, u"2.1.4"_s, false},
        {u"3.0.0"_s, u"2.9.9"_s, true},       {u"2.1.4"_s, u"2.1.4"_s, false},      {u"0.0"_s, u"0.0.0"_s, false},
        {u""_s, u"0.1.0"_s, false},           {u"2.1.4-beta"_s, u"2.1.3"_s, false}, {u"2.4-beta.1"_s, u"2.3"_s, false},
        {u" 2 . 1 . 5 "_s, u"2.1.4"_s, true}, {u"10.0"_s, u"9.9"_s, true},          {u"2.1.3"_s, u"2.1.4"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidate.toStdString() + " vs " + c.current.toStdString());
        EXPECT_EQ(feed::isNewer(c.candidate, c.current), c.newer);
    }
}

TEST(UpdateFeed, AnOfferNeedsANewerBuildAndVersionAndAPassingPackage)
{
    kvts::UpdateFeed service;
    // Taken once and kept for the whole test: the variants and releases set later change the feed,
    // not the key or the tag expected.
    const kv::UpdateTrust trust = trustOf(service);
    const kv::Json good = asClientJson(service.feed(kRoot));
    // Checked against the defaults of offerFor, 2.1.4 build 107, which the service's 2.1.5 build
    // 108 beats on both counts.
    const auto offer = offerFor(good, trust);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, u"2.1.5"_s);
    EXPECT_EQ(offer->build, 108);
    EXPECT_EQ(offer->notes, u"Fixes and improvements."_s);
    EXPECT_EQ(offer->package.size, static_cast<qint64>(service.package().size()));
    // The digest travels as hexadecimal text, two characters for each of the 32 bytes of SHA-256.
    EXPECT_EQ(offer->package.sha256.size(), 64);

    struct Case {
        const char* name;
        kvts::UpdateFeed::Variant variant;
        QString version;
        qint64 build;
    };
    using V = kvts::UpdateFeed::Variant;
    // The first two rows leave the feed good and raise one side of the installed copy until it
    // equals the offer. The others keep 2.1.4 build 107 and spoil the feed, so the refusal comes
    // from the feed's content.
    const Case refused[] = {
        {"version not newer", V::good, u"2.1.5"_s, 107},
        {"build not newer", V::good, u"2.1.4"_s, 108},
        {"an older signed release", V::olderBuild, u"2.1.4"_s, 107},
        {"the version changed after signing", V::tamperedVersion, u"2.1.4"_s, 107},
        {"the address changed after signing", V::tamperedUrl, u"2.1.4"_s, 107},
        {"another host", V::otherHost, u"2.1.4"_s, 107},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        service.setVariant(c.variant);
        EXPECT_FALSE(offerFor(asClientJson(service.feed(kRoot)), trust, c.version, c.build));
    }
    // Both newer: build 108 over 2.1.4 is nothing, nor 2.1.5 over build 108.
    service.setVariant(V::good);
    // Against the installed 2.1.4 build 107 the build rises and the version does not; the next
    // release is the reverse.
    service.setRelease("2.1.4", 108);
    EXPECT_FALSE(offerFor(asClientJson(service.feed(kRoot)), trust));
    service.setRelease("2.1.5", 107);
    EXPECT_FALSE(offerFor(asClientJson(service.feed(kRoot)), trust));

    // Another key, another tag: nothing verifies.
    kv::UpdateTrust stranger = trust;
    // A fresh signer has a key of its own, while the feed is still the good one from the start of
    // the test.
    stranger.keys = {QByteArray::fromStdString(kvts::UpdateSigner().publicKey())};
    EXPECT_FALSE(offerFor(good, stranger));
    // Starts again from the valid trust, so that the tag is the one thing that differs.
    stranger = trust;
    stranger.tag = "kestravon-update-v2";
    EXPECT_FALSE(offerFor(good, stranger));
}

TEST(UpdateFeed, FieldsOfTheWrongKindEndTheCheck)
{
    kvts::UpdateFeed service;
    const kv::UpdateTrust trust = trustOf(service);
    const kv::Json good = asClientJson(service.feed(kRoot));
    const std::string platform = kv::update_signature::platform().toStdString();
    struct Case {
        const char* name;
        // Changes the feed in place. The lambdas that touch the signatures capture the platform by
        // reference, so it has to outlive the table.
        std::function<void(kv::Json&)> spoil;
    };
    // Nothing is converted or repaired: "108" as text is refused although it spells the signed
    // build, and 65 valid hexadecimal characters are refused for their length.
    const Case cases[] = {
        {"build as text", [](kv::Json& j) { j["build"] = "108"; }},
        {"size as text", [&](kv::Json& j) { j["signatures"][platform]["size"] = "12"; }},
        {"a digest of 65 characters", [&](kv::Json& j) { j["signatures"][platform]["sha256"] = std::string(65, 'a'); }},
        {"no entry for this platform", [&](kv::Json& j) { j["signatures"].erase(platform); }},
        {"signatures not an object", [](kv::Json& j) { j["signatures"] = kv::Json::array(); }},
        {"size 0", [&](kv::Json& j) { j["signatures"][platform]["size"] = 0; }},
        {"empty signature", [&](kv::Json& j) { j["signatures"][platform]["signature"] = ""; }},
        {"feed not an object", [](kv::Json& j) { j = kv::Json::array(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row, so that damage from one row cannot explain the refusal in the
        // next.
        kv::Json spoilt = good;
        c.spoil(spoilt);
        EXPECT_FALSE(offerFor(spoilt, trust));
    }
    // The digest in upper case is the same digest.
    kv::Json upper = good;
    // A reference into the tree: assigning to it changes the feed itself.
    auto& digest = upper["signatures"][platform]["sha256"];
    digest = QString::fromStdString(digest.get<std::string>()).toUpper().toStdString();
    // It still verifies because the signed text takes the digest in lower case, whatever case the
    // feed used.
    EXPECT_TRUE(offerFor(upper, trust));
    // A fractional build reads truncated: 108.7 is the signed 108.
    kv::Json fraction = good;
    // The signature covers the whole number 108, and that is what the reader makes of 108.7, so
    // the signed text comes out the same.
    fraction["build"] = 108.7;
    EXPECT_TRUE(offerFor(fraction, trust));
}

TEST(UpdateFeed, NotesInTheLanguageElseFrenchAsPlainText)
{
    struct Case {
        kv::Json notes;
        QString language;
        QString shown;
    };
    // The order is the language asked for, then French, then nothing: Dutch notes are not shown to
    // an English reader. Outer blanks are trimmed. Notes given as a single text serve any
    // language, and their tags stay as characters for a plain text display.
    const Case cases[] = {
        {kv::Json{{"nl", "Correcties"}}, u"en"_s, QString()},
        {kv::Json{{"nl", "Correcties"}, {"fr", "Corrections"}}, u"en"_s, u"Corrections"_s},
        {kv::Json{{"de", "  Korrekturen \n"}}, u"de"_s, u"Korrekturen"_s},
        {kv::Json("<b>Tout</b> le monde"), u"nl"_s, u"<b>Tout</b> le monde"_s},
        {kv::Json(), u"fr"_s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes.dump());
        kv::Json f = kv::Json::object();
        // Set as a field even when null, so the last row tests a null "notes" rather than a feed
        // without one.
        f["notes"] = c.notes;
        EXPECT_EQ(notesFor(f, c.language), c.shown);
    }
}
