/*
 * Stores one image and repaints when it or the stretch mode changes. Painting draws it at the
 * origin, or smoothly scaled to the whole widget when stretching. Double clicks are re-emitted as
 * DblClick.
 */
#include "U_Image.h"

#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget *parent) : QWidget(parent) {}

void TImage::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void TImage::setStretch(bool value)
{
    // Setting the same mode again skips the repaint.
    if (m_stretch == value)
        return;
    m_stretch = value;
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    // A null picture paints nothing.
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    if (m_stretch) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_picture);
    } else {
        painter.drawImage(0, 0, m_picture);
    }
}

void TImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    emit DblClick(this);
}
