#pragma once
// The selection box at the start of a list row: ticked in the accent colour when its row is
// selected, empty and muted otherwise. With compact lists it takes no room until a selection
// is under way. A click, or Space while it has the focus, acts through the selection with the
// modifiers of that event.
#include <QPointer>
#include <QString>
#include <QWidget>

namespace kv {

class DocSelection;

class SelectionCheck : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultIconSize = 20;
    // The room kept right of the box.
    static constexpr int kTrailingGap = 10;

    SelectionCheck(DocSelection& selection, QString key, int iconSize = kDefaultIconSize, QWidget* parent = nullptr);

    const QString& key() const { return m_key; }
    bool ticked() const;
    // Whether the box takes any room now (not with compact lists and an idle selection).
    bool shown() const { return m_shown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Follows the selection: room, tick and what assistive technology hears.
    void refresh();
    void applyTexts();
    QRect iconBox() const;

    QPointer<DocSelection> m_selection;
    QString m_key;
    int m_iconSize;
    bool m_shown = true;
    bool m_pressed = false;
};

} // namespace kv
