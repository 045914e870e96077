#pragma once
// The addresses the help reaches outside the service: the documentation site, the product's
// web site (legal pages, support page), the support and privacy mailboxes and the telephone
// number. Build settings; the test service stands in for both sites in tests and scripts/run
// (KESTRAVON_DOCS_URL, KESTRAVON_WEB_URL), which are accepted only as https or loopback http.
#include <QString>
#include <QUrl>

namespace kv {

struct HelpAddresses {
    QUrl docs; // no trailing "/"
    QUrl web;
    QString supportMail;
    QString privacyMail;
    QString phone;

    static HelpAddresses ofThisBuild();
};

} // namespace kv
