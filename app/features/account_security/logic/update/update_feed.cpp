/*
 * Decides whether a feed holds a release for the running program and builds the offer from it.
 * offerFrom is the main path: it tests the build, then the version, then calls packageOf, which
 * ends with the signature; the notes are read last. A step that gives none ends the path, so a
 * partly checked package never leaves it. The private templates work on a Json tree or a JsonView
 * alike, and the public overloads merely pick the type. No state is kept between calls.
 */
#include "features/account_security/logic/update/update_feed.h"

#include <QStringList>

#include <array>
#include <cmath>

#include "features/account_security/logic/update/update_signature.h"
#include "features/account_security/logic/update/update_trust.h"

namespace kv::update_feed {

using namespace Qt::StringLiterals;

namespace {

// Missing, negative and unreadable pieces all count as 0: "2.10" gives {2, 10, 0} and "1.x.3"
// gives {1, 0, 3}. Pieces after the third are dropped from the result but still count for
// anyNonZero, which must not be null.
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

// A number's value and a text's, of either kind of value.
qint64 integerOf(const Json* v) { return v->get<qint64>(); }
// These overload pairs absorb the one difference between the two kinds, a pointer to a tree node
// against a view held by value, so the templates below are written once.
qint64 integerOf(const JsonView& v) { return v.int64(); }
double fractionOf(const Json* v) { return v->get<double>(); }
double fractionOf(const JsonView& v) { return v.number(); }
QString stringOf(const Json* v) { return json::fromUtf8(v->get_ref<const std::string&>()); }
QString stringOf(const JsonView& v) { return v.text(); }

// A whole number from a JSON number (fractions truncated); missing or null is 0; another
// type is none, which ends the check.
template <typename V>
std::optional<qint64> wholeNumber(const V& object, std::string_view key)
{
    const auto value = json::at(object, key);
    // Giving 0 leaves the refusal to the callers: a package of size 0 fails packageOf, and a build
    // of 0 is not above any running build from 0 up.
    if (json::absent(value))
        return 0;
    if (value->is_number_integer())
        return integerOf(value);
    if (value->is_number_float()) {
        const double d = fractionOf(value);
        // The bound lies just under 2^53 (about 9.007e15), up to which a double holds every whole
        // number, so the cast below neither overflows nor loses a digit. 12.9 becomes 12.
        if (!std::isfinite(d) || std::abs(d) > 9.0e15)
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    return std::nullopt;
}

// A text as it came, any other value as the service prints it.
template <typename P>
QString textOfValue(const P& value)
{
    return value->is_string() ? stringOf(value) : json::textOf(value);
}

// A missing or null value gives an empty text, which the callers' tests then refuse for a version,
// digest or signature.
template <typename V>
QString textOf(const V& object, std::string_view key)
{
    const auto value = json::at(object, key);
    if (json::absent(value))
        return {};
    return textOfValue(value);
}

template <typename V>
QString notesOf(const V& feed, const QString& language)
{
    const auto notes = json::at(feed, "notes");
    if (json::absent(notes))
        return {};
    if (notes->is_object()) {
        // The first entry present wins, even a blank one: blank notes in `language` give an empty
        // text and do not fall back to French.
        for (const QString& code : {language, u"fr"_s}) {
            const auto entry = json::at(*notes, code.toStdString());
            if (!json::absent(entry))
                return textOfValue(entry).trimmed();
        }
        return {};
    }
    return textOfValue(notes).trimmed();
}

// `build` and `version` are those the feed offers, not those running. They become part of the
// signed text, so a signature made for another release does not fit this one.
template <typename V>
std::optional<SignedPackage> packageOf(const V& feed, qint64 build, const QString& version, const QString& platform,
                                       const UpdateTrust& trust)
{
    const auto signatures = json::at(feed, "signatures");
    if (!signatures || !signatures->is_object())
        return std::nullopt;
    const auto entry = json::at(*signatures, platform.toStdString());
    if (!entry || !entry->is_object())
        return std::nullopt;
    const std::optional<qint64> size = wholeNumber(*entry, "size");
    if (!size)
        return std::nullopt;
    // The digest is lowered here, before it enters the signed text, so the signature must have
    // been made over the lower-case form. The installer later compares the download with this same
    // form.
    SignedPackage package{.url = textOf(*entry, "url"), .size = *size, .sha256 = textOf(*entry, "sha256").toLower()};
    const QString signature = textOf(*entry, "signature");
    if (!update_signature::isAllowedUrl(package.url, trust) || package.size <= 0 || package.sha256.size() != 64
        || signature.isEmpty())
        return std::nullopt;
    for (const QChar c : package.sha256) {
        if (!c.isDigit() && !(c >= u'a' && c <= u'f'))
            return std::nullopt;
    }
    // The signed text is rebuilt from the very values that will be returned, so a change to the
    // address, size or digest in the feed makes the verification fail.
    const QByteArray text =
        update_signature::signedText(trust.tag, platform, version, build, package.url, package.size, package.sha256);
    if (!update_signature::verifyText(text, signature, trust.keys))
        return std::nullopt;
    return package;
}

// Build and version must both rise. For a program at 1.4.0 build 40, a feed with 1.4.0 build 41
// gives none, and so does 1.5.0 build 40; 1.5.0 build 41 goes on to the package tests.
template <typename V>
std::optional<UpdateOffer> offerFrom(const V& feed, const QString& version, qint64 build, const QString& language,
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
    std::optional<SignedPackage> package = packageOf(feed, *offered, offeredVersion, platform, trust);
    if (!package)
        return std::nullopt;
    return UpdateOffer{
        .version = offeredVersion, .build = *offered, .notes = notesOf(feed, language), .package = std::move(*package)};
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

QString notesIn(const Json& feed, const QString& language) { return notesOf(feed, language); }
QString notesIn(const JsonView& feed, const QString& language) { return notesOf(feed, language); }

std::optional<SignedPackage> signedPackage(const Json& feed, qint64 build, const QString& version,
                                           const QString& platform, const UpdateTrust& trust)
{
    return packageOf(feed, build, version, platform, trust);
}
std::optional<SignedPackage> signedPackage(const JsonView& feed, qint64 build, const QString& version,
                                           const QString& platform, const UpdateTrust& trust)
{
    return packageOf(feed, build, version, platform, trust);
}

std::optional<UpdateOffer> offerOf(const Json& feed, const QString& version, qint64 build, const QString& language,
                                   const QString& platform, const UpdateTrust& trust)
{
    return offerFrom(feed, version, build, language, platform, trust);
}
std::optional<UpdateOffer> offerOf(const JsonView& feed, const QString& version, qint64 build, const QString& language,
                                   const QString& platform, const UpdateTrust& trust)
{
    return offerFrom(feed, version, build, language, platform, trust);
}

} // namespace kv::update_feed
