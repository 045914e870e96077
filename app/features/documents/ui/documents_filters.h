#pragma once
// The filters of the documents tab: the type and status segments with their counts, the
// period button, the select of third parties and the two amount fields (committed on Enter
// and when they lose the focus), the line that sums up the active filters, and the phone
// filters sheet that holds the same controls. Every control goes through the state's
// `setFilter`, and everything follows the state on `sync()`.
#include <QWidget>

#include "features/documents/logic/documents_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

class DateRangeButton;
class DocumentsState;
class SegmentedControl;
class SelectField;

// The text of one label of the active filters' summary.
QString filterSummaryText(const FilterSummaryItem& item);

class DocumentsFilterControls : public QObject {
    Q_OBJECT
public:
    // `sheet`: the segments may scroll sideways (the phone sheet).
    DocumentsFilterControls(DocumentsState& state, bool sheet, QWidget* owner);

    SegmentedControl* typeControl() const { return m_type; }
    SegmentedControl* statusControl() const { return m_status; }
    DateRangeButton* periodButton() const { return m_period; }
    SelectField* thirdPartySelect() const { return m_thirdParty; }
    QLineEdit* amountMinField() const { return m_min; }
    QLineEdit* amountMaxField() const { return m_max; }
    QWidget* amountFields() const { return m_amounts; }
    QWidget* typeBox() const { return m_typeBox; }
    QWidget* statusBox() const { return m_statusBox; }
    void sync();

private:
    QLineEdit* makeAmountField(bool minimum, QWidget* parent);

    DocumentsState& m_state;
    QWidget* m_typeBox = nullptr;
    QWidget* m_statusBox = nullptr;
    SegmentedControl* m_type = nullptr;
    SegmentedControl* m_status = nullptr;
    DateRangeButton* m_period = nullptr;
    SelectField* m_thirdParty = nullptr;
    QWidget* m_amounts = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
};

// The active filters line: icon, "n filters", the summary, the reset link.
class DocumentsActiveLine : public QWidget {
    Q_OBJECT
public:
    DocumentsActiveLine(DocumentsState& state, QWidget* parent = nullptr);
    QLabel* countLabel() const { return m_count; }
    QLabel* summaryLabel() const { return m_summary; }
    QPushButton* resetButton() const { return m_reset; }
    void sync();

private:
    DocumentsState& m_state;
    QLabel* m_count = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_reset = nullptr;
};

// The desktop filter bar: the controls in a wrapping row, the active line under them.
class DocumentsFilterBar : public QWidget {
    Q_OBJECT
public:
    DocumentsFilterBar(DocumentsState& state, QWidget* parent = nullptr);
    DocumentsFilterControls* controls() const { return m_controls; }
    DocumentsActiveLine* activeLine() const { return m_line; }
    void sync();

private:
    DocumentsState& m_state;
    DocumentsFilterControls* m_controls = nullptr;
    DocumentsActiveLine* m_line = nullptr;
};

// The phone filters sheet over `context`'s window; closes by its button or the backdrop.
void openDocumentsFiltersSheet(QWidget* context, DocumentsState& state);

} // namespace kv
