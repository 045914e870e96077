#pragma once
// The journals view's rules without widgets: the fixed order of journal types and what the
// cards and the grid list, the order of the assignment rules, the display names of match
// fields, payment providers and directions, the code and label proposed for a series' new
// journal, the choice of the assignment dialog, the bodies sent for a rule and for the journal
// editor, and the one busy mark the view's rows share.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/json_read.h"

namespace kv::journals {

// The six journal types in the one order the view uses everywhere.
const QStringList& journalTypes();
// The type's place in that order, -1 for a type outside it.
int typePosition(const QString& type);
// "journals.type." and the type, looked up (a type without a text shows its key).
QString typeLabel(const QString& type);

// The grid: every journal, by type position (unknown types first), then by code.
std::vector<Journal> gridOrder(std::vector<Journal> journals);

// The cards: one per known type that has journals, in type order, each in the service's order.
struct JournalGroup {
    QString type;
    std::vector<Journal> journals;
};
std::vector<JournalGroup> journalGroups(const std::vector<Journal>& journals);

// A journal row's account cell: "number · label" of the control account, else the IBAN, else "-".
QString accountCell(const Journal& journal);
// The further IBAN cell, only for a financial journal with a control account: the IBAN or "-".
std::optional<QString> ibanCell(const Journal& journal);

// Rules by priority, then id.
std::vector<JournalRule> ruleOrder(std::vector<JournalRule> rules);
// The display name of a payment provider; "-" for none or the empty text.
QString providerName(const std::optional<QString>& provider);
// "journals.field." and the match field, looked up.
QString fieldLabel(const QString& matchField);
// "Ventes" for the direction "sale", "Achats" for any other.
QString directionLabel(const QString& direction);
// The value column of a rule: a provider's name, else the value as sent.
QString ruleValueText(const JournalRule& rule);

// The direction column of a series (credit-note types for credit-note series).
QString seriesDirectionLabel(const DocumentSeries& series);
// The active journals of the series' journal type, in the view's order.
std::vector<Journal> assignCandidates(const DocumentSeries& series, const std::vector<Journal>& journals);
// The code proposed for a series' new journal: never one of the journals' codes (any case).
QString suggestCode(const DocumentSeries& series, const std::vector<Journal>& journals);
// "Ventes Stripe", "Achats A": the direction and the provider, else the number series.
QString suggestLabel(const DocumentSeries& series);
// The rule that routes the series to a journal.
Json seriesRuleBody(const DocumentSeries& series, std::int64_t journalId);
// "Une règle sera créée : Moyen de paiement = Stripe."
QString assignHint(const DocumentSeries& series);

// The assignment dialog's choice: an existing candidate, or a new journal.
class AssignChoiceModel {
public:
    AssignChoiceModel(const DocumentSeries& series, std::vector<Journal> candidates);

    const std::vector<Journal>& candidates() const { return m_candidates; }
    bool canChooseExisting() const { return !m_candidates.empty(); }
    bool create() const { return m_create; }
    const std::optional<Journal>& selected() const { return m_selected; }
    void setCreate(bool create);
    void select(const Journal& journal);
    bool canSubmit() const { return m_create || m_selected.has_value(); }
    // "common.continue" when a new journal comes next, else "common.save".
    QString submitKey() const;

private:
    std::vector<Journal> m_candidates;
    std::optional<Journal> m_selected;
    bool m_create = false;
};

// What the series assignment presets in the editor of a new journal.
struct JournalEditorPresets {
    std::optional<QString> type;
    std::optional<QString> code;
    std::optional<QString> label;
    bool typeFixed = false;
};

// The journal editor's values and the body it hands the view.
class JournalEditorModel {
public:
    static constexpr int kCodeTypingLimit = 6;
    using Presets = JournalEditorPresets;

    explicit JournalEditorModel(std::optional<Journal> journal, Presets presets = {});

    bool isNew() const { return !m_journal.has_value(); }
    bool codeEditable() const { return isNew(); }
    bool typeEditable() const { return isNew() && !m_presets.typeFixed; }
    bool showsIban() const { return type == u"financial"; }
    bool showsDefault() const { return !isNew(); }
    QString title() const;
    const std::optional<Journal>& journal() const { return m_journal; }

    // What the code field keeps of an edit: letters and digits only; a text grown past six
    // characters by typing or pasting is refused, but a longer proposal set as a whole stays.
    static QString codeAfterEdit(const QString& before, const QString& edited);

    // The request body, or none while the label (or a new journal's code) is missing or the IBAN
    // typed cannot be one.
    std::optional<Json> body() const;
    // A financial journal's IBAN as typed does not check (ISO 13616); the one the journal
    // already had is sent back as it is.
    bool ibanRefused() const;

    QString code;
    QString label;
    QString description;
    QString iban;
    QString type;
    bool isDefault = false;
    std::optional<Account> controlAccount;

private:
    std::optional<Journal> m_journal;
    Presets m_presets;
};

// The one busy mark of the view: a journal or rule id, -1 while a new journal is saved,
// -2 while a series' rule is created.
class BusyMark {
public:
    static constexpr std::int64_t kNewJournal = -1;
    static constexpr std::int64_t kSeriesRule = -2;

    void set(std::int64_t id) { m_id = id; }
    void clear() { m_id.reset(); }
    const std::optional<std::int64_t>& id() const { return m_id; }
    // A journal's or rule's controls are off while the mark holds its id, whatever its kind.
    bool rowBusy(std::int64_t rowId) const { return m_id == rowId; }
    bool assignBusy() const { return m_id == kSeriesRule; }

private:
    std::optional<std::int64_t> m_id;
};

} // namespace kv::journals
