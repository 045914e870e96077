#pragma once
// The small band of tips above the composer, until the user dismisses it once on this device:
// files can be dragged into the conversation (not on a phone), and an at sign starts a mention.
// Its chevron folds the tips away for as long as the band stands; a band made again starts
// unfolded.
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace kv {

class MessengerTipsBand : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 10;
    static constexpr int kUnfoldMs = 240;
    static constexpr int kTurnMs = 160;

    // `compact`: the phone's form, without the tip on dropping files.
    MessengerTipsBand(std::function<void()> onClose, bool compact, QWidget* parent = nullptr);

    // The form follows the window: its owner switches it as the window crosses the phone width.
    void setCompact(bool compact);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // How far the chevron has turned from pointing up: 0 unfolded, 180 folded.
    double chevronTurn() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTexts();

    std::function<void()> m_onClose;
    bool m_expanded = true;
    QLabel* m_title = nullptr;
    class TipsChevron* m_toggle = nullptr;
    QVariantAnimation* m_fold = nullptr;
    QPushButton* m_gotIt = nullptr;
    QWidget* m_tips = nullptr;
    QLabel* m_dropTip = nullptr;
    QLabel* m_mentionTip = nullptr;
};

} // namespace kv
