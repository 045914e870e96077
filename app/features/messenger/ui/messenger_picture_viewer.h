#pragma once
// A received picture shown large in a dialog: its name, a button that opens it outside and the
// picture fitted inside the window, which the wheel (or + and -) zooms about the pointer, a drag
// moves, and a double click or 0 fits again.
#include <QImage>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include "features/messenger/logic/picture_pan_zoom.h"

namespace kv {

class MessengerPictureView : public QWidget {
    Q_OBJECT
public:
    MessengerPictureView(QSize room, QWidget* parent = nullptr);

    void setImage(QImage image);
    bool hasPicture() const { return !m_image.isNull(); }
    const messenger::PicturePanZoom& panZoom() const { return m_panZoom; }
    QSize sizeHint() const override { return m_room; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void changed();

    QSize m_room;
    QImage m_image;
    messenger::PicturePanZoom m_panZoom;
    std::optional<QPointF> m_dragFrom;
};

QCoro::Task<void> showMessengerPicture(QWidget* context, QString name, QString url);

} // namespace kv
