/*
 * Wires the panel model to the desktop by filling its options with a decoder, a preference lookup,
 * a save dialog and a file-manager reveal, and makes the root widget over that model. The
 * callbacks run later, when the model calls them, so whatever they capture is held by value.
 */
#include "panel_factories.h"

#include <QFileDialog>
#include <QPointer>

#include "kit/dialogs/desktop_handoff.h"
#include "panel_root.h"
#include "panel_views.h"
#include "util/file_saver.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;

namespace kv::panel {

std::unique_ptr<QxPanelModel> makePanelModel(const QxPanelServices& services, std::function<QWidget*()> dialogParent)
{
    QxPanelModelOptions options;
    options.decode = &decodePreview;
    options.alwaysSave = [] {
        // Read afresh at each call, so a changed preference counts at once. A missing value, or
        // one that is not a boolean, gives false.
        const auto value = Preferences::shared().value(QString(FileSaver::kAlwaysDownloadsKey));
        return value && value->is_boolean() && value->get<bool>();
    };
    options.askSavePath = [dialogParent](const QString& name, bool pdf,
                                         std::function<void(std::optional<QString>)> done) {
        // Shown without a nested loop: the answer comes through the dialog's own signals.
        auto* dialog = new QFileDialog(dialogParent ? dialogParent() : nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (pdf) {
            dialog->setNameFilters({u"PDF (*.pdf)"_s, u"* (*)"_s});
            dialog->setDefaultSuffix(u"pdf"_s);
        }
        dialog->selectFile(name);
        // Both handlers share this flag so that done runs once per dialog. Choosing a path sets
        // it, and the finished signal that follows stays quiet; cancelling leaves it false, and
        // finished reports nullopt.
        auto answered = std::make_shared<bool>(false);
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
            *answered = true;
            done(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
        });
        QObject::connect(dialog, &QDialog::finished, dialog, [done, answered] {
            if (!*answered)
                done(std::nullopt);
        });
        dialog->open();
    };
    options.reveal = [](const QString& path) { revealInFileManager(path); };
    return std::make_unique<QxPanelModel>(services, std::move(options));
}

QWidget* makePanelRoot(QxPanelModel& model, QWidget* parent) { return new QxPanelRoot(model, parent); }

} // namespace kv::panel
