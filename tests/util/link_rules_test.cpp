// Which addresses may reach the desktop.
#include <gtest/gtest.h>

#include "util/link_rules.h"

using namespace Qt::StringLiterals;
using kv::LinkKind;

namespace {

TEST(ClassifyLink, OnlyWebAndMailGoOut)
{
    const std::pair<QString, LinkKind> cases[] = {
        {u"https://kestravon.example/help"_s, LinkKind::web},
        {u"HTTP://example.org"_s, LinkKind::web},
        {u"mailto:support@example.org"_s, LinkKind::mail},
        {u"mailto:"_s, LinkKind::refused},
        {u"kestravon://open?company=abc"_s, LinkKind::app},
        {u"file:///etc/passwd"_s, LinkKind::refused},
        {u"javascript:alert(1)"_s, LinkKind::refused},
        {u"data:text/html,<b>x</b>"_s, LinkKind::refused},
        {u"ftp://example.org/x"_s, LinkKind::refused},
        {u"smb://server/share"_s, LinkKind::refused},
        {u"https:///no-host"_s, LinkKind::refused},
        {u"relative/path.pdf"_s, LinkKind::refused},
        {QString(), LinkKind::refused},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(kv::classifyLink(QUrl(text)), kind) << text.toStdString();
}

TEST(MailLink, EncodesTheSubjectAndRefusesCraftedAddresses)
{
    // The spaces around the address are dropped, not encoded into the link.
    const QUrl link = kv::mailLink(u" feedback@kestravon.example "_s, u"Retour sur Kestravon (bêta)"_s);
    ASSERT_TRUE(link.isValid());
    // A space becomes %20, not a plus sign, the parentheses are escaped too, and ê appears as its
    // two UTF-8 bytes, C3 AA.
    EXPECT_EQ(link.toEncoded(),
              QByteArray("mailto:feedback@kestravon.example?subject=Retour%20sur%20Kestravon%20%28b%C3%AAta%29"));
    EXPECT_EQ(kv::classifyLink(link), LinkKind::mail);

    // A ? or & inside the address would add header fields such as cc or bcc to the mail. The
    // others lack a part on one side of the @ or hold a space or a slash. Refusal is an invalid
    // QUrl, so callers must check isValid().
    for (const QString& bad : {u"a@b.c?cc=evil@x.y"_s, u"a@b.c&bcc=x@y.z"_s, u"no-at-sign"_s, u"a b@c.d"_s, QString(),
                               u"@b.c"_s, u"a@"_s, u"a@b/c"_s})
        EXPECT_FALSE(kv::mailLink(bad, u"s"_s).isValid()) << bad.toStdString();
}

TEST(WebsiteLink, KeepsOnlyAWebSchemeAndPrefixesTheRest)
{
    const std::pair<QString, QString> cases[] = {
        {u"www.shop.be"_s, u"https://www.shop.be"_s},
        {u"http://shop.be"_s, u"http://shop.be"_s},
        {u"HTTPS://Shop.be/x"_s, u"HTTPS://Shop.be/x"_s},
        // A name that starts like a scheme is still a name.
        {u"http-shop.be"_s, u"https://http-shop.be"_s},
        {u"https.be"_s, u"https://https.be"_s},
        {u" shop.be "_s, u"https://shop.be"_s},
    };
    for (const auto& [written, expected] : cases) {
        const QUrl link = kv::websiteLink(written);
        EXPECT_EQ(link.toString(), QUrl(expected).toString()) << written.toStdString();
        EXPECT_EQ(kv::classifyLink(link), LinkKind::web) << written.toStdString();
    }
}

} // namespace
