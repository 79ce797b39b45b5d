#include "engine/RootCheck.h"

#include "app/FileSystemObject.h"
#include "app/MountTable.h"
#include "app/RuntimeError.h"
#include "app/mdlFileControl.h"

namespace {

const char* const CrLf = "\r\n";

// The folder a removable drive or a hand-made mount is mounted on, when
// `path` lies at or below one: the first level below /media/USER,
// /run/media/USER or /mnt. Empty for any other path.
std::string DriveMountFolder(const std::string& path) {
    const auto levelsBelow = [&path](const std::string& base, std::size_t levels) -> std::string {
        if (path.compare(0, base.size(), base) != 0) return {};
        std::size_t end = base.size();
        for (std::size_t level = 0; level < levels; ++level) {
            if (end >= path.size()) return {};
            const std::size_t cut = path.find(PathSeparator, end);
            end = cut == std::string::npos ? path.size() : cut + 1;
        }
        return path.substr(0, end > 0 && path[end - 1] == PathSeparator ? end - 1 : end);
    };
    for (const char* base : {"/media/", "/run/media/"}) {
        if (std::string folder = levelsBelow(base, 2); !folder.empty()) return folder;
    }
    return levelsBelow("/mnt/", 1);
}

}  // namespace

RootCheck RootCheck::Of(const RunOptions& options) {
    RootCheck check;
    if (options.source.empty() || options.destination.empty()) {
        check.Refuse(Refusal::NoFolder, "コピー元とコピー先のフォルダを指定してください。");
        return check;
    }
    const FileSystemObject fso;
    RunRoots& roots = check.roots_;
    try {
        roots.source = fso.AbsolutePath(options.source);
        roots.destination = fso.AbsolutePath(options.destination);
    } catch (const RuntimeError&) {
        check.Refuse(Refusal::BadName, "コピー元またはコピー先のフォルダ名が正しくありません。");
        return check;
    }
    const EntryStatus from = fso.Probe(roots.source);
    const EntryStatus to = fso.Probe(roots.destination);
    if (to.IsFolderLike()) {
        roots.destIdentity = FolderIdentity{to.device, to.inode};
        roots.hasDestIdentity = true;
    }
    const bool sameFolder = roots.source == roots.destination ||
                            (from.IsFolderLike() && roots.hasDestIdentity && from.device == to.device &&
                             from.inode == to.inode);
    if (sameFolder) {
        check.Refuse(Refusal::SameFolder, "コピー元とコピー先が同じフォルダです。");
        return check;
    }
    check.CheckSource(options, from);
    return check;
}

void RootCheck::CheckSource(const RunOptions& options, const EntryStatus& from) {
    const std::string action = options.check ? "照合" : options.mirror ? "同期" : "コピー";
    if (!from.IsFolderLike()) {
        // A copy from a missing source walks nothing; a mirror would empty
        // the destination, and a check would find an empty walk all equal.
        if (!options.mirror && !options.check) return;
        const bool missing = from.IsAbsent() || (from.IsLink() && from.target == EntryKind::Absent);
        if (missing) {
            Refuse(Refusal::SourceMissing, "コピー元のフォルダが見つからないため、" + action + "を行いませんでした。");
        } else {
            Refuse(Refusal::SourceUnknown, "コピー元のフォルダを確認できないため、" + action + "を行いませんでした。");
        }
        return;
    }
    // The walk would reach the source's own files as destination entries and
    // write over them (or, mirroring, remove them).
    const std::string& source = roots_.source;
    const std::string& destination = roots_.destination;
    const std::string inside = "コピー元がコピー先のフォルダの中にあるため、" + action + "を行いませんでした。" + CrLf +
                               "ｺﾋﾟｰ元[" + ShownText(source) + "]" + CrLf + "ｺﾋﾟｰ先[" + ShownText(destination) + "]";
    if (destination == PathSeparatorText || source.compare(0, destination.size() + 1, destination + PathSeparator) == 0) {
        Refuse(Refusal::SourceInside, inside);
        return;
    }
    CheckDrive();
    if (Refused() || !roots_.hasDestIdentity) return;
    // Another spelling of the same place (a link, a bind mount): compare
    // folder identities, not texts.
    try {
        if (FileSystemObject().LiesBelow(source, roots_.destIdentity)) Refuse(Refusal::SourceInside, inside);
    } catch (const RuntimeError&) {
        Refuse(Refusal::Unverifiable,
               "コピー元とコピー先のフォルダの関係を確認できないため、" + action + "を行いませんでした。");
    }
}

// A drive that is not plugged in leaves its mount folder empty on the system
// disk: a backup there would fill the wrong disk, making every missing
// folder on the way, and report success.
void RootCheck::CheckDrive() {
    const std::string& destination = roots_.destination;
    const std::string drive = DriveMountFolder(destination);
    if (drive.empty() || MountTable::IsMountPoint(drive)) return;
    Refuse(Refusal::DriveMissing, std::string("ドライブが接続されていません") + CrLf + "ｺﾋﾟｰ先[" + ShownText(destination) + "]");
}

void RootCheck::Refuse(Refusal refusal, const std::string& text) {
    refusal_ = refusal;
    text_ = text;
}
