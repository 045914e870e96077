#include "kit/dialogs/file_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QTreeView>

#include <QCoro/QCoroSignal>

#include <memory>
#include <vector>

#include "kit/dialogs/dialog_answer.h"
#include "l10n/strings.h"
#include "theme/theme.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Opens the dialog and waits for its end; false when it was rejected or went away.
QCoro::Task<bool> runDialog(QPointer<QFileDialog> dialog)
{
    const bool accepted = co_await openUntilAnswered(dialog.data());
    co_return accepted && dialog;
}

// The columns of a file system model that the desktop's locale writes.
constexpr int kSizeColumn = 1;
constexpr int kModifiedColumn = 3;

QFileDialog* makeDialog(QWidget* parent, const QString& title, const QString& start)
{
    auto* dialog = new QFileDialog(parent, title, start);
    InterfaceLocaleFileColumns::install(dialog);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The filters' any-case globs ("*.[pP][dD][fF]") say nothing to a reader: show their names.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    return dialog;
}

// Moves every item of `grid` one row down and puts `widget` across the freed first row.
void addTopRow(QGridLayout& grid, QWidget* widget)
{
    struct Placed {
        QLayoutItem* item;
        int row, column, rows, columns;
    };
    std::vector<Placed> placed;
    const int columns = grid.columnCount();
    while (grid.count() > 0) {
        Placed p{nullptr, 0, 0, 0, 0};
        grid.getItemPosition(0, &p.row, &p.column, &p.rows, &p.columns);
        p.item = grid.takeAt(0);
        placed.push_back(p);
    }
    for (const Placed& p : placed)
        grid.addItem(p.item, p.row + 1, p.column, p.rows, p.columns, p.item->alignment());
    grid.addWidget(widget, 0, 0, 1, columns);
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

QString InterfaceLocaleFileColumns::textOf(const QModelIndex& index)
{
    const auto* files = qobject_cast<const QFileSystemModel*>(index.model());
    const bool ours = files && (index.column() == kSizeColumn || index.column() == kModifiedColumn);
    // A folder shows no size.
    if (!ours || (index.column() == kSizeColumn && files->isDir(index)))
        return index.data(Qt::DisplayRole).toString();
    if (index.column() == kModifiedColumn)
        return QLocale().toString(files->lastModified(index), QLocale::ShortFormat);
    return QLocale().formattedDataSize(files->size(index));
}

void InterfaceLocaleFileColumns::install(QFileDialog* dialog)
{
    // Qt's dialog makes its lists when it is first shown.
    class OnShow : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                if (auto* list = watched->findChild<QTreeView*>(u"treeView"_s);
                    list && !dynamic_cast<InterfaceLocaleFileColumns*>(list->itemDelegate()))
                    list->setItemDelegate(new InterfaceLocaleFileColumns(list));
            return false;
        }
    };
    dialog->installEventFilter(new OnShow(dialog));
}

void InterfaceLocaleFileColumns::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == kSizeColumn || index.column() == kModifiedColumn)
        option->text = textOf(index);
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
            note->setObjectName(u"folderDialogMessage"_s);
            note->setTextFormat(Qt::PlainText);
            note->setWordWrap(true);
            grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
            // The title goes above the fields too: a window manager may draw no title bar (or
            // a title bar the eye skips), and the question must say what it asks.
            if (!title.isEmpty()) {
                auto* heading = new QLabel(title, dialog);
                heading->setObjectName(u"folderDialogTitle"_s);
                heading->setTextFormat(Qt::PlainText);
                heading->setWordWrap(true);
                heading->setFont(TextStyles::titleMedium());
                addTopRow(*grid, heading);
            }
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
