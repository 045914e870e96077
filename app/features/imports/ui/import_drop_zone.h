#pragma once
// The drop target over a documents tab: while files are dragged over it, an overlay invites
// the drop; dropped local files of an importable kind go on, the others are counted in a
// message ("imports.unsupported_files").
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace kv {

class ImportDropZone : public QObject {
    Q_OBJECT
public:
    // Watches `target` (which starts accepting drops) and hands accepted files to `onFiles`.
    ImportDropZone(QWidget* target, std::function<void(const QStringList&)> onFiles);
    QWidget* overlay() const { return m_overlay; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showOverlay(bool shown);

    QPointer<QWidget> m_target;
    QWidget* m_overlay = nullptr;
    std::function<void(const QStringList&)> m_onFiles;
};

} // namespace kv
