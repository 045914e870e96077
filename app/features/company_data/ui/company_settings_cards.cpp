// The two table-driven settings cards of the dossier's settings (VAT administration and
// automatic entries): one tab per sub-form, each marked, saved and refused on its own.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "features/company_data/ui/company_settings_view.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/journal_chip.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/fields/account_picker.h"
#include "kit/fields/select_field.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/companies.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/screen_action.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Page numbers inside each card's stack. They must match the order in which settingsCard adds its
// pages, and showSettingsState must put a new error page back at 1 so that the content stays at 2.
constexpr int kCardStateSpinner = 0;
constexpr int kCardStateError = 1;
constexpr int kCardStateContent = 2;

// Picks a table by section index: 2 gives the VAT table, any other index the automatic entries.
// Both accessors hand out references to lasting tables, which is why handlers elsewhere can hold a
// sub-form by reference.
const std::vector<SettingsSubForm>& tableOf(int sectionIndex)
{
    return sectionIndex == 2 ? vatSubForms() : autoEntrySubForms();
}

} // namespace

// Builds the frame of one card: a thin progress bar over a stack of spinner, error and content,
// the content being a tab bar with one scrollable page per sub-form. The pages stay empty here;
// rebuildSubPage draws their fields from m_values and m_texts. The card must be entered in the
// member maps before showSettingsState runs, because that method finds its widgets there.
QWidget* CompanySettingsView::settingsCard(const std::vector<SettingsSubForm>& forms, int sectionIndex)
{
    auto* card = new FormCard;
    card->setObjectName(sectionIndex == 2 ? u"vatCard"_s : u"autoEntriesCard"_s);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* progress = new QProgressBar(card);
    progress->setObjectName(u"cardProgress"_s);
    // A range of 0 to 0 puts the bar in Qt's busy mode: it moves without showing a percentage, as
    // the length of a load isn't known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(2);
    progress->setVisible(false);
    column->addWidget(progress);
    auto* states = new QStackedWidget(card);
    states->setObjectName(u"cardStates"_s);
    auto* spinnerPage = new QWidget(states);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new Spinner(28, spinnerPage), 0, Qt::AlignCenter);
    states->addWidget(spinnerPage);
    states->addWidget(new QWidget(states)); // the failure, made when it comes

    auto* content = new QWidget(states);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    auto* tabs = new QTabBar(content);
    tabs->setObjectName(u"subTabs"_s);
    tabs->setExpanding(false);
    tabs->setUsesScrollButtons(true);
    contentLayout->addWidget(tabs);
    auto* rule = new QFrame(content);
    rule->setFrameShape(QFrame::HLine);
    contentLayout->addWidget(rule);
    auto* pages = new QStackedWidget(content);
    pages->setObjectName(u"subPages"_s);
    for (const SettingsSubForm& form : forms) {
        tabs->addTab(Strings::of(form.tabKey));
        auto* page = new QWidget(pages);
        page->setObjectName(u"sub_"_s + form.id());
        // The layout is created empty on purpose: rebuildSubPage casts page->layout() to
        // QVBoxLayout and would have nothing to fill without it.
        new QVBoxLayout(page);
        auto* area = new QScrollArea(pages);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidget(page);
        pages->addWidget(area);
        // The map keeps the inner page, not its scroll area, so a rebuild replaces the fields
        // while the area around them stays.
        m_subPages[form.id()] = page;
    }
    // Tab and page share an index because one loop adds both; adding to one without the other
    // would shift each page after it.
    connect(tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    contentLayout->addWidget(pages, 1);
    states->addWidget(content);
    column->addWidget(states, 1);

    m_tabBars[sectionIndex] = tabs;
    m_cardStacks[sectionIndex] = states;
    // Despite its name, m_cardStates holds the progress bars; the stacks are in m_cardStacks. Both
    // use the section index as key, and showSettingsState looks up the bar for each stack it
    // visits.
    m_cardStates[sectionIndex] = progress;
    showSettingsState();
    // Made after the first answer came: its pages are drawn from what was filled then.
    for (const SettingsSubForm& form : forms)
        rebuildSubPage(form);
    refreshTabs();
    return card;
}

// Brings the cards in line with the query: content as soon as there is a value, otherwise the
// error, otherwise the spinner. A value wins over an error, so a failed refresh leaves the earlier
// content on screen.
void CompanySettingsView::showSettingsState()
{
    const std::optional<SettingsData>& data = m_query->value();
    // The generation check makes each answer fill the sub-forms once, however often this method is
    // called. Waiting until loading ends avoids filling from a value that is about to be replaced.
    if (data && m_query->generation() != m_filledGeneration && !m_query->loading()) {
        m_filledGeneration = m_query->generation();
        fillSettings(false);
    }
    for (const auto& [section, states] : m_cardStacks) {
        if (data) {
            states->setCurrentIndex(kCardStateContent);
        } else if (m_query->error()) {
            QWidget* old = states->widget(kCardStateError);
            auto* failure = new ErrorMessage(
                m_query->errorText(), [this] { m_query->run(); }, states);
            failure->setObjectName(u"settingsError"_s);
            // The new page goes in before the old one is taken out. Inserting at 1 pushes the old
            // error page to 2 and the content to 3; removing the old page brings the content back
            // to 2, where kCardStateContent expects it.
            states->insertWidget(kCardStateError, failure);
            states->removeWidget(old);
            // removeWidget only takes the page out of the stack, so it still has to be deleted.
            // Deleting it later lets a retry handler that belongs to the old page finish first.
            old->deleteLater();
            states->setCurrentIndex(kCardStateError);
        } else {
            states->setCurrentIndex(kCardStateSpinner);
        }
        // The bar marks a refresh behind content that is already shown; a first load, with no
        // value yet, has the spinner instead.
        m_cardStates[section]->setVisible(data && m_query->loading());
    }
}

// Resets one sub-form to the loaded settings. Typed kinds get a second copy as text in m_texts,
// since what is in the edit box may not read as a number yet; the other kinds live in m_values
// alone. The dirty mark and the errors belonged to the replaced values, so they go as well.
void CompanySettingsView::fillSub(const SettingsSubForm& form, const SettingsData& data)
{
    const QString id = form.id();
    SettingValues values = loadedValues(form, data.settings);
    for (const SettingField& f : form.fields())
        if (f.kind == SettingKind::text || f.kind == SettingKind::number || f.kind == SettingKind::amount)
            m_texts[textKey(id, f.key)] = shownText(values[f.key]);
    // Moved last, because the loop above still reads from values.
    m_values[id] = std::move(values);
    m_dirtySubs.remove(id);
    m_subErrors.erase(id);
}

// Spreads the query's value over both tables, then redraws pages, tabs and navigation. With all
// set, edited and busy sub-forms are refilled too; without it they keep what they hold. Does
// nothing while there is no value.
void CompanySettingsView::fillSettings(bool all)
{
    const std::optional<SettingsData>& data = m_query->value();
    if (!data)
        return;
    // A new answer replaces only what nobody is editing: a save of one sub-form, or the
    // refresh, must not take the unsaved edits of the others with it.
    for (const auto* table : {&vatSubForms(), &autoEntrySubForms()})
        for (const SettingsSubForm& form : *table) {
            const QString id = form.id();
            // A sub-form being saved, or waiting to be, is left alone even if it isn't marked
            // dirty: a queued save reads m_values and m_texts only when its turn comes.
            const bool busy = m_savingSubs.contains(id) || m_queuedSubs.contains(id);
            if (all || (!m_dirtySubs.contains(id) && !busy))
                fillSub(form, *data);
        }
    // The regime is held in m_vatRegime rather than m_values, so fillSub doesn't reach it and it
    // needs its own check against the edits of the "vat" sub-form. If the settings give no
    // periodicity, the current regime stays.
    if (all || !m_dirtySubs.contains(u"vat"_s))
        if (const auto periodicity = periodicityOf(data->settings)) {
            m_vatRegime = *periodicity;
            // The identity form has its own copy of the regime, which follows along only while
            // that form has no edits of its own.
            if (!m_companyDirty)
                m_form.vatRegime = m_vatRegime;
        }
    // What a save answered was the newest copy of its section; a fresh answer is newer still.
    for (auto it = m_savedSettings.begin(); it != m_savedSettings.end();) {
        // A section is busy if a running save has the section's name as its id or an id below it:
        // for the section "vat", both "vat" and an id starting with "vat." count. The dot keeps a
        // longer name that merely begins the same way from matching. The copy of a busy section is
        // kept, since this answer may have been read before that save took effect.
        const bool sectionBusy = std::any_of(m_savingSubs.begin(), m_savingSubs.end(), [&](const QString& id) {
            return id == it->first || id.startsWith(it->first + u'.');
        });
        // erase returns the iterator after the removed entry, so the loop must not advance again
        // by itself.
        it = sectionBusy ? std::next(it) : m_savedSettings.erase(it);
    }
    // Sub-forms that kept their edits are redrawn as well, because the accounts and journals they
    // offer come from the same answer.
    for (const auto* table : {&vatSubForms(), &autoEntrySubForms()})
        for (const SettingsSubForm& form : *table)
            rebuildSubPage(form);
    refreshTabs();
    refreshNavigation();
}

// Marks edited sub-forms with a bullet and amber text. The label is built from the string table
// each time, so repeated calls don't pile up bullets, and a clean sub-form gets its plain label
// and ink colour back.
void CompanySettingsView::refreshTabs()
{
    for (const auto& [section, tabs] : m_tabBars) {
        const std::vector<SettingsSubForm>& forms = tableOf(section);
        for (int i = 0; i < int(forms.size()); ++i) {
            const bool dirty = m_dirtySubs.contains(forms[std::size_t(i)].id());
            const QString label = Strings::of(forms[std::size_t(i)].tabKey);
            tabs->setTabText(i, dirty ? label + u"  •"_s : label);
            tabs->setTabTextColor(i, dirty ? toneColour(Tone::amber) : Palette::current().ink());
        }
    }
}

// Takes a value chosen with a switch, list or picker. The value is stored before the rebuild
// because the new controls are drawn from m_values. Typed text doesn't come this way: a rebuild at
// each keystroke would replace the edit box in use.
void CompanySettingsView::setValue(const SettingsSubForm& form, const QString& key, Json value)
{
    m_values[form.id()][key] = std::move(value);
    markSubDirty(form);
    rebuildSubPage(form);
}

void CompanySettingsView::markSubDirty(const SettingsSubForm& form)
{
    const bool was = m_dirtySubs.contains(form.id());
    m_dirtySubs.insert(form.id());
    // From the second edit on the mark is already set, so typing on doesn't refresh the tabs and
    // navigation with each character.
    if (was)
        return;
    if (m_subPages.count(form.id()) && m_subPages[form.id()]) {
        // Only the save row changes: the field being typed in keeps its focus.
        if (QWidget* holder = m_saveHolders[form.id()]) {
            auto* layout = holder->layout();
            clearLayout(layout);
            const QString id = form.id();
            layout->addWidget(saveRow(
                u"subSaveRow"_s, true, subSaving(id), [this] { fillSettings(true); }, [this, id] { saveSub(id); }));
        }
    }
    refreshTabs();
    refreshNavigation();
}

// Draws a whole sub-form page again from the view's state; the widgets hold nothing that must
// survive. Does nothing while the page doesn't exist or no settings have been loaded, so callers
// needn't check whether the card has been made.
void CompanySettingsView::rebuildSubPage(const SettingsSubForm& form)
{
    const auto found = m_subPages.find(form.id());
    if (found == m_subPages.end() || !m_query->value())
        return;
    const SettingsData& data = *m_query->value();
    QWidget* page = found->second;
    // The page is made again for every value chosen on it (a switch, a list's choice) and every
    // save: the keyboard stays on the control it used, and waits while a save keeps it off.
    const FocusKeep keep(m_subFocus, page);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    clearLayout(layout);
    const int m = Spacing::card();
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(12);
    const QString id = form.id();
    const FieldErrors errors = m_subErrors.count(id) ? m_subErrors[id] : FieldErrors{};
    const SettingValues& values = m_values[id];
    // Looks a value up without adding a key: a missing one reads as JSON null, just like a field
    // that was cleared.
    const auto valueAt = [&](const QString& key) {
        const auto v = values.find(key);
        return v == values.end() ? Json(nullptr) : v->second;
    };

    QLabel* hint = plainLabel(Strings::of(form.hintKey), 12, 400, TextTone::muted, page);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    const auto errorLabel = [&](const QString& text, QWidget* parent, const QString& name) {
        QLabel* e = plainLabel(text, 11, 400, TextTone::fixedRed, parent);
        e->setObjectName(name);
        e->setWordWrap(true);
        return e;
    };

    for (const std::vector<SettingField>& row : form.rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(14);
        for (const SettingField& f : row) {
            const QString label = Strings::of(form.labelKey(f));
            const std::optional<QString> error = errorFor(form, f.key, errors);
            auto* cell = new QWidget(page);
            cell->setObjectName(u"field_"_s + f.key);
            auto* v = new QVBoxLayout(cell);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(4);
            switch (f.kind) {
            case SettingKind::text:
            case SettingKind::number:
            case SettingKind::amount: {
                v->addWidget(plainLabel(label, 12, 500, TextTone::muted, cell));
                // The box starts from m_texts, not m_values, so text that couldn't be read as a
                // number is still there after a rebuild, next to its error.
                auto* edit = new QLineEdit(m_texts[textKey(id, f.key)], cell);
                edit->setObjectName(f.key);
                edit->setMinimumHeight(kit::controlHeight());
                if (f.kind == SettingKind::amount) {
                    edit->setAlignment(Qt::AlignRight);
                    edit->setPlaceholderText(formatAmount(Decimal(),
                                                          AppPreferences::instance().state.value().numberFormat,
                                                          AppLocale::instance().code.value()));
                }
                // textEdited fires for the user's typing and not for text set by code, so drawing
                // a page doesn't mark it dirty. Only m_texts changes here; runSave turns the text
                // into a value.
                connect(edit, &QLineEdit::textEdited, this, [this, &form, id, key = f.key](const QString& text) {
                    m_texts[textKey(id, key)] = text;
                    markSubDirty(form);
                });
                v->addWidget(edit);
                if (error)
                    v->addWidget(errorLabel(*error, cell, f.key + u"Error"_s));
                break;
            }
            case SettingKind::toggle: {
                auto* tile = new SwitchTile(label, error.value_or(QString()), nullptr, cell);
                tile->setObjectName(f.key);
                tile->setValue(switchOn(valueAt(f.key)));
                connect(tile, &SwitchTile::toggleRequested, this,
                        [this, &form, key = f.key](bool on) { setValue(form, key, on); });
                v->addWidget(tile);
                if (error)
                    v->addWidget(errorLabel(*error, cell, f.key + u"Error"_s));
                break;
            }
            case SettingKind::choice:
            case SettingKind::journal:
            case SettingKind::regime: {
                v->addWidget(plainLabel(label, 12, 500, TextTone::muted, cell));
                auto* select = new SelectField(cell);
                select->setObjectName(f.key);
                select->setSearchThreshold(6);
                QList<SelectItem> items;
                QVariant current;
                if (f.kind == SettingKind::choice) {
                    // The empty entry carries a null QVariant, which the handler below turns into
                    // JSON null; that is how a choice is cleared.
                    items.push_back({QVariant(), Strings::of(u"common.none_option"_s), {}});
                    for (qsizetype o = 0; o < f.options.size(); ++o)
                        items.push_back({f.options[o], Strings::of(f.optionKeys.value(o)), {}});
                    const QString held = shownText(valueAt(f.key));
                    // A held value that is not among the options leaves the selection empty, but
                    // stays in m_values until the user picks something else.
                    if (f.options.contains(held))
                        current = held;
                } else if (f.kind == SettingKind::journal) {
                    items.push_back({QVariant(), Strings::of(u"settings.no_journal"_s), {}});
                    const std::optional<std::int64_t> held = journalIdOf(valueAt(f.key));
                    // Journals are matched by id, while the user sees code and label. The id is
                    // wrapped as qlonglong so that current compares equal to the item and
                    // toLongLong can read it back.
                    for (const Journal& j : journalChoices(data.journals)) {
                        items.push_back({QVariant::fromValue<qlonglong>(j.id), j.code + u"  "_s + j.label, {}});
                        if (held && *held == j.id)
                            current = QVariant::fromValue<qlonglong>(j.id);
                    }
                } else {
                    // There is no empty entry for the regime: a company has one of the listed
                    // values, and the handler falls back to quarterly if a null pick arrives.
                    for (const QString& regime : kVatRegimes)
                        items.push_back({regime, Strings::of(u"regime."_s + regime), {}});
                    current = m_vatRegime;
                }
                select->setItems(items);
                select->setValue(current);
                if (error)
                    select->setError(*error);
                const SettingKind kind = f.kind;
                connect(select, &SelectField::changeRequested, this,
                        [this, &form, key = f.key, kind](const QVariant& picked) {
                            if (kind == SettingKind::regime) {
                                m_vatRegime = picked.isNull() ? u"quarterly"_s : picked.toString();
                                if (!m_companyDirty)
                                    m_form.vatRegime = m_vatRegime;
                                // The regime isn't in m_values, so setValue can't be used; marking
                                // and redrawing are done by hand. The identity part is rebuilt
                                // too, as m_form may just have taken the new regime.
                                markSubDirty(form);
                                rebuildSubPage(form);
                                rebuildIdentity();
                            } else if (kind == SettingKind::journal) {
                                setValue(form, key, picked.isNull() ? Json(nullptr) : Json(picked.toLongLong()));
                            } else {
                                setValue(form, key,
                                         picked.isNull() ? Json(nullptr) : Json(picked.toString().toStdString()));
                            }
                        });
                v->addWidget(select);
                break;
            }
            case SettingKind::account: {
                v->addWidget(plainLabel(label, 12, 500, TextTone::muted, cell));
                const QString held = shownText(valueAt(f.key));
                std::optional<AccountRef> current;
                // Settings refer to an account by its number, not its id, so the number is looked
                // up in the loaded accounts to give the picker something to show.
                for (const Account& a : data.accounts)
                    if (!held.isEmpty() && a.number == held) {
                        current = AccountRef{a.id, a.number, a.label};
                        break;
                    }
                // A held number with no matching account is shown as the hint. If the settings
                // hold 4400 and no loaded account has that number, the field reads 4400 rather
                // than looking unset.
                const QString hintText = !held.isEmpty() && !current ? held : Strings::of(u"settings.account_hint"_s);
                auto* picker = new AccountPicker(
                    data.accounts,
                    [this, &form, key = f.key](const Account& chosen) {
                        // Made anew after the choice: the picker is gone once it has answered.
                        const Account copy = chosen;
                        QMetaObject::invokeMethod(
                            this, [this, &form, key, copy] { setValue(form, key, copy.number.toStdString()); },
                            Qt::QueuedConnection);
                    },
                    current, hintText, 420, cell);
                picker->setObjectName(f.key);
                v->addWidget(picker);
                if (error)
                    v->addWidget(errorLabel(*error, cell, f.key + u"Error"_s));
                break;
            }
            }
            // Keeps the control at the top of its cell when a neighbour in the row is taller, for
            // instance because it shows an error.
            v->addStretch(1);
            line->addWidget(cell, f.flex);
        }
        // A short row keeps its fields at their share: empty cells make it up to three.
        for (std::size_t n = row.size(); n < 3; ++n)
            line->addStretch(1);
        layout->addLayout(line);
    }
    // An error filed under "settings" itself concerns no single field, so it is shown once above
    // the save row, with its messages on separate lines.
    if (const auto general = [&]() -> std::optional<QString> {
            for (const auto& [field, messages] : errors)
                if (field == u"settings")
                    return messages.join(u'\n');
            return std::nullopt;
        }())
        layout->addWidget(errorLabel(*general, page, u"settingsErrors"_s));
    auto* holder = new QWidget(page);
    holder->setObjectName(u"saveRowHolder"_s);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(saveRow(
        u"subSaveRow"_s, m_dirtySubs.contains(id), subSaving(id), [this] { fillSettings(true); },
        [this, id] { saveSub(id); }));
    layout->addWidget(holder);
    layout->addStretch(1);
    showAddedNow(layout);
}

// Entry point of the save button: starts the save, or queues it if another sub-form of the same
// section is being saved. A second press while this one is under way does nothing, nor does a
// press before settings are loaded.
void CompanySettingsView::saveSub(const QString& id)
{
    const SettingsSubForm* form = findSubForm(id);
    if (!form || subSaving(id) || !m_query->value())
        return;
    // Saves of one section go one after the other: each builds on the section as the one
    // before it left it, so two sub-forms saved quickly do not put each other's old values back.
    const bool sectionBusy = std::any_of(m_savingSubs.begin(), m_savingSubs.end(), [&](const QString& other) {
        // The running saves are known by sub-form id, so each is looked up to compare sections.
        // Sub-forms of different sections can be saved side by side.
        const SettingsSubForm* o = findSubForm(other);
        return o && o->section == form->section;
    });
    if (sectionBusy) {
        m_queuedSubs.insert(id);
        rebuildSubPage(*form);
        return;
    }
    launch(runSave(id), u"save settings"_s);
}

// Saves one sub-form: checks the typed fields, builds the body on the newest copy of the section,
// sends it, then settles marks and errors and starts a waiting save. The id is taken by value
// because the coroutine outlives the call that started it.
QCoro::Task<void> CompanySettingsView::runSave(QString id)
{
    const SettingsSubForm* form = findSubForm(id);
    if (!form || !m_query->value())
        co_return;
    // The view can be destroyed while the request is under way. This guarded pointer then becomes
    // null, and the check after the await stops before any member is touched.
    QPointer<CompanySettingsView> self(this);
    // Taken off the queue before the checks, so a save refused for an unreadable field doesn't
    // remain marked as waiting.
    m_queuedSubs.remove(id);
    m_subErrors.erase(id);

    // A number or an amount that cannot be read is shown in error under its field; nothing is
    // sent until it reads as one.
    FieldErrors unread;
    for (const SettingField& f : form->fields())
        if (unreadable(f.kind, m_texts[textKey(id, f.key)]))
            unread.append({f.key,
                           {Strings::of(f.kind == SettingKind::amount ? u"settings.unreadable_amount"_s
                                                                      : u"settings.unreadable_number"_s)}});
    if (!unread.isEmpty()) {
        m_subErrors[id] = unread;
        rebuildSubPage(*form);
        report(Strings::of(u"firm.fix_errors"_s), false);
        co_return;
    }

    SettingValues newValues;
    for (const SettingField& f : form->fields()) {
        // The regime goes to saveBody as its own argument, from m_vatRegime, and has no entry in
        // m_values to read.
        if (f.kind == SettingKind::regime)
            continue;
        const auto held = m_values[id].find(f.key);
        newValues[f.key] =
            valueOf(f.kind, m_texts[textKey(id, f.key)], held == m_values[id].end() ? Json(nullptr) : held->second);
    }
    const QString section = form->section;
    const auto saved = m_savedSettings.find(section);
    // After a save the query's value is out of date until its refresh arrives, so the settings
    // answered by the last save come first. If sub-form A has just been saved, B of the same
    // section starts from A's answer and carries A's new values along.
    const Json base = saved != m_savedSettings.end() ? saved->second : m_query->value()->settings;
    // The body is fixed before the first await, so an edit made while the request runs is not part
    // of it.
    const Json body = saveBody(*form, base, newValues, m_vatRegime);
    const DossierToken token = m_company.token();
    std::optional<Company> company;
    // The page is redrawn on both edges, so its save row follows the running state.
    BusySwitch busy = [this, id](bool on) {
        if (on)
            m_savingSubs.insert(id);
        else
            m_savingSubs.remove(id);
        if (const SettingsSubForm* shown = findSubForm(id))
            rebuildSubPage(*shown);
    };
    // The step refers to locals of this coroutine; they stay alive in its frame while runAction is
    // awaited. company is set only if the call returns, which makes it the sign of success below.
    ActionStep step = [&]() -> QCoro::Task<void> { company = co_await m_api.companies().updateCompany(token, body); };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    if (company) {
        // The answer is kept as the base for later saves only if it really contains this section
        // as an object; otherwise the earlier base remains in use.
        if (const Json* held = json::at(company->settings, section.toStdString()); held && held->is_object())
            m_savedSettings[section] = company->settings;
        // The mark must go before the query runs again, or fillSettings would take the sub-form
        // for edited and skip the fresh values.
        m_dirtySubs.remove(id);
        adoptCompany(*company);
        m_query->run();
        report(Strings::of(u"settings.saved"_s), true);
        qCDebug(lcUi).noquote() << u"company settings saved "_s + id;
    } else if (const std::optional<ApiException> refusal = outcome.failureAs<ApiException>();
               refusal && refusal->statusCode == 422 && !refusal->fieldErrors.isEmpty()) {
        // Errors given per field are stored for the rebuild below to place under their fields.
        // Here and in the plain failure the dirty mark stays, so the user's input is kept for
        // another try.
        m_subErrors[id] = refusal->fieldErrors;
        report(Strings::of(u"firm.fix_errors"_s), false);
        qCDebug(lcUi).noquote() << u"company settings refused "_s + id;
    } else {
        report(outcome.message, false);
    }
    // The dirty mark and the errors have been changed since the busy switch was made, so the page
    // is drawn again to show them.
    if (const SettingsSubForm* shown = findSubForm(id))
        rebuildSubPage(*shown);
    refreshTabs();
    refreshNavigation();
    if (outcome.unsure()) {
        // The section may be saved already, in a shape we do not know: its copy is read again
        // and the saves waiting on it wait for the user, who sees the fresh values first.
        m_savedSettings.erase(section);
        // The loop runs over a copy because it removes from m_queuedSubs. The removed sub-forms
        // keep their dirty marks and edits; they only lose their turn.
        for (const QString& queued : QSet<QString>(m_queuedSubs)) {
            const SettingsSubForm* next = findSubForm(queued);
            if (next && next->section == section) {
                m_queuedSubs.remove(queued);
                rebuildSubPage(*next);
            }
        }
        m_query->run();
        // Leaves before the queue is served, so no further save of this section is built on a copy
        // that may be out of date.
        co_return;
    }
    // The next save of this section, now that the section has its new copy.
    for (const QString& queued : QSet<QString>(m_queuedSubs)) {
        const SettingsSubForm* next = findSubForm(queued);
        if (next && next->section == section) {
            launch(runSave(queued), u"save settings"_s);
            break;
        }
    }
}

} // namespace kv
