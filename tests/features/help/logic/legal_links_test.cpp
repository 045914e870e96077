// The legal addresses and the version card's texts.
#include <gtest/gtest.h>

#include "features/help/logic/legal_links.h"
#include "util/json_text.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Checks the addresses built for legal documents, support and release notes, and the texts made
// from the service's answer about versions. Legal and support addresses start from the first base
// and release notes from the second, which is also what notesUrl returns when it rejects the
// address in the answer.
const QUrl kWeb(u"https://www.kestravon.example"_s);
const QUrl kDocs(u"https://docs.kestravon.example"_s);

// Wraps the key in angle brackets instead of translating it, so an expected text shows which key
// was asked for and does not depend on any wording.
QString key(const QString& k) { return u'<' + k + u'>'; }

TEST(LegalLinks, BuildsEveryAddress)
{
    EXPECT_EQ(legal::docs(false).size(), 7);
    EXPECT_FALSE(legal::docs(true).contains(u"sale"_s));
    EXPECT_EQ(legal::url(kWeb, u"dpa"_s, u"nl"_s).toString(), u"https://www.kestravon.example/nl/legal/dpa.pdf"_s);
    EXPECT_EQ(legal::url(kWeb, u"privacy"_s, u"it"_s).toString(), u"https://www.kestravon.example/it/legal/privacy"_s);
    EXPECT_EQ(legal::url(kWeb, u"terms"_s, u"xx"_s).toString(), u"https://www.kestravon.example/en/legal/terms"_s);
    EXPECT_EQ(legal::supportUrl(kWeb, u"de"_s).toString(), u"https://www.kestravon.example/de/legal/support"_s);
    // Release notes have their own choice of languages: it is kept for the privacy page above but
    // becomes en here.
    EXPECT_EQ(legal::releaseNotesUrl(kDocs, u"it"_s).toString(),
              u"https://docs.kestravon.example/en/release-notes/changelog"_s);
}

TEST(LegalLinks, WritesTheVersionCard)
{
    // Each platform is a different case: web has a version, desktop has an empty one and is left
    // out, and mobile has only a label, of which the part before the separator is shown.
    const Json answer = parseJson(std::string_view(R"({"web":{"version":"2.4.0","built_at":"2026-03-07T08:05:00Z"},
        "desktop":{"version":""},"mobile":{"label":"1.9 · 2025"},"notes_url":"kestravon://open/x"})"));
    EXPECT_EQ(legal::platformsLine(answer, true, key), u"<ap2.platform_web> 2.4.0 · <ap2.platform_mobile> 1.9"_s);
    // Brussels is one hour ahead of UTC on 7 March, so 08:05 becomes 09:05. A text that is no
    // date, as in the next check, is shown as it came.
    EXPECT_EQ(legal::buildDate(answer, u"Europe/Brussels"_s), u"07/03/2026 09:05"_s);
    EXPECT_EQ(
        legal::buildDate(parseJson(std::string_view(R"({"web":{"built_at":"yesterday"}})")), u"Europe/Brussels"_s),
        u"yesterday"_s);
    EXPECT_EQ(legal::platformsLine(std::nullopt, false, key), u"<ap2.platforms_loading>"_s);
    EXPECT_EQ(legal::platformsLine(Json::object(), true, key), u"<about.offline>"_s);
    // Release notes only ever open on the web.
    EXPECT_EQ(legal::notesUrl(answer, kDocs), kDocs);
    EXPECT_EQ(legal::notesUrl(parseJson(std::string_view(R"({"notes_url":"https://x.example/n"})")), kDocs),
              QUrl(u"https://x.example/n"_s));
}

} // namespace
