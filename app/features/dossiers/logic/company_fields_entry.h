#pragma once
// The dossier forms' lookup fields (register search, VAT number, legal form, activities,
// address), offered to the other features' forms that edit a company. Each factory makes the
// field under the dossier `token` for `country` and answers its owner through the callbacks
// it is given; a field whose value the owner replaces is made anew.
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "features/dossiers/logic/lookup_state.h"
#include "models/company.h"
#include "models/company_sheet.h"
#include "models/lookup.h"

class QLineEdit;
class QWidget;

namespace kv {

class ApiClient;

struct CompanyFieldsEntry {
    struct Scope {
        QString country;
        QString token;
    };
    struct Lookup {
        lookup::LogoMap logos;
        bool refresh = false; // the dossier has a stored sheet
        QString initialText;
        int optionsWidth = 560;
        std::function<void(const CompanySheet&)> onSheet;
    };
    struct VatNumber {
        QLineEdit* edit = nullptr; // the owner's, placed inside the field
        QString label;
        QString errorText;
        bool showVerify = true; // its own check button (and Enter checks)
        // After every typed change and after the number was normalised on leaving the field.
        std::function<void()> onChange;
    };
    struct LegalFormChoice {
        std::optional<QString> code;
        std::optional<QString> fallbackText;
        QString label;
        QString errorText;
        std::function<void(std::optional<LegalForm>)> onPick;
    };
    struct Activities {
        std::vector<CompanyNace> values;
        QString errorText;
        bool single = false; // one main activity, reported as one entry or none
        std::function<void(const std::vector<CompanyNace>&)> onChange;
    };
    struct Address {
        QLineEdit* street = nullptr;
        QLineEdit* houseNumber = nullptr;
        QLineEdit* box = nullptr;
        QLineEdit* postalCode = nullptr;
        QLineEdit* city = nullptr;
        QStringList countries;
        QHash<QString, QStringList> errors;
        bool showCountry = true; // false: the owner's form chooses the country elsewhere
        std::function<void()> onEdit;
        std::function<void(const QString&)> onCountry;
    };

    std::function<QWidget*(ApiClient&, Scope, Lookup)> lookupField;
    std::function<QWidget*(ApiClient&, Scope, VatNumber)> vatNumberField;
    std::function<QWidget*(ApiClient&, Scope, LegalFormChoice)> legalFormPicker;
    std::function<QWidget*(ApiClient&, Scope, Activities)> activitiesPicker;
    std::function<QWidget*(ApiClient&, Scope, Address)> addressFields;
};

} // namespace kv
