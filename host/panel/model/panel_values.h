#pragma once
// The quick panel's plain values: firms, dossiers, the counter filter and the hit identity,
// read tolerantly from the service's JSON (a missing or wrongly typed value takes its default
// and never fails an answer), and the folding that dossier lists and searches match by.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "panel_ports.h"

namespace kv::panel {

using Json = nlohmann::ordered_json;

struct QxFirm {
    QString id;
    QString name;
    std::optional<QString> logoUrl;
    bool operator==(const QxFirm&) const = default;

    static QxFirm fromJson(const Json& object);
};

struct QxDossier {
    QString id;
    QString name;
    std::optional<QString> code;
    std::optional<QString> firm;
    std::optional<QString> vatNumber;
    std::optional<QString> enterpriseNumber;
    std::optional<QString> legalForm;
    std::optional<QString> city;
    std::optional<QString> vatRegime;
    std::optional<QString> logoUrl;
    bool linked = false;
    QStringList collaborators;
    qint64 toProcess = 0;
    qint64 bankPending = 0;
    std::optional<QString> vatPeriod;
    std::optional<QString> vatDue; // "yyyy-MM-dd", compared as text
    qint64 unread = 0;
    bool operator==(const QxDossier&) const = default;

    static QxDossier fromJson(const Json& object);
    // Name, code, numbers, legal form, city and collaborators, folded, dots removed.
    QString haystack() const;
    // The numeric characters of the VAT number, a blank, those of the enterprise number.
    QString digits() const;
    // The first letters of the name's first two words, upper-cased; "?" for no word.
    QString initials() const;
};

enum class QxKpiFilter { toProcess, vat, unread };

// The group's text ("credit_note"), and the group of a text by exact comparison.
QString groupText(QxHit::Group group);
std::optional<QxHit::Group> groupFromText(const QString& text);
// The rank the merged hits are ordered by: the order of the enumeration.
inline int groupRank(QxHit::Group group) { return static_cast<int>(group); }
// "purchase-812": hits of two groups may share a remote id.
QString hitId(const QxHit& hit);

// Case and accents folded (decomposed, combining marks dropped, case folded), then every "."
// removed: how haystacks and query words are compared.
QString foldText(const QString& text);
// Leading and trailing Unicode white space removed.
QString trimUnicode(const QString& text);
// User-perceived characters.
int perceivedLength(const QString& text);

// Tolerant readers of one JSON value (a missing key and null are the same).
namespace json {
const Json* member(const Json& object, const char* key);
std::optional<QString> text(const Json& object, const char* key);
std::optional<double> number(const Json& object, const char* key);
qint64 integer(const Json& object, const char* key); // integer part, 0 when not a number
// The array under key when every element is an object, else empty.
QList<const Json*> objects(const Json& object, const char* key);
} // namespace json

} // namespace kv::panel
