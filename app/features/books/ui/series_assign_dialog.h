#pragma once
// The dialog that routes a document series: to one of the active journals of its type, or to a
// new journal that the journal editor makes next. It closes with a map {"create": bool,
// "journal_id": id} (the id only for an existing journal), or with nothing when cancelled.
#include <QVariant>

#include <vector>

#include "features/books/logic/journals_model.h"
#include "kit/dialogs/alert_dialog.h"

class QPushButton;
class QRadioButton;

namespace kv {

class SelectField;

class SeriesAssignDialog : public AlertDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;

    SeriesAssignDialog(const DocumentSeries& series, std::vector<Journal> candidates, QWidget* parent = nullptr);

    const journals::AssignChoiceModel& model() const { return m_model; }
    QRadioButton* existingChoice() const { return m_existing; }
    QRadioButton* createChoice() const { return m_create; }
    SelectField* journalField() const { return m_journal; }
    QPushButton* submitButton() const { return m_submit; }

    // The choice as the dialog closes with it.
    static QVariant choiceValue(const journals::AssignChoiceModel& model);

private:
    void sync();

    journals::AssignChoiceModel m_model;
    QRadioButton* m_existing = nullptr;
    QRadioButton* m_create = nullptr;
    SelectField* m_journal = nullptr;
    QPushButton* m_submit = nullptr;
};

} // namespace kv
