#pragma once
// A year of the sibling product's payroll for a linked dossier: the totals, the official
// payslips (the internal ones only counted) and the employer's documents, each PDF opened in
// the preview from memory.
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/integrations/logic/partner/payroll_reading.h"
#include "models/company.h"

class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class SelectField;

class BrevalundPayrollView : public QWidget {
    Q_OBJECT
public:
    // The current year is the one the choice opens on.
    BrevalundPayrollView(ApiClient& api, Company company, int currentYear, QWidget* parent = nullptr);
    ~BrevalundPayrollView() override;

    void reload();
    void setYear(int year);
    QCoro::Task<void> open(QString kind, std::int64_t id, QString title);

    int year() const { return m_year; }
    bool isLoading() const { return m_loading; }
    const QString& opening() const { return m_opening; }
    // The open button of one document, or nullptr.
    QPushButton* openButton(const QString& kind, std::int64_t id) const;

    // The window is narrower than a desktop's: the payslips as tiles.
    bool isPhone() const { return m_phone; }

    // Most rows one section lists: a year of a large shop stays well under it.
    static constexpr int kMostRows = 600;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> load(std::uint64_t generation);
    QWidget* payslipTiles(const partner::Payroll& payroll, QWidget* parent);
    QWidget* payslipTable(const partner::Payroll& payroll, QWidget* parent);
    void showBody(QWidget* body);
    void showAnswer(const partner::Payroll& payroll);
    void refreshButtons();
    QWidget* openButtonFor(const QString& kind, std::int64_t id, const QString& title, QWidget* parent);
    ApiClient& m_api;
    Company m_company;
    int m_currentYear;
    int m_year;
    std::uint64_t m_generation = 0;
    bool m_loading = false;
    bool m_phone = false;
    // The answer shown, made again in the other layout when the window crosses the width.
    std::optional<partner::Payroll> m_payroll;
    QString m_opening;
    SelectField* m_years = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace kv
