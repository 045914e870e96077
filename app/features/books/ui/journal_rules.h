#pragma once
// The rules section of the journals view: the assignment rules by priority, each with its
// switch and delete button.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

#include "models/bookkeeping.h"

namespace kv {

struct JournalRuleHandlers {
    std::function<void(const JournalRule&, bool)> toggle;
    std::function<void(const JournalRule&)> remove;
};

// The section's card; the switches and delete buttons it makes are added to `controls` under
// their rule's id, so the view can hold them while that id is busy.
QWidget* journalRulesSection(const std::vector<JournalRule>& rules, const JournalRuleHandlers& handlers,
                             std::vector<std::pair<std::int64_t, QPointer<QWidget>>>& controls);

// The widths of the section's columns.
struct JournalRuleWidths {
    static constexpr int priority = 70;
    static constexpr int direction = 90;
    static constexpr int criterion = 170;
    static constexpr int journal = 220;
    static constexpr int actions = 110;
};

} // namespace kv
