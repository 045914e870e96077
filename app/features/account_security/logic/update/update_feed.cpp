#include "features/account_security/logic/update/update_feed.h"

#include <QStringList>

#include <array>
#include <cmath>

#include "features/account_security/logic/update/update_signature.h"
#include "features/account_security/logic/update/update_trust.h"

namespace kv::update_feed {

using namespace Qt::StringLiterals;

namespace {

std::array<qint64, 3> versionNumbers(const QString& text, bool* anyNonZero)
{
    std::array<qint64, 3> numbers{};
    const QStringList pieces = text.split(u'.');
    *anyNonZero = false;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        bool ok = false;
        const qint64 n = pieces.at(i).trimmed().toLongLong(&ok);
        const qint64 value = ok && n > 0 ? n : 0;
        if (value != 0)
            *anyNonZero = true;
        if (i < 3)
            numbers[static_cast<std::size_t>(i)] = value;
    }
    return numbers;
}

// A whole number from a JSON number (fractions truncated); missing or null is 0; another
// type is none, which ends the check.
std::optional<qint64> wholeNumber(const Json& object, std::string_view key)
{
    const Json* value = json::at(object, key);
    if (json::absent(value))
        return 0;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (!std::isfinite(d) || std::abs(d) > 9.0e15)
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    return std::nullopt;
}

QString textOf(const Json& object, std::string_view key)
{
    const Json* value = json::at(object, key);
    if (json::absent(value))
        return {};
    if (value->is_string())
        return json::fromUtf8(value->get<std::string>());
    return json::textOf(value);
}

} // namespace

bool isNewer(const QString& candidate, const QString& current)
{
    bool candidateSet = false;
    bool currentSet = false;
    const auto a = versionNumbers(candidate, &candidateSet);
    const auto b = versionNumbers(current, &currentSet);
    if (!candidateSet)
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return false;
}

QString notesIn(const Json& feed, const QString& language)
{
    const Json* notes = json::at(feed, "notes");
    if (json::absent(notes))
        return {};
    if (notes->is_object()) {
        for (const QString& code : {language, u"fr"_s}) {
            const Json* entry = json::at(*notes, code.toStdString());
            if (!json::absent(entry))
                return (entry->is_string() ? json::fromUtf8(entry->get<std::string>()) : json::textOf(entry)).trimmed();
        }
        return {};
    }
    return (notes->is_string() ? json::fromUtf8(notes->get<std::string>()) : json::textOf(notes)).trimmed();
}

std::optional<SignedPackage> signedPackage(const Json& feed, qint64 build, const QString& version,
                                           const QString& platform, const UpdateTrust& trust)
{
    const Json* signatures = json::at(feed, "signatures");
    if (!signatures || !signatures->is_object())
        return std::nullopt;
    const Json* entry = json::at(*signatures, platform.toStdString());
    if (!entry || !entry->is_object())
        return std::nullopt;
    const std::optional<qint64> size = wholeNumber(*entry, "size");
    if (!size)
        return std::nullopt;
    SignedPackage package{.url = textOf(*entry, "url"), .size = *size, .sha256 = textOf(*entry, "sha256").toLower()};
    const QString signature = textOf(*entry, "signature");
    if (!update_signature::isAllowedUrl(package.url, trust) || package.size <= 0 || package.sha256.size() != 64
        || signature.isEmpty())
        return std::nullopt;
    for (const QChar c : package.sha256) {
        if (!c.isDigit() && !(c >= u'a' && c <= u'f'))
            return std::nullopt;
    }
    const QByteArray text =
        update_signature::signedText(trust.tag, platform, version, build, package.url, package.size, package.sha256);
    if (!update_signature::verifyText(text, signature, trust.keys))
        return std::nullopt;
    return package;
}

std::optional<UpdateOffer> offerOf(const Json& feed, const QString& version, qint64 build, const QString& language,
                                   const QString& platform, const UpdateTrust& trust)
{
    if (!feed.is_object())
        return std::nullopt;
    const std::optional<qint64> offered = wholeNumber(feed, "build");
    if (!offered || *offered <= build)
        return std::nullopt;
    const QString offeredVersion = textOf(feed, "version");
    if (!isNewer(offeredVersion, version))
        return std::nullopt;
    std::optional<SignedPackage> package = signedPackage(feed, *offered, offeredVersion, platform, trust);
    if (!package)
        return std::nullopt;
    return UpdateOffer{
        .version = offeredVersion, .build = *offered, .notes = notesIn(feed, language), .package = std::move(*package)};
}

} // namespace kv::update_feed
