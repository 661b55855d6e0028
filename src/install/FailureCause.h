#pragma once

#include "install/InstallOutcome.h"

#include <QString>

namespace Tavio {
struct ExtractionResult;
}

// Why an extraction failed, in the terms the user is told: a damaged
// installer, a full disk, a folder that cannot be written or a read-only
// medium, or files in use. Qt reports a full disk as such; for the other
// file calls the place they failed at is looked at.
class FailureCause
{
public:
    static InstallOutcome of(const Tavio::ExtractionResult &result);
    // The reason a log line gives: the system's text for the failed file
    // call, or, where no file call failed (damaged data, an unsafe name),
    // what the extraction met.
    static QString reason(const Tavio::ExtractionResult &result);

private:
    static InstallOutcome ofFileCall(const QString &localPath);
};
