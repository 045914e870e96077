#pragma once
// The drop target over a documents tab: while files are dragged over it, an overlay fades in
// and invites the drop with a pulsing tile inside a frame of travelling dashes; dropped local
// files of an importable kind go on, the others are counted in a message
// ("imports.unsupported_files").
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QDropEvent;
class QVariantAnimation;

namespace kv {

class ImportDropOverlay;
struct CheckedImportFiles;

// Tells the user, in a message bar over `host`, which files were left out of an import and
// why (the kind, or an empty or damaged file); nothing when none was.
void showImportRefusals(QWidget* host, const CheckedImportFiles& checked);

class ImportDropZone : public QObject {
    Q_OBJECT
public:
    static constexpr int fadeMs = 160;
    static constexpr int pulseMs = 1800; // one cycle of the tile's swell and the dashes' travel

    // Watches `target` (which starts accepting drops) and hands accepted files to `onFiles`.
    ImportDropZone(QWidget* target, std::function<void(const QStringList&)> onFiles);
    ~ImportDropZone() override;

    QWidget* overlay() const;
    bool isHovering() const { return m_hovering; }
    // How much of the invitation shows: 0 (gone) to 1.
    double overlayOpacity() const;
    // Where the pulse stands in its cycle, 0 to 1; 0 at rest.
    double pulseValue() const;
    double tileScale() const;
    double dashOffset() const;
    // The invitation's fade, and its pulse (made at the first hover with motion, null before):
    // tests drive their time instead of waiting.
    QVariantAnimation* fade() const { return m_fade; }
    QVariantAnimation* pulse() const { return m_pulse; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);
    void fadeTo(double opacity);
    void showPulse();
    void dropped(QDropEvent* event);

    QPointer<QWidget> m_target;
    QPointer<ImportDropOverlay> m_overlay;
    QVariantAnimation* m_fade = nullptr;
    QVariantAnimation* m_pulse = nullptr;
    bool m_hovering = false;
    std::function<void(const QStringList&)> m_onFiles;
};

} // namespace kv
