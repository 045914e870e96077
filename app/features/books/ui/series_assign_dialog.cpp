/*
 * Builds the choice between an existing journal and a new one over an AssignChoiceModel that holds
 * the answer. The journal field and the two radio buttons write to the model, and sync() then sets
 * the submit button's text and enabled state from it. The dialog closes either with the map that
 * choiceValue() makes of the model or, from the cancel button, with no value.
 */
#include "features/books/ui/series_assign_dialog.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "theme/palette_role.h"
#include "theme/theme.h"

using namespace Qt::StringLiterals;

namespace kv {

SeriesAssignDialog::SeriesAssignDialog(const DocumentSeries& series, std::vector<Journal> candidates, QWidget* parent)
    : AlertDialog(parent), m_model(series, std::move(candidates))
{
    setObjectName(u"seriesAssignDialog"_s);
    setTone(DialogTone::neutral);
    setIcon(makeIcon(icon::book, PaletteRole::accent));
    setTitle(Strings::of(u"journals.assign_title"_s));

    auto* body = new QWidget;
    // 460 - 48 = 412: a fixed width gives the wrapped hint a known line length to work out its
    // height from.
    body->setFixedWidth(kWidth - 48);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* hint = new QLabel(journals::assignHint(series));
    hint->setObjectName(u"assignHint"_s);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto* group = new QButtonGroup(this);
    m_existing = new QRadioButton(Strings::of(u"journals.assign_existing"_s));
    m_existing->setObjectName(u"assignExisting"_s);
    m_existing->setEnabled(m_model.canChooseExisting());
    group->addButton(m_existing);
    column->addWidget(m_existing);

    m_journal = new SelectField;
    m_journal->setObjectName(u"assignJournal"_s);
    QList<SelectItem> items;
    // Ids go in as qint64, the same type that setValue() gets below and that toLongLong() reads
    // back, so one journal compares equal in all three places.
    for (const Journal& j : m_model.candidates())
        items.append(SelectItem{QVariant::fromValue<qint64>(j.id), j.code + u" · "_s + j.label, {}});
    m_journal->setItems(items);
    if (m_model.selected())
        m_journal->setValue(QVariant::fromValue<qint64>(m_model.selected()->id));
    connect(m_journal, &SelectField::changeRequested, this, [this](const QVariant& v) {
        for (const Journal& j : m_model.candidates())
            if (j.id == v.toLongLong())
                m_model.select(j);
        sync();
    });
    auto* indented = new QWidget;
    auto* indent = new QVBoxLayout(indented);
    indent->setContentsMargins(28, 0, 0, 0);
    indent->addWidget(m_journal);
    column->addWidget(indented);

    m_create = new QRadioButton(Strings::of(u"journals.assign_create"_s));
    m_create->setObjectName(u"assignCreate"_s);
    group->addButton(m_create);
    column->addWidget(m_create);
    auto* createHint = new QLabel(Strings::of(u"journals.assign_create_hint"_s));
    createHint->setFont(TextStyles::font(TextStyle::bodySmall));
    createHint->setContentsMargins(28, 0, 0, 0);
    column->addWidget(createHint);
    setContent(body);

    // A switch fires `toggled` on both buttons. Only the one turned on writes to the model, so the
    // one turned off cannot undo the choice; both then read the journal field's visibility from
    // the model.
    connect(m_existing, &QRadioButton::toggled, this, [this, indented](bool on) {
        if (on)
            m_model.setCreate(false);
        indented->setVisible(!m_model.create());
        sync();
    });
    connect(m_create, &QRadioButton::toggled, this, [this, indented](bool on) {
        if (on)
            m_model.setCreate(true);
        indented->setVisible(!m_model.create());
        sync();
    });
    (m_model.create() ? m_create : m_existing)->setChecked(true);
    indented->setVisible(!m_model.create());

    auto* cancel = new QPushButton(Strings::of(u"common.cancel"_s));
    cancel->setObjectName(u"cancel"_s);
    setButtonVariant(cancel, ButtonVariant::Text);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    addAction(cancel);
    m_submit = new QPushButton;
    m_submit->setObjectName(u"submit"_s);
    setButtonVariant(m_submit, ButtonVariant::Filled);
    connect(m_submit, &QPushButton::clicked, this, [this] {
        // Asked again at the click, so the dialog does not close with a choice that the model
        // refuses.
        if (m_model.canSubmit())
            finish(choiceValue(m_model));
    });
    addAction(m_submit);
    // The first sync to reach the button: those set off by setChecked() above returned early,
    // m_submit being null then.
    sync();
}

void SeriesAssignDialog::sync()
{
    if (!m_submit)
        return; // the choice is set before the actions exist
    m_submit->setText(Strings::of(m_model.submitKey()));
    m_submit->setEnabled(m_model.canSubmit());
}

// A new journal gives {"create": true}; the existing journal 7 gives {"create": false,
// "journal_id": 7}. With neither a new journal nor a selected one the id is left out, which
// canSubmit() is asked about before this is called.
QVariant SeriesAssignDialog::choiceValue(const journals::AssignChoiceModel& model)
{
    QVariantMap choice{{u"create"_s, model.create()}};
    if (!model.create() && model.selected())
        choice.insert(u"journal_id"_s, QVariant::fromValue<qint64>(model.selected()->id));
    return choice;
}

} // namespace kv
