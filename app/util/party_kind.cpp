/*
 * Guesses whether a party is a business or a private person from its numbers, a flag and its name.
 * The checks run in a fixed order and the first that fits answers: the flag, a number, a legal
 * form in the name, a digit or ampersand, a business word, and last a name of two to four plain
 * words. Whatever none of them settles counts as a business. The name is first folded to
 * unaccented capitals, which the word lists and helpers rely on.
 */
#include "util/party_kind.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace kv {

namespace {

const QSet<QString>& legalForms()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const auto& w :
             QStringLiteral(
                 "SRL SPRL SPRLU SA NV BV BVBA ASBL VZW SC SCRL SCS SCA SNC SCOMM COMMV CV CVBA VOF GCV SE AISBL "
                 "IVZW GIE EESV SARL SAS SASU EURL GMBH AG KG UG LTD LLC INC PLC SPA SRLS SL SLU LDA AB AS OY APS "
                 "CO CIE GROUP GROUPE HOLDING")
                 .split(u' ', Qt::SkipEmptyParts))
            s.insert(w);
        return s;
    }();
    return set;
}

// Entries must be unaccented capitals, as they are compared with folded words. Their length
// matters: from five letters up an entry also works as a stem (ELECTRI finds ELECTRICITE), while
// one of up to four must be the whole word, unless suffixKeywords lists it too.
const QStringList& businessKeywords()
{
    static const QStringList list =
        QStringLiteral(
            "INTERNATIONAL SERVICE SERVICES SOLUTION SOLUTIONS CONSULT CONSULTING GARAGE AUTO AUTOS MOTORS TRANSPORT "
            "TRANS LOGISTI CONSTRUCT BATI BOUW RENOV TOITURE CHAUFFAGE ELECTRI PLOMBERIE CARRELAGE MENUISERIE IMMO "
            "IMMOBILI BUREAU CABINET FIDUCIAIRE COMPTA AVOCAT NOTAIRE RESTAURANT BRASSERIE CAFE SNACK PIZZ BOULANGERIE "
            "BOUCHERIE PHARMACIE SHOP STORE MAGASIN MARKET CENTER CENTRE BELGIUM BELGIQUE BELGIE EUROPE COMPANY TECH "
            "DIGITAL MEDIA DESIGN STUDIO AGENCE AGENCY BANK BANQUE ASSURANCE INSURANCE LEASING FINANCE ENERGY ENERGIE "
            "TELECOM PROXIMUS ORANGE TELENET ENGIE LUMINUS TOTAL SHELL COLRUYT DELHAIZE CARREFOUR ALDI LIDL IKEA "
            "AMAZON "
            "GOOGLE MICROSOFT APPLE PAYPAL STRIPE MOLLIE SPF SPW FOD ONSS RSZ TVA BTW COMMUNE GEMEENTE VILLE STAD "
            "PROVINCE REGION ECOLE SCHOOL HOPITAL CLINIQUE CHU MUTUELLE SECURITE NETTOYAGE CLEANING TRAITEUR HOTEL "
            "TAXI "
            "LOCATION RENT MATERIAUX EQUIPEMENT MACHINE INDUSTR FABRIC DISTRIBUTION TRADING IMPORT EXPORT DIVERS "
            "VIREMENT COMPTE CAISSE ONLINE WEB NET BOIS INGENIEUR ARCHITECT EXPERT PARTNER ASSOCIES FRERES BROTHERS "
            "BRICO JARDIN PEINTURE DECOR PNEU CARROSSERIE OPTIQUE COIFFURE BEAUTE SANTE MEDICAL DENTAIRE VETERINAIRE "
            "LABO PRINT IMPRIM PAPETERIE LIBRAIRIE FASHION SPORT FITNESS EVENT FOOD FERME AGRI ENTREPRISE ETS "
            "ETABLISSEMENT SOCIETE MAISON HOME HOUSE CONCEPT PROJECT PROJET SYSTEM DATA SOFTWARE LOGISTIC EXPRESS "
            "CARGO POST BPOST DHL UPS FEDEX GLS CLUB ASSOCIATION FONDATION FEDERATION UNION SYNDIC RESIDENCE PARKING "
            "STATION METAL ACIER BETON VERRE CHASSIS SANITAIRE CUISINE MEUBLE TEXTILE DEPANN REPARATION MAINTENANCE "
            "INSTALL TECHNI ENGINEER GEOMETRE HUISSIER CHAPE POSE CARD MARKT MART PAY BOX LAND WORLD MOBILE SECUR "
            "PROTECT PREVENTION MUTUAL")
            .split(u' ', Qt::SkipEmptyParts);
    return list;
}

// Short words that also count as an ending. An entry has effect only if businessKeywords holds it
// too, as that is the list walked.
const QSet<QString>& suffixKeywords()
{
    static const QSet<QString> set = {QStringLiteral("CARD"), QStringLiteral("MART"), QStringLiteral("LAND"),
                                      QStringLiteral("SHOP")};
    return set;
}

// Counts ASCII digits only, so "0123.456.789" gives 10 whatever the separators; an absent text
// gives 0.
int digitCount(const std::optional<QString>& text)
{
    int n = 0;
    if (text)
        for (const QChar c : *text)
            n += (c >= u'0' && c <= u'9');
    return n;
}

// Needs a folded word, as small letters are dropped too. A word in quotes, such as "SRL", still
// meets the list of legal forms.
QString lettersOnly(const QString& word)
{
    QString out;
    for (const QChar c : word)
        if (c >= u'A' && c <= u'Z')
            out += c;
    return out;
}

bool keywordMatches(const QString& keyword, const QString& word)
{
    // As an ending, the keyword needs at least three more characters before it: TRANS is found in
    // EUROTRANS (9 against 5) but not in INTRANS (7).
    if (keyword.size() > 4)
        return word.startsWith(keyword) || (word.size() > keyword.size() + 2 && word.endsWith(keyword));
    if (word == keyword)
        return true;
    // WEBSHOP counts through SHOP, but a word of five letters such as ALAND does not count through
    // LAND.
    return suffixKeywords().contains(keyword) && word.size() > 5 && word.endsWith(keyword);
}

bool looksLikeNameWord(const QString& word)
{
    if (word.isEmpty() || !word.at(0).isUpper() || !word.at(0).isLetter())
        return false;
    for (qsizetype i = 1; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (!(c.isLetter() && c.isUpper()) && c != u'\'' && c != u'-')
            return false;
    }
    return true;
}

} // namespace

namespace detail {

QString foldName(const QString& text)
{
    // The two texts run in parallel: É stands at position 8 here, where `to` has E. A letter added
    // to one needs its partner at the same position in the other. Letters not listed are only
    // upper-cased.
    static const QString from = QStringLiteral(
        "\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF\u00D1"
        "\u00D2\u00D3\u00D4\u00D5\u00D6\u00D9\u00DA\u00DB\u00DC\u00DD"
        "\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF\u00F1"
        "\u00F2\u00F3\u00F4\u00F5\u00F6\u00F9\u00FA\u00FB\u00FC\u00FD");
    static const QString to = QStringLiteral("AAAAAACEEEEIIIINOOOOOUUUUYaaaaaaceeeeiiiinooooouuuuy");
    QString out = text;
    for (QChar& c : out) {
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
    }
    return out.toUpper();
}

} // namespace detail

PartyKindGuess guessPartyKind(const std::optional<QString>& enterpriseNumber, const std::optional<QString>& name,
                              const std::optional<QString>& vatNumber, bool isNaturalPerson)
{
    const bool hasNumber = digitCount(vatNumber) >= 8 || digitCount(enterpriseNumber) >= 9;
    // With the flag set the name is not read: a number alone decides between the two kinds. Only
    // these two answers pass true as the third member.
    if (isNaturalPerson)
        return hasNumber ? PartyKindGuess{PartyKind::pro, QStringLiteral("pk.reason.self_employed"), true}
                         : PartyKindGuess{PartyKind::person, QStringLiteral("pk.reason.marked"), true};
    if (hasNumber)
        return {PartyKind::pro, QStringLiteral("pk.reason.number")};

    static const QRegularExpression punctuation(QStringLiteral("[.,()]"));
    static const QRegularExpression separators(QStringLiteral("[\\s/&+]+"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    QString folded = detail::foldName(name.value_or(QString()));
    // Punctuation becomes a space rather than nothing, so that "DUPONT,JEAN" stays two words. A
    // name of punctuation alone ends up empty and gets the unknown answer.
    folded.replace(punctuation, QStringLiteral(" "));
    folded = folded.trimmed();
    if (folded.isEmpty())
        return {PartyKind::pro, QStringLiteral("pk.reason.unknown")};

    const QStringList words = folded.split(separators, Qt::SkipEmptyParts);
    for (const QString& w : words)
        if (legalForms().contains(lettersOnly(w)))
            return {PartyKind::pro, QStringLiteral("pk.reason.legal_form")};
    // Looked for in the whole text, as the split has taken the ampersand out of the words.
    if (folded.contains(u'&') || folded.contains(digit))
        return {PartyKind::pro, QStringLiteral("pk.reason.business_name")};
    for (const QString& w : words)
        for (const QString& k : businessKeywords())
            if (keywordMatches(k, w))
                return {PartyKind::pro, QStringLiteral("pk.reason.business_name")};
    // "Jean Martin" ends here as a person, since MART has four letters and does not match inside
    // MARTIN. A single word, or five, falls through to the unknown answer.
    if (words.size() >= 2 && words.size() <= 4 && std::all_of(words.begin(), words.end(), looksLikeNameWord))
        return {PartyKind::person, QStringLiteral("pk.reason.person_name")};
    return {PartyKind::pro, QStringLiteral("pk.reason.unknown")};
}

} // namespace kv
