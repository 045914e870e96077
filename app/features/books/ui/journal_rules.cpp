/*
 * Turns the assignment rules into a card of aligned lines: a header, then one line per rule in the
 * order given by journals::ruleOrder. It keeps no state of its own: switches and delete buttons
 * only call the given handlers, and are also listed in `controls` so that the caller can reach
 * them by rule id. The header and the rules go through the same ruleLine with the same widths,
 * which is what keeps the columns aligned.
 */
#include "features/books/ui/journal_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/books/logic/journals_model.h"
#include "features/books/ui/journals_view.h"
#include "kit/controls/journal_chip.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "theme/palette_role.h"
#include "theme/theme.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The cell at stretchIndex takes the width the others leave; an index outside the list would
// stretch none. The layout makes the cells children of the line, which then owns them.
QWidget* ruleLine(const QList<QWidget*>& cells, int stretchIndex)
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(8);
    for (int i = 0; i < cells.size(); ++i)
        row->addWidget(cells[i], i == stretchIndex ? 1 : 0);
    return line;
}

} // namespace

// Entries are appended to `controls` and those already there stay, so clearing old ones before a
// rebuild is up to the caller. A QPointer turns null once its widget is destroyed. Both handlers
// must be set, as calling an empty std::function throws.
QWidget* journalRulesSection(const std::vector<JournalRule>& rules, const JournalRuleHandlers& handlers,
                             std::vector<std::pair<std::int64_t, QPointer<QWidget>>>& controls)
{
    QList<QWidget*> children;
    // Without rules the card holds just this text: no header is made and `controls` is left as it
    // was.
    if (rules.empty()) {
        auto* empty = styledLabel(Strings::of(u"journals.rules_empty"_s), TextStyle::bodySmall);
        empty->setObjectName(u"rulesEmpty"_s);
        empty->setWordWrap(true);
        children.append(empty);
        return journalsSectionCard(Strings::of(u"journals.rules_title"_s), Strings::of(u"journals.rules_hint"_s),
                                   children, u"rulesSection"_s);
    }
    using W = JournalRuleWidths;
    // An empty cell as wide as the buttons' column; without it the value column would stretch
    // further in the header than in the rules, and the headings after it would shift.
    auto* actionsHeader = new QWidget;
    actionsHeader->setFixedWidth(W::actions);
    children.append(
        ruleLine({styledLabel(Strings::of(u"journals.col_priority"_s), TextStyle::labelSmall, {.width = W::priority}),
                  styledLabel(Strings::of(u"journals.col_direction"_s), TextStyle::labelSmall, {.width = W::direction}),
                  styledLabel(Strings::of(u"journals.col_field"_s), TextStyle::labelSmall, {.width = W::criterion}),
                  styledLabel(Strings::of(u"journals.col_value"_s), TextStyle::labelSmall),
                  styledLabel(Strings::of(u"journals.col_journal"_s), TextStyle::labelSmall, {.width = W::journal}),
                  actionsHeader},
                 3));
    for (const JournalRule& rule : journals::ruleOrder(rules)) {
        // Placed before each rule, so a hairline parts the header from the first rule and none
        // follows the last.
        children.append(new Hairline);
        auto* journal = new QWidget;
        journal->setFixedWidth(W::journal);
        auto* journalRow = new QHBoxLayout(journal);
        journalRow->setContentsMargins(0, 0, 0, 0);
        journalRow->setSpacing(6);
        journalRow->addWidget(new JournalChip(rule.journal.code, rule.journal.type));
        auto* journalLabel = styledLabel(rule.journal.label, TextStyle::bodySmall);
        // With no minimum and an ignored width hint, a long label cannot push past the journal
        // column's fixed width; the tooltip gives it in full.
        journalLabel->setMinimumWidth(0);
        journalLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        journalLabel->setToolTip(rule.journal.label);
        journalRow->addWidget(journalLabel, 1);

        auto* actions = new QWidget;
        actions->setFixedWidth(W::actions);
        auto* actionRow = new QHBoxLayout(actions);
        actionRow->setContentsMargins(0, 0, 0, 0);
        actionRow->addStretch();
        auto* toggle = new KvSwitch;
        toggle->setObjectName(u"ruleSwitch"_s);
        toggle->setValue(rule.isActive);
        // The handlers and the rule are captured by value, since the references they come from
        // need not outlive this call while the switch does. The handler gets the wanted state;
        // nothing here changes the switch itself.
        QObject::connect(toggle, &KvSwitch::toggleRequested, toggle,
                         [handlers, rule](bool wanted) { handlers.toggle(rule, wanted); });
        actionRow->addWidget(new RequiresConnection(toggle));
        auto* remove = new QToolButton;
        remove->setObjectName(u"ruleDelete"_s);
        remove->setAutoRaise(true);
        remove->setIcon(makeIcon(icon::deleteOutline, PaletteRole::error));
        remove->setToolTip(Strings::of(u"common.delete"_s));
        QObject::connect(remove, &QToolButton::clicked, remove, [handlers, rule] { handlers.remove(rule); });
        actionRow->addWidget(new RequiresConnection(remove));
        // Two entries share each rule's id, so a lookup must go through all matches. They point to
        // the controls themselves, not to the RequiresConnection around them.
        controls.emplace_back(rule.id, toggle);
        controls.emplace_back(rule.id, remove);

        auto* line = ruleLine(
            {styledLabel(QString::number(rule.priority), TextStyle::amount, {.width = W::priority}),
             styledLabel(journals::directionLabel(rule.direction), TextStyle::bodySmall, {.width = W::direction}),
             styledLabel(journals::fieldLabel(rule.matchField), TextStyle::bodyMedium, {.width = W::criterion}),
             styledLabel(journals::ruleValueText(rule), TextStyle::amount), journal, actions},
            3);
        line->setObjectName(u"ruleLine"_s);
        // All rule lines share one object name, so this property is what tells them apart.
        line->setProperty("ruleId", QVariant::fromValue<qint64>(rule.id));
        children.append(line);
    }
    return journalsSectionCard(Strings::of(u"journals.rules_title"_s), Strings::of(u"journals.rules_hint"_s), children,
                               u"rulesSection"_s);
}

} // namespace kv
