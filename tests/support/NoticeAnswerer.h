#pragma once

#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Answers a modal notice whenever it is shown, from inside its own event
// loop, as a person would: with a click on the button of that object name,
// or with Escape when the name is empty.
class NoticeAnswerer : public QObject
{
public:
    NoticeAnswerer(QDialog *notice, const QString &button)
        : m_notice(notice)
        , m_button(button)
    {
        notice->installEventFilter(this);
    }

    int timesShown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_notice && event->type() == QEvent::Show) {
            ++timesShown;
            QTimer::singleShot(0, this, [this] { answer(); });
        }
        return false;
    }

private:
    void answer()
    {
        if (m_button.isEmpty())
            QTest::keyClick(m_notice, Qt::Key_Escape);
        else
            QTest::mouseClick(m_notice->findChild<QPushButton *>(m_button), Qt::LeftButton);
    }

    QDialog *m_notice;
    QString m_button;
};
