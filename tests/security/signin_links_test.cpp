// The kestravon:// link readers: open links, panel links, sign-on tokens and reset links,
// as one table each, with the identifiers that must never pass (dots only, blanks, too long).
#include <gtest/gtest.h>

#include <QUrl>

#include "security/signin_link_hub.h"
#include "security/signin_links.h"

using namespace Qt::StringLiterals;
using kv::QxOpenTarget;
using kv::QxPanelTarget;
namespace links = kv::links;

namespace {

// The one https host these tests pass as the web host. The open-link and sign-on readers receive
// it as an argument; the panel reader takes no host, and its table expects an https link to be
// refused.
const QString kWeb = u"app.example.test"_s;
// tag . digits . 20-64 letters/digits . digits . last part
const QString kToken = u"kv1.42.abcdefghij0123456789ABCD.1700000000.x_y-Z"_s;

// The limit is 120 characters: a run of 120 passes and 121 fails. Dots are allowed inside a name,
// so ".a" passes, but a value made of nothing but dots fails, as it could stand for a folder step
// in a path. A percent sign fails too, so "a%2F" cannot carry a still-encoded slash through.
TEST(SignInLinks, IdentifierPattern)
{
    struct Case {
        QString value;
        bool ok;
    };
    const Case cases[] = {
        {u"abc-DEF_123.x"_s, true},  {u"."_s, false},   {u".."_s, false},
        {u"..."_s, false},           {u".a"_s, true},   {u""_s, false},
        {u"a b"_s, false},           {u"a/b"_s, false}, {QString(120, u'a'), true},
        {QString(121, u'a'), false}, {u"é"_s, false},   {u"a%2F"_s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(links::isIdentifier(c.value), c.ok) << c.value.toStdString();
}

// With the custom scheme the host and path do not matter, as the "anything/else" row shows, while
// a web link must be https on the given host. Both forms need qx_open=messenger.
TEST(SignInLinks, OpenLinks)
{
    struct Case {
        QString link;
        std::optional<QxOpenTarget> target;
    };
    const std::optional<QString> none;
    // The fields of the target are shop, fid and company, in that order. A bad identifier empties
    // its own field and does not reject the link by itself: "company=." with "shop=s1" still gives
    // the shop, and "fid=.." still leaves the company. "A%20B" decodes to "A B", fails on the
    // blank, and leaves neither shop nor company, so the result is empty.
    const Case cases[] = {
        {u"kestravon://open?qx_open=messenger&company=ABC"_s, QxOpenTarget{none, none, u"ABC"_s}},
        {u"kestravon://anything/else?qx_open=messenger&shop=s1&fid=f-2"_s, QxOpenTarget{u"s1"_s, u"f-2"_s, none}},
        {u"https://app.example.test/x?qx_open=messenger&company=ABC"_s, QxOpenTarget{none, none, u"ABC"_s}},
        {u"https://evil.example.test/x?qx_open=messenger&company=ABC"_s, std::nullopt},
        {u"http://app.example.test/x?qx_open=messenger&company=ABC"_s, std::nullopt},
        {u"kestravon://open?qx_open=other&company=ABC"_s, std::nullopt},
        {u"kestravon://open?company=ABC"_s, std::nullopt},
        // Identifiers that fail the pattern are dropped; with neither shop nor company, nothing.
        {u"kestravon://open?qx_open=messenger&company=A%20B"_s, std::nullopt},
        {u"kestravon://open?qx_open=messenger&company="_s + QString(121, u'a'), std::nullopt},
        {u"kestravon://open?qx_open=messenger&company=.."_s, std::nullopt},
        {u"kestravon://open?qx_open=messenger&company=.&shop=s1"_s, QxOpenTarget{u"s1"_s, none, none}},
        {u"kestravon://open?qx_open=messenger&company=ABC&fid=.."_s, QxOpenTarget{none, none, u"ABC"_s}},
        {u"not a link"_s, std::nullopt},
    };
    // Comparing optionals checks both things at once: whether a target was found, and each of its
    // fields.
    for (const auto& c : cases)
        EXPECT_EQ(links::parseOpen(c.link, kWeb), c.target) << c.link.toStdString();
}

TEST(SignInLinks, PanelLinks)
{
    const QString co = u"kestravon://open/company/TOK-1"_s;
    struct Case {
        QString link;
        std::optional<QxPanelTarget> target;
    };
    // Builds the expected target for the link in co. Arguments left out stay empty, which is also
    // what a refused tab, q or rq_doc must give: a bad extra is dropped and the company still
    // opens.
    auto company = [](std::optional<QString> tab, std::optional<QString> q = {}, std::optional<QString> doc = {}) {
        return QxPanelTarget{u"company"_s, u"TOK-1"_s, tab, q, doc};
    };
    // Targets other than a company carry just their name, so the "home/more?x=1" row expects the
    // further segment and the query to leave no trace.
    auto action = [](const QString& a) { return QxPanelTarget{a, {}, {}, {}, {}}; };
    // Edges of the table: q is kept at 120 characters and dropped at 121, and rq_doc must be
    // digits, with 19 of them already too many. The company token is required and is checked after
    // decoding, so "%2E%2E" is refused like "..". A double slash makes an empty segment and is
    // refused, although one slash at the end is accepted.
    const Case cases[] = {
        {co + u"?tab=vat"_s, company(u"vat"_s)},
        {co + u"?tab=documents&q=invoice%20march&rq_doc=123"_s, company(u"documents"_s, u"invoice march"_s, u"123"_s)},
        {co + u"?tab=nope"_s, company(std::nullopt)},
        {co + u"?q="_s + QString(121, u'x'), company(std::nullopt)},
        {co + u"?q="_s + QString(120, u'x'), company(std::nullopt, QString(120, u'x'))},
        {co + u"?rq_doc=12a"_s, company(std::nullopt)},
        {co + u"?rq_doc=1234567890123456789"_s, company(std::nullopt)},
        {co + u"/"_s, company(std::nullopt)}, // one trailing slash adds no segment
        {u"kestravon://open/company"_s, std::nullopt},
        {u"kestravon://open/company/"_s, std::nullopt},
        {co + u"/extra"_s, std::nullopt},
        {u"kestravon://open/company/.."_s, std::nullopt},
        {u"kestravon://open/company/."_s, std::nullopt},
        {u"kestravon://open/company/%2E%2E"_s, std::nullopt},
        {u"kestravon://open/company//TOK-1"_s, std::nullopt},
        {u"kestravon://open/home"_s, action(u"home"_s)},
        {u"kestravon://open/home/more?x=1"_s, action(u"home"_s)},
        {u"kestravon://open/home/"_s, action(u"home"_s)},
        {u"kestravon://open/new-dossier"_s, action(u"new-dossier"_s)},
        {u"kestravon://open/prospect"_s, action(u"prospect"_s)},
        {u"kestravon://open/messenger"_s, action(u"messenger"_s)},
        {u"kestravon://open/settings"_s, std::nullopt},
        {u"kestravon://open"_s, std::nullopt},
        {u"kestravon://open/"_s, std::nullopt},
        {u"kestravon://other/home"_s, std::nullopt},
        {u"https://app.example.test/home"_s, std::nullopt},
        // Messenger open links belong to the open-link reader.
        {u"kestravon://open/company/TOK-1?qx_open=messenger"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(links::parsePanel(c.link), c.target) << c.link.toStdString();
}

// The token is read from the fragment, after "#t=", and the same text behind "?t=" is not found.
// The custom scheme accepts any path after sso, while the web form allows /sso with at most one
// slash at the end. The host is compared without regard to case.
TEST(SignInLinks, SignOnTokens)
{
    struct Case {
        QString link;
        bool found;
    };
    const Case cases[] = {
        {u"kestravon://sso#t="_s + kToken, true},
        {u"kestravon://sso/#t="_s + kToken, true},
        {u"kestravon://sso/anything#t="_s + kToken, true},
        {u"https://app.example.test/sso#t="_s + kToken, true},
        {u"https://app.example.test/sso/#t="_s + kToken, true},
        {u"https://APP.example.test/sso#t="_s + kToken, true},
        {u"https://app.example.test/sso//#t="_s + kToken, false},
        {u"https://app.example.test/other#t="_s + kToken, false},
        {u"https://evil.example.test/sso#t="_s + kToken, false},
        {u"http://app.example.test/sso#t="_s + kToken, false},
        {u"kestravon://open#t="_s + kToken, false},
        {u"kestravon://sso?t="_s + kToken, false},
        {u"kestravon://sso#x="_s + kToken, false},
        {u"kestravon://sso#t="_s, false},
        // 19 characters in the third part, then 65.
        {u"kestravon://sso#t=kv1.42.abcdefghij012345678.17.x"_s, false},
        {u"kestravon://sso#t=kv1.42."_s + QString(65, u'a') + u".17.x"_s, false},
        {u"kestravon://sso#t=kv1.42."_s + QString(64, u'a') + u".17.x"_s, true},
        {u"kestravon://sso#t=zz1.42.abcdefghij0123456789ABCD.17.x"_s, false},
        {u"kestravon://sso#t=kv1.4a.abcdefghij0123456789ABCD.17.x"_s, false},
        {u"kestravon://sso#t=kv1.42.abcdefghij0123456789ABCD.17."_s, false},
        {u"kestravon://sso#t=kv1.42.abcdefghij0123456789ABCD.17.x/.."_s, false},
    };
    for (const auto& c : cases) {
        const auto token = links::ssoToken(c.link, kWeb, u"kv1"_s);
        EXPECT_EQ(token.has_value(), c.found) << c.link.toStdString();
        // Both conditions are needed: the first keeps an empty optional from being read, and the
        // second skips a row that has already failed the check above.
        if (token && c.found) {
            EXPECT_TRUE(token->startsWith(u"kv1."_s));
        }
    }
    // The table checks presence and prefix; this line checks that the whole token comes back
    // unchanged.
    EXPECT_EQ(links::ssoToken(u"kestravon://sso#t="_s + kToken, kWeb, u"kv1"_s), kToken);
}

// No host is passed to this reader, so x.test is accepted and the path decides. Folders before
// reset-password are fine, but a longer last segment such as "reset-passwords" is not. Slashes at
// the end are ignored in a real path and refused in the "#/" form.
TEST(SignInLinks, ResetLinks)
{
    struct Case {
        QString address;
        std::optional<kv::ResetLink> link;
    };
    const kv::ResetLink ok{u"tok"_s, u"a@b.be"_s};
    // Blanks around the token are trimmed: "%20tok%20" gives "tok", while "%20" trims to nothing
    // and counts as missing. Token and email are both required.
    const Case cases[] = {
        {u"https://x.test/reset-password?token=tok&email=a@b.be"_s, ok},
        {u"https://x.test/reset-password/?token=tok&email=a@b.be"_s, ok},
        {u"https://x.test/reset-password///?token=tok&email=a@b.be"_s, ok},
        {u"https://x.test/app/reset-password?token=%20tok%20&email=a@b.be"_s, ok},
        {u"https://x.test/#/reset-password?token=tok&email=a@b.be"_s, ok},
        {u"https://x.test/reset-password?token=%20&email=a@b.be"_s, std::nullopt},
        {u"https://x.test/reset-password?token=tok"_s, std::nullopt},
        {u"https://x.test/reset-passwords?token=tok&email=a@b.be"_s, std::nullopt},
        {u"https://x.test/#/reset-password/?token=tok&email=a@b.be"_s, std::nullopt},
        {u"https://x.test/other?token=tok&email=a@b.be"_s, std::nullopt},
        {u"/home/someone/folder"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(links::parseReset(QUrl(c.address)), c.link) << c.address.toStdString();
}

TEST(SignInLinks, HubOffersEachLinkToTheThreeReaders)
{
    kv::SignInLinkHub hub;
    hub.accept(u"kestravon://open/company/TOK-1?tab=bank"_s);
    // Stops the test here if nothing is pending, because the next line reads through the optional.
    ASSERT_TRUE(hub.panelPending.value());
    EXPECT_EQ(hub.panelPending.value()->tab, u"bank"_s);
    EXPECT_FALSE(hub.openPending.value());

    // Only the last token waits; it is taken only while the gate is open.
    hub.accept(u"kestravon://sso#t=kv1.1.abcdefghij0123456789ABCD.1.a"_s);
    // Replaces the token ending in ".1.a", which is never handed out.
    hub.accept(u"kestravon://sso#t=kv1.2.abcdefghij0123456789ABCD.1.b"_s);
    // A refused take must not use up the token: the same one is still there once the gate opens.
    EXPECT_FALSE(hub.takeSsoToken());
    hub.gateOpen.set(true);
    EXPECT_EQ(hub.takeSsoToken(), u"kv1.2.abcdefghij0123456789ABCD.1.b"_s);
    // Taking the token removed it, so a second take finds nothing even with the gate open.
    EXPECT_FALSE(hub.takeSsoToken());
}

} // namespace
