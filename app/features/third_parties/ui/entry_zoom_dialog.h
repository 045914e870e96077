#pragma once
// The one read-only view of a journal entry: its journal and number, its facts, its lines with
// their lettering and the totals. It loads nothing; the caller hands it the entry it holds or
// has just read, shows it as a dialog and waits for it to close.
#include "kit/dialogs/wide_alert_dialog.h"
#include "models/bookkeeping.h"

namespace kv {

class EntryZoomDialog : public WideAlertDialog {
    Q_OBJECT
public:
    explicit EntryZoomDialog(const JournalEntry& entry, QWidget* parent = nullptr);
};

} // namespace kv
