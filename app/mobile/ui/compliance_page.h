#pragma once
// A dossier's official status as the phone shows it: a page under the phone's bar titled with
// the status's name, holding the compliance feature's status card without its own title. The
// firm's compliance dashboard pushes it in the phone layout.
#include <QWidget>

#include "models/company.h"

namespace kv {

class FeatureRegistry;
class Session;

class CompliancePage : public QWidget {
    Q_OBJECT
public:
    // `card`: the status card, taken; none (no compliance feature) leaves the page empty.
    CompliancePage(Company company, Session* session, QWidget* card, QWidget* parent = nullptr);

    const Company& company() const { return m_company; }
    QWidget* card() const { return m_card; }

private:
    Company m_company;
    QWidget* m_card = nullptr;
};

// Offers the page to the screens that open a dossier's status (PhoneCompliancePageEntry).
void provideCompliancePage(FeatureRegistry& registry);

} // namespace kv
