// TImage: shows one picture, at its natural size from the top-left corner or
// stretched over the whole control, and reports double clicks.
#pragma once

#include <QImage>
#include <QWidget>

class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)

public:
    explicit TImage(QWidget *parent = nullptr);

    const QImage &Picture() const { return m_picture; }
    void setPicture(const QImage &picture);
    // For drawing into the picture in place; call update() afterwards.
    QImage &Canvas() { return m_picture; }

    bool Stretch() const { return m_stretch; }
    void setStretch(bool value);

signals:
    void DblClick(TImage *Sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
    bool m_stretch = false;
};
