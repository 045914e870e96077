#pragma once
// The task bar of minimised editors, placed by the shell at the bottom of the window: one chip
// per visible docked sheet; a click reopens the sheet, the close button drops it (asking first
// when it holds input).
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "kit/dock/docked_sheet.h"

class QHBoxLayout;
class QScrollArea;

namespace kv {

class Navigator;
class SheetDock;

// Hands the shell's navigator to the dock: sheets are restored into it, and before it pops routes
// on its own every live editor with input is minimised into the dock first. A null dock (nobody
// signed in) leaves the navigator without a guard.
void connectDockToNavigator(Navigator* navigator, SheetDock* dock);

// The task bar's ground: the surface with a rule along its top. What shares the bar's strip
// (the shell's corner beside it) is drawn the same, so the strip reads as one bar.
void paintDockBarGround(QWidget* bar);

class DockChipClose : public QAbstractButton {
    Q_OBJECT
public:
    explicit DockChipClose(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hover = false;
};

class DockChip : public QAbstractButton {
    Q_OBJECT
public:
    DockChip(SheetDock& dock, DockedSheet sheet, QWidget* parent = nullptr);
    const DockedSheet& sheet() const { return m_sheet; }
    QString label() const;
    DockChipClose* closeButton() const { return m_close; }
    QSize sizeHint() const override;
    // Closing: a clean sheet goes at once, a dirty one only after the user agrees.
    void requestClose();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restoreSheet();
    int labelWidth() const;

    SheetDock& m_dock;
    DockedSheet m_sheet;
    DockChipClose* m_close = nullptr;
    bool m_hover = false;
};

class DockBar : public QWidget {
    Q_OBJECT
public:
    explicit DockBar(SheetDock& dock, QWidget* parent = nullptr);
    QList<DockChip*> chips() const;
    void rebuild();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    SheetDock& m_dock;
    QWidget* m_icon = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
};

class DockTaskbar : public QWidget {
    Q_OBJECT
public:
    // Without a dock (nobody signed in) the bar takes no room until the shell hands one.
    explicit DockTaskbar(QWidget* parent = nullptr);
    explicit DockTaskbar(SheetDock& dock, QWidget* parent = nullptr);
    // The signed-in user's dock, or none; the bar is built anew for it.
    void setDock(SheetDock* dock);
    SheetDock* dock() const;
    // None while there is no dock.
    DockBar* bar() const { return m_bar; }
    static constexpr int kHeight = 40;

private:
    void refresh();
    QPointer<SheetDock> m_dock;
    QMetaObject::Connection m_dockListener;
    DockBar* m_bar = nullptr;
};

} // namespace kv
