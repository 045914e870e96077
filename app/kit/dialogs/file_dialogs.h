#pragma once
// The desktop's file dialogs, opened window-modal and awaited without a nested event loop. The
// host's files channel and the application's fallbacks ask through this interface, so tests put
// a scripted stand-in in its place and never open a dialog.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QFileDialog;

namespace kv {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The path to save to, or nothing when cancelled. `proposedPath` names the folder and the file.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString proposedPath, QString extension) = 0;
    // One folder, or nothing when cancelled; `message` (may be empty) explains the choice.
    virtual QCoro::Task<std::optional<QString>> chooseFolder(QString title, QString prompt, QString message,
                                                             QString startFolder) = 0;
    // Existing files, or nothing when cancelled; `extensions` lower-case without dots (empty: any).
    virtual QCoro::Task<std::optional<QStringList>> openFiles(QString title, QStringList extensions, bool multiple,
                                                              QString startFolder) = 0;
};

// "PDF (*.[pP][dD][fF])" per extension (all of them first when there are several), then "All
// files (*)". The globs take either case of each letter: the desktop's dialogs match names
// case-sensitively.
QStringList fileDialogFilters(const QStringList& extensions);

// Qt's own file dialog writes its sizes and dates by the desktop's locale, whatever the
// interface language; drawn by this delegate, its detail list writes them by Qt's default
// locale, which follows the interface language ("2 Kio" and "17 déc." in French). A delegate
// rather than a model in front of the list: the dialog's own selection of typed names keeps
// working on its model.
class InterfaceLocaleFileColumns : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The text shown for `index` of a file system model.
    static QString textOf(const QModelIndex& index);
    // Draws the detail list of `dialog` (Qt's own; the desktop's speaks the desktop's language).
    static void install(QFileDialog* dialog);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Qt's dialogs (the desktop's own where the platform offers them), over the window `parent` gives.
class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(std::function<QWidget*()> parent = {});
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString proposedPath, QString extension) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QString title, QString prompt, QString message,
                                                     QString startFolder) override;
    QCoro::Task<std::optional<QStringList>> openFiles(QString title, QStringList extensions, bool multiple,
                                                      QString startFolder) override;

private:
    QWidget* parentWindow() const;
    std::function<QWidget*()> m_parent;
};

} // namespace kv
