#pragma once
// The date input the entry forms share: a read-only field showing the date in the
// language's pattern, which opens the kit's single-date picker when clicked. It keeps no
// date of its own: the caller stores what `onPicked` receives and calls setDate with it.
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

namespace kv {

class DateField : public QWidget {
    Q_OBJECT
public:
    DateField(QString label, std::optional<QDate> value, std::function<void(QDate)> onPicked,
              QWidget* parent = nullptr);

    void setDate(std::optional<QDate> value);
    std::optional<QDate> date() const { return m_value; }
    // The text shown ("31/12/2025" in French, "31.12.2025" in German, empty without a date).
    QString text() const;

    // Opens the picker as a click does (keyboard: Enter or Space on the focused field).
    void openPicker();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_label;
    std::optional<QDate> m_value;
    std::function<void(QDate)> m_onPicked;
    class QLineEdit* m_edit = nullptr;
    // A picker is open: a second click does not stack another one.
    bool m_picking = false;
};

} // namespace kv
