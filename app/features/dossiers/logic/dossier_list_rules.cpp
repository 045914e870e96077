/*
 * Decides what the dossier list shows and offers, as functions that keep no state of their own.
 * The user and the stored token give the active firm, which then drives the firm filter and the
 * right to manage; the lower-cased search text narrows the list further. The remaining functions
 * derive menus, counter, layout figures and labels from the values passed in.
 */
#include "features/dossiers/logic/dossier_list_rules.h"

#include <algorithm>
#include <cmath>

#include "l10n/strings.h"

namespace kv::dossiers {

// A stored token that matches none of the user's firms is ignored, and the first firm is taken as
// if nothing were stored.
std::optional<FirmRef> activeFirm(const CurrentUser* user, const std::optional<QString>& storedToken)
{
    if (!user || user->firms.empty())
        return std::nullopt;
    if (storedToken)
        for (const FirmRef& f : user->firms)
            if (f.publicToken == *storedToken)
                return f;
    return user->firms.front();
}

QString filterTextOf(const QString& typed) { return typed.toLower(); }

// Only the company's side is lower-cased here, so the filter must already have gone through
// filterTextOf: "ACME" passed directly would match nothing.
bool matchesSearch(const Company& company, const QString& filterText)
{
    if (filterText.isEmpty())
        return true;
    return company.name.toLower().contains(filterText)
           || company.code.value_or(QString()).toLower().contains(filterText)
           || company.vatNumber.value_or(QString()).toLower().contains(filterText);
}

bool passesFirmFilter(const Company& company, const CurrentUser* user, const std::optional<FirmRef>& active)
{
    if (!user || user->firms.size() < 2 || !active)
        return true;
    return !company.firmPublicToken || *company.firmPublicToken == active->publicToken;
}

// The active firm is worked out once for the whole pass. The result holds copies, and its
// positions are not those in `loaded`.
std::vector<Company> visibleCompanies(const std::vector<Company>& loaded, const CurrentUser* user,
                                      const std::optional<QString>& storedFirmToken, const QString& filterText)
{
    const std::optional<FirmRef> active = activeFirm(user, storedFirmToken);
    std::vector<Company> out;
    for (const Company& c : loaded)
        if (passesFirmFilter(c, user, active) && matchesSearch(c, filterText))
            out.push_back(c);
    return out;
}

int movedSelection(int selected, int delta, int count)
{
    if (count <= 0)
        return selected;
    if (selected < 0)
        return 0;
    // Also pulls back a selection left behind by a longer list: 9 moved by 1 in a list of 4 gives
    // 3. The early return for an empty list matters because clamp needs its upper bound not to lie
    // below the lower.
    return std::clamp(selected + delta, 0, count - 1);
}

bool selectionInRange(int selected, int count) { return selected >= 0 && selected < count; }

bool hasSeveralFirms(const CurrentUser* user) { return user && user->firms.size() >= 2; }

bool canManageFirm(const CurrentUser* user, const std::optional<FirmRef>& active, bool demo)
{
    if (!user || !active || demo)
        return false;
    for (const FirmRef& f : user->managedFirms)
        if (f.publicToken == active->publicToken)
            return true;
    return active->role == QStringLiteral("admin") || active->role == QStringLiteral("manager");
}

// The order of the pushes is the order of the result; outside demo mode without management rights
// it is team, transfers, compliance, fidu.
std::vector<FirmAction> firmActions(bool demo, bool canManage)
{
    std::vector<FirmAction> out{FirmAction::team};
    if (!demo)
        out.push_back(FirmAction::transfers);
    if (canManage)
        out.push_back(FirmAction::firmIntegrations);
    out.push_back(FirmAction::compliance);
    out.push_back(FirmAction::fidu);
    return out;
}

QString firmActionValue(FirmAction action)
{
    switch (action) {
    case FirmAction::team:
        return QStringLiteral("team");
    case FirmAction::transfers:
        return QStringLiteral("transfers");
    case FirmAction::firmIntegrations:
        return QStringLiteral("firm_integrations");
    case FirmAction::compliance:
        return QStringLiteral("compliance");
    case FirmAction::fidu:
        return QStringLiteral("fidu");
    }
    // Reached only by a value outside the enumerators; it agrees with the fallback of
    // firmActionOfValue.
    return QStringLiteral("compliance");
}

FirmAction firmActionOfValue(const QString& value)
{
    // Compliance is left out of the loop because its value ends at the fallback below with the
    // same result. A new action has to be added here, or its value would open compliance.
    for (FirmAction a : {FirmAction::team, FirmAction::transfers, FirmAction::firmIntegrations, FirmAction::fidu})
        if (firmActionValue(a) == value)
            return a;
    return FirmAction::compliance;
}

QString counterText(std::size_t visible, std::size_t returned, const QString& filterText)
{
    if (filterText.isEmpty())
        return QString::number(returned);
    return QString::number(visible) + QStringLiteral(" / ") + QString::number(returned);
}

std::vector<CompanyMenuEntry> companyMenuEntries(const Company& company, bool hasActiveFirm)
{
    std::vector<CompanyMenuEntry> out{
        {QStringLiteral("open"), QStringLiteral("cm.open"), std::nullopt},
        {QStringLiteral("documents"), QStringLiteral("cm.documents"), QStringLiteral("documents")},
        {QStringLiteral("bank"), QStringLiteral("cm.bank"), QStringLiteral("bank")},
        {QStringLiteral("vat"), QStringLiteral("cm.vat"), QStringLiteral("vat")},
        {QStringLiteral("obligations"), QStringLiteral("cm.obligations"), QStringLiteral("obligations")},
        {QStringLiteral("compliance"), QStringLiteral("cm.compliance"), QStringLiteral("compliance"), true},
    };
    if (hasActiveFirm)
        out.push_back({QStringLiteral("event"), QStringLiteral("cm.event"), std::nullopt});
    // An empty VAT number counts as none here, since there would be nothing to copy.
    if (company.vatNumber && !company.vatNumber->isEmpty())
        out.push_back({QStringLiteral("copy_vat"), QStringLiteral("cm.copy_vat"), std::nullopt});
    out.push_back({QStringLiteral("edit"), QStringLiteral("cm.edit"), QStringLiteral("settings")});
    return out;
}

PanelEffect panelActionEffect(const QString& action, bool hasActiveFirm)
{
    if (!hasActiveFirm)
        return PanelEffect::none;
    if (action == QStringLiteral("new-dossier"))
        return PanelEffect::newCompany;
    if (action == QStringLiteral("prospect"))
        return PanelEffect::leadCode;
    return PanelEffect::none;
}

// A missing firm token adds an empty part but keeps its dash, so a grid of 7 without filter or
// firm gives "grid---7".
QString contentKey(ListLayout layout, const QString& filterText, const std::optional<QString>& firmToken,
                   std::size_t visibleCount)
{
    const QString kind = layout == ListLayout::list ? QStringLiteral("list-") : QStringLiteral("grid-");
    return kind + filterText + u'-' + firmToken.value_or(QString()) + u'-' + QString::number(visibleCount);
}

int gridColumnCount(double width, double spacing)
{
    // n cards need n widths but only n - 1 gaps, so one spacing is added to the width before
    // dividing. With width 1000 and spacing 16, 1016 / 316 gives 3 columns, which take 932 at
    // minimum width.
    const int columns = static_cast<int>(std::floor((width + spacing) / (kMinCardWidth + spacing)));
    return std::max(1, columns);
}

// With lines of 20, 16 and 14 the head is max(44, 38) = 44 and the footer max(16, 20) = 20, so the
// card is 32 + 44 + 12 + 20 + 4 = 112 high.
double cardHeightFor(double titleLine, double detailLine, double badgeLine)
{
    const double head = std::max(44.0, titleLine + 2 + detailLine);
    const double footer = std::max(detailLine, badgeLine + 6);
    return std::ceil(32 + head + 12 + footer + 4);
}

std::optional<QString> legalFormShortName(const QString& country, const std::optional<QString>& code,
                                          const QString& language)
{
    if (!code || code->isEmpty())
        return std::nullopt;
    const QString key = QStringLiteral("legal_form.short.") + country.toLower() + u'.' + code->toLower();
    // Asking first lets a missing entry come back as nullopt, which is what makes detailsLine fall
    // back to the stored label.
    if (!Strings::has(language, key))
        return std::nullopt;
    return Strings::in(language, key);
}

QString detailsLine(const Company& company, const QString& language)
{
    QStringList parts;
    if (const std::optional<QString> own = legalFormShortName(company.countryPack, company.legalFormCode, language))
        parts << *own;
    else if (company.legalForm)
        parts << *company.legalForm;
    if (company.vatNumber)
        parts << *company.vatNumber;
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString vatRegimeLabel(const QString& code)
{
    const QString key = QStringLiteral("regime.") + code;
    const QString text = Strings::of(key);
    // Getting the key itself back is taken as the sign that there is no translation.
    return text == key ? code : text;
}

bool rowShowsEntries(int windowWidth) { return windowWidth >= 900; }

} // namespace kv::dossiers
