#pragma once
// Chooses a company's legal form from the service's list for its country. The owner holds
// only the code; free text is never accepted: leaving the field either picks a form or
// brings the current value's text back.
#include <QWidget>

#include "features/dossiers/logic/lookup_state.h"

namespace kv {

class ApiClient;
class LookupPopup;
class LookupTextField;

class LegalFormPicker : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString country;
        QString companyToken;
        std::optional<QString> value;        // code or abbreviation held by the owner
        std::optional<QString> fallbackText; // shown when the value is not in the list
        QString label;
        QString errorText;
        int optionsWidth = 460;
    };
    LegalFormPicker(ApiClient* api, Options options, QWidget* parent = nullptr);

    void setValue(std::optional<QString> value, std::optional<QString> fallbackText);
    void setCountry(const QString& country);
    QString text() const;
    bool isLoading() const { return m_loading; }
    const std::vector<LegalForm>& forms() const { return m_forms; }
    LookupTextField* field() const { return m_field; }
    LookupPopup* popup() const { return m_popup; }

Q_SIGNALS:
    // The chosen form, or none when the choice was cleared.
    void changed(std::optional<kv::LegalForm> form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void syncText();
    void select(const LegalForm& form);
    void onFocusLost();
    void showOptions();
    void refreshTrailing();

    ApiClient* m_api;
    Options m_options;
    LookupTextField* m_field;
    LookupPopup* m_popup;
    std::vector<LegalForm> m_forms;
    std::vector<LegalForm> m_shown;
    std::optional<LegalForm> m_selected;
    bool m_loading = false;
    int m_loadGeneration = 0;
};

} // namespace kv
