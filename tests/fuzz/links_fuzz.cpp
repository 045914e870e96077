// libFuzzer driver for the links that reach the application from outside (launch arguments,
// the second launch, the browser): every reader of a link sees every input as text. A
// reader answers a value or none; a crash, a sanitizer report or an exception is a finding,
// and so is a value that breaks what the readers promise (identifiers that may become path
// segments).
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "security/signin_links.h"
#include "util/link_rules.h"

using namespace kv;

namespace {

void expectIdentifier(const std::optional<QString>& value)
{
    if (value && !links::isIdentifier(*value))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString link = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString host = QStringLiteral("app.kestravon.eu");

    if (const auto open = links::parseOpen(link, host)) {
        expectIdentifier(open->shop);
        expectIdentifier(open->fid);
        expectIdentifier(open->company);
        if (!open->shop && !open->company)
            std::abort();
    }
    if (const auto panel = links::parsePanel(link)) {
        if (panel->action == QStringLiteral("company") && !panel->company)
            std::abort();
        expectIdentifier(panel->company);
    }
    (void)links::ssoToken(link, host, QStringLiteral("kv1"));
    (void)links::panelTab(link);
    (void)links::isIdentifier(link);

    for (const QUrl& url : {QUrl(link), QUrl(link, QUrl::StrictMode), QUrl::fromEncoded(link.toUtf8())}) {
        if (const auto reset = links::parseReset(url))
            if (reset->token.isEmpty() || reset->email.isEmpty())
                std::abort();
        (void)classifyLink(url);
    }
    (void)mailLink(link, link);
    return 0;
}
