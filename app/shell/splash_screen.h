#pragma once
// The start screen: the brand mark draws itself, the wordmark rises into place, a shine passes
// over the mark, the picture fades out and the application underneath cross-fades in.
#include <QPointer>
#include <QWidget>

#include <chrono>

class QVariantAnimation;

namespace kv {

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDuration{2100};
    static constexpr std::chrono::milliseconds kCrossFade{320};

    // Takes `child` (shown once the animation ended); the animation starts at once.
    explicit SplashScreen(QWidget* child, std::chrono::milliseconds duration = kDefaultDuration,
                          QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    double progress() const { return m_progress; }
    bool isDone() const { return m_done; }

    // The values of the picture's animations at a progress of the whole run (0..1).
    struct Frame {
        double tile = 0, stroke1 = 0, stroke2 = 0, stroke3 = 0, word = 0, shine = 0, fadeOut = 0;
    };
    static Frame frameAt(double progress);

    // Stops the running animation and shows the picture at `progress` (for previews and tests);
    // a progress of 1 ends the splash as the animation's own end would.
    void seek(double progress);
    // Ends the cross-fade at once.
    void finishCrossFade();

    // Background and wordmark colour of the picture under the theme in force.
    static QColor backgroundColour();
    static QColor wordColour();

Q_SIGNALS:
    void done();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SplashCanvas;
    void complete();

    QPointer<QWidget> m_child;
    QWidget* m_canvas = nullptr;
    QVariantAnimation* m_run = nullptr;
    QVariantAnimation* m_fade = nullptr;
    double m_progress = 0;
    double m_canvasOpacity = 1;
    bool m_done = false;
};

} // namespace kv
