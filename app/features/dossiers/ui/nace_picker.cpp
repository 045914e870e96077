/*
 * Searches the service's activity codes as the user types and reports the resulting list through
 * the changed signal. The owner keeps the list: pick(), the chips and the clear button only emit a
 * proposal, and m_values changes when the owner calls setValues(). In single mode the field itself
 * shows the chosen code, while in multiple mode it is just a search box above the chips. Labels
 * missing from the values are fetched in the background and kept in NaceLabelCache, from which
 * later displays can take them.
 */
#include "features/dossiers/ui/nace_picker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/fields/lookup_kit.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_exception.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

NaceCodePicker::NaceCodePicker(ApiClient* api, Options options, std::vector<CompanyNace> values, QWidget* parent)
    : QWidget(parent), m_api(api), m_options(std::move(options)), m_values(std::move(values))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_field = new LookupTextField(this);
    const QString fallbackLabel = m_options.multiple ? u"nace.add"_s : u"nace.label"_s;
    m_field->setLabel(m_options.label.isEmpty() ? Strings::of(fallbackLabel) : m_options.label);
    m_field->setHint(Strings::of(u"nace.hint"_s));
    m_field->setLeading(KitGlyph::search);
    m_field->setError(m_options.errorText);
    column->addWidget(m_field);
    // m_chips stays null in single mode, and rebuildChips() relies on that to do nothing there.
    if (m_options.multiple) {
        m_chips = new QWidget(this);
        new QVBoxLayout(m_chips);
        m_chips->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_chips);
    }
    m_popup = new LookupPopup(m_field->edit(), m_field->edit()->parentWidget(), m_options.optionsWidth);
    m_field->edit()->installEventFilter(this);
    // The row number refers to m_options_, the last answer received; the bounds check covers a
    // number that no longer fits it.
    connect(m_popup, &LookupPopup::chosen, this, [this](int i) {
        if (i >= 0 && i < int(m_options_.size()))
            pick(m_options_[size_t(i)]);
    });
    // Only the user's typing starts a search. Text written by syncSingleText() or pick() doesn't
    // emit textEdited.
    connect(m_field->edit(), &QLineEdit::textEdited, this, &NaceCodePicker::search);
    connect(m_field, &LookupTextField::clearClicked, this, [this] {
        m_field->edit()->clear();
        Q_EMIT changed({});
        refreshStatus();
    });
    // Shows what is known now; codes without a label are filled in as resolveLabels() gets its
    // answers.
    syncSingleText();
    resolveLabels();
    rebuildChips();
    refreshStatus();
}

QString NaceCodePicker::text() const { return m_field->edit()->text(); }

void NaceCodePicker::setLabel(const QString& label)
{
    m_options.label = label;
    m_field->setLabel(label);
}

// Emits nothing, so it can be called from a changed handler. A field with focus keeps its text in
// single mode, while the chips are rebuilt in any case.
void NaceCodePicker::setValues(std::vector<CompanyNace> values)
{
    m_values = std::move(values);
    syncSingleText();
    resolveLabels();
    rebuildChips();
    refreshStatus();
}

void NaceCodePicker::refreshStatus()
{
    m_field->setTrailing(m_searching ? KitGlyph::spinner : KitGlyph::none);
    // Multiple mode gets no clear button, since its text is never the value; chips are removed one
    // by one.
    m_field->setClearVisible(!m_searching && !m_options.multiple && !m_field->edit()->text().isEmpty());
    // The text is checked again here, so a "no results" flag has no effect once the field is
    // blank.
    const bool none = m_noResults && !m_field->edit()->text().trimmed().isEmpty();
    m_field->setStatus(none ? Strings::of(u"nace.no_results"_s) : QString(), Palette::current().inkMuted());
}

void NaceCodePicker::search(const QString& raw)
{
    const QString q = raw.trimmed();
    // A text that asks nothing also drops the search an earlier keystroke started: its
    // answer would list options for a text no longer there.
    const auto askNothing = [this] {
        m_runner.reset();
        m_searching = false;
        m_noResults = false;
        refreshStatus();
    };
    if (q.isEmpty()) {
        m_popup->dismiss();
        askNothing();
        return;
    }
    // In single mode, text equal to the current choice's own display is not a question. The
    // untrimmed text is compared, so a blank added at the end does start a search.
    if (!m_options.multiple && !m_values.empty()
        && raw
               == lookup::naceDisplay(m_values.front().code,
                                      lookup::naceLabelOf(m_values.front(), m_options.country))) {
        askNothing();
        return;
    }
    // Set before the runner starts, so the spinner also covers the debounce time.
    m_searching = true;
    refreshStatus();
    // The callbacks may run after the picker is gone, so they reach it only through this guarded
    // pointer.
    QPointer<NaceCodePicker> self(this);
    AsyncOptions<NaceCode>::Hooks hooks;
    hooks.onError = [self](std::exception_ptr) {
        if (self)
            self->m_searching = false;
    };
    hooks.onDone = [self] {
        if (!self)
            return;
        self->m_searching = false;
        self->m_noResults = self->m_runner.lastOptions().empty();
        self->refreshStatus();
    };
    // The request works on copies of the token, country and text, so later typing can't change a
    // query already made. It asks for at most 30 codes.
    m_runner.run([api = m_api, token = m_options.companyToken, country = m_options.country,
                  q] { return lookup::nace(api, token, country, 30, q); },
                 [self](const std::vector<NaceCode>& codes) {
                     if (!self)
                         return;
                     // Stored before the popup is filled, so that a chosen row's number already
                     // refers to these codes.
                     self->m_options_ = codes;
                     if (codes.empty()) {
                         self->m_popup->dismiss();
                         return;
                     }
                     const QString lang = lookupLanguage();
                     self->m_popup->present([&codes, lang](LookupOptionsPanel& panel) {
                         const Palette& pal = Palette::current();
                         for (const NaceCode& c : codes) {
                             auto* row = new OptionRow;
                             auto* h = new QHBoxLayout(row);
                             h->setContentsMargins(16, 7, 16, 7);
                             auto* code = plainLabel(c.code, kit::font(13, 600), pal.ink(), row);
                             code->setFixedWidth(72);
                             h->addWidget(code);
                             auto* label = plainLabel(c.localizedLabel(lang), kit::font(13), pal.ink(), row);
                             label->setWordWrap(true);
                             // With the width ignored and word wrap on, a long label breaks over
                             // several lines within the popup instead of stretching it.
                             label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                             h->addWidget(label, 1);
                             // The level is optional; a code of level 4 shows "L4" at the end of
                             // its row.
                             if (c.level)
                                 h->addWidget(plainLabel(u"L"_s + QString::number(*c.level), kit::font(11),
                                                         pal.inkMuted(), row));
                             panel.addOption(row);
                         }
                     });
                 },
                 std::move(hooks));
}

// Turns a chosen row into a proposed list. The label is cached first, so the code can be shown
// with it even if the owner hands back an entry without one.
void NaceCodePicker::pick(const NaceCode& code)
{
    const QString lang = lookupLanguage();
    NaceLabelCache::map().insert(NaceLabelCache::key(m_options.country, code.code), code.localizedLabel(lang));
    if (m_options.multiple) {
        // No list comes back when there is nothing to change; the search text is cleared either
        // way, ready for the next code.
        const auto next = lookup::naceAdd(m_values, code, lang);
        m_field->edit()->clear();
        if (next) {
            Q_EMIT changed(*next);
            m_runner.reset();
        }
    } else {
        CompanyNace main;
        main.code = code.code;
        main.classification = u"MAIN"_s;
        main.label = code.localizedLabel(lang);
        // The owner may call setValues() during this signal, but syncSingleText() leaves a focused
        // field alone. That is why the text is written here as well.
        Q_EMIT changed({main});
        m_field->edit()->setText(lookup::naceDisplay(code.code, code.localizedLabel(lang)));
    }
    m_noResults = false;
    refreshStatus();
}

// Single mode only, and never under the user's cursor: a label arriving late must not overwrite a
// search being typed. The focus-out branch of eventFilter() calls it again.
void NaceCodePicker::syncSingleText()
{
    if (m_options.multiple || m_field->edit()->hasFocus())
        return;
    QString text;
    if (!m_values.empty())
        text = lookup::naceDisplay(m_values.front().code, lookup::naceLabelOf(m_values.front(), m_options.country));
    if (m_field->edit()->text() != text)
        m_field->edit()->setText(text);
}

// Finds the codes that have no label of their own, none in the cache and no request running, and
// asks for them.
void NaceCodePicker::resolveLabels()
{
    std::vector<CompanyNace> missing;
    for (const CompanyNace& v : m_values) {
        const QString key = NaceLabelCache::key(m_options.country, v.code);
        if ((v.label && !v.label->isEmpty()) || NaceLabelCache::map().contains(key) || m_resolving.contains(key))
            continue;
        // Marked at once, so a second entry with the same code, or another setValues() before the
        // answer, doesn't ask again.
        m_resolving.insert(key);
        missing.push_back(v);
    }
    if (missing.empty())
        return;
    QPointer<NaceCodePicker> self(this);
    launch(
        [self, missing, api = m_api, token = m_options.companyToken,
         country = m_options.country]() -> QCoro::Task<void> {
            // One after the other, never in parallel.
            for (const CompanyNace& v : missing) {
                const QString key = NaceLabelCache::key(country, v.code);
                std::exception_ptr other;
                try {
                    // The code itself is the search text, so the answer may also hold codes that
                    // merely resemble it; five results are enough to look for the exact one.
                    const std::vector<NaceCode> found = co_await lookup::nace(api, token, country, 5, v.code);
                    std::optional<NaceCode> match;
                    for (const NaceCode& c : found)
                        if (c.code == v.code && !match)
                            match = c;
                    // A single result is accepted even if its code is written differently. If
                    // "6201" brings back only "62.01", that label is used.
                    if (!match && found.size() == 1)
                        match = found.front();
                    // Stored under the code as the owner writes it, because that is the key looked
                    // up later. The cache is filled even if this picker has gone meanwhile.
                    if (match)
                        NaceLabelCache::map().insert(key, match->localizedLabel(lookupLanguage()));
                } catch (const ApiException&) {
                } catch (...) {
                    other = std::current_exception();
                }
                if (self) {
                    // Removed after a failure too, so a later setValues() can ask again for a
                    // label that didn't arrive.
                    self->m_resolving.remove(key);
                    self->syncSingleText();
                    self->rebuildChips();
                }
                if (other)
                    std::rethrow_exception(other);
            }
        },
        u"nace labels"_s);
}

// Builds all chips anew from m_values, which keeps the star, colours and labels in step without
// tracking single changes. An empty list shows a note instead.
void NaceCodePicker::rebuildChips()
{
    if (!m_chips)
        return;
    QLayout* lay = m_chips->layout();
    clearLayout(lay);
    const Palette& pal = Palette::current();
    if (m_values.empty()) {
        lay->addWidget(plainLabel(Strings::of(u"nace.none"_s), kit::font(12), pal.inkMuted(), m_chips));
        return;
    }
    auto* line = new QWidget(m_chips);
    auto* flow = new QHBoxLayout(line);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(8);
    for (const CompanyNace& v : m_values) {
        // Exactly "MAIN" marks the main activity; any other classification gives a plain chip.
        const bool main = v.classification == u"MAIN";
        const QColor tint = main ? lookupcolors::violet() : pal.inkMuted();
        auto* chip = new QWidget(line);
        chip->setObjectName(u"naceChip"_s);
        chip->setAttribute(Qt::WA_StyledBackground);
        applyStyle(chip, {StyleRule(u"#naceChip"_s)
                              .border(main ? kit::withAlpha(lookupcolors::violet(), 0.35) : pal.border())
                              .radius(8)
                              .background(main ? kit::withAlpha(lookupcolors::violet(), 0.08)
                                               : kit::withAlpha(pal.surfaceAlt(), 0.5))});
        auto* h = new QHBoxLayout(chip);
        h->setContentsMargins(8, 4, 6, 4);
        h->setSpacing(6);
        h->addWidget(plainLabel(v.code, kit::font(13, 700), tint, chip));
        const QString label = lookup::naceLabelOf(v, m_options.country);
        if (!label.isEmpty()) {
            auto* l = plainLabel(label, kit::font(12), pal.ink(), chip);
            l->setMaximumWidth(260);
            h->addWidget(l);
        }
        auto* star = new QToolButton(chip);
        star->setAutoRaise(true);
        star->setFixedSize(20, 20);
        star->setToolTip(Strings::of(main ? u"nace.main"_s : u"nace.set_main"_s));
        auto* starGlyph = new KitGlyph(main ? KitGlyph::star : KitGlyph::starOutline, 16, star);
        starGlyph->setColor(tint);
        starGlyph->move(2, 2);
        // A copy for the click handlers: the loop's reference points into m_values, which
        // setValues() replaces.
        const QString code = v.code;
        // The main chip's star is only a sign. On the others, a click works out the new list from
        // m_values as it is then, not as it was when the chip was built.
        if (!main)
            connect(star, &QToolButton::clicked, this,
                    [this, code] { Q_EMIT changed(lookup::naceSetMain(m_values, code)); });
        h->addWidget(star);
        auto* remove = new QToolButton(chip);
        remove->setAutoRaise(true);
        remove->setFixedSize(18, 18);
        remove->setToolTip(Strings::of(u"nace.remove"_s));
        (new KitGlyph(KitGlyph::cross, 14, remove))->move(2, 2);
        connect(remove, &QToolButton::clicked, this,
                [this, code] { Q_EMIT changed(lookup::naceRemove(m_values, code)); });
        h->addWidget(remove);
        flow->addWidget(chip);
    }
    // Takes the spare width, so the chips stay together at the start of the line.
    flow->addStretch(1);
    lay->addWidget(line);
}

bool NaceCodePicker::eventFilter(QObject* watched, QEvent* event)
{
    // Focus that goes to the popup, or leaves while it is open, is still part of choosing and must
    // not end the search.
    if (watched == m_field->edit() && event->type() == QEvent::FocusOut && !m_popup->isMovingFocus()
        && !m_popup->isOpen()) {
        // The search text is given up: its "no results" line (and an answer still under way)
        // must not stay under the value the field shows again.
        m_runner.reset();
        m_searching = false;
        m_noResults = false;
        // Leaving means three things: several-code mode drops the search text, single mode brings
        // back the chosen code if some text remains, and an emptied single field clears the
        // choice. The last is reported only while a value is held, so an empty field left again
        // stays silent.
        if (m_options.multiple) {
            m_field->edit()->clear();
        } else if (!m_field->edit()->text().trimmed().isEmpty()) {
            syncSingleText();
        } else if (!m_values.empty()) {
            Q_EMIT changed({});
        }
        refreshStatus();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv
