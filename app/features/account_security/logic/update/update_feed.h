#pragma once
// The update feed read: whether the release it offers is newer than this one, and the
// package for this platform, taken only once every test of it has passed. An offer exists
// only with such a package, whose signed text covers the version and build shown: whoever
// alters the feed alone cannot make us announce anything.
#include <QString>

#include <optional>

#include "models/json_read.h"

namespace kv {

struct UpdateTrust;

struct SignedPackage {
    QString url;
    qint64 size = 0;
    QString sha256; // 64 lower-case hexadecimal digits
};

struct UpdateOffer {
    QString version;
    qint64 build = 0;
    QString notes; // plain text, trimmed
    SignedPackage package;
};

namespace update_feed {

// The dotted version rule: the first three numbers compared in order, a piece that does not
// read counting as 0, a candidate of zeros never newer.
bool isNewer(const QString& candidate, const QString& current);

// The notes in `language`, else French, else empty; one text is taken for every language.
// Each reader takes the feed as a tree or as a view of its text alike.
QString notesIn(const Json& feed, const QString& language);
QString notesIn(const JsonView& feed, const QString& language);

// The package entry of `platform` when its address, size, digest and signature pass.
std::optional<SignedPackage> signedPackage(const Json& feed, qint64 build, const QString& version,
                                           const QString& platform, const UpdateTrust& trust);
std::optional<SignedPackage> signedPackage(const JsonView& feed, qint64 build, const QString& version,
                                           const QString& platform, const UpdateTrust& trust);

// The offer of a feed to a program running `version` and `build`: none when the release is
// not newer in both, when "build" or a package's "size" is not a number, or when the package
// fails any test.
std::optional<UpdateOffer> offerOf(const Json& feed, const QString& version, qint64 build, const QString& language,
                                   const QString& platform, const UpdateTrust& trust);
std::optional<UpdateOffer> offerOf(const JsonView& feed, const QString& version, qint64 build, const QString& language,
                                   const QString& platform, const UpdateTrust& trust);

} // namespace update_feed
} // namespace kv
