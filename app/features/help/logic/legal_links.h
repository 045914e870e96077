#pragma once
// The addresses of the legal documents, the support page and the release notes, and the texts
// of the version card (this build, and the versions the service publishes).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

#include "models/json_read.h"

namespace kv::legal {

// In their order; an installation from a store sells nothing and lists no terms of sale.
QStringList docs(bool installedFromStore);
// The interface language when the web site has it, else "en".
QString language(const QString& code);
// web + "/" + lang + "/legal/" + slug; the data processing agreement is a PDF file.
QUrl url(const QUrl& web, const QString& slug, const QString& code);
QUrl supportUrl(const QUrl& web, const QString& code);
// docs + "/" + (fr, nl, en, de, else en) + "/release-notes/changelog".
QUrl releaseNotesUrl(const QUrl& docsSite, const QString& code);

// A platform's version in the versions answer: its "version", else its "label" before " · ".
std::optional<QString> versionOf(const Json& answer, std::string_view platform);
// "Web 2.4.0 · Mobile 1.9"; "about.offline" once loaded without any, "ap2.platforms_loading" before.
QString platformsLine(const std::optional<Json>& answer, bool loaded,
                      const std::function<QString(const QString&)>& translate);
// The web build's "built_at" as dd/MM/yyyy HH:mm in `zone` (the user's); text that is no date
// stays as it is; empty when absent.
QString buildDate(const std::optional<Json>& answer, const QString& zone);
// The answer's "notes_url" when it is a web address, else the release notes' own.
QUrl notesUrl(const std::optional<Json>& answer, const QUrl& fallback);

} // namespace kv::legal
