#pragma once
// One dossier as the phone shows it: who it is, four indicators, the way to its compliance
// page, its conversation with the client, and a word on working elsewhere. It follows the hub
// and makes its column again when the hub changes.
#include <QPointer>
#include <QWidget>

#include "kit/navigation/focus_path.h"
#include "models/company.h"

class QVBoxLayout;

namespace kv {

class ApiClient;
class MobileData;
class MobileHome;

class MobileDossierPage : public QWidget {
    Q_OBJECT
public:
    MobileDossierPage(MobileHome& home, Company company, QWidget* parent = nullptr);
    void rebuild();
    // The home it was opened from; none once that home has gone.
    MobileHome* home() const;

private:
    void openCompliance();
    void copyIdentifier();
    void copyWebAddress();

    QPointer<MobileHome> m_home;
    QPointer<MobileData> m_data;
    ApiClient* m_api = nullptr;
    Company m_company;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    // The keyboard's place while the page is made again.
    FocusHold m_focus;
};

} // namespace kv
