#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Keeps the runs of the installer and the uninstaller apart, across
// programs: one at a time changes the installation or finishes a run that
// was cut off. A second installer started meanwhile would otherwise take the
// run under way for one cut off and undo it, or two runs would move the same
// files. The lock lies in the administrators' own folder, beside a run's
// record, where no user can put one of theirs; a program that ends, however
// it ends, holds it no more. Let go of with the object, and the folder goes
// with it when nothing else is in it.
class RunLock
{
public:
    RunLock();
    ~RunLock();

    // Takes the lock unless another program holds it. True also when there
    // is no folder to keep it in: no run can keep its record then either.
    bool tryLock();
    // Takes the lock, waiting while another program holds it; without a
    // folder to keep it in, returns at once.
    void lock();

private:
    bool take(int wait);

    QString m_folder;
    std::unique_ptr<QLockFile> m_file;
};
