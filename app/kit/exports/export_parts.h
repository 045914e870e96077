#pragma once
// The small pieces every export control shares: a format's name, the busy ring a button shows
// while its export runs, the date field of export parameters, and the progress dialog of an
// export made on this device.
#include <QDate>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "kit/controls/status_parts.h"
#include "kit/dialogs/alert_dialog.h"

namespace kv {

// "PDF", "Excel (.xlsx)" ("Excel" short); a format without a text in upper case.
QString exportFormatLabel(const QString& format, bool shortLabel = false);
// The icon name of a format's file.
QString exportFormatIcon(const QString& format);

// Stands in for a button's icon while its export runs: an indeterminate 14 px ring.
class ExportBusyIcon : public ProgressRing {
    Q_OBJECT
public:
    explicit ExportBusyIcon(QWidget* parent = nullptr);
};

// Shows the busy ring in place of `button`'s icon while `busy`, `idle` otherwise.
void showButtonBusy(QPushButton* button, bool busy, const QIcon& idle);
// Whether `button` shows its busy ring now.
bool buttonBusy(const QPushButton* button);

// A read-only date box: the date in the interface's pattern, a calendar mark while empty, a
// clear button once set; a click opens the date dialog on the date or, while empty, on
// `opensOn`. Controlled: it shows what it is given and asks for a change.
class ExportDateField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstYear = 2000;
    static constexpr int kLastYear = 2100;

    ExportDateField(QString label, QDate opensOn, int width, QWidget* parent = nullptr);
    void setDate(std::optional<QDate> date);
    std::optional<QDate> date() const { return m_date; }
    void setOpensOn(QDate opensOn) { m_opensOn = opensOn; }
    QDate opensOn() const { return m_opensOn; }
    QPushButton* box() const { return m_box; }
    QPushButton* clearButton() const { return m_clear; }
    // Opens the dialog as a click does; completes when it is closed.
    void pick();

Q_SIGNALS:
    void changeRequested(std::optional<QDate> date);

private:
    void refresh();

    QString m_label;
    QDate m_opensOn;
    std::optional<QDate> m_date;
    QLabel* m_caption = nullptr;
    QPushButton* m_box = nullptr;
    QLabel* m_text = nullptr;
    QLabel* m_mark = nullptr;
    QPushButton* m_clear = nullptr;
};

// The dialog over an export made on this device: a bar (running without a fraction until one is
// known), the step in progress, the hint that the interface stays free, and one way out,
// "lx.cancel". Neither the veil nor Escape closes it: an export stops only when asked.
class ExportProgressDialog : public AlertDialog {
    Q_OBJECT
public:
    explicit ExportProgressDialog(const QString& title, QWidget* parent = nullptr);
    // A fraction above 0 shows on the bar; 0 or below lets it run without one.
    void setProgress(double fraction, const QString& step);
    QProgressBar* bar() const { return m_bar; }
    QLabel* stepLine() const { return m_step; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Its route has ended (cancelled, or closed by its owner).
    bool closed() const { return m_closed; }
    void markClosed() { m_closed = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The step's whole text, cut to the line's two lines as the line's width allows.
    void showStep();

    bool m_closed = false;
    QString m_stepText;
    QProgressBar* m_bar = nullptr;
    QLabel* m_step = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Shows the progress dialog on the navigator of `context` without waiting; `onCancel` runs when
// the user presses "lx.cancel" (the dialog then closes). None without a navigator.
QPointer<ExportProgressDialog> openExportProgress(QWidget* context, const QString& title,
                                                  std::function<void()> onCancel);
// Closes it if it is still open.
void closeExportProgress(const QPointer<ExportProgressDialog>& progress);

} // namespace kv
