#pragma once
// The people of a dossier's company to write to in private: ticked one by one, searched from
// seven people on, and given back in the order they were ticked.
#include <QPointer>

#include <cstdint>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "features/messenger/logic/messenger_lists.h"
#include "kit/dialogs/alert_dialog.h"
#include "models/dossier_token.h"
#include "models/json_read.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kv {

class ApiClient;
class MessengerAvatarPictures;
class Navigator;
class Spinner;

class MessengerPeoplePicker : public AlertDialog {
    Q_OBJECT
public:
    MessengerPeoplePicker(ApiClient& api, DossierToken company, QWidget* parent = nullptr);

    // The chosen user ids, or none when the picker was cancelled or dismissed.
    static QCoro::Task<std::optional<std::vector<std::int64_t>>> pick(Navigator& navigator, ApiClient& api,
                                                                      DossierToken company);

    const messenger::PeopleChoice& choice() const { return m_choice; }
    bool loaded() const { return m_people.has_value() || !m_error.isEmpty(); }

private:
    QCoro::Task<void> load();
    void rebuildRows();

    ApiClient& m_api;
    DossierToken m_company;
    std::optional<std::vector<Json>> m_people; // none while loading
    QString m_error;
    messenger::PeopleChoice m_choice;
    QLineEdit* m_search = nullptr;
    QLabel* m_state = nullptr;
    Spinner* m_spinner = nullptr;
    MessengerAvatarPictures* m_pictures = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_open = nullptr;
};

} // namespace kv
