#include "engine/RootCheck.h"

#include "app/FileSystemObject.h"
#include "app/RuntimeError.h"
#include "app/mdlFileControl.h"

namespace {

const char* const CrLf = "\r\n";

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
    const std::string action = options.mirror ? "同期" : "コピー";
    if (!from.IsFolderLike()) {
        // A copy from a missing source walks nothing; a mirror would empty the destination.
        if (!options.mirror) return;
        const bool missing = from.IsAbsent() || (from.IsLink() && from.target == EntryKind::Absent);
        if (missing) {
            Refuse(Refusal::SourceMissing, "コピー元のフォルダが見つからないため、同期を行いませんでした。");
        } else {
            Refuse(Refusal::SourceUnknown, "コピー元のフォルダを確認できないため、同期を行いませんでした。");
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
    if (!roots_.hasDestIdentity) return;
    // Another spelling of the same place (a link, a bind mount): compare
    // folder identities, not texts.
    try {
        if (FileSystemObject().LiesBelow(source, roots_.destIdentity)) Refuse(Refusal::SourceInside, inside);
    } catch (const RuntimeError&) {
        Refuse(Refusal::Unverifiable,
               "コピー元とコピー先のフォルダの関係を確認できないため、" + action + "を行いませんでした。");
    }
}

void RootCheck::Refuse(Refusal refusal, const std::string& text) {
    refusal_ = refusal;
    text_ = text;
}
