/*
 * Turns journal, rule and document series records into the order, labels and cell texts a screen
 * shows, and turns choices back into request bodies. The free functions keep no state beyond the
 * fixed type list, which drives both sorting and grouping. For an unassigned series,
 * assignCandidates feeds AssignChoiceModel, which holds the choice between an existing journal and
 * a new one, while suggestCode and suggestLabel propose values for a new one. JournalEditorModel
 * copies a journal or presets into editable fields and builds a body from them only once they pass
 * its checks.
 */
#include "features/books/logic/journals_model.h"

#include <algorithm>

#include "l10n/strings.h"
#include "util/iban.h"

using namespace Qt::StringLiterals;

namespace kv::journals {

namespace {

QString firstUpper(const QString& text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

// Keeps ASCII letters and digits only, so accented letters vanish rather than being
// transliterated: "FA-2024/é" gives "FA2024". Case is left alone; callers uppercase the result
// where they need it.
QString lettersAndDigits(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out.append(c);
    return out;
}

// An empty text goes out as JSON null, not as "", so a cleared field is sent as having no value.
Json textOrNull(const QString& text) { return text.isEmpty() ? Json(nullptr) : Json(text.toStdString()); }

} // namespace

// The sequence matters: typePosition uses it as sort rank and journalGroups as group order, so
// moving an entry reorders both.
const QStringList& journalTypes()
{
    static const QStringList types{u"sale"_s,      u"purchase"_s,     u"sale_credit_note"_s, u"purchase_credit_note"_s,
                                   u"financial"_s, u"miscellaneous"_s};
    return types;
}

// Gives -1 for a type outside the list, which gridOrder therefore places before the known types.
int typePosition(const QString& type) { return static_cast<int>(journalTypes().indexOf(type)); }

QString typeLabel(const QString& type) { return Strings::of(u"journals.type."_s + type); }

std::vector<Journal> gridOrder(std::vector<Journal> journals)
{
    // Stable, so journals with equal type and code keep the order in which they came in.
    std::stable_sort(journals.begin(), journals.end(), [](const Journal& a, const Journal& b) {
        const int pa = typePosition(a.type);
        const int pb = typePosition(b.type);
        if (pa != pb)
            return pa < pb;
        return a.code < b.code; // code units, as sent
    });
    return journals;
}

// Walks the type list, not the journals, so groups follow the type order and a type without
// journals gives no group. A journal whose type is not in the list lands in no group. Within a
// group the input order stays, so sort beforehand if codes should ascend.
std::vector<JournalGroup> journalGroups(const std::vector<Journal>& journals)
{
    std::vector<JournalGroup> groups;
    for (const QString& type : journalTypes()) {
        JournalGroup group{type, {}};
        for (const Journal& j : journals)
            if (j.type == type)
                group.journals.push_back(j);
        if (!group.journals.empty())
            groups.push_back(std::move(group));
    }
    return groups;
}

QString accountCell(const Journal& journal)
{
    if (journal.controlAccount)
        return journal.controlAccount->number + u" · "_s + journal.controlAccount->label;
    // The IBAN stands in only when there is no control account; ibanCell relies on this order.
    if (journal.iban && !journal.iban->isEmpty())
        return *journal.iban;
    return u"-"_s;
}

std::optional<QString> ibanCell(const Journal& journal)
{
    // Without a control account, accountCell already shows the IBAN, so none is returned here to
    // avoid showing it twice. A financial journal with an account but no IBAN still gives "-".
    if (journal.type != u"financial" || !journal.controlAccount)
        return std::nullopt;
    return journal.iban && !journal.iban->isEmpty() ? *journal.iban : u"-"_s;
}

std::vector<JournalRule> ruleOrder(std::vector<JournalRule> rules)
{
    // Lower priority numbers come first and the id breaks ties, so the result does not depend on
    // the input order even though this sort is not stable.
    std::sort(rules.begin(), rules.end(), [](const JournalRule& a, const JournalRule& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.id < b.id;
    });
    return rules;
}

QString providerName(const std::optional<QString>& provider)
{
    if (!provider || provider->isEmpty())
        return u"-"_s;
    const QString& p = *provider;
    if (p == u"stripe")
        return u"Stripe"_s;
    if (p == u"paypal")
        return u"PayPal"_s;
    if (p == u"mollie")
        return u"Mollie"_s;
    for (const char* key : {"bank_transfer", "cash", "card", "sepa_debit"})
        if (p == QLatin1String(key))
            return Strings::of(u"journals.provider_"_s + p);
    // A provider without a name of its own is shown as sent with a capital: "cheque" becomes
    // "Cheque".
    return firstUpper(p);
}

QString fieldLabel(const QString& matchField) { return Strings::of(u"journals.field."_s + matchField); }

QString directionLabel(const QString& direction)
{
    return Strings::of(direction == u"sale" ? u"journals.sales"_s : u"journals.purchases"_s);
}

QString ruleValueText(const JournalRule& rule)
{
    if (rule.matchField == u"payment_provider")
        return providerName(rule.matchValue);
    return rule.matchValue;
}

QString seriesDirectionLabel(const DocumentSeries& series)
{
    if (series.isCreditNote)
        return typeLabel(series.direction == u"sale" ? u"sale_credit_note"_s : u"purchase_credit_note"_s);
    return directionLabel(series.direction);
}

std::vector<Journal> assignCandidates(const DocumentSeries& series, const std::vector<Journal>& journals)
{
    const QString type = series.journalType();
    std::vector<Journal> out;
    // Inactive journals are left out even if the series is currently assigned to one;
    // AssignChoiceModel then preselects the first candidate instead.
    for (const Journal& j : journals)
        if (j.isActive && j.type == type)
            out.push_back(j);
    return out;
}

QString suggestCode(const DocumentSeries& series, const std::vector<Journal>& journals)
{
    // Both sides of the comparison are uppercased, so "vst" already in use blocks "VST".
    QStringList taken;
    for (const Journal& j : journals)
        taken << j.code.toUpper();
    const bool sale = series.direction == u"sale";
    const QString provider = series.paymentProvider.value_or(QString());
    QString base;
    if (provider == u"stripe")
        base = sale ? u"VST"_s : u"AST"_s;
    else if (provider == u"paypal")
        base = sale ? u"VPP"_s : u"APP"_s;
    else
        base = (sale ? u"V"_s : u"A"_s) + lettersAndDigits(series.numberSeries).toUpper();
    // The first proposal has at most six characters; on a clash the base is cut to five to make
    // room for the counter. A sale series "2024-AB" gives the base "V2024AB" and proposes
    // "V2024A", then "V20242" if that is taken. A short base is not cut: "VST" becomes "VST2".
    QString proposal = base.left(6);
    for (int counter = 2; taken.contains(proposal.toUpper()); ++counter)
        proposal = base.left(5) + QString::number(counter);
    return proposal;
}

QString suggestLabel(const DocumentSeries& series)
{
    return directionLabel(series.direction) + u' '
           + (series.paymentProvider ? providerName(series.paymentProvider) : series.numberSeries);
}

Json seriesRuleBody(const DocumentSeries& series, std::int64_t journalId)
{
    // A payment provider takes precedence over the number series. assignHint makes the same
    // choice, so the two must change together or the hint would describe another rule than the one
    // sent.
    const bool byProvider = series.paymentProvider.has_value();
    Json body = Json::object();
    body["journal_id"] = journalId;
    body["direction"] = series.direction.toStdString();
    body["match_field"] = byProvider ? "payment_provider" : "number_series";
    body["match_value"] = (byProvider ? *series.paymentProvider : series.numberSeries).toStdString();
    body["priority"] = 50;
    body["is_active"] = true;
    return body;
}

QString assignHint(const DocumentSeries& series)
{
    const QString criterion = series.paymentProvider
                                  ? fieldLabel(u"payment_provider"_s) + u" = "_s + providerName(series.paymentProvider)
                                  : fieldLabel(u"number_series"_s) + u" = "_s + series.numberSeries;
    return Strings::of(u"journals.assign_hint"_s, {{u"criterion"_s, criterion}});
}

// ---- AssignChoiceModel --------------------------------------------------------------------------

AssignChoiceModel::AssignChoiceModel(const DocumentSeries& series, std::vector<Journal> candidates)
    : m_candidates(std::move(candidates))
{
    m_create = m_candidates.empty();
    if (m_candidates.empty())
        return;
    // The first candidate is the fallback; the series' current journal replaces it only if it is
    // among the candidates.
    m_selected = m_candidates.front();
    if (series.journal)
        for (const Journal& j : m_candidates)
            if (j.id == series.journal->id)
                m_selected = j;
}

void AssignChoiceModel::setCreate(bool create)
{
    // Leaving create mode is ignored when there is no existing journal to choose.
    if (!create && !canChooseExisting())
        return;
    m_create = create;
}

void AssignChoiceModel::select(const Journal& journal)
{
    // Matches by id and stores the candidate's own record; a journal that is not a candidate
    // leaves the selection unchanged.
    for (const Journal& j : m_candidates)
        if (j.id == journal.id)
            m_selected = j;
}

QString AssignChoiceModel::submitKey() const { return m_create ? u"common.continue"_s : u"common.save"_s; }

// ---- JournalEditorModel -------------------------------------------------------------------------

JournalEditorModel::JournalEditorModel(std::optional<Journal> journal, Presets presets)
    : m_journal(std::move(journal)), m_presets(std::move(presets))
{
    // An existing journal fills the fields and the presets are ignored; presets count only for a
    // new one, where a missing type becomes "sale".
    if (m_journal) {
        code = m_journal->code;
        label = m_journal->label;
        description = m_journal->description.value_or(QString());
        iban = m_journal->iban.value_or(QString());
        type = m_journal->type;
        isDefault = m_journal->isDefault;
        controlAccount = m_journal->controlAccount;
        return;
    }
    code = m_presets.code.value_or(QString());
    label = m_presets.label.value_or(QString());
    type = m_presets.type.value_or(u"sale"_s);
}

QString JournalEditorModel::title() const
{
    if (isNew())
        return Strings::of(u"journals.new"_s);
    return Strings::of(u"journals.edit"_s, {{u"code"_s, m_journal->code}});
}

QString JournalEditorModel::codeAfterEdit(const QString& before, const QString& edited)
{
    const QString kept = lettersAndDigits(edited);
    // An edit past the limit is rejected whole, not truncated, but only if it makes the code
    // longer. A stored code already over the limit can thus still be shortened step by step.
    if (kept.size() > kCodeTypingLimit && kept.size() > before.size())
        return before;
    return kept;
}

bool JournalEditorModel::ibanRefused() const
{
    if (type != u"financial" || iban.trimmed().isEmpty() || iban::checks(iban))
        return false;
    // A stored IBAN that fails the check is tolerated while unchanged, compared in compact form so
    // spacing does not count. Otherwise such a journal could not be saved even to change its
    // label.
    return !(m_journal && m_journal->iban && iban::compact(*m_journal->iban) == iban::compact(iban));
}

std::optional<Json> JournalEditorModel::body() const
{
    const QString trimmedLabel = label.trimmed();
    const QString trimmedCode = code.trimmed().toUpper();
    // A blank code blocks only a new journal, since an existing one never sends its code.
    if (trimmedLabel.isEmpty() || (isNew() && trimmedCode.isEmpty()) || ibanRefused())
        return std::nullopt;
    Json body = Json::object();
    body["label"] = trimmedLabel.toStdString();
    body["description"] = textOrNull(description.trimmed());
    body["control_account_id"] = controlAccount ? Json(controlAccount->id) : Json(nullptr);
    // Other types omit the key altogether, whereas a financial journal with an emptied IBAN sends
    // null.
    if (type == u"financial")
        body["iban"] = textOrNull(iban::compact(iban));
    // Code and type are sent only on creation, the default flag only on an update.
    if (!isNew()) {
        body["is_default"] = isDefault;
    } else {
        body["code"] = trimmedCode.toStdString();
        body["type"] = type.toStdString();
    }
    return body;
}

} // namespace kv::journals
