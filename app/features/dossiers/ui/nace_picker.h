#pragma once
// Picks a company's NACE activity codes from the service's reference list: one code in single
// mode (shown as "code · label"), or several shown as chips, one of which is the main activity.
#include <QSet>
#include <QWidget>

#include "features/dossiers/logic/lookup_state.h"
#include "util/async_options.h"

class QLabel;
class QLayout;

namespace kv {

class ApiClient;
class LookupPopup;
class LookupTextField;

class NaceCodePicker : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString country;
        QString companyToken;
        bool multiple = false;
        QString label;
        QString errorText;
        int optionsWidth = 520;
    };
    NaceCodePicker(ApiClient* api, Options options, std::vector<CompanyNace> values, QWidget* parent = nullptr);

    // The field's caption (it follows the interface language through its owner).

    void setLabel(const QString& label);

    void setValues(std::vector<CompanyNace> values);
    const std::vector<CompanyNace>& values() const { return m_values; }
    void setDebounce(std::chrono::milliseconds d) { m_runner.setDebounce(d); }
    QString text() const;
    LookupTextField* field() const { return m_field; }

Q_SIGNALS:
    // The complete new list (single mode: one entry, or none).
    void changed(const std::vector<kv::CompanyNace>& values);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search(const QString& text);
    void pick(const NaceCode& code);
    void syncSingleText();
    void resolveLabels();
    void rebuildChips();
    void refreshStatus();

    ApiClient* m_api;
    Options m_options;
    std::vector<CompanyNace> m_values;
    LookupTextField* m_field;
    LookupPopup* m_popup;
    QWidget* m_chips = nullptr;
    AsyncOptions<NaceCode> m_runner;
    std::vector<NaceCode> m_options_;
    QSet<QString> m_resolving;
    bool m_searching = false;
    bool m_noResults = false;
};

} // namespace kv
