#pragma once
// The annual accounts of one fiscal year in the National Bank's layout: a scheme, the optional
// date of the general meeting, then the PDF seen or downloaded, or the workbook. It does no
// export work itself: it builds the request and hands it to the actions it is given.
#include <QDate>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "kit/exports/export_request.h"

namespace kv {

class ExportDateField;
class SegmentedControl;

class AnnualAccountsExportBar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        DossierToken company; // the dossier's public token
        std::int64_t fiscalYearId = 0;
        QString fiscalYearCode;
        QDate yearEnd;
        QStringList formats; // "pdf" gives the two PDF actions, "xlsx" the workbook's
        QStringList schemes; // not empty, in display order
        bool showHeader = true;
    };

    AnnualAccountsExportBar(Options options, ExportActions actions, QWidget* parent = nullptr);

    // While no date is chosen the picker opens 150 calendar days after the year's end (the
    // meeting's usual time), whatever the clocks did in between.
    static QDate pickerOpensOn(QDate yearEnd);
    // Abbreviated when offered, else the first.
    static QString firstScheme(const QStringList& schemes);

    ExportRequest request() const;
    QString scheme() const { return m_scheme; }
    std::optional<QString> busy() const { return m_busy; }
    ExportDateField* meetingField() const { return m_meeting; }
    SegmentedControl* schemeControl() const { return m_schemes; }
    QPushButton* previewButton() const { return m_preview; }
    QPushButton* pdfButton() const { return m_pdf; }
    QPushButton* xlsxButton() const { return m_xlsx; }

    // "preview", "pdf" or "xlsx"; nothing while another runs.
    void run(const QString& action);

private:
    void refresh();

    Options m_options;
    ExportActions m_actions;
    QString m_scheme;
    std::optional<QDate> m_meetingDate;
    std::optional<QString> m_busy;
    SegmentedControl* m_schemes = nullptr;
    ExportDateField* m_meeting = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_pdf = nullptr;
    QPushButton* m_xlsx = nullptr;
};

} // namespace kv
