#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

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
    // For the installation in folder (a Windows path), whatever the registry
    // records now.
    explicit DeleteDirectoryThread(const QString &folder, QObject *parent = nullptr);

signals:
    // True when a folder was recorded and the deletion pass ran over it;
    // says nothing about what was left behind.
    void delStatusSignal(bool);

public slots:
    void doTheDeleteAction();

public:
    // Removes an installation that a new one in another folder has replaced:
    // as doTheDeleteAction, but the shortcuts and the uninstall entry, which
    // are the new installation's by now, stay. halfWay is called once half
    // the recorded files are gone. Run again after an interruption, it goes
    // on from where it was: the manifest goes last.
    void removeReplacedInstallation(const std::function<void()> &halfWay);

    // What the installation in localFolder wrote, as its manifest records
    // it; for one made before there were manifests, the embedded payload's
    // entries below the product's own subfolders, and its root files.
    static InstallManifest recordedItems(const QString &localFolder);

    // Removes the emptied installation folder and the parents that the
    // installation made, as its manifest (read before the removal) records;
    // without a manifest, every parent it leaves empty.
    static void removeInstallFolder(const QString &localFolder, const InstallManifest &manifest);

private:
    void uninstallDirectShowVCam();
    static bool unregister(const QString &library);
    void deletePluginDlls();
    bool deleteFilesAndFolders();
    void deleteInstalledItems(const WindowsPath &folder);
    static void deleteRecordedItems(const OpenFolder &folder, const InstallManifest &manifest,
                                    const std::function<void()> &halfWay = {});
    void deleteUninstallEntry();
    static bool removeEmptyLevel(const QString &localPath);

    WindowsPath installFolder() const;
    bool mayEnterInstallFolder() const;
    bool isUsableFolder() const;
    bool isInsideInstallFolder(const WindowsPath &folder, QString *relative) const;

    QStringList m_fileList;
    QStringList m_folderList;
    QString m_currentAppPath;
};
