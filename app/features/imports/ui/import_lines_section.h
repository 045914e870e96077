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
// A number field whose text cannot be read carries the dynamic property "kvError" = true.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kv {

class AccountPicker;
class ImportLines;
class SelectField;

// The editor of one line; it writes every change into the model and shows what the model holds.
class ImportLineEditor : public QWidget {
    Q_OBJECT
public:
    ImportLineEditor(ImportLines& lines, std::int64_t lineId, QWidget* parent = nullptr);

    std::int64_t lineId() const { return m_id; }
    QLineEdit* description() const { return m_description; }
    QLineEdit* quantity() const { return m_quantity; }
    QLineEdit* unitPrice() const { return m_unitPrice; }
    QLineEdit* vatRate() const { return m_vatRate; }
    QLineEdit* amountNet() const { return m_amountNet; }
    AccountPicker* account() const { return m_account; }
    SelectField* vatCode() const { return m_vatCode; }
    QToolButton* removeButton() const { return m_remove; }

    // Shows the model's line: texts that differ (the cursor stays in a field being typed in),
    // the account, the code and its items, the error marks and whether it can be removed.
    void showLine();
    void retranslate();

Q_SIGNALS:
    void edited();

private:
    QLineEdit* numberField(const QString& name, int width);

    ImportLines& m_lines;
    std::int64_t m_id;
    QString m_direction;
    QLabel* m_descriptionLabel = nullptr;
    QLabel* m_quantityLabel = nullptr;
    QLabel* m_unitPriceLabel = nullptr;
    QLabel* m_vatRateLabel = nullptr;
    QLabel* m_amountNetLabel = nullptr;
    QLabel* m_accountLabel = nullptr;
    QLabel* m_vatCodeLabel = nullptr;
    QLineEdit* m_description = nullptr;
    QLineEdit* m_quantity = nullptr;
    QLineEdit* m_unitPrice = nullptr;
    QLineEdit* m_vatRate = nullptr;
    QLineEdit* m_amountNet = nullptr;
    AccountPicker* m_account = nullptr;
    SelectField* m_vatCode = nullptr;
    QToolButton* m_remove = nullptr;
};

// Computed totals, and when the analysis read totals, the read ones and the gaps.
class ImportTotalsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ImportTotalsPanel(ImportLines& lines, QWidget* parent = nullptr);
    void refresh();
    // The cell of a row ("net", "vat", "gross") and column ("computed", "read", "gap").
    QLabel* cell(const QString& row, const QString& column) const;

private:
    ImportLines& m_lines;
    std::map<QString, QLabel*> m_cells;
    std::map<QString, QLabel*> m_titles;
};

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
    QPushButton* addButton() const { return m_add; }
    // Enables or disables every control (the dialog's busy state).
    void setBusy(bool busy);

Q_SIGNALS:
    // The user changed a line (typed, chose, added or removed): the dialog's draft is dirty.
    void edited();

private:
    void syncEditors();
    void showNumbers();
    void retranslate();

    ImportLines& m_lines;
    std::map<std::int64_t, QPointer<ImportLineEditor>> m_editors;
    QVBoxLayout* m_editorsLayout = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_add = nullptr;
    ImportTotalsPanel* m_totals = nullptr;
    bool m_busy = false;
};

} // namespace kv
