#pragma once
// The building blocks of the fiduciary panes: the titled section card, the label and value
// row, the loader that fetches a pane's answer (spinner, failure with retry, then the body) and
// the compact select.
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "kit/controls/form_parts.h"
#include "models/json_read.h"

class QLabel;
class QVBoxLayout;

namespace kv {

class SelectField;

// A card: the icon and bold title with the actions at the other end, the subtitle below in
// small muted text, then the body.
class FiduSection : public FormCard {
    Q_OBJECT
public:
    FiduSection(QStringView icon, const QString& title, const QString& subtitle, QList<QWidget*> actions, QWidget* body,
                QWidget* parent = nullptr);
};

// One label on the left in muted text, its value on the right in the amount style.
class FiduKv : public QWidget {
    Q_OBJECT
public:
    FiduKv(const QString& label, const QString& value, bool strong = false, std::optional<QColor> colour = std::nullopt,
           QWidget* parent = nullptr);
    QString value() const;

private:
    QLabel* m_value = nullptr;
};

// Fetches once when made, and again on its reload; only the last fetch's answer is shown, and
// none once the loader has gone.
class FiduLoader : public QWidget {
    Q_OBJECT
public:
    using Load = std::function<QCoro::Task<Json>()>;
    using Builder = std::function<QWidget*(const Json& answer, std::function<void()> reload)>;
    FiduLoader(QString name, Load load, Builder builder, QWidget* parent = nullptr);

    void reload();
    bool loading() const { return m_loading; }

private:
    QCoro::Task<void> fetch(int generation);
    void show(QWidget* content);

    QString m_name;
    Load m_load;
    Builder m_builder;
    int m_generation = 0;
    bool m_loading = false;
    QVBoxLayout* m_column = nullptr;
};

// The kit's select, only as wide as its content; reports the value picked.
SelectField* fiduSelect(const QString& name, QList<std::pair<QVariant, QString>> items, const QVariant& value,
                        std::function<void(const QVariant&)> onChanged);

} // namespace kv
