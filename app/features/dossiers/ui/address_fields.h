#pragma once
// The block of address inputs of the forms: optional country, postal code and city, street,
// house number and box. Where the service has address data for the country, postal code and
// city complete from its municipalities and the street from the streets of the postal code.
// The texts live in the owner's line edits.
#include <QHash>
#include <QStringList>
#include <QWidget>

#include "features/dossiers/logic/lookup_state.h"
#include "util/async_options.h"

class QLineEdit;

namespace kv {

class ApiClient;
class KitGlyph;
class LookupPopup;
class LookupTextField;
class SelectField;

class AddressFields : public QWidget {
    Q_OBJECT
public:
    struct Edits {
        QLineEdit* street;
        QLineEdit* houseNumber;
        QLineEdit* box;
        QLineEdit* postalCode;
        QLineEdit* city;
    };
    struct Options {
        QString country;
        QString companyToken;
        QStringList countries;
        bool showCountry = false;
        bool countryChangeable = false;
        QHash<QString, QStringList> errors;
    };
    static QStringList defaultCountries();

    AddressFields(ApiClient* api, Edits edits, Options options, QWidget* parent = nullptr);

    void setCountry(const QString& country);
    void setDebounce(std::chrono::milliseconds d);
    bool completes() const;
    LookupTextField* postalField() const { return m_postal; }
    LookupTextField* cityField() const { return m_city; }
    LookupTextField* streetField() const { return m_street; }
    SelectField* countrySelect() const { return m_countrySelect; }

Q_SIGNALS:
    void changed();
    void countryChangeRequested(const QString& country);

private:
    LookupTextField* wrap(QLineEdit* edit, const QString& labelKey, const QString& errorKey, bool mono);
    void loadCapabilities();
    void applyCapabilities();
    void searchCities(QLineEdit* from, LookupPopup* popup);
    void searchStreets();
    void pickCity(const CityHit& hit);
    void pickStreet(const StreetHit& hit);
    void refreshStreetHint();

    ApiClient* m_api;
    Edits m_edits;
    Options m_options;
    std::optional<LookupCapabilities> m_caps;
    SelectField* m_countrySelect = nullptr;
    KitGlyph* m_sparkle = nullptr;
    LookupTextField* m_postal;
    LookupTextField* m_city;
    LookupTextField* m_street;
    LookupPopup* m_postalPopup;
    LookupPopup* m_cityPopup;
    LookupPopup* m_streetPopup;
    AsyncOptions<CityHit> m_cities;
    AsyncOptions<StreetHit> m_streets;
    std::vector<CityHit> m_cityHits;
    std::vector<StreetHit> m_streetHits;
    int m_capsGeneration = 0;
};

} // namespace kv
