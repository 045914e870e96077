#pragma once
// The VAT number input of the forms: the number lives in the owner's line edit; the field
// shows at once whether it has a valid shape, brings it into its normal form when the
// keyboard leaves, and can check it with the EU register through the service.
#include <QPointer>
#include <QWidget>

#include "features/dossiers/logic/lookup_state.h"

class QLineEdit;
class QPushButton;

namespace kv {

class ApiClient;
class KitGlyph;
class LookupTextField;

class VatNumberField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString country;
        QString companyToken;
        QString label; // "vat.label" when empty
        QString errorText;
        bool showVerify = false;
    };
    // `edit` is the owner's and stays the owner's; it is placed inside the field.
    VatNumberField(ApiClient* api, QLineEdit* edit, Options options, QWidget* parent = nullptr);

    void setCountry(const QString& country);
    void setErrorText(const QString& text);
    std::optional<bool> formatValid() const { return m_state.formatValid(); }
    QString statusText() const;
    bool isBusy() const { return m_busy; }
    QPushButton* verifyButton() const { return m_verify; }
    LookupTextField* field() const { return m_field; }

public Q_SLOTS:
    void verify();

Q_SIGNALS:
    // After every typed change and after the number was normalised on leaving.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recompute();
    void refresh();
    void onFocusLost();
    QCoro::Task<void> runVerify(QString number);

    ApiClient* m_api;
    QPointer<QLineEdit> m_edit;
    Options m_options;
    LookupTextField* m_field;
    QPushButton* m_verify = nullptr;
    lookup::VatFieldState m_state;
    bool m_busy = false;
    bool m_writing = false;
};

} // namespace kv
