#pragma once
// The dossier's third parties to focus the graph on one: a search by name or VAT number (spaces
// ignored), at most 200 rows, Enter taking the first.
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/third_party.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace kv {
class ApiClient;
}

namespace kv::graph {

class PartyPickerDialog : public QWidget {
    Q_OBJECT
public:
    PartyPickerDialog(ApiClient& api, DossierToken companyToken, QWidget* parent = nullptr);

    // Loads the parties once shown; an empty list on any failure.
    QCoro::Task<void> loadParties();
    const std::vector<ThirdParty>& shown() const { return m_shown; }

Q_SIGNALS:
    void picked(const ThirdParty& party);
    void cancelled();

private:
    void refill();

    ApiClient& m_api;
    DossierToken m_token;
    std::optional<std::vector<ThirdParty>> m_parties;
    std::vector<ThirdParty> m_shown;
    QLineEdit* m_field = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_spinner = nullptr;
};

// Opens the picker over `context`'s window; the chosen party, none when cancelled.
QCoro::Task<std::optional<ThirdParty>> showPartyPicker(QWidget* context, ApiClient& api, DossierToken companyToken);

} // namespace kv::graph
