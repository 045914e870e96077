#pragma once
// The legal obligations of one dossier in one fiscal year: its deadlines, the annual-accounts
// filing, the appropriation of the result and the filing settings. Each tab's pane lives only
// while its tab is shown; every call is live.
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "features/fiduciary/logic/obligations_rules.h"
#include "models/company.h"
#include "models/json_read.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class FiduTabbedView;
class SelectField;

// What the panes share: the dossier, its year, the user's zone and today's date.
struct ObligationsScope {
    Company company;
    FiscalYear fiscalYear;
    QString zone;
    std::function<QDate()> today;
};

class ObligationsView : public QWidget {
    Q_OBJECT
public:
    // `onBooked` runs after an appropriation was booked.
    ObligationsView(ApiClient& api, ObligationsScope scope, std::function<void()> onBooked, QWidget* parent = nullptr);
    FiduTabbedView* tabs() const { return m_tabs; }

private:
    FiduTabbedView* m_tabs = nullptr;
};

class DeadlinesPane : public QWidget {
    Q_OBJECT
public:
    DeadlinesPane(ApiClient& api, ObligationsScope scope, QWidget* parent = nullptr);
    // Choosing the year shown fetches nothing.
    void chooseYear(int year);
    int year() const { return m_year; }

private:
    void reload();

    ApiClient& m_api;
    ObligationsScope m_scope;
    int m_year = 0;
    QVBoxLayout* m_area = nullptr;
};

class AnnualAccountsPane : public QWidget {
    Q_OBJECT
public:
    AnnualAccountsPane(ApiClient& api, ObligationsScope scope, QWidget* parent = nullptr);
    QCoro::Task<void> check();
    QCoro::Task<void> generate();
    void setScheme(const QString& scheme);
    bool busy() const { return m_busy; }

private:
    // The rubrics as typed, or none (the fields marked) when one does not read.
    std::optional<Json> rubrics();
    void showVerdict();
    void updateButtons();

    ApiClient& m_api;
    ObligationsScope m_scope;
    QString m_scheme = QStringLiteral("micro");
    SelectField* m_schemeSelect = nullptr;
    QLineEdit* m_r8912 = nullptr;
    QLineEdit* m_r8913 = nullptr;
    QLabel* m_refusal = nullptr;
    QPushButton* m_check = nullptr;
    QPushButton* m_file = nullptr;
    QVBoxLayout* m_verdict = nullptr;
    std::optional<Json> m_result;
    bool m_busy = false;
};

// The self-employed summary of the year, as the service computes it from the books.
QWidget* selfEmployedPane(ApiClient& api, const ObligationsScope& scope);
// The year's tax depreciation per asset, with the service's totals.
QWidget* taxDepreciationPane(ApiClient& api, const ObligationsScope& scope);

class BelcotaxPane : public QWidget {
    Q_OBJECT
public:
    BelcotaxPane(ApiClient& api, ObligationsScope scope, QWidget* parent = nullptr);
    // The year shown again fetches nothing.
    void chooseYear(int year);
    int year() const { return m_year; }
    QCoro::Task<void> file();
    QLineEdit* contact(const QString& key) const { return m_contact.value(key); }
    bool busy() const { return m_busy; }

private:
    void reload();

    ApiClient& m_api;
    ObligationsScope m_scope;
    int m_year = 0;
    bool m_busy = false;
    QVBoxLayout* m_area = nullptr;
    QHash<QString, QLineEdit*> m_contact;
    QPushButton* m_file = nullptr;
};

class CorporateTaxPane : public QWidget {
    Q_OBJECT
public:
    CorporateTaxPane(ApiClient& api, ObligationsScope scope, QWidget* parent = nullptr);
    QCoro::Task<void> simulate();
    QCoro::Task<void> csv();
    QLineEdit* estimatedTax() const { return m_tax; }
    bool busy() const { return m_busy; }

private:
    QWidget* computation(const Json& answer);
    void showSimulation();

    ApiClient& m_api;
    ObligationsScope m_scope;
    QString m_taxpayer = QStringLiteral("company");
    bool m_smallFirstYears = false;
    bool m_busy = false;
    std::optional<Json> m_simulation;
    QLineEdit* m_tax = nullptr;
    QCheckBox* m_small = nullptr;
    QPushButton* m_simulate = nullptr;
    QVBoxLayout* m_result = nullptr;
};

class AppropriationPane : public QWidget {
    Q_OBJECT
public:
    AppropriationPane(ApiClient& api, ObligationsScope scope, std::function<void()> onBooked,
                      QWidget* parent = nullptr);
    QCoro::Task<void> book();
    QLineEdit* field(const QString& kind) const { return m_fields.value(kind); }
    bool busy() const { return m_busy; }

private:
    void reload();
    QWidget* proposal(const Json& answer);

    ApiClient& m_api;
    ObligationsScope m_scope;
    std::function<void()> m_onBooked;
    QHash<QString, QLineEdit*> m_fields;
    QVBoxLayout* m_area = nullptr;
    QLabel* m_refusal = nullptr;
    QPushButton* m_book = nullptr;
    bool m_busy = false;
};

class FiduSettingsPane : public QWidget {
    Q_OBJECT
public:
    FiduSettingsPane(ApiClient& api, ObligationsScope scope, QWidget* parent = nullptr);
    QCoro::Task<void> save();
    QLineEdit* field(const QString& key) const { return m_fields.value(key); }
    bool saving() const { return m_saving; }

private:
    QWidget* form(const Json& dossier);

    ApiClient& m_api;
    ObligationsScope m_scope;
    std::optional<FiduSettingsForm> m_form;
    QHash<QString, QLineEdit*> m_fields;
    QCheckBox* m_liquidation = nullptr;
    QCheckBox* m_reduced = nullptr;
    QLabel* m_refusal = nullptr;
    QPointer<QPushButton> m_save;
    bool m_saving = false;
};

} // namespace kv
