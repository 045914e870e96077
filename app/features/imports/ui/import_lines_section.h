#pragma once
// The lines section of the import review dialog: its title ("imports.section_lines"), one editor
// per line (description, quantity, unit price, rate, net; account and VAT code; remove), the
// button that adds a line and the totals panel that sets the computed totals against the totals
// the analysis read. It edits the ImportLines the dialog owns and shows it again whenever it
// changes; the dialog embeds it in its form and reads the lines from the model when it sends.
//
// Object names, for tests and the journeys' "kv.ui" lines: "importLines" (the section),
// "importLine-<id>" (a line's editor), inside it "description", "quantity", "unitPrice",
// "vatRate", "amountNet", "account" (the picker), "vatCode" (the select) and "removeLine";
// "addLine"; "importTotals" with the cells "total-<net|vat|gross>-<computed|read|gap>".
// A field whose text cannot be read carries the dynamic property "kvError" = true.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>

namespace kv {

class ImportLines;
class ImportLineEditor;
class ImportTotalsPanel;

class ImportLinesSection : public QWidget {
    Q_OBJECT
public:
    // `lines` is owned by the dialog and outlives the section.
    explicit ImportLinesSection(ImportLines& lines, QWidget* parent = nullptr);
    ~ImportLinesSection() override;

    ImportLines& lines() const { return m_lines; }
    // The editor of a line, or nullptr.
    ImportLineEditor* editorOf(std::int64_t lineId) const;
    ImportTotalsPanel* totalsPanel() const { return m_totals; }
    // Enables or disables every control (the dialog's busy state).
    void setBusy(bool busy);

Q_SIGNALS:
    // The user changed a line (typed, chose, added or removed): the dialog's draft is dirty.
    void edited();

protected:
    void changeEvent(QEvent* event) override;

private:
    void syncEditors();
    void retranslate();

    ImportLines& m_lines;
    std::map<std::int64_t, QPointer<ImportLineEditor>> m_editors;
    class QVBoxLayout* m_editorsLayout = nullptr;
    class QLabel* m_title = nullptr;
    class QPushButton* m_add = nullptr;
    ImportTotalsPanel* m_totals = nullptr;
    bool m_busy = false;
};

} // namespace kv
