/*
 * Shapes archive data for display and carries the mirroring settings through an edit and back.
 * highlightSpans searches in folded text but returns offsets for the original. For the settings,
 * MirrorForm::fromAnswer reads the service's JSON, setMirrors changes which companies are covered,
 * and body writes the form out again. Sizes are bytes in the JSON and whole GiB in the form, so
 * reading rounds and writing multiplies. Nothing but constant tables outlives a call.
 */
#include "features/sync/logic/cloud_rules.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace kv::cloud {

using namespace Qt::StringLiterals;

const std::vector<CloudCategory>& categories()
{
    static const std::vector<CloudCategory> table = {
        {"sales_invoice", "receipt_long"},
        {"credit_note", "undo"},
        {"purchase", "shopping_bag"},
        {"receipt", "point_of_sale"},
        {"social", "groups"},
        {"tax_notice", "gavel"},
        {"insurance", "shield"},
        {"rent", "home_work"},
        {"payroll", "badge"},
        {"contract", "description"},
        {"tax_proof", "account_balance_wallet"},
        {"bank", "account_balance"},
        {"exchange", "forum"},
        {"other", "folder"},
    };
    return table;
}

QString categoryIcon(const QString& code)
{
    for (const auto& c : categories())
        if (code == QLatin1String(c.code))
            return QString::fromLatin1(c.icon);
    return u"folder"_s;
}

// The code is not looked up, so one outside the table still gives a key of its own: "misc" gives
// "cloud.cat.misc".
QString categoryLabelKey(const QString& code) { return u"cloud.cat."_s + code; }

QString fold(const QString& text)
{
    // The two strings are paired by position: a letter found here becomes the one at the same
    // index in the other, so an addition must go into both at the same place.
    static const QString from = u"àâäáãéèêëíîïóôöõúùûüçñÀÂÄÁÃÉÈÊËÍÎÏÓÔÖÕÚÙÛÜÇÑ"_s;
    static const QString to = u"aaaaaeeeeiiioooouuuucnAAAAAEEEEIIIOOOOUUUUCN"_s;
    QString out = text;
    for (QChar& c : out) {
        const auto at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
    }
    return out.toLower();
}

std::vector<TextSpan> highlightSpans(const QString& text, const QStringList& tokens)
{
    const std::vector<TextSpan> whole{{0, static_cast<int>(text.size()), false}};
    QStringList needles;
    // Dropping short tokens also keeps out empty needles, which would match with length 0 and stop
    // the loop below from advancing.
    for (const QString& t : tokens)
        if (t.size() >= 2)
            needles << fold(t);
    if (needles.isEmpty())
        return whole;
    const QString folded = fold(text);
    // Offsets found in the folded text are applied to the original, which holds only at equal
    // lengths; lower-casing can lengthen a text, as "İ" becomes two characters.
    if (folded.size() != text.size())
        return whole;
    std::vector<TextSpan> spans;
    int at = 0;
    const int end = static_cast<int>(text.size());
    // "Été 2024" with the token "ete" gives {0, 3, marked}, then {3, 5, unmarked}. The search
    // resumes after each match, so stretches never overlap.
    while (at < end) {
        int best = -1;
        int bestLength = 0;
        for (const QString& n : needles) {
            const auto found = folded.indexOf(n, at);
            if (found >= 0 && (best < 0 || found < best)) {
                best = static_cast<int>(found);
                bestLength = static_cast<int>(n.size());
            }
        }
        if (best < 0) {
            spans.push_back({at, end - at, false});
            break;
        }
        if (best > at)
            spans.push_back({at, best - at, false});
        spans.push_back({best, bestLength, true});
        at = best + bestLength;
    }
    return spans;
}

QString dateOnly(const QString& text)
{
    const QStringList parts = text.split(u'-');
    if (parts.size() != 3)
        return text;
    return parts[2] + u'/' + parts[1] + u'/' + parts[0];
}

int pageCount(std::int64_t total)
{
    // Adding one less than the page size rounds the division up: 0 gives 0, 50 gives 1 and 51
    // gives 2. A negative total counts as 0.
    return static_cast<int>((std::max<std::int64_t>(total, 0) + kPageSize - 1) / kPageSize);
}

bool showsPager(std::int64_t total) { return total > kPageSize; }

int sizeLimitFromBytes(std::int64_t bytes)
{
    constexpr std::int64_t kGiB = 1073741824LL;
    // One byte over 5 GiB gives 6; zero or less gives 0, which the clamp then raises to 1.
    const std::int64_t up = bytes <= 0 ? 0 : (bytes + kGiB - 1) / kGiB;
    return static_cast<int>(std::clamp<std::int64_t>(up, 1, 2048));
}

MirrorForm MirrorForm::fromAnswer(const Json& answer)
{
    const Json* effective = json::at(answer, "effective");
    if (!effective || !effective->is_object())
        throw RecordReadError("the mirroring settings have no \"effective\" object");
    const auto exactlyTrue = [](const Json* v) { return v && v->is_boolean() && v->get<bool>(); };
    MirrorForm form;
    form.accountingFiles = exactlyTrue(json::at(*effective, "accounting_files"));
    form.messengerFiles = exactlyTrue(json::at(*effective, "messenger_files"));
    const Json* all = json::at(*effective, "all_companies");
    // Unlike the flags above, which need an explicit true, this one is cleared only by an explicit
    // false: a missing or odd value means all companies.
    form.allCompanies = !(all && all->is_boolean() && !all->get<bool>());
    if (const Json* list = json::at(*effective, "companies"); list && list->is_array())
        for (const Json& c : *list)
            form.companies << json::textOf(&c);
    const Json* maxBytes = json::at(*effective, "max_bytes");
    form.sizeLimitGiB = sizeLimitFromBytes(maxBytes ? json::int_(maxBytes) : 5368709120LL);
    form.keepDays = json::int_(json::at(*effective, "keep_days"));
    form.canEditFirm = exactlyTrue(json::at(answer, "can_edit_firm"));
    return form;
}

void MirrorForm::setMirrors(const QString& token, bool on)
{
    if (on) {
        if (!allCompanies && !companies.contains(token))
            companies << token;
        return;
    }
    // Leaving out one company ends the blanket choice, so from here only the explicit list counts.
    // removeAll also drops repeats the service may have sent.
    allCompanies = false;
    companies.removeAll(token);
}

Json MirrorForm::body(const QString& scope) const
{
    Json companiesJson = Json::array();
    for (const QString& c : companies)
        companiesJson.push_back(c.toStdString());
    Json b = Json::object();
    b["scope"] = scope.toStdString();
    b["accounting_files"] = accountingFiles;
    b["messenger_files"] = messengerFiles;
    b["all_companies"] = allCompanies;
    b["companies"] = companiesJson;
    // Widened before multiplying, since 5 GiB is already 5368709120 and does not fit in 32 bits.
    b["max_bytes"] = static_cast<std::int64_t>(sizeLimitGiB) * 1073741824LL;
    b["keep_days"] = keepDays;
    return b;
}

int shownSizeChoice(int sizeLimitGiB)
{
    // Only the displayed value falls back: a form holding 3 shows 5 here, yet body still sends 3
    // GiB while the form is unchanged.
    return std::find(kSizeChoices.begin(), kSizeChoices.end(), sizeLimitGiB) != kSizeChoices.end() ? sizeLimitGiB : 5;
}

int shownKeepChoice(std::int64_t keepDays)
{
    return std::find(kKeepChoices.begin(), kKeepChoices.end(), keepDays) != kKeepChoices.end()
               ? static_cast<int>(keepDays)
               : 0;
}

QString usedText(std::int64_t bytes)
{
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + u" Mo"_s;
}

} // namespace kv::cloud
