#pragma once
// Which addresses the application hands to the system. Addresses often come from the service
// (help pages, sign-up pages, feedback addresses), so only web pages and mail go out: a file,
// a script or another program's scheme never reaches the system from here.
#include <QString>
#include <QUrl>

namespace kv {

enum class LinkKind {
    web,     // https or http with a host: the default browser
    mail,    // mailto with an address: the mail program
    app,     // kestravon: handled by the application itself, never by the system
    refused, // anything else (file, javascript, data, other schemes, relative or broken addresses)
};

LinkKind classifyLink(const QUrl& url);

// "mailto:<address>?subject=<subject, percent-encoded>"; an invalid address when `address` is
// not a plain mail address (no blanks, no "?", "&", "#" or "/", one "@" with text on each side).
QUrl mailLink(const QString& address, const QString& subject);

// A web site as a register or a user writes it ("www.shop.be", "http-shop.be"): it keeps its
// own scheme only when it begins with "http://" or "https://" (in any letter case), else it
// gets "https://", so a name that merely starts with "http" is not read as a relative address.
QUrl websiteLink(const QString& written);

} // namespace kv
