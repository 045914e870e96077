/*
 * Holds the user's display settings in memory, keeps them in a key-value store and exchanges them
 * as one JSON object for synchronisation. At start the stored values are read, checked and
 * published as a single state; after that a setter copies the current state, changes one field,
 * publishes it and writes the key. Values that fail a check are ignored, so the state keeps what
 * it had. The guided tour belongs to a user and is loaded separately once the user is known, and
 * grid layouts live only in the store, with a revision counter to announce changes. Without a
 * store the settings still work but are not kept.
 */
#include "util/app_preferences.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/json_text.h"
#include "util/preferences.h"
#include "util/tab_numbers.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace kv {

namespace {

// These names are the stored contract: renaming one leaves the value saved under the former name
// unread.
const QString kTheme = u"kestravon.appearance.theme"_s;
const QString kFontScale = u"kestravon.appearance.font_scale"_s;
const QString kUiFont = u"kestravon.appearance.ui_font"_s;
const QString kMonoFont = u"kestravon.appearance.mono_font"_s;
const QString kDensity = u"kestravon.appearance.density"_s;
const QString kReduceMotion = u"kestravon.appearance.reduce_motion"_s;
const QString kSidebarCollapsed = u"kestravon.appearance.sidebar_collapsed"_s;
// The earlier sidebar flag, with the opposite sense. It is still read when the newer key is
// absent, and removed by both resets.
const QString kSidebarExpandedOld = u"kestravon.sidebar_expanded"_s;
const QString kGridMode = u"kestravon.appearance.grid_mode"_s;
const QString kGridDensity = u"kestravon.appearance.grid_density"_s;
const QString kGridFontScale = u"kestravon.appearance.grid_font_scale"_s;
const QString kModalBlur = u"kestravon.appearance.modal_blur"_s;
const QString kHomeTab = u"kestravon.appearance.home_tab"_s;
const QString kCompaniesLayout = u"kestravon.layout.companies"_s;
const QString kIntegrationsLayout = u"kestravon.layout.integrations"_s;
const QString kAmountFontScale = u"kestravon.appearance.amount_font_scale"_s;
const QString kHighContrast = u"kestravon.appearance.high_contrast"_s;
const QString kContentMaxWidth = u"kestravon.appearance.content_max_width"_s;
const QString kNumberFormat = u"kestravon.appearance.number_format"_s;
const QString kSyncDirty = u"kestravon.appearance.sync_dirty"_s;
const QString kSyncUser = u"kestravon.appearance.sync_user"_s;
// The three prefixes are completed with a user id, a grid id or a company token.
const QString kTourPrefix = u"kestravon.tour2."_s;
const QString kGridPrefix = u"kestravon.grid."_s;
const QString kOfflinePrefix = u"kestravon.offline.company."_s;
const QString kHelpPanelWidth = u"kestravon.help.panel_width"_s;

// Counted in UTF-16 units of the text. A longer layout is still stored and returned by gridState,
// but allGridStates leaves it out and so it is not synchronised.
constexpr int kGridStateMaxChars = 6000;

// Theme ids of the catalogue. The catalogue itself lives with the widgets layer; the ids are
// the stored contract, so this headless holder keeps its own list to validate against.
const QStringList& themeIds()
{
    // Keep in step with the catalogue. An id missing here is refused by setThemeId; an id found
    // only here would be accepted and then drawn as the catalogue's first theme.
    static const QStringList ids = {
        u"papier"_s, u"encre"_s,      u"ocean"_s,   u"ocean_nuit"_s, u"emeraude"_s, u"emeraude_nuit"_s,
        u"ambre"_s,  u"ambre_nuit"_s, u"brume"_s,   u"sable"_s,      u"polaire"_s,  u"lagune"_s,
        u"minuit"_s, u"fjord"_s,      u"ardoise"_s, u"foret"_s,      u"aurore"_s,   u"orchidee"_s,
    };
    return ids;
}

bool validThemeId(const QString& id) { return id == u"system"_s || themeIds().contains(id); }

QString text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string utf8(const QString& s) { return s.toStdString(); }

// Values of another type than their field's count as missing.
std::optional<QString> asText(const std::optional<Json>& v)
{
    if (v && v->is_string())
        return text(v->get<std::string>());
    return std::nullopt;
}
std::optional<bool> asFlag(const std::optional<Json>& v)
{
    if (v && v->is_boolean())
        return v->get<bool>();
    return std::nullopt;
}
std::optional<double> asReal(const std::optional<Json>& v)
{
    // Whole numbers count too, so a scale stored as 1 reads as 1.0.
    if (v && v->is_number())
        return v->get<double>();
    return std::nullopt;
}
std::optional<int> asInt(const std::optional<Json>& v)
{
    // A number written with a fraction part, such as 2.0, is not an integer for the JSON library
    // and counts as missing.
    if (v && v->is_number_integer())
        return int(v->get<long long>());
    return std::nullopt;
}

template <typename E>
E enumOr(const std::optional<Json>& v, E fallback)
{
    // A name the enumeration does not know gives the fallback as well, just like a missing value.
    if (auto name = asText(v))
        if (auto e = enumFromName<E>(*name))
            return *e;
    return fallback;
}

} // namespace

// ---- TourState -------------------------------------------------------------------------------

QString nameOf(TourStatus status)
{
    switch (status) {
    case TourStatus::pending:
        return u"pending"_s;
    case TourStatus::later:
        return u"later"_s;
    case TourStatus::declined:
        return u"declined"_s;
    case TourStatus::done:
        return u"done"_s;
    }
    return {};
}

std::optional<TourStatus> tourStatusFromName(const QString& name)
{
    // Goes through nameOf so the names are written in one place. A new status must be added to
    // this list too, or its stored form would not be read back.
    for (auto s : {TourStatus::pending, TourStatus::later, TourStatus::declined, TourStatus::done})
        if (nameOf(s) == name)
            return s;
    return std::nullopt;
}

Json TourState::toJson() const
{
    Json out = Json::object();
    out["status"] = utf8(nameOf(status));
    out["step"] = step;
    // Kept to the millisecond in UTC, since isNewerThan compares times that have been through this
    // form. A tour never dated is written as an explicit null.
    if (updatedAt)
        out["updated_at"] = utf8(updatedAt->toUTC().toString(Qt::ISODateWithMs));
    else
        out["updated_at"] = nullptr;
    return out;
}

// Only a missing or unknown status rejects the whole value. A step or time that cannot be used is
// dropped, and its field stays at its default.
std::optional<TourState> TourState::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    auto st = value.find("status");
    if (st == value.end() || !st->is_string())
        return std::nullopt;
    auto status = tourStatusFromName(text(st->get<std::string>()));
    if (!status)
        return std::nullopt;
    TourState out;
    out.status = *status;
    auto sp = value.find("step");
    if (sp != value.end() && sp->is_number()) {
        const double d = sp->get<double>();
        // The limit is applied before the conversion, so a huge number cannot overflow the int.
        // 2.7 becomes 2, anything past the last step becomes the last step, and a negative number
        // leaves the default.
        if (d >= 0)
            out.step = int(std::min(std::trunc(d), double(kLastStep)));
    }
    auto at = value.find("updated_at");
    if (at != value.end() && at->is_string()) {
        const QString t = text(at->get<std::string>());
        if (!t.isEmpty()) {
            QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
            // A time without milliseconds may fail the first format, so the plain one is tried
            // next. If both fail, the state counts as undated.
            if (!parsed.isValid())
                parsed = QDateTime::fromString(t, Qt::ISODate);
            if (parsed.isValid())
                out.updatedAt = parsed.toUTC();
        }
    }
    return out;
}

bool TourState::isNewerThan(const TourState& other) const
{
    // An undated state is not newer than anything, while any dated one beats an undated one. Equal
    // times give false, so applySynced then keeps the local state.
    if (!updatedAt)
        return false;
    if (!other.updatedAt)
        return true;
    return *updatedAt > *other.updatedAt;
}

TourState TourState::copyWith(TourStatus newStatus, std::optional<int> newStep, std::optional<QDateTime> time) const
{
    TourState out = *this;
    out.status = newStatus;
    if (newStep)
        out.step = *newStep;
    // Unlike the step, the time is replaced even when none is given: leaving it out clears the
    // date.
    out.updatedAt = std::move(time);
    return out;
}

// ---- AppPreferences --------------------------------------------------------------------------

AppPreferences& AppPreferences::instance()
{
    static AppPreferences prefs;
    return prefs;
}

AppPreferences::AppPreferences() = default;

const QStringList& AppPreferences::uiFontFamilies()
{
    static const QStringList names = {u"Inter"_s,         u"Roboto"_s,      u"Open Sans"_s, u"Source Sans 3"_s,
                                      u"IBM Plex Sans"_s, u"Nunito Sans"_s, u"Lato"_s,      u"Manrope"_s,
                                      u"DM Sans"_s,       u"system"_s};
    return names;
}

const QStringList& AppPreferences::monoFontFamilies()
{
    static const QStringList names = {u"JetBrains Mono"_s, u"Fira Code"_s, u"Source Code Pro"_s, u"IBM Plex Mono"_s,
                                      u"Roboto Mono"_s};
    return names;
}

const QStringList& AppPreferences::homeTabs()
{
    static const QStringList tabs = {u"dashboard"_s, u"entries"_s, u"documents"_s,
                                     u"bank"_s,      u"vat"_s,     u"third_parties"_s};
    return tabs;
}

// Rounds to the nearest step of 0.05, then limits the result. Anything not finite becomes 1.0, so
// infinity does not end at the maximum.
double AppPreferences::normalizeScale(double value, double min, double max)
{
    if (!std::isfinite(value))
        value = 1.0;
    double v = std::round(value / 0.05) * 0.05; // std::round takes halves away from zero
    v = std::clamp(v, min, max);
    // Clears what binary arithmetic leaves behind. 1.16 is 23.2 steps, rounded to 23; 23 * 0.05
    // comes out as 1.1500000000000001, and this line makes it 1.15, so equal settings compare and
    // store alike.
    return std::round(v * 100.0) / 100.0;
}

void AppPreferences::init(Preferences* store)
{
    // Must come first, as read goes through this pointer. The fields are then gathered in a fresh
    // state and published once, so observers do not see a half-loaded one. A missing or refused
    // value leaves the default, and nothing is written back.
    m_store = store;
    AppPreferencesState s;
    if (auto t = asText(read(kTheme)); t && validThemeId(*t))
        s.themeId = *t;
    s.density = enumOr(read(kDensity), Density::compact);
    s.gridDensity = enumOr(read(kGridDensity), GridDensity::compact);
    s.companiesLayout = enumOr(read(kCompaniesLayout), ListLayout::grid);
    s.integrationsLayout = enumOr(read(kIntegrationsLayout), ListLayout::grid);
    s.contentMaxWidth = enumOr(read(kContentMaxWidth), ContentWidth::unlimited);
    s.numberFormat = enumOr(read(kNumberFormat), NumberFormatStyle::language);
    if (auto f = asText(read(kUiFont)); f && uiFontFamilies().contains(*f))
        s.uiFontFamily = *f;
    if (auto f = asText(read(kMonoFont)); f && monoFontFamilies().contains(*f))
        s.monoFontFamily = *f;
    // The setting has three cases: collapsed, expanded and never chosen, which leaves it empty.
    // The old key is consulted only when the new one is absent, not when it holds a value of the
    // wrong type, and its sense is turned round: expanded true becomes collapsed false.
    if (auto c = asFlag(read(kSidebarCollapsed)))
        s.sidebarCollapsed = *c;
    else if (!read(kSidebarCollapsed))
        if (auto e = asFlag(read(kSidebarExpandedOld)))
            s.sidebarCollapsed = !*e;
    s.fontScale = normalizeScale(asReal(read(kFontScale)).value_or(1.0), 0.85, 1.3);
    s.gridFontScale = normalizeScale(asReal(read(kGridFontScale)).value_or(1.0), 0.85, 1.3);
    s.amountFontScale = normalizeScale(asReal(read(kAmountFontScale)).value_or(1.0), 0.9, 1.3);
    // Stored by the tab's number, as it always was.
    if (auto h = asInt(read(kHomeTab)))
        if (const auto tab = tabIdOfNumber(int(*h)); tab && homeTabs().contains(*tab))
            s.homeTab = *tab;
    s.reduceMotion = asFlag(read(kReduceMotion)).value_or(false);
    s.gridMode = asFlag(read(kGridMode)).value_or(false);
    s.highContrast = asFlag(read(kHighContrast)).value_or(false);
    // Unlike the flags above, the blur is on when nothing is stored.
    s.modalBlur = asFlag(read(kModalBlur)).value_or(true);
    // Stays blank until loadTourState is given the user whose tour to read.
    s.tourState = TourState{};
    publish(s);
}

void AppPreferences::publish(const AppPreferencesState& next)
{
    state.set(next); // the notifier stays silent when nothing differs
}

std::optional<Json> AppPreferences::read(const QString& key) const
{
    // Callers cannot tell a missing store from a missing key, so both lead to the defaults.
    if (!m_store)
        return std::nullopt;
    return m_store->value(key);
}

void AppPreferences::write(const QString& key, const Json& value)
{
    if (m_store)
        m_store->setValue(key, value);
}

void AppPreferences::remove(const QString& key)
{
    if (m_store)
        m_store->remove(key);
}

void AppPreferences::setThemeId(const QString& id)
{
    if (!validThemeId(id))
        return;
    auto s = current();
    s.themeId = id;
    // The state changes before the store does, so code woken by the change should take the value
    // from the state. The other setters of the state keep the same order.
    publish(s);
    write(kTheme, utf8(id));
}

// The field is passed as a member pointer so the scales share one path. The rounded value is what
// gets published and written, not the number asked for.
void AppPreferences::setScale(double AppPreferencesState::*field, double x, double min, double max, const QString& key)
{
    const double v = normalizeScale(x, min, max);
    auto s = current();
    s.*field = v;
    publish(s);
    write(key, v);
}

void AppPreferences::setFontScale(double x) { setScale(&AppPreferencesState::fontScale, x, 0.85, 1.3, kFontScale); }
void AppPreferences::setGridFontScale(double x)
{
    setScale(&AppPreferencesState::gridFontScale, x, 0.85, 1.3, kGridFontScale);
}
void AppPreferences::setAmountFontScale(double x)
{
    // The floor here is 0.9, not 0.85: asking for 0.85 gives 0.9. The limits of each scale must
    // match those in init, or a saved value would change at the next start.
    setScale(&AppPreferencesState::amountFontScale, x, 0.9, 1.3, kAmountFontScale);
}

void AppPreferences::setUiFontFamily(const QString& name)
{
    if (!uiFontFamilies().contains(name))
        return;
    auto s = current();
    s.uiFontFamily = name;
    publish(s);
    write(kUiFont, utf8(name));
}

void AppPreferences::setMonoFontFamily(const QString& name)
{
    if (!monoFontFamilies().contains(name))
        return;
    auto s = current();
    s.monoFontFamily = name;
    publish(s);
    write(kMonoFont, utf8(name));
}

// For fields whose type already rules out bad values, so there is no check. The last argument is
// an expression on the parameter v: flags are stored as they are, enumerations by name, so
// reordering an enumeration does not change what saved values mean.
#define KV_SIMPLE_SETTER(fn, Type, field, key, stored)                                                                 \
    void AppPreferences::fn(Type v)                                                                                    \
    {                                                                                                                  \
        auto s = current();                                                                                            \
        s.field = v;                                                                                                   \
        publish(s);                                                                                                    \
        write(key, stored);                                                                                            \
    }

KV_SIMPLE_SETTER(setDensity, Density, density, kDensity, utf8(nameOf(v)))
KV_SIMPLE_SETTER(setReduceMotion, bool, reduceMotion, kReduceMotion, v)
KV_SIMPLE_SETTER(setSidebarCollapsed, bool, sidebarCollapsed, kSidebarCollapsed, v)
KV_SIMPLE_SETTER(setGridMode, bool, gridMode, kGridMode, v)
KV_SIMPLE_SETTER(setGridDensity, GridDensity, gridDensity, kGridDensity, utf8(nameOf(v)))
KV_SIMPLE_SETTER(setModalBlur, bool, modalBlur, kModalBlur, v)
KV_SIMPLE_SETTER(setCompaniesLayout, ListLayout, companiesLayout, kCompaniesLayout, utf8(nameOf(v)))
KV_SIMPLE_SETTER(setIntegrationsLayout, ListLayout, integrationsLayout, kIntegrationsLayout, utf8(nameOf(v)))
KV_SIMPLE_SETTER(setHighContrast, bool, highContrast, kHighContrast, v)
KV_SIMPLE_SETTER(setContentMaxWidth, ContentWidth, contentMaxWidth, kContentMaxWidth, utf8(nameOf(v)))
KV_SIMPLE_SETTER(setNumberFormat, NumberFormatStyle, numberFormat, kNumberFormat, utf8(nameOf(v)))
#undef KV_SIMPLE_SETTER

void AppPreferences::setHomeTab(const QString& tab)
{
    // The tab must be both an allowed home tab and one with a number, because the number is what
    // is stored.
    const auto number = tabNumberOf(tab);
    if (!homeTabs().contains(tab) || !number)
        return;
    auto s = current();
    s.homeTab = tab;
    publish(s);
    write(kHomeTab, *number);
}

void AppPreferences::resetSidebar()
{
    auto s = current();
    // Emptied rather than set to false, which would mean the user chose an expanded sidebar. Both
    // keys must go: with only the new one removed, init would bring the old choice back.
    s.sidebarCollapsed.reset();
    publish(s);
    remove(kSidebarCollapsed);
    remove(kSidebarExpandedOld);
}

void AppPreferences::resetAll()
{
    AppPreferencesState s;
    // The tour is carried over, as it records a user's progress and not a look. Its stored copy
    // stays as well, as do the grid layouts, the offline flags and the help panel's width.
    s.tourState = current().tourState;
    publish(s);
    for (const QString& key : {kTheme, kFontScale, kUiFont, kMonoFont, kDensity, kReduceMotion, kSidebarCollapsed,
                               kSidebarExpandedOld, kGridMode, kGridDensity, kGridFontScale, kModalBlur, kHomeTab,
                               kAmountFontScale, kHighContrast, kContentMaxWidth, kNumberFormat})
        remove(key);
}

std::optional<QString> AppPreferences::gridState(const QString& id) const { return asText(read(kGridPrefix + id)); }

void AppPreferences::setGridState(const QString& id, const QString& json, bool notify)
{
    // Stored before the revision moves: the synchronisation reads the layouts when it is woken.
    write(kGridPrefix + id, utf8(json));
    // Only a move of the revision announces a layout, since layouts are not part of the state.
    // applySynced passes false and makes one call of its own at the end.
    if (notify)
        gridRevision.set(gridRevision.value() + 1);
}

std::map<QString, QString> AppPreferences::allGridStates() const
{
    std::map<QString, QString> out;
    if (!m_store)
        return out;
    // What follows the prefix is the grid's id: "kestravon.grid.abc" is returned under "abc".
    // Values that are not text are skipped along with those that are too long.
    for (const QString& key : m_store->keys(kGridPrefix)) {
        auto v = asText(m_store->value(key));
        if (v && v->size() <= kGridStateMaxChars)
            out[key.mid(kGridPrefix.size())] = *v;
    }
    return out;
}

void AppPreferences::loadTourState(const QString& userId)
{
    // Set before anything else, since setTourState writes under this key and would otherwise save
    // to the previous user.
    tourKey.set(userId);
    // Starts from a blank tour, so a user with nothing stored, or with text that cannot be read,
    // does not inherit the tour of the user before.
    TourState tour;
    if (auto raw = asText(read(kTourPrefix + userId))) {
        // The tour is stored as JSON text inside a string, as setTourState writes it, hence this
        // second parse.
        const Json parsed = parseJson(raw->toUtf8());
        if (!parsed.is_discarded())
            if (auto t = TourState::fromJson(parsed))
                tour = *t;
    }
    auto s = current();
    s.tourState = tour;
    publish(s);
}

void AppPreferences::setTourState(const TourState& tour, bool markDirty)
{
    // An unchanged tour is neither written again nor marked for synchronisation.
    if (tour == current().tourState)
        return;
    auto s = current();
    s.tourState = tour;
    publish(s);
    const QString user = tourKey.value();
    write(kTourPrefix + user, tour.toJson().dump());
    // Only a change made here for a real account is marked: with no user, or with the "demo" one,
    // the tour is stored but the flag is left alone. States received by applySynced pass false, so
    // they are not marked to be sent again.
    if (markDirty && !user.isEmpty() && user != u"demo"_s)
        setSyncDirty(true);
}

void AppPreferences::updateTour(TourStatus status, std::optional<int> step)
{
    // Stamped with the present time in UTC, which lets isNewerThan decide between this change and
    // one from elsewhere. Leaving out the step keeps the current one.
    setTourState(current().tourState.copyWith(status, step, clock().toUTC()), true);
}

bool AppPreferences::offlineEnabled(const QString& token) const
{
    // A company with no stored choice counts as enabled.
    return asFlag(read(kOfflinePrefix + token)).value_or(true);
}

void AppPreferences::setOfflineEnabled(const QString& token, bool enabled) { write(kOfflinePrefix + token, enabled); }

std::optional<double> AppPreferences::helpPanelWidth() const { return asReal(read(kHelpPanelWidth)); }
void AppPreferences::setHelpPanelWidth(double width) { write(kHelpPanelWidth, width); }

// This flag and the user below live in the store, not in the state, so they outlast a restart and
// changing them does not wake the state's observers.
bool AppPreferences::syncDirty() const { return asFlag(read(kSyncDirty)).value_or(false); }
void AppPreferences::setSyncDirty(bool dirty) { write(kSyncDirty, dirty); }
std::optional<QString> AppPreferences::syncUser() const { return asText(read(kSyncUser)); }
void AppPreferences::setSyncUser(const QString& id) { write(kSyncUser, utf8(id)); }

// The names used here are separate from the store's keys and must match those applySynced looks
// up. The sidebar, the offline flags and the help panel's width are left out, so they stay local
// to this store.
Json AppPreferences::syncedValues() const
{
    const auto& s = current();
    Json out = Json::object();
    out["theme"] = utf8(s.themeId);
    out["font_scale"] = s.fontScale;
    out["ui_font"] = utf8(s.uiFontFamily);
    out["mono_font"] = utf8(s.monoFontFamily);
    out["density"] = utf8(nameOf(s.density));
    out["reduce_motion"] = s.reduceMotion;
    out["modal_blur"] = s.modalBlur;
    out["home_tab"] = tabNumberOf(s.homeTab).value_or(0);
    out["grid_mode"] = s.gridMode;
    out["grid_density"] = utf8(nameOf(s.gridDensity));
    out["grid_font_scale"] = s.gridFontScale;
    out["companies_layout"] = utf8(nameOf(s.companiesLayout));
    out["integrations_layout"] = utf8(nameOf(s.integrationsLayout));
    out["amount_font_scale"] = s.amountFontScale;
    out["high_contrast"] = s.highContrast;
    out["content_max_width"] = utf8(nameOf(s.contentMaxWidth));
    out["number_format"] = utf8(nameOf(s.numberFormat));
    out["tour_state"] = s.tourState.toJson();
    Json grids = Json::object();
    for (const auto& [id, layout] : allGridStates())
        grids[utf8(id)] = utf8(layout);
    out["grid_layouts"] = std::move(grids);
    return out;
}

// Each member is taken by itself: one that is absent, of the wrong type or refused by its setter
// leaves the current setting alone. Going through the setters gives the same checks as a change by
// hand and stores each value, at the price of a publish per setting.
void AppPreferences::applySynced(const Json& map)
{
    if (!map.is_object())
        return;
    // Points into the map, without a copy. A JSON null still gives a pointer; the type checks of
    // the callers then turn it away.
    auto member = [&](const char* name) -> const Json* {
        auto it = map.find(name);
        return it == map.end() ? nullptr : &*it;
    };
    auto str = [&](const char* name) -> std::optional<QString> {
        const Json* v = member(name);
        if (v && v->is_string())
            return text(v->get<std::string>());
        return std::nullopt;
    };
    auto num = [&](const char* name) -> std::optional<double> {
        const Json* v = member(name);
        if (v && v->is_number())
            return v->get<double>();
        return std::nullopt;
    };
    auto flag = [&](const char* name) -> std::optional<bool> {
        const Json* v = member(name);
        if (v && v->is_boolean())
            return v->get<bool>();
        return std::nullopt;
    };
    // The enumeration is deduced from the setter, so the name is looked up among the values that
    // setter accepts.
    auto named = [&]<typename E>(const char* name, void (AppPreferences::*setter)(E)) {
        if (auto n = str(name))
            if (auto e = enumFromName<E>(*n))
                (this->*setter)(*e);
    };

    if (auto v = str("theme"))
        setThemeId(*v);
    if (auto v = num("font_scale"))
        setFontScale(*v);
    if (auto v = str("ui_font"))
        setUiFontFamily(*v);
    if (auto v = str("mono_font"))
        setMonoFontFamily(*v);
    named("density", &AppPreferences::setDensity);
    if (auto v = flag("reduce_motion"))
        setReduceMotion(*v);
    if (auto v = flag("modal_blur"))
        setModalBlur(*v);
    // The range is checked before narrowing to int. Without that, 4294967297 would wrap to 1 and
    // pick an unrelated tab.
    if (const Json* v = member("home_tab"); v && v->is_number_integer() && v->get<long long>() >= 0
                                            && v->get<long long>() <= std::numeric_limits<int>::max())
        if (const auto tab = tabIdOfNumber(int(v->get<long long>())))
            setHomeTab(*tab);
    if (auto v = flag("grid_mode"))
        setGridMode(*v);
    named("grid_density", &AppPreferences::setGridDensity);
    if (auto v = num("grid_font_scale"))
        setGridFontScale(*v);
    named("companies_layout", &AppPreferences::setCompaniesLayout);
    named("integrations_layout", &AppPreferences::setIntegrationsLayout);
    if (auto v = num("amount_font_scale"))
        setAmountFontScale(*v);
    if (auto v = flag("high_contrast"))
        setHighContrast(*v);
    named("content_max_width", &AppPreferences::setContentMaxWidth);
    named("number_format", &AppPreferences::setNumberFormat);
    if (const Json* grids = member("grid_layouts"); grids && grids->is_object()) {
        // Layouts are merged: a grid the map does not name keeps its local one. The revision
        // stands still, because moving it would wake the synchronisation for values it has just
        // delivered.
        for (auto it = grids->begin(); it != grids->end(); ++it)
            if (it.value().is_string())
                setGridState(text(it.key()), text(it.value().get<std::string>()), false);
        // Called once after the whole set, even when the set is empty, so a listener reads the
        // layouts in their final form.
        if (onGridStatesReplaced)
            onGridStatesReplaced();
    }
    // The later change wins; a received tour that is undated or of the same time is dropped. It is
    // written under the current tour key, so loadTourState must already have run for this user.
    if (const Json* t = member("tour_state"))
        if (auto tour = TourState::fromJson(*t); tour && tour->isNewerThan(current().tourState))
            setTourState(*tour, false);
}

} // namespace kv
