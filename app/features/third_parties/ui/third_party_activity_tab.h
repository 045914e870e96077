#pragma once
// A party's register activity: its present status, a check on demand, and the history of
// checks (nightly, manual, on synchronisation).
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/third_party.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;

class ThirdPartyActivityTab : public QWidget {
    Q_OBJECT
public:
    // `zone` is the user's, the one the checks' days are told in.
    ThirdPartyActivityTab(ApiClient& api, DossierToken companyToken, ThirdParty party, QString zone,
                          QWidget* parent = nullptr);
    // The sheet's: told of the party a check returned.
    void setOnChecked(std::function<void(const ThirdParty&)> onChecked) { m_onChecked = std::move(onChecked); }

    QCoro::Task<void> checkNow();
    bool isChecking() const { return m_checking; }
    const std::optional<ThirdPartyActivityHistory>& history() const { return m_history; }

Q_SIGNALS:
    void settled();

private:
    QCoro::Task<void> load();
    void redraw();
    // One check of the history: when, by what, the status found, a change, VIES and the register.
    QWidget* checkRow(const ThirdPartyStatusCheck& check);

    ApiClient& m_api;
    DossierToken m_token;
    ThirdParty m_party;
    QString m_zone;
    std::function<void(const ThirdParty&)> m_onChecked;
    std::optional<ThirdPartyActivityHistory> m_history;
    QString m_loadError;
    QString m_error;
    bool m_checking = false;

    QWidget* m_mark = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_facts = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_cessation = nullptr;
    QPushButton* m_check = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace kv
