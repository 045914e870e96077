// Stand-in for the shared date field until its own implementation lands on this branch.
#include <QHBoxLayout>
#include <QLineEdit>

#include "features/books/ui/date_field.h"

namespace kv {

DateField::DateField(QString label, std::optional<QDate> value, std::function<void(QDate)> onPicked, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_value(value), m_onPicked(std::move(onPicked))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit = new QLineEdit(text());
    m_edit->setReadOnly(true);
    m_edit->setFixedWidth(160);
    layout->addWidget(m_edit);
}

void DateField::setDate(std::optional<QDate> value)
{
    m_value = value;
    m_edit->setText(text());
}

QString DateField::text() const { return m_value ? m_value->toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

void DateField::openPicker() {}

} // namespace kv
