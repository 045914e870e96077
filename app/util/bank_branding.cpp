/*
 * Finds a bank's brand by trying the IBAN first, then the BIC, then the name, and returns the
 * first fitting row of a fixed table. resolve drives the search: ibanBankCode cuts out the bank
 * code, belgianBic turns a Belgian one into a BIC, and brandOfBic and normalize do the comparing
 * with the rows. The lookup tables are built on first use and only read afterwards, so references
 * to them stay valid for the rest of the run.
 */
#include "util/bank_branding.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace kv {

namespace {

// Plain literals, so the table costs nothing until brands() turns it into Qt strings. Only the
// name is UTF-16 and may hold accents; the other texts are read as Latin-1.
struct Row {
    const char16_t* name;
    const char* country;
    const char* code;
    const char* bic;
    const char* icon; // nullptr: initials
    const char* colour;
};

// Order matters, because each search stops at its first hit. A bank code alone is not unique:
// 30004 stands in a Belgian and a French row, which is why resolve compares the country as well.
constexpr Row kRows[] = {
    {u"BNP Paribas Fortis", "BE", "30004", "GEBABEBB", "bnp-bank-icon", "#2b996a"},
    {u"KBC Bank", "BE", "043", "KREDBEBB", "kbc-bank", "#00aeef"},
    {u"ING Belgique", "BE", "063", "BBRUBEBB", "ing-bank-icon", "#ed6c2d"},
    {u"Belfius Banque", "BE", "068", "GKCCBEBB", "belfius-bank-icon", "#ca0a45"},
    {u"Argenta", "BE", "973", "ARSPBE22", "argenta", "#00a160"},
    {u"Crelan", "BE", "103", "NICABEBB", "crelan-icon", "#016135"},
    {u"Axa Banque", "BE", "351", "AXABBE22", "axa-icon", "#00008f"},
    {u"Deutsche Bank", "BE", "610", "DEUTBEBE", "deutsche-bank", "#0018a8"},
    {u"Beobank", "BE", "950", "CTBKBEBX", "beobank-icon", "#562380"},
    {u"CPH Bank", "BE", "126", "CPHBBE75", "cph-icon", "#019ee1"},
    {u"Keytrade Bank", "BE", "651", "KEYTBEBB", nullptr, "#00a0d0"},
    {u"Triodos Bank Belgium", "BE", "523", "TRIOBEBB", nullptr, "#00927a"},
    {u"ABN AMRO", "NL", "ABNA", "ABNANL2A", nullptr, "#009286"},
    {u"Rabobank", "NL", "RABO", "RABONL2U", nullptr, "#000099"},
    {u"ING Bank NL", "NL", "INGB", "INGBNL2A", "ing-bank-icon", "#ed6c2d"},
    {u"SNS Bank", "NL", "SNSB", "SNSBNL2A", nullptr, "#521e70"},
    {u"Triodos Bank NL", "NL", "TRIO", "TRIONL2U", nullptr, "#00927a"},
    {u"Bunq", "NL", "BUNQ", "BUNQNL2A", "bunq-icon", "#262626"},
    {u"Van Lanschot", "NL", "FVLN", "FVLBNL2AXXX", nullptr, "#00575b"},
    {u"BNP Paribas", "FR", "30004", "BNPAFRPP", "bnp-bank-icon", "#2b996a"},
    {u"Soci\u00e9t\u00e9 G\u00e9n\u00e9rale", "FR", "30003", "SOGEFRPP", nullptr, "#e60028"},
    {u"Cr\u00e9dit Agricole", "FR", "30006", "AGRIFRPP", nullptr, "#008a91"},
    {u"Cr\u00e9dit Mutuel", "FR", "10278", "CMRFCMLL", nullptr, "#154194"},
    {u"La Banque Postale", "FR", "20041", "PSSTFRPP", nullptr, "#154093"},
    {u"LCL", "FR", "30002", "LCLEFRPP", nullptr, "#262d7f"},
    {u"CIC", "FR", "30066", "CICAFRPP", nullptr, "#018188"},
    {u"BGL BNP Paribas", "LU", "003", "BGLULU2L", "bnp-bank-icon", "#2b996a"},
    {u"Banque et Caisse d'\u00c9pargne de l'\u00c9tat (BCEE)", "LU", "001", "CEEILULL", nullptr, "#003060"},
    {u"Banque Raiffeisen", "LU", "002", "RAIFLU2L", nullptr, "#000032"},
    {u"Spuerkeess (BPS)", "LU", "004", "SPUELU2L", nullptr, "#003060"},
    {u"N26", "DE", "10011001", "NTSBDEB1", "n26-icon", "#00af97"},
    {u"Revolut", "BE", "650", "REVOBEB2", "revolut-icon", "#000000"},
    {u"Wise", "BE", "967", "TRWIGB2L", "wise-icon", "#2e4369"},
    {u"Aion Bank", "BE", "643", "AIONBEBB", "aion-bank-icon", "#321464"},
    {u"CBC Banque", "BE", "735", "CREGBEBB", "cbc-icon", "#0097db"},
    {u"Bpost Banque", "BE", "000", "BPOTBEB1", "bpost-icon", "#E60000"},
};

// Both ends belong to the range, so a single code has first equal to last.
struct CodeRange {
    int first;
    int last;
    const char* bic;
};

constexpr CodeRange kBelgianCodes[] = {
#include "util/belgian_bank_codes.inc"
};

const QHash<QString, QString>& belgianCodes()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const auto& r : kBelgianCodes)
            for (int c = r.first; c <= r.last; ++c)
                t.insert(QString::number(c).rightJustified(3, u'0'), QString::fromLatin1(r.bic));
        return t;
    }();
    return table;
}

// Counts the characters that follow the country and check digits. 0 stands for a country not in
// the list, which ibanBankCode takes as a reason to give up.
int bankCodeLength(const QString& country)
{
    static const QHash<QString, int> lengths = {{QStringLiteral("BE"), 3},
                                                {QStringLiteral("NL"), 4},
                                                {QStringLiteral("FR"), 5},
                                                {QStringLiteral("LU"), 3},
                                                {QStringLiteral("DE"), 8}};
    return lengths.value(country, 0);
}

// The row of the same BIC (its first eight characters), else of the same bank: a bank's BICs in
// every country share their first four letters (Wise is TRWIGB2L in London, TRWIBEB1 here).
std::optional<BankBrand> brandOfBic(const QString& bic8)
{
    // Only the row's side is raised to capitals, so bic8 must come in capitals. startsWith lets a
    // row with an eleven-character BIC match as well.
    for (const auto& brand : BankBranding::brands())
        if (brand.bic.toUpper().startsWith(bic8))
            return brand;
    // A separate pass, so that an exact row further down beats an earlier one sharing only the
    // four letters: TRIONL2U reaches the Dutch Triodos row although the Belgian one comes first.
    for (const auto& brand : BankBranding::brands())
        if (brand.bic.left(4).toUpper() == bic8.left(4))
            return brand;
    return std::nullopt;
}

} // namespace

// Skips the leading # and reads the rest as hexadecimal: #2b996a gives 0xFF2B996A. A text that
// does not parse gives opaque black.
quint32 BankBrand::argb() const
{
    bool ok = false;
    const quint32 rgb = colorHex.mid(1).toUInt(&ok, 16);
    return 0xFF000000u | (ok ? rgb : 0u);
}

std::optional<QString> BankBrand::assetPath() const
{
    if (!icon)
        return std::nullopt;
    return QStringLiteral("assets/banks/") + *icon + QStringLiteral(".svg");
}

// Takes the first letters of up to two words that say something about the bank: BNP Paribas Fortis
// gives BP, KBC Bank only K. A name made up of skipped words alone falls back to its own first
// letter.
QString BankBrand::initials() const
{
    static const QStringList skipped = {QStringLiteral("bank"),    QStringLiteral("banque"), QStringLiteral("de"),
                                        QStringLiteral("et"),      QStringLiteral("nl"),     QStringLiteral("belgium"),
                                        QStringLiteral("belgique")};
    QString out;
    for (const QString& word : name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (skipped.contains(word.toLower()))
            continue;
        out += word.left(1).toUpper();
        if (out.size() == 2)
            break;
    }
    return out.isEmpty() ? name.left(1).toUpper() : out;
}

namespace BankBranding {

const QList<BankBrand>& brands()
{
    static const QList<BankBrand> list = [] {
        QList<BankBrand> l;
        // A null icon has to become nullopt here: assetPath only tests whether the optional is
        // set, and an empty string would give a path without a base name.
        for (const auto& r : kRows)
            l.append(BankBrand{QString::fromUtf16(r.name), QString::fromLatin1(r.country), QString::fromLatin1(r.code),
                               QString::fromLatin1(r.bic),
                               r.icon ? std::optional<QString>(QString::fromLatin1(r.icon)) : std::nullopt,
                               QString::fromLatin1(r.colour)});
        return l;
    }();
    return list;
}

std::optional<QString> belgianBic(const QString& code)
{
    // The key is compared as text, so the code must keep its leading zeros.
    const auto& t = belgianCodes();
    const auto it = t.constFind(code);
    return it == t.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<std::pair<QString, QString>> ibanBankCode(const std::optional<QString>& iban)
{
    if (!iban)
        return std::nullopt;
    // Spaces, and the dashes or dots some write between the groups.
    static const QRegularExpression separators(QStringLiteral("[\\s.\\-]+"));
    // The separators go first because the bank code is found by position: BE68 5390 0754 7034
    // gives BE and 539. The two check digits are skipped, not verified.
    const QString s = QString(*iban).remove(separators).toUpper();
    if (s.size() <= 7)
        return std::nullopt;
    const QString country = s.left(2);
    const int length = bankCodeLength(country);
    // A partly typed IBAN is enough once its bank code is complete: eight characters for Belgium,
    // 4 + 8 = 12 for Germany.
    if (length == 0 || s.size() < 4 + length)
        return std::nullopt;
    return std::pair{country, s.mid(4, length)};
}

QString normalize(const std::optional<QString>& name)
{
    static const QRegularExpression words(QStringLiteral("\\b(banque|bank|belgique|belgium|brussels|sa|nv|srl|bv)\\b"));
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    if (!name)
        return QString();
    // Lower case comes first because both patterns know only small letters. Generic words go next,
    // then every other run of characters becomes one blank, accented letters included, so KBC Bank
    // NV gives kbc. Table names pass through the same steps, which keeps both sides comparable.
    QString s = name->toLower();
    s.replace(words, QString());
    s.replace(others, QStringLiteral(" "));
    return s.trimmed();
}

std::optional<BankBrand> resolve(const std::optional<QString>& iban, const std::optional<QString>& name,
                                 const std::optional<QString>& bic)
{
    // A clue that leads to no row is not final: the search goes on with the next one, so a Belgian
    // IBAN can still be settled by the BIC or the name.
    const auto code = ibanBankCode(iban);
    std::optional<QString> mappedBic;
    if (code && code->first == u"BE") {
        mappedBic = belgianBic(code->second);
        if (mappedBic)
            if (auto brand = brandOfBic(mappedBic->left(8)))
                return brand;
    }
    // A Belgian code belongs to the bank the national list gives it, and to none when the list
    // does not have it: the rows' own codes are only an example of each bank's accounts.
    if (code && code->first != u"BE")
        for (const auto& brand : brands())
            if (brand.country == code->first && brand.bankCode == code->second)
                return brand;

    std::optional<QString> effectiveBic = bic;
    if ((!bic || bic->trimmed().isEmpty()) && mappedBic)
        effectiveBic = mappedBic;
    if (effectiveBic) {
        const QString b = QString(*effectiveBic).remove(u' ').toUpper();
        // brandOfBic matches by prefix, so a shorter text could fit the BIC of an unrelated bank.
        if (b.size() >= 8)
            if (auto brand = brandOfBic(b.left(8)))
                return brand;
    }

    const QString wanted = normalize(name);
    // Three letters suffice for an equal name, as with ing or kbc.
    if (wanted.size() >= 3) {
        for (const auto& brand : brands())
            if (normalize(brand.name) == wanted)
                return brand;
        if (wanted.size() >= 4)
            for (const auto& brand : brands()) {
                const QString n = normalize(brand.name);
                // Containment asks for four letters on both sides, since shorter names turn up
                // inside other words. Belfius Bank NV Antwerp becomes belfius antwerp, which
                // contains the belfius of its row.
                if (n.size() >= 4 && (n.contains(wanted) || wanted.contains(n)))
                    return brand;
            }
    }
    return std::nullopt;
}

} // namespace BankBranding
} // namespace kv
