// Where a link of a page leads: a page of the documentation (and its anchor), or outside,
// and then only to the web or to mail.
#include <gtest/gtest.h>

#include "features/help/logic/help_topics.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Checks how a link's href becomes either a documentation page with an optional anchor or an
// address to open outside, and how a page's path is written back as an address. Parsing and
// building share this site address, while the outside test resolves against the full address of a
// page. The two readings are separate: /faq is no documentation page for parseLink, yet
// outsideAddress accepts it.
const QUrl kSite(u"https://docs.kestravon.example"_s);

TEST(HelpTopics, ReadsTheLinksOfAPage)
{
    // The page being read is the base of relative links: matching becomes bank/matching, and
    // ../vat/declaration leaves bank. A bare anchor needs it too, so #codes without a current page
    // gives no link.
    const std::optional<QString> reading = u"bank/reconciliation"_s;
    // The language segment, an .html or .htm ending and the query are dropped, so
    // /nl/entries/journal-entries?x=1 gives entries/journal-entries. A section and a page must
    // remain after that, which is why /fr/bank gives no link. The same path on another host gives
    // none either.
    const struct {
        QString href;
        std::optional<QString> current;
        std::optional<HelpLink> link;
    } cases[] = {
        {u"#codes"_s, reading, HelpLink{u"bank/reconciliation"_s, u"codes"_s}},
        {u"#"_s, reading, HelpLink{u"bank/reconciliation"_s, std::nullopt}},
        {u"#codes"_s, std::nullopt, std::nullopt},
        {u"https://docs.kestravon.example/fr/entries/journals.html#numbering"_s, reading,
         HelpLink{u"entries/journals"_s, u"numbering"_s}},
        {u"https://www.nbb.be/fr/entries/journals.html"_s, reading, std::nullopt},
        {u"//docs.kestravon.example/nl/vat/declaration.htm"_s, reading, HelpLink{u"vat/declaration"_s, std::nullopt}},
        {u"../vat/declaration"_s, reading, HelpLink{u"vat/declaration"_s, std::nullopt}},
        {u"matching"_s, reading, HelpLink{u"bank/matching"_s, std::nullopt}},
        {u"/nl/entries/journal-entries?x=1"_s, reading, HelpLink{u"entries/journal-entries"_s, std::nullopt}},
        {u"/fr/bank"_s, reading, std::nullopt},
        {u"/faq"_s, reading, std::nullopt},
        {u"mailto:support@kestravon.example"_s, reading, std::nullopt},
        {u"kestravon://open/company/1"_s, reading, std::nullopt},
        {u"   "_s, reading, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(help_topics::parseLink(c.href, c.current, kSite), c.link) << c.href.toStdString();
}

TEST(HelpTopics, WritesAPagesAddress)
{
    EXPECT_EQ(help_topics::pageUrl(kSite, u"api/overview"_s, u"nl"_s),
              QUrl(u"https://docs.kestravon.example/nl/api/overview"_s));
    EXPECT_EQ(help_topics::pageUrl(kSite, u"api/overview"_s, u"de"_s, u"auth"_s),
              QUrl(u"https://docs.kestravon.example/de/api/overview#auth"_s));
    EXPECT_EQ(help_topics::sectionOf(u"vat/declaration"_s), u"vat"_s);
    // A path without a slash is its own section.
    EXPECT_EQ(help_topics::sectionOf(u"faq"_s), u"faq"_s);
}

// Only web and mail addresses leave; a link without a scheme is the site's own page.
TEST(HelpTopics, OpensOnlyWebAndMailOutside)
{
    // A full page address shows what each form of link replaces: /faq drops the whole path, and an
    // address starting with two slashes takes over only the https scheme.
    const QUrl base(u"https://docs.kestravon.example/fr/bank/reconciliation"_s);
    const struct {
        QString href;
        std::optional<QString> url;
    } cases[] = {
        {u"/faq"_s, u"https://docs.kestravon.example/faq"_s},
        {u"https://www.nbb.be/fr/coda"_s, u"https://www.nbb.be/fr/coda"_s},
        {u"HTTP://example.org/x"_s, u"http://example.org/x"_s},
        {u"//www.belgium.be/fr"_s, u"https://www.belgium.be/fr"_s},
        {u"mailto:support@kestravon.example?subject=CODA"_s, u"mailto:support@kestravon.example?subject=CODA"_s},
        {u"javascript:alert(1)"_s, std::nullopt},
        {u"file:///etc/passwd"_s, std::nullopt},
        {u"kestravon://open/company/123?signon=abc"_s, std::nullopt},
        {u"tel:+3220000000"_s, std::nullopt},
        {u"mailto:"_s, std::nullopt},
        {u"http:///nohost"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto url = help_topics::outsideAddress(c.href, base);
        EXPECT_EQ(url ? std::optional(url->toString()) : std::nullopt, c.url) << c.href.toStdString();
    }
}

} // namespace
