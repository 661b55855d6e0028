#pragma once

#include <QObject>
#include <QStringList>

class InstallManifest;
class OpenFolder;
class WindowsPath;

// Removes the installation that the uninstall entry records: unregisters its
// virtual camera, deletes the per-user data folder, the plug-in files it
// listed, its folders, root files and shortcuts, then the entry itself.
//
// Despite the name nothing here runs a thread: doTheDeleteAction works on the
// caller's thread and has emitted delStatusSignal by the time it returns.
class DeleteDirectoryThread : public QObject
{
    Q_OBJECT

public:
    // Reads the recorded installation folder once; a later registry change
    // does not affect this removal.
    explicit DeleteDirectoryThread(QObject *parent = nullptr);

signals:
    // True when a folder was recorded and the deletion pass ran over it;
    // says nothing about what was left behind.
    void delStatusSignal(bool);

public slots:
    void doTheDeleteAction();

public:
    // Removes the emptied installation folder and the parents that the
    // installation made, as its manifest (read before the removal) records;
    // without a manifest, every parent it leaves empty.
    static void removeInstallFolder(const QString &localFolder, const InstallManifest &manifest);

private:
    void uninstallDirectShowVCam();
    void deletePluginDlls();
    bool deleteFilesAndFolders();
    void deleteInstalledItems(const WindowsPath &folder);
    InstallManifest recordedItems(const QString &localFolder) const;
    static void deleteRecordedItems(const OpenFolder &folder, const InstallManifest &manifest);
    void deleteUninstallEntry();

    WindowsPath installFolder() const;
    bool mayEnterInstallFolder() const;
    bool isUsableFolder() const;
    bool isInsideInstallFolder(const WindowsPath &folder, QString *relative) const;

    QStringList m_fileList;
    QStringList m_folderList;
    QString m_currentAppPath;
};
