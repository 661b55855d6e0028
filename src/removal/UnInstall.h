#pragma once

#include <QObject>

#include <functional>

class DeleteDirectoryThread;

// Owns one removal of an earlier installation. The caller runs it with
//     UnInstall remover(callback);
//     remover.deleteThread()->doTheDeleteAction();
// and the callback has been called once, with the result, on the caller's
// thread before doTheDeleteAction returns.
class UnInstall : public QObject
{
    Q_OBJECT

public:
    explicit UnInstall(std::function<void(bool)> statusCallback);
    ~UnInstall() override;

    DeleteDirectoryThread *deleteThread() const;

private:
    DeleteDirectoryThread *m_deleteThread;
    std::function<void(bool)> m_statusCallback;
};
