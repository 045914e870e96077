#include "features/fiduciary/ui/fidu_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "kit/controls/flow_layout.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon_mark.h"
#include "kit/navigation/ui_trace.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kSectionIcon = 18;

} // namespace

FiduSection::FiduSection(QStringView icon, const QString& title, const QString& subtitle, QList<QWidget*> actions,
                         QWidget* body, QWidget* parent)
    : FormCard(parent)
{
    auto* column = new QVBoxLayout(this);
    const int pad = Spacing::card();
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconMark(icon, PaletteRole::accent, kSectionIcon), 0, Qt::AlignVCenter);
    auto* heading = weightedLabel(styledLabel(title, TextStyle::titleMedium), QFont::Bold);
    heading->setObjectName(u"fiduSectionTitle"_s);
    heading->setWordWrap(true);
    head->addWidget(heading, 1);
    if (!actions.isEmpty()) {
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        for (QWidget* action : actions)
            row->addWidget(action);
        head->addWidget(holder, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    column->addLayout(head);
    if (!subtitle.isEmpty()) {
        auto* sub = styledLabel(subtitle, TextStyle::bodySmall);
        sub->setWordWrap(true);
        setTextColour(sub, Palette::current().inkMuted());
        column->addWidget(sub);
    }
    column->addSpacing(Spacing::gap());
    column->addWidget(body);
}

FiduKv::FiduKv(const QString& label, const QString& value, bool strong, std::optional<QColor> colour, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(12);
    auto* name = styledLabel(label, TextStyle::bodyMedium);
    name->setWordWrap(true);
    setTextColour(name, Palette::current().inkMuted());
    row->addWidget(name, 1);
    m_value = styledLabel(value, TextStyle::amount);
    m_value->setObjectName(u"fiduValue"_s);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (strong)
        weightedLabel(m_value, QFont::Bold);
    if (colour)
        setTextColour(m_value, *colour);
    row->addWidget(m_value);
}

QString FiduKv::value() const { return m_value->text(); }

FiduLoader::FiduLoader(QString name, Load load, Builder builder, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_load(std::move(load)), m_builder(std::move(builder))
{
    setObjectName(m_name);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    reload();
}

void FiduLoader::reload()
{
    auto* spinner = new Spinner(24);
    show(spinner);
    m_column->setAlignment(spinner, Qt::AlignHCenter);
    m_loading = true;
    launch(fetch(++m_generation), u"fidu load "_s + m_name);
}

void FiduLoader::show(QWidget* content)
{
    clearLayout(m_column);
    m_column->addWidget(content);
}

QCoro::Task<void> FiduLoader::fetch(int generation)
{
    QPointer<FiduLoader> self(this);
    std::optional<QString> failure;
    Json answer;
    try {
        answer = co_await m_load();
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // Gone, or a later fetch asked meanwhile: its answer is the one to show.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (failure) {
        show(new ErrorMessage(*failure, [this] { reload(); }));
        qCDebug(lcUi).noquote() << "fidu failed" << m_name;
        co_return;
    }
    show(m_builder(answer, [this] { reload(); }));
    qCDebug(lcUi).noquote() << "fidu loaded" << m_name;
}

SelectField* fiduSelect(const QString& name, QList<std::pair<QVariant, QString>> items, const QVariant& value,
                        std::function<void(const QVariant&)> onChanged)
{
    auto* field = new SelectField;
    field->setObjectName(name);
    QList<SelectItem> entries;
    for (auto& [v, label] : items)
        entries.append(SelectItem{v, label, {}});
    field->setItems(entries);
    field->setValue(value);
    field->setSearchThreshold(6);
    field->setInteractive(true);
    field->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    QObject::connect(field, &SelectField::changeRequested, field, [field, onChanged](const QVariant& picked) {
        field->setValue(picked);
        if (onChanged)
            onChanged(picked);
    });
    return field;
}

} // namespace kv
