// libFuzzer driver for the help pages' HTML, which comes from the documentation site: the
// parser must take any text, keep nesting within its bound (the renderer walks the tree), and
// lose none of the page's text; the link rules must answer any href with a page or nothing,
// and let out only web and mail addresses. A crash, a sanitizer report, an exception or a
// broken promise is a finding.
#include <QUrl>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/help/logic/help_html.h"
#include "features/help/logic/help_topics.h"

using namespace kv;

namespace {

int depthOf(const HtmlNode& node)
{
    int deepest = 0;
    for (const HtmlNode& child : node.children)
        deepest = std::max(deepest, 1 + depthOf(child));
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const HtmlNode root = parseHelpHtml(html);
    // The root and the deepest elements, with a text node below them.
    if (depthOf(root) > kHelpHtmlMaxDepth + 1)
        std::abort();
    (void)root.innerText();
    (void)decodeHtmlEntities(html);

    const QUrl site(QStringLiteral("https://docs.kestravon.example"));
    const QString current = QStringLiteral("bank/reconciliation");
    if (const auto link = help_topics::parseLink(html, current, site))
        if (link->path.count(QLatin1Char('/')) != 1)
            std::abort();
    if (const auto url =
            help_topics::outsideAddress(html, QUrl(QStringLiteral("https://docs.kestravon.example/fr/bank/x")))) {
        const QString scheme = url->scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
            std::abort();
    }
    return 0;
}
