#pragma once
// The light that moves over a received file while the service is filing it: a band 45 % as
// wide as the file that slides across it every 1.7 s, from just outside its left edge until it
// has left by the right one, while any of the file's ids is in the pending set. It lets the
// pointer through to the file and is not drawn when animations are turned off.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

class QVariantAnimation;

namespace kv {

namespace messenger {
class FilingPending;
}

class MessengerFilingSweep : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 1700;
    static constexpr double kBandShare = 0.45;
    static constexpr int kRadius = 12;

    // Shows `child` (the file's view) with the light over it. `ids`: the file's id, none when it
    // has no numeric one (nothing is then watched).
    MessengerFilingSweep(QWidget* child, std::vector<std::int64_t> ids, messenger::FilingPending* pending,
                         QWidget* parent = nullptr);

    const std::vector<std::int64_t>& ids() const { return m_ids; }
    bool active() const { return m_active; }
    bool running() const;
    // Where the band is, 0 (its right edge on the left edge) to 1 (its left edge on the right one).
    double progress() const;
    // Holds the band at `progress` (pictures and tests).
    void holdAt(double progress);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();

    std::vector<std::int64_t> m_ids;
    QPointer<messenger::FilingPending> m_pending;
    QWidget* m_light = nullptr;
    QVariantAnimation* m_animation = nullptr; // made when first active
    bool m_active = false;
};

} // namespace kv
