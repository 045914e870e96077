#include "kit/dialogs/file_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

#include <QCoro/QCoroSignal>

#include <memory>

#include "l10n/strings.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Opens the dialog and waits for its end; false when it was rejected or went away.
QCoro::Task<bool> runDialog(QPointer<QFileDialog> dialog)
{
    auto gate = std::make_shared<Gate>();
    auto accepted = std::make_shared<bool>(false);
    Gate* g = gate.get();
    QObject::connect(dialog, &QDialog::finished, g, [g, accepted](int result) {
        *accepted = result == QDialog::Accepted;
        g->open();
    });
    QObject::connect(dialog, &QObject::destroyed, g, [g] { g->open(); });
    dialog->open();
    if (!gate->isOpen())
        co_await qCoro(g, &Gate::opened);
    co_return *accepted&& dialog;
}

QFileDialog* makeDialog(QWidget* parent, const QString& title, const QString& start)
{
    auto* dialog = new QFileDialog(parent, title, start);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The filters' any-case globs ("*.[pP][dD][fF]") say nothing to a reader: show their names.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    return dialog;
}

} // namespace

// "*.[pP][dD][fF]": the desktop's globs match names case-sensitively, and "SCAN.PDF" is as
// much a PDF as "scan.pdf".
static QString anyCaseGlob(const QString& extension)
{
    QString out = u"*."_s;
    for (const QChar c : extension) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        if (lower != upper)
            out += u'[' + lower + upper + u']';
        else
            out += c;
    }
    return out;
}

QStringList fileDialogFilters(const QStringList& extensions)
{
    QStringList filters;
    QStringList names;
    QStringList patterns;
    for (const QString& e : extensions)
        if (!e.isEmpty()) {
            names << e.toUpper();
            patterns << anyCaseGlob(e);
        }
    // Named, so the dialog can show "PDF, JPG, …" rather than the any-case globs.
    if (patterns.size() > 1)
        filters << names.join(u", "_s) + u" ("_s + patterns.join(u' ') + u')';
    for (const QString& e : extensions)
        if (!e.isEmpty())
            filters << e.toUpper() + u" ("_s + anyCaseGlob(e) + u')';
    filters << Strings::of(u"files.filter_all"_s) + u" (*)"_s;
    return filters;
}

QtFileDialogs::QtFileDialogs(std::function<QWidget*()> parent) : m_parent(std::move(parent)) {}

QWidget* QtFileDialogs::parentWindow() const
{
    if (m_parent)
        if (QWidget* w = m_parent())
            return w->window();
    return QApplication::activeWindow();
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QString title, QString proposedPath, QString extension)
{
    const QFileInfo proposed(proposedPath);
    QPointer<QFileDialog> dialog = makeDialog(parentWindow(), title, proposed.absolutePath());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!extension.isEmpty()) {
        dialog->setNameFilters(fileDialogFilters({extension}));
        dialog->setDefaultSuffix(extension);
    }
    dialog->selectFile(proposed.fileName());
    const bool accepted = co_await runDialog(dialog);
    std::optional<QString> chosen;
    if (accepted && dialog && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().constFirst();
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::chooseFolder(QString title, QString prompt, QString message,
                                                                QString startFolder)
{
    QPointer<QFileDialog> dialog = makeDialog(parentWindow(), title, startFolder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (!prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, prompt);
    if (!message.isEmpty()) {
        // The desktop's own dialog has no place for an explanation; Qt's has one below its fields.
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
            auto* note = new QLabel(message, dialog);
            note->setTextFormat(Qt::PlainText);
            note->setWordWrap(true);
            grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    const bool accepted = co_await runDialog(dialog);
    std::optional<QString> chosen;
    if (accepted && dialog && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().constFirst();
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<std::optional<QStringList>> QtFileDialogs::openFiles(QString title, QStringList extensions, bool multiple,
                                                                 QString startFolder)
{
    QPointer<QFileDialog> dialog = makeDialog(parentWindow(), title, startFolder);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!extensions.isEmpty())
        dialog->setNameFilters(fileDialogFilters(extensions));
    const bool accepted = co_await runDialog(dialog);
    std::optional<QStringList> chosen;
    if (accepted && dialog && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles();
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

} // namespace kv
