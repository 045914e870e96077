#pragma once
// The choice dialogs of the documents tab's exports: the export of the filtered list (six
// formats, with what it will hold) and the ZIP of the selected documents (four formats). Each
// row is one format; a click closes the dialog with its code.
#include <QAbstractButton>
#include <QIcon>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

class QLabel;

namespace kv {

class AlertDialog;
class Navigator;

namespace docexport {
struct ExportFormat;
}

// One format to choose: an icon, the title over the hint, a chevron, in a bordered box.
class ExportOptionRow : public QAbstractButton {
    Q_OBJECT
public:
    ExportOptionRow(const docexport::ExportFormat& format, QWidget* parent = nullptr);
    QString format() const { return m_format; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_format;
};

// The dialog of the filtered export for `count` matching documents described by `summary`;
// with no documents it says so and no row can be chosen.
AlertDialog* makeFilteredExportDialog(std::int64_t count, const QString& summary);
// The dialog of the ZIP of selected documents.
AlertDialog* makeSelectedZipDialog();

// The chosen format; none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> chooseFilteredExportFormat(Navigator* navigator, std::int64_t count,
                                                               QString summary);
QCoro::Task<std::optional<QString>> chooseSelectedZipFormat(Navigator* navigator);

} // namespace kv
