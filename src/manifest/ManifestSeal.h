#pragma once

#include <QByteArray>
#include <QString>

// The manifest's integrity, held where only administrators can write: the
// SHA-256 of the manifest's text, a value of the uninstall entry under
// HKEY_LOCAL_MACHINE. The manifest itself lies in the installation folder,
// which an ordinary user may be able to write (any folder of D:\ with its
// default permissions, Documents); a manifest edited there no longer matches
// and so cannot point the elevated removal at anything of the user's choice.
namespace ManifestSeal {

extern const QString ValueName;

// Records manifestText as a manifest the installer wrote; the last few stay
// good, so that an upgrade ended half-way leaves both its manifests good.
// registeredText, the registered installation's manifest as it lies, stays
// good too if it is: runs that failed before their commit never push it out.
// False, with the registry's reason, when the value cannot be written.
bool store(const QByteArray &manifestText, const QByteArray &registeredText, QString *errorText);

// True when manifestText is exactly one of those last stored.
bool matches(const QByteArray &manifestText);

} // namespace ManifestSeal
