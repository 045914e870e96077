/*
 * Lays out address inputs around line edits that the caller hands in, and completes them where
 * lookups exist for the country. loadCapabilities asks what the country offers and
 * applyCapabilities turns the answer into hints and glyphs; until it arrives the fields are plain
 * inputs. A keystroke goes through searchCities or searchStreets into m_cityHits or m_streetHits
 * and a popup, and the chosen row's index leads back to the hit that pickCity or pickStreet writes
 * into the edits. Asynchronous answers come back through a QPointer, since the widget may be gone
 * by then.
 */
#include "features/dossiers/ui/address_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "kit/controls/kit_style.h"
#include "kit/fields/lookup_kit.h"
#include "kit/fields/select_field.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

// The constructor does not fall back to this list: a caller that wants it puts it into
// Options::countries, otherwise the select offers just the current country.
QStringList AddressFields::defaultCountries()
{
    return {u"BE"_s, u"FR"_s, u"NL"_s, u"DE"_s, u"LU"_s, u"IT"_s, u"ES"_s,
            u"PT"_s, u"AT"_s, u"IE"_s, u"GB"_s, u"CH"_s, u"US"_s};
}

// The five edits are used without a null check. The order below matters: the fields come first,
// then the popups, then applyCapabilities, which touches both.
AddressFields::AddressFields(ApiClient* api, Edits edits, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_edits(edits), m_options(std::move(options))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (m_options.showCountry) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        m_countrySelect = new SelectField(this);
        QList<SelectItem> items;
        QStringList codes = m_options.countries;
        // The current country is offered even when the list lacks it: with countries BE and FR and
        // country SE the select shows BE, FR, SE.
        if (!m_options.country.isEmpty() && !codes.contains(m_options.country))
            codes << m_options.country;
        for (const QString& code : codes)
            items.append({code, lookup::countryLabel(code), {}});
        m_countrySelect->setItems(items);
        m_countrySelect->setValue(m_options.country);
        m_countrySelect->setInteractive(m_options.countryChangeable);
        m_countrySelect->setFixedWidth(260);
        // A squeezed form would otherwise take its height from the select first.
        m_countrySelect->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const QStringList countryErrors = m_options.errors.value(u"country"_s);
        if (!countryErrors.isEmpty())
            m_countrySelect->setError(countryErrors.join(u'\n'));
        // A choice is passed on as a request and m_options.country stays as it is; the new country
        // takes effect here when the owner calls setCountry.
        connect(m_countrySelect, &SelectField::changeRequested, this,
                [this](const QVariant& v) { Q_EMIT countryChangeRequested(v.toString()); });
        row->addWidget(m_countrySelect);
        m_sparkle = new KitGlyph(KitGlyph::sparkle, 16, this);
        m_sparkle->setColor(kit::withAlpha(lookupcolors::violet(), 0.7));
        m_sparkle->setToolTip(Strings::of(u"address.city_hint"_s));
        // The glyph has to receive the mouse itself, or its tooltip would not appear.
        m_sparkle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        row->addWidget(m_sparkle);
        row->addStretch(1);
        column->addLayout(row);
    }
    auto* place = new QHBoxLayout;
    place->setSpacing(12);
    m_postal = wrap(m_edits.postalCode, u"address.postal_code"_s, u"postal_code"_s, true);
    m_postal->setFixedWidth(140);
    m_city = wrap(m_edits.city, u"address.city"_s, u"city"_s, false);
    // Top alignment keeps the fields of a row starting level when one of them is taller than its
    // neighbours.
    place->addWidget(m_postal, 0, Qt::AlignTop);
    place->addWidget(m_city, 1, Qt::AlignTop);
    column->addLayout(place);
    auto* street = new QHBoxLayout;
    street->setSpacing(12);
    m_street = wrap(m_edits.street, u"address.street"_s, u"street"_s, false);
    auto* number = wrap(m_edits.houseNumber, u"address.house_number"_s, u"house_number"_s, true);
    number->setFixedWidth(96);
    auto* box = wrap(m_edits.box, u"address.box"_s, u"box"_s, true);
    box->setFixedWidth(96);
    street->addWidget(m_street, 1, Qt::AlignTop);
    street->addWidget(number, 0, Qt::AlignTop);
    street->addWidget(box, 0, Qt::AlignTop);
    column->addLayout(street);

    // parentWidget() is read at this moment, so the popups are made after wrap has let the fields
    // adopt the edits.
    m_postalPopup = new LookupPopup(m_edits.postalCode, m_edits.postalCode->parentWidget(), 360);
    m_cityPopup = new LookupPopup(m_edits.city, m_edits.city->parentWidget(), 420);
    m_streetPopup = new LookupPopup(m_edits.street, m_edits.street->parentWidget(), 460);
    for (LookupPopup* p : {m_postalPopup, m_cityPopup})
        connect(p, &LookupPopup::chosen, this, [this](int i) {
            // Rows are added in the order of the hits, one for each, so the row index is also the
            // index into m_cityHits. Both popups share that vector, as they share the m_cities
            // search.
            if (i >= 0 && i < int(m_cityHits.size()))
                pickCity(m_cityHits[size_t(i)]);
        });
    connect(m_streetPopup, &LookupPopup::chosen, this, [this](int i) {
        if (i >= 0 && i < int(m_streetHits.size()))
            pickStreet(m_streetHits[size_t(i)]);
    });
    // textEdited fires for typing and not for setText, so the texts that pickCity and pickStreet
    // write do not start another search.
    connect(m_edits.postalCode, &QLineEdit::textEdited, this,
            [this] { searchCities(m_edits.postalCode, m_postalPopup); });
    connect(m_edits.city, &QLineEdit::textEdited, this, [this] { searchCities(m_edits.city, m_cityPopup); });
    connect(m_edits.street, &QLineEdit::textEdited, this, [this] { searchStreets(); });
    // textChanged also fires for setText: the street hint follows a postal code filled in by a
    // pick or by the owner.
    connect(m_edits.postalCode, &QLineEdit::textChanged, this, [this] { refreshStreetHint(); });
    // Puts the fields into their plain state at once, while m_caps is still empty;
    // loadCapabilities calls it again with the answer.
    applyCapabilities();
    loadCapabilities();
}

// Puts the caller's edit into a labelled field. The errors are those given at construction,
// several for one key on separate lines; a key without errors gives an empty text. Typing in the
// edit is reported as changed().
LookupTextField* AddressFields::wrap(QLineEdit* edit, const QString& labelKey, const QString& errorKey, bool mono)
{
    auto* field = new LookupTextField(this);
    field->adoptEdit(edit);
    field->setMono(mono);
    field->setLabel(Strings::of(labelKey));
    field->setError(m_options.errors.value(errorKey).join(u'\n'));
    connect(edit, &QLineEdit::textEdited, this, &AddressFields::changed);
    return field;
}

void AddressFields::setDebounce(std::chrono::milliseconds d)
{
    m_cities.setDebounce(d);
    m_streets.setDebounce(d);
}

// False until the capabilities have arrived, and again after setCountry until those of the new
// country are there.
bool AddressFields::completes() const { return m_caps && (m_caps->cities || m_caps->streets); }

void AddressFields::setCountry(const QString& country)
{
    if (country == m_options.country)
        return;
    m_options.country = country;
    // Searches under way belong to the old country and are dropped together with its capabilities,
    // so the fields are plain again until the new answer comes.
    m_cities.reset();
    m_streets.reset();
    m_caps.reset();
    if (m_countrySelect)
        m_countrySelect->setValue(country);
    applyCapabilities();
    loadCapabilities();
}

void AddressFields::loadCapabilities()
{
    // The number tells apart two requests for the same country. After BE, FR, BE the first BE
    // answer would pass the country test, but it carries 1 while the counter stands at 3.
    const int generation = ++m_capsGeneration;
    QPointer<AddressFields> self(this);
    launch(
        [self, generation, api = m_api, country = m_options.country,
         token = m_options.companyToken]() -> QCoro::Task<void> {
            const LookupCapabilities caps = co_await LookupCapabilityCache::of(api, country, token);
            if (!self || self->m_capsGeneration != generation || self->m_options.country != country)
                co_return;
            self->m_caps = caps;
            self->applyCapabilities();
        },
        u"address capabilities"_s);
}

void AddressFields::applyCapabilities()
{
    const bool cities = m_caps && m_caps->cities;
    const bool streets = m_caps && m_caps->streets;
    if (m_sparkle)
        m_sparkle->setVisible(cities || streets);
    m_city->setHint(cities ? Strings::of(u"address.city_hint"_s) : QString());
    m_city->setLeading(cities ? KitGlyph::search : KitGlyph::none);
    // A list that is still open would offer hits of a lookup that no longer applies.
    if (!cities) {
        m_postalPopup->dismiss();
        m_cityPopup->dismiss();
    }
    if (!streets)
        m_streetPopup->dismiss();
    refreshStreetHint();
}

void AddressFields::refreshStreetHint()
{
    if (!(m_caps && m_caps->streets)) {
        m_street->setHint(QString());
        m_street->setLeading(KitGlyph::none);
        return;
    }
    const bool noPostal = m_edits.postalCode->text().trimmed().isEmpty();
    m_street->setHint(Strings::of(noPostal ? u"address.street_needs_city"_s : u"address.street_hint"_s));
    m_street->setLeading(KitGlyph::search, noPostal ? Palette::current().border() : QColor());
}

void AddressFields::searchCities(QLineEdit* from, LookupPopup* popup)
{
    if (!(m_caps && m_caps->cities))
        return;
    const QString q = from->text().trimmed();
    // Cities are searched from two characters on, so "1" closes the list and "10" asks. Spaces at
    // the ends do not count.
    if (q.size() < 2) {
        // Also drops a search the previous text started: its answer must not open the list.
        m_cities.reset();
        popup->dismiss();
        return;
    }
    QPointer<AddressFields> self(this);
    QPointer<LookupPopup> target(popup);
    m_cities.run([api = m_api, q, token = m_options.companyToken,
                  country = m_options.country] { return lookup::cities(api, q, token, country); },
                 [self, target](const std::vector<CityHit>& hits) {
                     if (!self || !target)
                         return;
                     // Stored before the list is shown, because the chosen handler looks the row
                     // up in m_cityHits.
                     self->m_cityHits = hits;
                     if (hits.empty()) {
                         target->dismiss();
                         return;
                     }
                     const QString lang = lookupLanguage();
                     // The builder borrows hits by reference, so it has to run within this call
                     // and must not be kept for later.
                     target->present([&hits, lang](LookupOptionsPanel& panel) {
                         const Palette& pal = Palette::current();
                         for (const CityHit& h : hits) {
                             auto* row = new OptionRow;
                             auto* v = new QVBoxLayout(row);
                             v->setContentsMargins(16, 6, 16, 6);
                             v->setSpacing(0);
                             auto* line = new QHBoxLayout;
                             auto* code = plainLabel(h.postalCode, kit::font(13, 600), pal.ink(), row);
                             code->setFixedWidth(60);
                             line->addWidget(code);
                             line->addWidget(plainLabel(h.municipality(lang), kit::font(13), pal.ink(), row), 1);
                             v->addLayout(line);
                             // The second line gives the municipality's name in the other
                             // language, when both names exist and differ: with "nl" a row for
                             // Brussel has Bruxelles beneath it. Its left margin of 60 equals the
                             // width of the code column, which aligns the two names.
                             const std::optional<QString> other = lang == u"nl" ? h.cityFr : h.cityNl;
                             if (h.cityFr && h.cityNl && *h.cityFr != *h.cityNl && other) {
                                 auto* o = plainLabel(*other, kit::font(12), pal.inkMuted(), row);
                                 o->setContentsMargins(60, 0, 0, 0);
                                 v->addWidget(o);
                             }
                             panel.addOption(row);
                         }
                     });
                 });
}

void AddressFields::searchStreets()
{
    if (!(m_caps && m_caps->streets))
        return;
    static const QRegularExpression fourDigits(u"^\\d{4}$"_s);
    const QString postal = m_edits.postalCode->text().trimmed();
    const QString q = m_edits.street->text().trimmed();
    // Streets are looked up within one postal code of exactly four digits: "1000" with one typed
    // letter searches, while "100" or "75001" closes the list.
    if (!fourDigits.match(postal).hasMatch() || q.isEmpty()) {
        m_streets.reset();
        m_streetPopup->dismiss();
        return;
    }
    QPointer<AddressFields> self(this);
    m_streets.run([api = m_api, token = m_options.companyToken, country = m_options.country, q,
                   postal] { return lookup::streets(api, token, country, q, postal); },
                  [self](const std::vector<StreetHit>& hits) {
                      if (!self)
                          return;
                      self->m_streetHits = hits;
                      if (hits.empty()) {
                          self->m_streetPopup->dismiss();
                          return;
                      }
                      const QString lang = lookupLanguage();
                      self->m_streetPopup->present([&hits, lang](LookupOptionsPanel& panel) {
                          const Palette& pal = Palette::current();
                          for (const StreetHit& h : hits) {
                              auto* row = new OptionRow;
                              auto* v = new QVBoxLayout(row);
                              v->setContentsMargins(16, 6, 16, 6);
                              v->setSpacing(0);
                              v->addWidget(plainLabel(h.street(lang), kit::font(13), pal.ink(), row));
                              QStringList sub;
                              if (h.postalCode && !h.postalCode->isEmpty())
                                  sub << *h.postalCode;
                              if (!h.municipality(lang).isEmpty())
                                  sub << h.municipality(lang);
                              if (!sub.isEmpty())
                                  v->addWidget(plainLabel(sub.join(u' '), kit::font(12), pal.inkMuted(), row));
                              panel.addOption(row);
                          }
                      });
                  });
}

void AddressFields::pickCity(const CityHit& hit)
{
    // Both edits are overwritten, whichever of them was typed in. Since setText does not emit
    // textEdited, changed() is emitted by hand, once for the two.
    m_edits.postalCode->setText(hit.postalCode);
    m_edits.city->setText(hit.municipality(lookupLanguage()));
    m_edits.postalCode->deselect();
    m_edits.city->deselect();
    // Street hits found for the previous postal code no longer fit the chosen city.
    m_streets.reset();
    m_streetPopup->dismiss();
    Q_EMIT changed();
}

void AddressFields::pickStreet(const StreetHit& hit)
{
    const QString lang = lookupLanguage();
    m_edits.street->setText(hit.street(lang));
    // City and postal code are filled only where they are empty, so a street hit does not replace
    // what the user entered.
    if (m_edits.city->text().trimmed().isEmpty() && !hit.municipality(lang).isEmpty())
        m_edits.city->setText(hit.municipality(lang));
    if (m_edits.postalCode->text().trimmed().isEmpty() && hit.postalCode && !hit.postalCode->isEmpty())
        m_edits.postalCode->setText(*hit.postalCode);
    Q_EMIT changed();
}

} // namespace kv
