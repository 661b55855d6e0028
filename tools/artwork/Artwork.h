#pragma once

#include <QImage>
#include <QString>

// The installer's own artwork: the screen images under ":/res/" and the
// executable's icon, drawn from code so they can be redrawn at will.
class Artwork
{
public:
    enum class State { Normal, Hover, Pressed, Disabled };

    explicit Artwork(const QString &cjkFamily);

    QImage banner() const;                                  // 760 x 340, RGB
    QImage completeBackground() const;                      // 760 x 500, RGB
    QImage logo() const;                                    // 245 x 90, RGBA
    QImage slogan() const;                                  // 119 x 24, RGBA
    QImage closeButton(State state) const;                  // 30 x 30, RGBA
    QImage pillButton(const QString &caption, State state) const;  // 155 x 49, RGBA
    QImage checkbox(bool ticked) const;                     // 20 x 20, RGB
    QImage folderIcon(State state) const;                   // 20 x 18, RGBA
    QImage appIcon() const;                                 // 48 x 48, RGBA

private:
    void paintBanner(QImage *image) const;

    QString m_cjkFamily;
};
