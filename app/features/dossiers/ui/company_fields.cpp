/*
 * Fills a CompanyFieldsEntry with factory functions, so that a caller can create the lookup, VAT
 * number, legal form, activity and address widgets without including their classes. Each factory
 * copies the scope's country and token and the caller's setup into the widget's own options,
 * connects the callbacks that were given, and returns the result as a plain QWidget. The factories
 * capture nothing and share no state, so the entry can be copied and used repeatedly.
 */
#include "features/dossiers/ui/company_fields.h"

#include <QObject>

#include "features/dossiers/ui/address_fields.h"
#include "features/dossiers/ui/company_lookup_field.h"
#include "features/dossiers/ui/legal_form_picker.h"
#include "features/dossiers/ui/nace_picker.h"
#include "features/dossiers/ui/vat_number_field.h"

namespace kv {

// Every call builds a fresh entry. The widgets its factories make are given no parent here, so the
// caller has to put them in a layout or parent them, otherwise nothing deletes them.
CompanyFieldsEntry companyFieldsEntry()
{
    CompanyFieldsEntry entry;
    entry.lookupField = [](ApiClient& api, CompanyFieldsEntry::Scope scope,
                           CompanyFieldsEntry::Lookup setup) -> QWidget* {
        // The field keeps the address of the ApiClient rather than a copy, so the client must
        // outlive the field and its running requests.
        auto* field = new CompanyLookupField(&api, {.country = scope.country,
                                                    .companyToken = scope.token,
                                                    .logos = setup.logos,
                                                    .refresh = setup.refresh,
                                                    .initialText = setup.initialText,
                                                    .optionsWidth = setup.optionsWidth});
        // A callback left unset is not connected, so the signal cannot run into an empty function.
        // The field is also the context object, which ends the connection when the field is
        // destroyed; whatever the callback itself captures must live at least that long.
        if (setup.onSheet)
            QObject::connect(field, &CompanyLookupField::sheetFetched, field, setup.onSheet);
        return field;
    };
    entry.vatNumberField = [](ApiClient& api, CompanyFieldsEntry::Scope scope,
                              CompanyFieldsEntry::VatNumber setup) -> QWidget* {
        auto* field = new VatNumberField(&api, setup.edit,
                                         {.country = scope.country,
                                          .companyToken = scope.token,
                                          .label = setup.label,
                                          .errorText = setup.errorText,
                                          .showVerify = setup.showVerify});
        if (setup.onChange)
            QObject::connect(field, &VatNumberField::changed, field, setup.onChange);
        return field;
    };
    entry.legalFormPicker = [](ApiClient& api, CompanyFieldsEntry::Scope scope,
                               CompanyFieldsEntry::LegalFormChoice setup) -> QWidget* {
        auto* picker = new LegalFormPicker(&api, {.country = scope.country,
                                                  .companyToken = scope.token,
                                                  .value = setup.code,
                                                  .fallbackText = setup.fallbackText,
                                                  .label = setup.label,
                                                  .errorText = setup.errorText});
        if (setup.onPick)
            QObject::connect(picker, &LegalFormPicker::changed, picker, setup.onPick);
        return picker;
    };
    entry.activitiesPicker = [](ApiClient& api, CompanyFieldsEntry::Scope scope,
                                CompanyFieldsEntry::Activities setup) -> QWidget* {
        // The setup asks for a single choice while the picker asks for multiple ones, hence the
        // negation: single = true becomes multiple = false. The values already chosen go in as a
        // separate argument after the options.
        auto* picker = new NaceCodePicker(&api,
                                          {.country = scope.country,
                                           .companyToken = scope.token,
                                           .multiple = !setup.single,
                                           .errorText = setup.errorText},
                                          setup.values);
        if (setup.onChange)
            QObject::connect(picker, &NaceCodePicker::changed, picker, setup.onChange);
        return picker;
    };
    entry.addressFields = [](ApiClient& api, CompanyFieldsEntry::Scope scope,
                             CompanyFieldsEntry::Address setup) -> QWidget* {
        // The five address parts are passed by position, so their order must match the type
        // AddressFields expects. One flag sets both showCountry and countryChangeable: a country
        // that is shown can also be changed, and a hidden one cannot.
        auto* fields =
            new AddressFields(&api, {setup.street, setup.houseNumber, setup.box, setup.postalCode, setup.city},
                              {.country = scope.country,
                               .companyToken = scope.token,
                               .countries = setup.countries,
                               .showCountry = setup.showCountry,
                               .countryChangeable = setup.showCountry,
                               .errors = setup.errors});
        if (setup.onEdit)
            QObject::connect(fields, &AddressFields::changed, fields, setup.onEdit);
        // A requested country change has its own callback, apart from onEdit, so a caller can
        // handle it differently from ordinary typing. Either callback may be given without the
        // other.
        if (setup.onCountry)
            QObject::connect(fields, &AddressFields::countryChangeRequested, fields, setup.onCountry);
        return fields;
    };
    return entry;
}

} // namespace kv
