// Finds the Velmora Data folders on the PSPs connected to this machine.
//
// A PSP in USB mode shows its memory stick as a FAT volume. Velmora keeps its files in one of
// three folders on it, depending on the firmware it was built for (VelmoraDataPaths). Because
// FAT ignores letter case, the folders may be named in any case ("psp/game/__sce__velmora/DATA");
// each part of the path is matched without regard to ASCII letter case, and the result names
// the folders as they are written on the volume.
//
// Volumes searched: every mount point of the mount table whose file-system type can hold a
// stick's files (not proc, tmpfs, network shares ...), and the folders one and two levels
// below each removable-media root (/media/LABEL, /media/USER/LABEL, /run/media/USER/LABEL),
// for volumes mounted in a namespace the table does not show. Nothing here throws: a folder
// that cannot be read is passed over.
//
//     for (const psp::VelmoraDataFolder& found : psp::FindVelmoraDataFolders())
//         if (found.ContactsFile) ... // *found.ContactsFile is the PSP's CONTACTS.XML
#pragma once

#include "psp/FileSystem.h"
#include "psp/MountTable.h"

#include <optional>
#include <string>
#include <vector>

namespace psp {

// One Velmora Data folder found on a volume.
struct VelmoraDataFolder {
    // The Data folder's full path, in the letter case of the volume, without a trailing '/'.
    std::string Path;
    // The root of the volume it lies on (a mount point or a folder below a media root).
    std::string VolumeRoot;
    // Which of VelmoraDataPaths() it matched, as written there.
    std::string Layout;
    // The CONTACTS.XML file in the Data folder (its name in any letter case), if one is there.
    std::optional<std::string> ContactsFile;

    bool operator==(const VelmoraDataFolder&) const = default;
};

// The three places of the Data folder below a PSP's root, in the order the save page names them:
// "PSP/GAME/__SCE__Velmora/Data", "PSP/GAME150/__SCE__Velmora/Data", "PSP/GAME303/Velmora/Data".
const std::vector<std::string>& VelmoraDataPaths();

// "/media" and "/run/media".
std::vector<std::string> DefaultRemovableMediaRoots();

// Every Velmora Data folder on the volumes of `mounts` and below `removableMediaRoots`, each
// folder once even when it is reached through several volume roots, sorted by Path. Several
// PSPs, or one PSP with Velmora in several places, give several entries; a PSP without Velmora
// gives none.
std::vector<VelmoraDataFolder> FindVelmoraDataFolders(const MountTable& mounts, const FileSystem& files,
                                                      const std::vector<std::string>& removableMediaRoots);

// The same on this machine: its mount table, its file system, the default media roots.
std::vector<VelmoraDataFolder> FindVelmoraDataFolders();

// The Data folders below one folder taken as a volume root (used by the search above; useful
// on its own for a folder that the user names).
std::vector<VelmoraDataFolder> FindVelmoraDataFoldersIn(const std::string& volumeRoot, const FileSystem& files);

} // namespace psp
