#pragma once
// The dossier's document-sharing settings, kept on the sibling product's side and relayed by
// the service: the recipients with the document types each receives, what the sends hold, and
// the automatic sending. Nothing leaves before Save.
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/integrations/logic/partner/carrowby_settings.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;

class CarrowbySettingsCard : public QWidget {
    Q_OBJECT
public:
    CarrowbySettingsCard(ApiClient& api, DossierToken companyToken, QWidget* parent = nullptr);
    ~CarrowbySettingsCard() override;

    QCoro::Task<void> load();
    QCoro::Task<void> save();

    // The settings as the form holds them now (the addresses as typed).
    partner::CarrowbySettings settings() const;
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    QLineEdit* emailEdit(int rule) const;

private:
    void rebuild();
    void buildForm();
    void addRule(partner::CarrowbyRule rule);
    ApiClient& m_api;
    DossierToken m_token;
    std::uint64_t m_generation = 0;
    bool m_loading = true;
    bool m_saving = false;
    QString m_error;
    partner::CarrowbySettings m_settings;
    // One editor per rule, owned by the card, so that rebuilding the form keeps what is typed.
    std::vector<QLineEdit*> m_emails;
    // A rule just added: the rebuild gives the keyboard to its address.
    bool m_focusNewRule = false;
    QVBoxLayout* m_column = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace kv
