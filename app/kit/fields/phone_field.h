#pragma once
// The phone number input: a country selector (flag and dial code) in front of a text field.
// Whatever people type (national form, "00" or "+" prefix, blanks, dots, slashes, brackets),
// the field reports one E.164 number and the selected country; typing an international
// number switches the selector to its country.
#include <QAbstractButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "util/phone_numbers.h"

class QLabel;
class QLineEdit;

namespace kv {

class PhoneCountryFlag;

class PhoneCountryButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PhoneCountryButton(QWidget* parent = nullptr);
    void setCountry(const DialCountry& country);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DialCountry m_country;
    PhoneCountryFlag* m_flag;
};

class InternationalPhoneField : public QWidget {
    Q_OBJECT
public:
    InternationalPhoneField(std::optional<QString> initialNumber, QString initialCountry, QString label = {},
                            std::optional<QString> error = std::nullopt, QWidget* parent = nullptr);

    const DialCountry& country() const { return m_country; }
    QString text() const;
    QLineEdit* editor() const { return m_edit; }
    PhoneCountryButton* selector() const { return m_selector; }

    void setLabel(const QString& label);
    void setError(const std::optional<QString>& error);

    // What choosing a row of the country sheet does.
    void chooseCountry(const QString& code);

Q_SIGNALS:
    // The international number (none for a text without digits) and the selected country code.
    void changed(std::optional<QString> number, QString countryCode);

private:
    void onEdited(const QString& text);
    void applyTheme();
    void select(const DialCountry& country);
    void report();
    QCoro::Task<void> openSheet();

    DialCountry m_country;
    QLabel* m_label;
    QLabel* m_error;
    PhoneCountryButton* m_selector;
    QLineEdit* m_edit;
};

} // namespace kv
