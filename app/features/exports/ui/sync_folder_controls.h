#pragma once
// The remembered save folder and the two buttons that act on it (show it, change it), in the
// labelled form of the exports view or the plain form of the appearance settings.
#include <QWidget>

class QLabel;
class QPushButton;

namespace kv {

class FileSaver;

class SyncFolderControls : public QWidget {
    Q_OBJECT
public:
    enum class Form { labelled, plain };

    explicit SyncFolderControls(Form form, QWidget* parent = nullptr);
    SyncFolderControls(Form form, FileSaver& saver, QWidget* parent = nullptr);

    QLabel* folderText() const { return m_folder; }
    // The folder text before it is cut to the label's width.
    QString folderCaption() const { return m_text; }
    QPushButton* revealButton() const { return m_reveal; }
    QPushButton* changeButton() const { return m_change; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void elide();

    FileSaver& m_saver;
    Form m_form;
    QLabel* m_folder = nullptr;
    QPushButton* m_reveal = nullptr;
    QPushButton* m_change = nullptr;
    QString m_text; // before eliding
};

} // namespace kv
