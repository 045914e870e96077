/*
 * Composes website addresses from a base, a language and a document name, and turns the versions
 * answer into display texts. versionOf reads one platform's entry and platformsLine joins the
 * results, while buildDate and notesUrl read other fields of the same answer. A field that is
 * absent or not a string leads to another field, an empty text, a placeholder or the given
 * fallback. Nothing is kept between calls.
 */
#include "features/help/logic/legal_links.h"

#include "features/help/logic/help_topics.h"
#include "util/user_time.h"

namespace kv::legal {

using namespace Qt::StringLiterals;

QStringList docs(bool installedFromStore)
{
    QStringList slugs = {u"mentions"_s, u"terms"_s, u"sale"_s, u"privacy"_s, u"dpa"_s, u"cookies"_s, u"security"_s};
    if (installedFromStore)
        slugs.removeAll(u"sale"_s);
    return slugs;
}

// The match is exact, so "fr-BE" gives "en". This list is wider than isSiteLanguage: "it" keeps
// its legal pages but gets the release notes in English.
QString language(const QString& code)
{
    static const QStringList site = {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s, u"es"_s, u"it"_s, u"pt"_s};
    return site.contains(code) ? code : u"en"_s;
}

QUrl url(const QUrl& web, const QString& slug, const QString& code)
{
    // Stripping the base's final slash avoids a double one. Code "it" and slug "dpa" end in
    // "/it/legal/dpa.pdf".
    QString text = web.toString(QUrl::StripTrailingSlash) + u'/' + language(code) + u"/legal/"_s + slug;
    if (slug == u"dpa")
        text += u".pdf"_s;
    return QUrl(text);
}

QUrl supportUrl(const QUrl& web, const QString& code) { return url(web, u"support"_s, code); }

QUrl releaseNotesUrl(const QUrl& docsSite, const QString& code)
{
    const QString lang = help_topics::isSiteLanguage(code) ? code : u"en"_s;
    return QUrl(docsSite.toString(QUrl::StripTrailingSlash) + u'/' + lang + u"/release-notes/changelog"_s);
}

std::optional<QString> versionOf(const Json& answer, std::string_view platform)
{
    const Json* section = json::at(answer, platform);
    if (!section || !section->is_object())
        return std::nullopt;
    if (const Json* version = json::at(*section, "version"); version && version->is_string()) {
        const QString text = json::textOf(version);
        if (!text.isEmpty())
            return text;
    }
    // Reached also when "version" is empty or not a string. A label "2.4.0 · beta" gives "2.4.0";
    // one that starts with the separator leaves nothing and counts as no version.
    if (const Json* label = json::at(*section, "label"); label && label->is_string()) {
        QString text = json::textOf(label);
        if (const qsizetype cut = text.indexOf(u" · "_s); cut >= 0)
            text.truncate(cut);
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

QString platformsLine(const std::optional<Json>& answer, bool loaded,
                      const std::function<QString(const QString&)>& translate)
{
    QStringList parts;
    // The order here is the order shown; a platform without a version is left out.
    if (answer)
        for (const auto& [platform, key] :
             {std::pair{"web", "ap2.platform_web"}, std::pair{"desktop", "ap2.platform_desktop"},
              std::pair{"mobile", "ap2.platform_mobile"}})
            if (const auto version = versionOf(*answer, platform))
                parts << translate(QString::fromLatin1(key)) + u' ' + *version;
    if (!parts.isEmpty())
        return parts.join(u" · "_s);
    return translate(loaded ? u"about.offline"_s : u"ap2.platforms_loading"_s);
}

QString buildDate(const std::optional<Json>& answer, const QString& zone)
{
    if (!answer)
        return {};
    const Json* web = json::at(*answer, "web");
    const Json* builtAt = web && web->is_object() ? json::at(*web, "built_at") : nullptr;
    if (!builtAt || !builtAt->is_string())
        return {};
    const QString text = json::textOf(builtAt);
    if (text.isEmpty())
        return {};
    const std::optional<QDateTime> instant = json::parseIsoDate(text);
    // Text without a "T" has no time of day to move into the zone, so it is returned as written
    // even when it parses as a date.
    if (!instant || !instant->isValid() || !text.contains(u'T'))
        return text;
    return UserTime::wallIn(zone, *instant).toString(u"dd/MM/yyyy HH:mm"_s);
}

QUrl notesUrl(const std::optional<Json>& answer, const QUrl& fallback)
{
    // The fallback is also the base for a relative "notes_url". Mail addresses are refused here
    // because outsideAddress accepts them.
    if (answer)
        if (const Json* notes = json::at(*answer, "notes_url"); notes && notes->is_string())
            if (auto address = help_topics::outsideAddress(json::textOf(notes), fallback);
                address && address->scheme() != u"mailto")
                return *address;
    return fallback;
}

} // namespace kv::legal
