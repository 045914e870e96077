/*
 * Lets the user choose one legal form from the list LegalFormCache loads for a country. The
 * field's text is only a view: the owner's value sits in m_options, the form it resolves to in
 * m_selected, and syncText() turns them back into text after a load or setValue(). Typing or a
 * click opens a filtered popup; a choice there, or a matching text on leaving the field, goes
 * through select() to the changed signal. The owner should answer with setValue(), since select()
 * leaves m_options untouched.
 */
#include "features/dossiers/ui/legal_form_picker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "kit/controls/kit_style.h"
#include "kit/fields/lookup_kit.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_exception.h"
#include "theme/palette.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

LegalFormPicker::LegalFormPicker(ApiClient* api, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_options(std::move(options))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_field = new LookupTextField(this);
    column->addWidget(m_field);
    m_field->setLabel(m_options.label.isEmpty() ? Strings::of(u"legal_form.label"_s) : m_options.label);
    m_field->setHint(Strings::of(u"legal_form.hint"_s));
    m_field->setError(m_options.errorText);
    m_popup = new LookupPopup(m_field->edit(), m_field->edit()->parentWidget(), m_options.optionsWidth);
    m_field->edit()->installEventFilter(this);
    // The popup reports a row number, looked up in m_shown, the list its rows were built from. A
    // number outside that list is ignored.
    connect(m_popup, &LookupPopup::chosen, this, [this](int i) {
        if (i >= 0 && i < int(m_shown.size()))
            select(m_shown[size_t(i)]);
    });
    connect(m_popup, &LookupPopup::openRequested, this, &LegalFormPicker::showOptions);
    // textEdited fires for the user's typing only, so the setText() calls in syncText() and
    // select() don't open the popup. textChanged fires for both, which keeps the trailing icon
    // right in either case.
    connect(m_field->edit(), &QLineEdit::textEdited, this, [this] { showOptions(); });
    connect(m_field->edit(), &QLineEdit::textChanged, this, [this] { refreshTrailing(); });
    connect(m_field, &LookupTextField::clearClicked, this, [this] {
        m_field->edit()->clear();
        m_selected.reset();
        Q_EMIT changed(std::nullopt);
        refreshTrailing();
    });
    load();
}

QString LegalFormPicker::text() const { return m_field->edit()->text(); }

// Emits nothing, so an owner can call it from its changed handler without a loop. While the field
// has focus only the stored value changes; the text stays as typed.
void LegalFormPicker::setValue(std::optional<QString> value, std::optional<QString> fallbackText)
{
    m_options.value = std::move(value);
    m_options.fallbackText = std::move(fallbackText);
    syncText();
}

// The old list is dropped before the load, so leaving the field meanwhile can't match a form of
// the former country.
void LegalFormPicker::setCountry(const QString& country)
{
    if (country == m_options.country)
        return;
    m_options.country = country;
    m_forms.clear();
    load();
}

void LegalFormPicker::load()
{
    m_loading = true;
    refreshTrailing();
    // Numbers each load so that only the latest one may write. If BE starts as 1 and a switch to
    // FR starts 2, a late BE answer finds 1 against 2 and is dropped.
    const int generation = ++m_loadGeneration;
    QPointer<LegalFormPicker> self(this);
    launch(
        [self, generation, api = m_api, country = m_options.country,
         token = m_options.companyToken]() -> QCoro::Task<void> {
            std::vector<LegalForm> forms;
            std::exception_ptr other;
            try {
                forms = co_await LegalFormCache::load(api, country, token);
            } catch (const ApiException&) {
                // The field stays usable as free text over the owner's value.
            } catch (...) {
                // Kept until the spinner is gone and the text is restored, then thrown on to
                // launch().
                other = std::current_exception();
            }
            if (self && self->m_loadGeneration == generation) {
                self->m_forms = forms;
                self->m_loading = false;
                self->syncText();
            }
            if (other)
                std::rethrow_exception(other);
        },
        u"legal forms"_s);
}

void LegalFormPicker::syncText()
{
    if (m_field->edit()->hasFocus())
        return;
    // Resolved through the cache, not m_forms. With no match the text falls back to the owner's
    // fallback text, then to the bare value.
    m_selected = LegalFormCache::resolve(m_options.country, m_options.value);
    QString text;
    if (m_selected)
        text = lookup::legalFormDisplay(*m_selected, lookupLanguage());
    else if (m_options.fallbackText && !m_options.fallbackText->isEmpty())
        text = *m_options.fallbackText;
    else if (m_options.value)
        text = *m_options.value;
    if (m_field->edit()->text() != text) {
        m_field->edit()->setText(text);
        // A long label shows its start (the short name), not its end.
        m_field->edit()->setCursorPosition(0);
    }
    refreshTrailing();
}

void LegalFormPicker::select(const LegalForm& form)
{
    m_selected = form;
    m_field->edit()->setText(lookup::legalFormDisplay(form, lookupLanguage()));
    Q_EMIT changed(form);
    refreshTrailing();
}

void LegalFormPicker::refreshTrailing()
{
    const bool hasText = !m_field->edit()->text().isEmpty();
    m_field->setTrailing(m_loading ? KitGlyph::spinner : hasText ? KitGlyph::none : KitGlyph::chevron);
    m_field->setClearVisible(!m_loading && hasText, Strings::of(u"common.none_option"_s));
}

bool LegalFormPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field->edit()) {
        // Focus that leaves because of the popup is not the end of the edit; without these two
        // checks the typed text would be judged while the user is still choosing.
        if (event->type() == QEvent::FocusOut && !m_popup->isMovingFocus() && !m_popup->isOpen())
            onFocusLost();
        else if (event->type() == QEvent::MouseButtonPress && !m_popup->isOpen())
            showOptions();
    }
    return QWidget::eventFilter(watched, event);
}

void LegalFormPicker::onFocusLost()
{
    const QString t = m_field->edit()->text().trimmed();
    const QString lang = lookupLanguage();
    if (t.isEmpty()) {
        // An emptied field is a cleared choice, announced only if the owner held a value.
        const bool had = m_options.value && !m_options.value->isEmpty();
        m_selected.reset();
        if (had)
            Q_EMIT changed(std::nullopt);
        return;
    }
    if (m_selected && lookup::legalFormDisplay(*m_selected, lang) == t)
        return;
    if (const auto form = lookup::legalFormForText(m_forms, t, lang))
        select(*form);
    else
        syncText();
}

void LegalFormPicker::showOptions()
{
    const QString lang = lookupLanguage();
    // Kept as a member because the popup's later answer is an index into exactly this list.
    m_shown = lookup::filterLegalForms(m_forms, m_field->edit()->text(), m_selected, lang);
    m_popup->present([this, lang](LookupOptionsPanel& panel) {
        const Palette& pal = Palette::current();
        if (m_shown.empty()) {
            panel.addNote(Strings::of(u"legal_form.none"_s));
            return;
        }
        const bool mixed =
            std::any_of(m_shown.begin(), m_shown.end(), [](const LegalForm& f) { return f.isCommon; })
            && std::any_of(m_shown.begin(), m_shown.end(), [](const LegalForm& f) { return !f.isCommon; });
        // Starts without a value, which differs from both true and false, so the first row gets a
        // header too. Common, common, other gives headers above rows one and three.
        std::optional<bool> previous;
        for (const LegalForm& f : m_shown) {
            if (mixed && previous != f.isCommon)
                panel.addHeader(Strings::of(f.isCommon ? u"legal_form.common"_s : u"legal_form.all"_s));
            previous = f.isCommon;
            auto* row = new OptionRow;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(16, 7, 16, 7);
            h->setSpacing(10);
            auto* shortName = plainLabel(f.short_(lang), kit::font(13, 700), pal.ink(), row);
            shortName->setFixedWidth(84);
            h->addWidget(shortName);
            auto* label = plainLabel(f.localizedLabel(lang), kit::font(13), pal.ink(), row);
            // The label's own width is ignored, so a long one takes the room left instead of
            // widening the row.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            h->addWidget(label, 1);
            if (f.code != f.short_(lang))
                h->addWidget(plainLabel(f.code, kit::font(11), pal.inkMuted(), row));
            panel.addOption(row);
        }
    });
}

} // namespace kv
