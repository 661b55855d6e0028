#pragma once

#include <QDialog>

// A dialog that paints its own white panel with a soft shadow around it.
//
// The installer's top-level windows are frameless and translucent, so the
// system draws neither border nor shadow for them: the panel sits 10 pixels
// inside the widget and ten black outlines, fainter towards the edge, fill
// that margin. Subclasses choose their own window flags and turn on
// Qt::WA_TranslucentBackground, so that the unpainted corners stay see-through.
class ShadowDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ShadowDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

protected:
    void paintEvent(QPaintEvent *event) override;
};
