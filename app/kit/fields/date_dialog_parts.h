#pragma once
// Pieces shared by the date and date-range dialogs: the typed-date field with its error line,
// the dialog buttons and the mapping of keys onto calendar moves.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <optional>

#include "kit/fields/date_picker_model.h"

class QKeyEvent;

namespace kv::datedialog {

struct TypedField {
    QWidget* box = nullptr;
    QLabel* label = nullptr; // may stay hidden
    QLineEdit* edit = nullptr;
    QLabel* error = nullptr;
};
TypedField makeField(QWidget* parent, const QString& labelKey);
void showError(const TypedField& f, const QString& errorKey);

QPushButton* primaryButton(const QString& key, QWidget* parent);
QPushButton* textButton(const QString& key, QWidget* parent);
QLabel* titleLabel(const QString& text, QWidget* parent);
QLabel* hintLabel(QWidget* parent);
void styleDialog(QWidget* dialog);

std::optional<CalendarKey> calendarKey(const QKeyEvent* e);

// Today's date, replaceable by tests.
QDate today();
void setTodayForTests(std::optional<QDate> day);

} // namespace kv::datedialog
