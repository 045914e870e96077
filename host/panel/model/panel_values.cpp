/*
 * Reads the service's JSON into firms and dossiers, and derives the texts by which dossiers and
 * hits are searched, labelled and identified. The json helpers check types before converting, so
 * the fromJson functions can read field by field and fall back to empty values. A dossier's
 * haystack goes through foldText, and text to be matched against it has to be folded the same way.
 * The group names and hit identities rest on one table ordered like the enum.
 */
#include "panel_values.h"

#include <QTextBoundaryFinder>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kv::panel {

namespace json {

// A null value counts as absent, and so does a key looked up in something that is not an object.
// The pointer refers into the given object and is valid only as long as that object is unchanged.
const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Nothing is converted: a field holding the number 42 gives none, not "42".
std::optional<QString> text(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

std::optional<double> number(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

// Returns 0 for a missing or non-numeric field, so callers cannot tell that from a real 0. The
// string "12" gives 0, while 12.9 gives 12 and -12.9 gives -12.
qint64 integer(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_number())
        return 0;
    if (value->is_number_integer())
        return value->get<qint64>();
    // The limit of 9.0e18 lies just under the largest qint64, about 9.22e18; casting a double
    // beyond that range would be undefined.
    const double d = value->get<double>();
    // A fraction keeps its integer part; what no integer holds counts as nothing.
    if (!std::isfinite(d) || std::fabs(d) >= 9.0e18)
        return 0;
    return static_cast<qint64>(std::trunc(d));
}

// The pointers refer into the caller's JSON, which must outlive the list.
QList<const Json*> objects(const Json& object, const char* key)
{
    QList<const Json*> out;
    const Json* value = member(object, key);
    if (!value || !value->is_array())
        return out;
    for (const Json& element : *value) {
        // One element that is not an object discards the whole list, including those already
        // gathered: [{}, 3] gives an empty list, not one entry.
        if (!element.is_object())
            return {};
        out.append(&element);
    }
    return out;
}

} // namespace json

QxFirm QxFirm::fromJson(const Json& object)
{
    return {.id = json::text(object, "token").value_or(QString()),
            .name = json::text(object, "name").value_or(QString()),
            .logoUrl = json::text(object, "logo_url")};
}

QxDossier QxDossier::fromJson(const Json& object)
{
    QxDossier d;
    d.id = json::text(object, "token").value_or(QString());
    d.name = json::text(object, "name").value_or(QString());
    d.code = json::text(object, "code");
    d.firm = json::text(object, "firm");
    d.vatNumber = json::text(object, "vat_number");
    d.enterpriseNumber = json::text(object, "enterprise_number");
    d.legalForm = json::text(object, "legal_form");
    d.city = json::text(object, "city");
    d.vatRegime = json::text(object, "vat_regime");
    d.logoUrl = json::text(object, "icon_url");
    if (!d.logoUrl)
        d.logoUrl = json::text(object, "logo_url");
    // Only a JSON true counts as linked. The type is tested first because get<bool> throws on
    // other types.
    const Json* linked = json::member(object, "linked");
    d.linked = linked && linked->is_boolean() && linked->get<bool>();
    if (const Json* people = json::member(object, "collaborators"); people && people->is_array()) {
        QStringList names;
        // Collaborators are taken all or nothing: a single entry that is not text leaves the
        // dossier's list untouched.
        bool allText = true;
        for (const Json& name : *people) {
            if (!name.is_string()) {
                allText = false;
                break;
            }
            names.append(QString::fromStdString(name.get<std::string>()));
        }
        if (allText)
            d.collaborators = names;
    }
    d.toProcess = json::integer(object, "to_process");
    d.bankPending = json::integer(object, "bank_pending");
    if (const Json* due = json::member(object, "vat_due"); due && due->is_object()) {
        d.vatPeriod = json::text(*due, "period");
        d.vatDue = json::text(*due, "due");
    }
    return d;
}

// Absent parts are skipped, so no doubled spaces arise from them. A dossier named "Café S.A." with
// only the city "Liège" gives "cafe sa liege".
QString QxDossier::haystack() const
{
    QStringList parts{name};
    for (const auto& part : {code, vatNumber, enterpriseNumber, legalForm, city})
        if (part)
            parts.append(*part);
    parts.append(collaborators);
    return foldText(parts.join(u' '));
}

namespace {

QString numericOf(const std::optional<QString>& text)
{
    QString out;
    if (text)
        for (const QChar c : *text)
            if (c.isNumber())
                out.append(c);
    return out;
}

} // namespace

// "BE 0123.456.789" contributes "0123456789". The space keeps a run of digits from matching across
// the end of one number and the start of the other; it is there even when both are absent.
QString QxDossier::digits() const { return numericOf(vatNumber) + u' ' + numericOf(enterpriseNumber); }

// Takes at most two words: "boulangerie du Parc" gives "BD". A name that is empty or only spaces
// gives "?".
QString QxDossier::initials() const
{
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return u"?"_s;
    QString out;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
        // The first user-perceived character, so an accent typed as two code points stays whole.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, words[i]);
        const qsizetype end = finder.toNextBoundary();
        out.append(words[i].left(end > 0 ? end : 1));
    }
    return out.toUpper();
}

namespace {

// The order must be that of QxHit::Group: groupText uses the enum value as an index and
// groupFromText casts the index back. A group added to the enum needs its text at the same place
// here.
constexpr std::array<QLatin1StringView, 7> kGroupTexts{"sale"_L1,   "purchase"_L1, "credit_note"_L1, "bank"_L1,
                                                       "import"_L1, "message"_L1,  "cloud"_L1};

} // namespace

QString groupText(QxHit::Group group) { return QString(kGroupTexts[static_cast<std::size_t>(group)]); }

std::optional<QxHit::Group> groupFromText(const QString& text)
{
    for (std::size_t i = 0; i < kGroupTexts.size(); ++i)
        if (text == kGroupTexts[i])
            return static_cast<QxHit::Group>(i);
    return std::nullopt;
}

// The group is part of the identity because remote ids alone could coincide between groups:
// "sale-12" and "bank-12" are different hits.
QString hitId(const QxHit& hit) { return groupText(hit.group) + u'-' + QString::number(hit.remoteId); }

namespace {

bool isMark(QChar c)
{
    const auto category = c.category();
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
           || category == QChar::Mark_Enclosing;
}

// One character's canonical decomposition without its marks, folded: "É" gives "e".
void foldInto(QString& out, char32_t c)
{
    // Each round replaces the character by the first part of its canonical decomposition, which is
    // the base letter, and so drops the accents after it. The loop ends when no canonical
    // decomposition is left; compatibility forms such as ligatures stay as they are.
    for (int depth = 0; depth < 4; ++depth) {
        if (QChar::decompositionTag(c) != QChar::Canonical)
            break;
        const QString parts = QChar::decomposition(c);
        if (parts.isEmpty())
            break;
        c = parts.at(0).isHighSurrogate() && parts.size() > 1 ? QChar::surrogateToUcs4(parts.at(0), parts.at(1))
                                                              : parts.at(0).unicode();
    }
    // Repeats the mark test on the full code point, since isMark sees only one UTF-16 unit.
    if (QChar::category(c) == QChar::Mark_NonSpacing || QChar::category(c) == QChar::Mark_SpacingCombining
        || QChar::category(c) == QChar::Mark_Enclosing || c == u'.')
        return;
    // This folding maps one code point to one code point, so "ß" stays "ß" and does not become
    // "ss".
    const char32_t folded = QChar::toCaseFolded(c);
    if (QChar::requiresSurrogates(folded)) {
        out.append(QChar(QChar::highSurrogate(folded)));
        out.append(QChar(QChar::lowSurrogate(folded)));
    } else {
        out.append(QChar(char16_t(folded)));
    }
}

} // namespace

// Drops case, accents and points, so "É.T.É." and "ete" compare equal. Other punctuation and
// spaces are kept.
QString foldText(const QString& text)
{
    // Character by character, with no allocation for the plain letters that most names are
    // made of: the home list folds every dossier's haystack at each keystroke.
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            if (c != u'.')
                out.append(QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c));
            continue;
        }
        // A surrogate pair is folded as one character, and the extra step forward keeps its second
        // half from being read again.
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            foldInto(out, QChar::surrogateToUcs4(c, text.at(i + 1).unicode()));
            ++i;
            continue;
        }
        // A combining accent typed after its letter vanishes here, so "e" plus an accent folds
        // like the single character "é".
        if (isMark(QChar(c)))
            continue;
        foldInto(out, c);
    }
    return out;
}

// Text made only of spaces gives an empty string: begin reaches end, and the second loop stops at
// begin.
QString trimUnicode(const QString& text)
{
    // QString::trimmed knows only the ASCII blanks and a few more; every Unicode space counts here.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).isSpace())
        ++begin;
    while (end > begin && text.at(end - 1).isSpace())
        --end;
    return text.mid(begin, end - begin);
}

// Counts graphemes, not UTF-16 units: "e" followed by a combining accent counts as 1. The finder
// returns -1 past the last boundary, which ends the loop, and empty text gives 0.
int perceivedLength(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace kv::panel
