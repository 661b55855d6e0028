#pragma once

#include <QString>

// A file or folder made read-only for real while the object lives: bound
// over itself and the binding remounted read-only, so that even root (as
// the installer on Windows with administrator rights) cannot write it, and
// the file says so with the system's own error. Where mounting is not
// possible isBound() is false and reason() says why, for the test to skip.
class ReadOnlyBind
{
public:
    explicit ReadOnlyBind(const QString &localPath);
    ~ReadOnlyBind();

    bool isBound() const { return m_bound; }
    const QString &reason() const { return m_reason; }

    // Writable again before the object goes.
    void release();

private:
    QString m_path;
    bool m_bound = false;
    QString m_reason;
};
