#include "platform/PathResolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FileManager.h"

namespace
{
// A listing read less than this long after its directory last changed may
// have missed an entry created in the same timestamp tick, so a miss in it
// reads the directory again (only for directories without a watch).
constexpr INT64 RACY_LISTING_NS = 2'000'000'000;

// Everything that can change which names a directory holds, or whether the
// directory itself is still the one at its path.
constexpr UINT32 WATCH_MASK = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                              IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;

char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void FoldInto(std::string_view name, std::string* pOut)
{
    pOut->assign(name);
    for (char& c : *pOut)
        c = FoldCase(c);
}

struct StringHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct DirNode;

struct DirEntry
{
    std::string name;
    bool fDirectory = false;
    std::unique_ptr<DirNode> pChild; // loaded on first descent
};

struct FoldSlot
{
    DirEntry* pPreferred = nullptr;
    UINT32 uiCount = 0;
};

struct DirStamp
{
    timespec mtime{};
    timespec ctime{};
    ino_t inode = 0;
    bool fValid = false;
};

struct DirNode
{
    ~DirNode();

    std::string hostPath;
    bool fLoaded = false;
    // The change-notification watch on this directory; without one (-1) a
    // miss falls back to comparing the directory's time stamps.
    int iWatch = -1;
    DirStamp stamp;
    INT64 llReadTimeNs = 0;
    std::unordered_map<std::string, std::unique_ptr<DirEntry>, StringHash, std::equal_to<>> byName;
    std::unordered_map<std::string, FoldSlot, StringHash, std::equal_to<>> byFolded;
};

// Declared before the tree so that it outlives the nodes that leave it.
int s_iNotifyFd = -1;
bool s_fNotifyUnavailable = false; // inotify_init1 failed: stamps only
bool s_fNotifyDisabled = false;    // the test switch
// Nodes by watch descriptor: two paths reaching one directory (a symbolic
// link) share its watch.
std::unordered_map<int, std::vector<DirNode*>> s_watchedNodes;

std::string s_gameDirectory; // empty: the current directory
// Absolute host paths the player named on the command line; only these
// exact names pass the refusal of absolute paths.
std::vector<std::string> s_playerPaths;
std::string s_rootPath;      // the host path the cached tree belongs to
std::unique_ptr<DirNode> s_pRoot;
UINT64 s_ullDirectoryReads = 0;

bool NotifyAvailable()
{
    if (s_fNotifyDisabled || s_fNotifyUnavailable)
        return false;
    if (s_iNotifyFd < 0)
    {
        s_iNotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        s_fNotifyUnavailable = s_iNotifyFd < 0;
    }
    return s_iNotifyFd >= 0;
}

// Adds the node's watch when it has none; a failure (watch limit reached)
// leaves the node on the stamp check.
void WatchNode(DirNode* pNode)
{
    if (pNode->iWatch >= 0 || !NotifyAvailable())
        return;
    int iWatch = inotify_add_watch(s_iNotifyFd, pNode->hostPath.c_str(), WATCH_MASK);
    if (iWatch < 0)
        return;
    pNode->iWatch = iWatch;
    s_watchedNodes[iWatch].push_back(pNode);
}

// Drops the node's watch; the kernel's watch goes with the last node using
// it unless the kernel has removed it already.
void UnwatchNode(DirNode* pNode, bool fKernelRemoved)
{
    if (pNode->iWatch < 0)
        return;
    auto it = s_watchedNodes.find(pNode->iWatch);
    pNode->iWatch = -1;
    if (it == s_watchedNodes.end())
        return;
    std::erase(it->second, pNode);
    if (!it->second.empty())
        return;
    if (!fKernelRemoved && s_iNotifyFd >= 0)
        inotify_rm_watch(s_iNotifyFd, it->first);
    s_watchedNodes.erase(it);
}

template <typename Visit> void ForEachNode(DirNode* pNode, const Visit& visit)
{
    visit(pNode);
    for (auto& [name, pEntry] : pNode->byName)
    {
        if (pEntry->pChild)
            ForEachNode(pEntry->pChild.get(), visit);
    }
}

// A directory replaced, removed or reached through a changed link: what is
// cached below it may belong to another directory now.
void ResetSubtree(DirNode* pNode)
{
    ForEachNode(pNode,
                [](DirNode* pEach)
                {
                    UnwatchNode(pEach, false);
                    pEach->fLoaded = false;
                });
}

// Closing the descriptor removes every watch and every queued event.
void CloseNotify()
{
    if (s_iNotifyFd >= 0)
        close(s_iNotifyFd);
    s_iNotifyFd = -1;
    s_watchedNodes.clear();
    if (s_pRoot)
        ForEachNode(s_pRoot.get(),
                    [](DirNode* pEach)
                    {
                        pEach->iWatch = -1;
                        pEach->fLoaded = false;
                    });
}

INT64 ToNs(const timespec& ts)
{
    return static_cast<INT64>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

INT64 NowRealNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ToNs(ts);
}

bool ReadStamp(const std::string& path, DirStamp* pStamp)
{
    struct stat st
    {
    };
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        *pStamp = DirStamp{};
        return false;
    }
    pStamp->mtime = st.st_mtim;
    pStamp->ctime = st.st_ctim;
    pStamp->inode = st.st_ino;
    pStamp->fValid = true;
    return true;
}

bool SameStamp(const DirStamp& a, const DirStamp& b)
{
    return a.fValid == b.fValid && a.inode == b.inode && ToNs(a.mtime) == ToNs(b.mtime) &&
           ToNs(a.ctime) == ToNs(b.ctime);
}

std::string JoinHostPath(const std::string& directory, std::string_view name)
{
    std::string path = directory;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool IsDirectoryEntry(int dirFd, const dirent* pEntry)
{
    if (pEntry->d_type == DT_DIR)
        return true;
    if (pEntry->d_type != DT_LNK && pEntry->d_type != DT_UNKNOWN)
        return false;
    struct stat st
    {
    };
    return fstatat(dirFd, pEntry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Every name of a host directory with its directory bit; false when the
// directory cannot be read.
bool ReadHostDirectory(const std::string& path, std::vector<std::pair<std::string, bool>>* pOut)
{
    pOut->clear();
    DIR* pDir = opendir(path.c_str());
    if (pDir == nullptr)
        return false;
    ++s_ullDirectoryReads;
    while (const dirent* pEntry = readdir(pDir))
    {
        std::string_view name = pEntry->d_name;
        if (name == "." || name == "..")
            continue;
        pOut->emplace_back(std::string(name), IsDirectoryEntry(dirfd(pDir), pEntry));
    }
    closedir(pDir);
    return true;
}

void AddToFoldIndex(DirNode* pNode, DirEntry* pEntry)
{
    std::string folded;
    FoldInto(pEntry->name, &folded);
    FoldSlot& slot = pNode->byFolded[folded];
    // Among names that differ only in case, the smallest wins, so the choice
    // does not depend on the order the system lists them in.
    if (slot.pPreferred == nullptr || pEntry->name < slot.pPreferred->name)
        slot.pPreferred = pEntry;
    ++slot.uiCount;
}

void RemoveFromFoldIndex(DirNode* pNode, DirEntry* pEntry)
{
    std::string folded;
    FoldInto(pEntry->name, &folded);
    auto it = pNode->byFolded.find(folded);
    if (it == pNode->byFolded.end())
        return;
    if (--it->second.uiCount == 0)
    {
        pNode->byFolded.erase(it);
        return;
    }
    if (it->second.pPreferred != pEntry)
        return;
    // A rare case twin remains: find it.
    it->second.pPreferred = nullptr;
    std::string otherFolded;
    for (auto& [name, pOther] : pNode->byName)
    {
        if (pOther.get() == pEntry)
            continue;
        FoldInto(name, &otherFolded);
        if (otherFolded == folded &&
            (it->second.pPreferred == nullptr || name < it->second.pPreferred->name))
            it->second.pPreferred = pOther.get();
    }
}

DirNode::~DirNode()
{
    UnwatchNode(this, false);
}

// Whether a named change is one the listing already shows (the file
// manager notes its own creates and deletes), so no read is needed.
bool ListingShowsChange(const DirNode* pNode, const inotify_event& event, std::string_view name)
{
    auto it = pNode->byName.find(name);
    bool fListed = it != pNode->byName.end();
    if (event.mask & (IN_CREATE | IN_MOVED_TO))
        return fListed && it->second->fDirectory == ((event.mask & IN_ISDIR) != 0);
    return !fListed; // IN_DELETE, IN_MOVED_FROM
}

void HandleEvent(DirNode* pNode, const inotify_event& event, std::string_view name)
{
    if (event.mask & IN_IGNORED)
    {
        UnwatchNode(pNode, true);
        pNode->fLoaded = false;
        return;
    }
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF))
    {
        // A moved directory keeps its watch at its new place: let it go,
        // and watch whatever the path names when it is next read.
        ResetSubtree(pNode);
        return;
    }
    if (name.empty())
    {
        if (event.mask & IN_ATTRIB) // the directory's own mode may hide it now
            pNode->fLoaded = false;
        return;
    }
    if (!(event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)))
        return; // a named IN_ATTRIB: an entry's mode leaves the names as they are
    auto it = pNode->byName.find(name);
    if (it != pNode->byName.end() && it->second->pChild)
        ResetSubtree(it->second->pChild.get());
    if (pNode->fLoaded && !ListingShowsChange(pNode, event, name))
        pNode->fLoaded = false;
}

void DispatchEvent(const inotify_event& event, std::string_view name)
{
    auto it = s_watchedNodes.find(event.wd);
    if (it == s_watchedNodes.end())
        return; // a watch already let go
    // Handling may let the watch go, which changes the list.
    std::vector<DirNode*> nodes = it->second;
    for (DirNode* pNode : nodes)
        HandleEvent(pNode, event, name);
}

// Applies every change reported since the last lookup. After a queue
// overflow nothing is known: every listing and watch starts again.
void DrainNotifyEvents()
{
    if (s_iNotifyFd < 0)
        return;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;)
    {
        ssize_t got = read(s_iNotifyFd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return; // EAGAIN: nothing pending
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= got;)
        {
            inotify_event event{};
            std::memcpy(&event, buffer + offset, sizeof(event));
            const char* pName = buffer + offset + sizeof(event);
            size_t nameLength =
                std::min<size_t>(event.len, static_cast<size_t>(got - offset) - sizeof(event));
            offset += static_cast<ssize_t>(sizeof(event) + event.len);
            if (event.mask & IN_Q_OVERFLOW)
            {
                CloseNotify();
                return;
            }
            DispatchEvent(event, std::string_view(pName, strnlen(pName, nameLength)));
        }
    }
}

void LoadNode(DirNode* pNode)
{
    // Watch before reading, so that no change falls between the two.
    WatchNode(pNode);
    DirStamp stamp;
    ReadStamp(pNode->hostPath, &stamp);
    std::vector<std::pair<std::string, bool>> names;
    bool fRead = stamp.fValid && ReadHostDirectory(pNode->hostPath, &names);

    auto oldByName = std::move(pNode->byName);
    pNode->byName.clear();
    pNode->byFolded.clear();
    if (fRead)
    {
        for (auto& [name, fDirectory] : names)
        {
            auto pEntry = std::make_unique<DirEntry>();
            pEntry->name = name;
            pEntry->fDirectory = fDirectory;
            // Keep what is known below a directory that is still there.
            auto old = oldByName.find(name);
            if (fDirectory && old != oldByName.end() && old->second->fDirectory)
                pEntry->pChild = std::move(old->second->pChild);
            DirEntry* pRaw = pEntry.get();
            pNode->byName.emplace(name, std::move(pEntry));
            AddToFoldIndex(pNode, pRaw);
        }
    }
    pNode->stamp = stamp;
    pNode->llReadTimeNs = NowRealNs();
    pNode->fLoaded = true;
}

// True when a miss in this listing is worth a second look at the disk.
bool ListingMayBeStale(DirNode* pNode)
{
    DirStamp now;
    ReadStamp(pNode->hostPath, &now);
    if (!SameStamp(now, pNode->stamp))
        return true;
    return now.fValid && pNode->llReadTimeNs - ToNs(now.mtime) < RACY_LISTING_NS;
}

DirEntry* FindInNode(DirNode* pNode, std::string_view name)
{
    auto exact = pNode->byName.find(name);
    if (exact != pNode->byName.end())
        return exact->second.get();
    static std::string s_folded;
    FoldInto(name, &s_folded);
    auto folded = pNode->byFolded.find(s_folded);
    return folded == pNode->byFolded.end() ? nullptr : folded->second.pPreferred;
}

DirEntry* FindEntry(DirNode* pNode, std::string_view name)
{
    if (!pNode->fLoaded)
        LoadNode(pNode);
    if (DirEntry* pEntry = FindInNode(pNode, name))
        return pEntry;
    // A watched listing is exact: any change would have dropped it.
    if (pNode->iWatch >= 0 || !ListingMayBeStale(pNode))
        return nullptr;
    LoadNode(pNode);
    return FindInNode(pNode, name);
}

DirNode* ChildNode(DirNode* pParent, DirEntry* pEntry)
{
    if (!pEntry->pChild)
    {
        pEntry->pChild = std::make_unique<DirNode>();
        pEntry->pChild->hostPath = JoinHostPath(pParent->hostPath, pEntry->name);
    }
    return pEntry->pChild.get();
}

std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
        return ".";
    return buffer;
}

DirNode* RootNode()
{
    const std::string& root = GameDirectoryHostPath();
    if (!s_pRoot || s_rootPath != root)
    {
        s_rootPath = root;
        s_pRoot = std::make_unique<DirNode>();
        s_pRoot->hostPath = root;
    }
    return s_pRoot.get();
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Splits a game path into its components with "." and ".." applied; false
// when the path is absolute or climbs above its base.
bool SplitGamePath(const char* zPath, std::vector<std::string_view>* pComponents)
{
    pComponents->clear();
    if (zPath == nullptr)
        return false;
    std::string_view path = zPath;
    if (!path.empty() && IsSeparator(path[0]))
        return false;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return false;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        std::string_view component = path.substr(start, end - start);
        if (component == "..")
        {
            if (pComponents->empty())
                return false;
            pComponents->pop_back();
        }
        else if (!component.empty() && component != ".")
            pComponents->push_back(component);
        start = end + 1;
    }
    return true;
}

bool IsPlayerHostPath(const char* zPath)
{
    return !s_playerPaths.empty() && zPath[0] == '/' &&
           std::find(s_playerPaths.begin(), s_playerPaths.end(), zPath) != s_playerPaths.end();
}

// A path the player named is taken as it is, outside the cache.
GamePathKind LookupPlayerHostPath(const char* zPath, std::string* pHostPath, bool fForCreate)
{
    struct stat info
    {
    };
    if (stat(zPath, &info) != 0)
    {
        if (fForCreate && pHostPath)
            *pHostPath = zPath;
        return GamePathKind::Missing;
    }
    if (pHostPath)
        *pHostPath = zPath;
    return S_ISDIR(info.st_mode) ? GamePathKind::Directory : GamePathKind::File;
}

// Walks the cached tree. With pHostPath, builds the host path; with
// fForCreate, a missing last component is taken as given.
GamePathKind Walk(const char* zPath, std::string* pHostPath, bool fForCreate)
{
    static std::vector<std::string_view> s_components;
    if (pHostPath)
        pHostPath->clear();
    DrainNotifyEvents();
    if (zPath && IsPlayerHostPath(zPath))
        return LookupPlayerHostPath(zPath, pHostPath, fForCreate);
    if (!SplitGamePath(zPath, &s_components))
        return GamePathKind::Refused;
    DirNode* pNode = RootNode();
    if (s_components.empty())
    {
        if (pHostPath)
            *pHostPath = pNode->hostPath;
        return GamePathKind::Directory;
    }
    for (size_t i = 0; i < s_components.size(); ++i)
    {
        bool fLast = i + 1 == s_components.size();
        DirEntry* pEntry = FindEntry(pNode, s_components[i]);
        if (pEntry == nullptr)
        {
            if (fForCreate && fLast && pHostPath)
                *pHostPath = JoinHostPath(pNode->hostPath, s_components[i]);
            return GamePathKind::Missing;
        }
        if (fLast)
        {
            if (pHostPath)
                *pHostPath = JoinHostPath(pNode->hostPath, pEntry->name);
            return pEntry->fDirectory ? GamePathKind::Directory : GamePathKind::File;
        }
        if (!pEntry->fDirectory)
            return GamePathKind::Missing;
        pNode = ChildNode(pNode, pEntry);
    }
    return GamePathKind::Missing;
}

// The cached node of a host directory below the root, or null when it (or
// a directory above it) has not been read.
DirNode* CachedNodeOf(const std::string& hostDirectory)
{
    if (!s_pRoot)
        return nullptr;
    if (hostDirectory == s_rootPath)
        return s_pRoot.get();
    std::string prefix = JoinHostPath(s_rootPath, "");
    if (hostDirectory.compare(0, prefix.size(), prefix) != 0)
        return nullptr;
    DirNode* pNode = s_pRoot.get();
    std::string_view rest = std::string_view(hostDirectory).substr(prefix.size());
    while (!rest.empty())
    {
        size_t slash = rest.find('/');
        std::string_view name = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (name.empty())
            continue;
        if (!pNode->fLoaded)
            return nullptr;
        auto it = pNode->byName.find(name);
        if (it == pNode->byName.end() || !it->second->pChild)
            return nullptr;
        pNode = it->second->pChild.get();
    }
    return pNode;
}

void SplitHostPath(const std::string& hostPath, std::string* pDirectory, std::string* pName)
{
    size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos)
    {
        *pDirectory = std::string(1, '.');
        *pName = hostPath;
        return;
    }
    *pDirectory = slash == 0 ? std::string("/") : hostPath.substr(0, slash);
    *pName = hostPath.substr(slash + 1);
}
} // namespace

void SetGameDirectory(const char* zDirectory)
{
    if (zDirectory == nullptr || zDirectory[0] == '\0')
        s_gameDirectory.clear();
    else
    {
        s_gameDirectory = zDirectory;
        if (s_gameDirectory[0] != '/')
            s_gameDirectory = JoinHostPath(CurrentDirectory(), s_gameDirectory);
        while (s_gameDirectory.size() > 1 && s_gameDirectory.back() == '/')
            s_gameDirectory.pop_back();
    }
    ClearGamePathCache();
}

const char* GetGameDirectory()
{
    return GameDirectoryHostPath().c_str();
}

const std::string& GameDirectoryHostPath()
{
    if (!s_gameDirectory.empty())
        return s_gameDirectory;
    static std::string s_current;
    s_current = CurrentDirectory();
    return s_current;
}

GamePathKind LookupGamePath(const char* zGamePath)
{
    return Walk(zGamePath, nullptr, false);
}

GamePathKind ResolveExistingGamePath(const char* zGamePath, std::string* pHostPath)
{
    GamePathKind kind = Walk(zGamePath, pHostPath, false);
    if (kind != GamePathKind::File && kind != GamePathKind::Directory)
        pHostPath->clear();
    return kind;
}

bool ResolveGamePathForCreate(const char* zGamePath, std::string* pHostPath)
{
    GamePathKind kind = Walk(zGamePath, pHostPath, true);
    if (kind == GamePathKind::Refused || pHostPath->empty())
        return false;
    // The game directory itself cannot be created.
    return kind != GamePathKind::Directory || *pHostPath != GameDirectoryHostPath();
}

bool ResolvePathBelowDirectory(const std::string& baseDirectory, const char* zRelativePath,
                               std::string* pHostPath)
{
    std::vector<std::string_view> components;
    pHostPath->clear();
    if (!SplitGamePath(zRelativePath, &components))
        return false;
    std::string current = baseDirectory.empty() ? std::string(".") : baseDirectory;
    std::vector<std::pair<std::string, bool>> names;
    std::string folded, candidateFolded;
    for (size_t i = 0; i < components.size(); ++i)
    {
        if (!ReadHostDirectory(current, &names))
            return false;
        const std::pair<std::string, bool>* pMatch = nullptr;
        FoldInto(components[i], &folded);
        for (const auto& candidate : names)
        {
            if (candidate.first == components[i])
            {
                pMatch = &candidate;
                break;
            }
            FoldInto(candidate.first, &candidateFolded);
            if (candidateFolded == folded && (pMatch == nullptr || candidate.first < pMatch->first))
                pMatch = &candidate;
        }
        if (pMatch == nullptr || (i + 1 < components.size() && !pMatch->second))
            return false;
        current = JoinHostPath(current, pMatch->first);
    }
    *pHostPath = current;
    return true;
}

void NoteHostPathCreated(const std::string& hostPath, bool fDirectory)
{
    std::string directory, name;
    SplitHostPath(hostPath, &directory, &name);
    DirNode* pNode = CachedNodeOf(directory);
    if (pNode == nullptr || !pNode->fLoaded || name.empty())
        return;
    auto it = pNode->byName.find(name);
    if (it != pNode->byName.end())
    {
        if (it->second->fDirectory != fDirectory)
            it->second->pChild.reset();
        it->second->fDirectory = fDirectory;
        return;
    }
    auto pEntry = std::make_unique<DirEntry>();
    pEntry->name = name;
    pEntry->fDirectory = fDirectory;
    DirEntry* pRaw = pEntry.get();
    pNode->byName.emplace(name, std::move(pEntry));
    AddToFoldIndex(pNode, pRaw);
}

void NoteHostPathRemoved(const std::string& hostPath)
{
    std::string directory, name;
    SplitHostPath(hostPath, &directory, &name);
    DirNode* pNode = CachedNodeOf(directory);
    if (pNode == nullptr || !pNode->fLoaded)
        return;
    auto it = pNode->byName.find(name);
    if (it == pNode->byName.end())
        return;
    RemoveFromFoldIndex(pNode, it->second.get());
    pNode->byName.erase(it);
}

void ForgetHostDirectory(const std::string& hostDirectory)
{
    if (DirNode* pNode = CachedNodeOf(hostDirectory))
        pNode->fLoaded = false;
}

void AllowPlayerHostPath(const char* zAbsolutePath)
{
    if (zAbsolutePath && zAbsolutePath[0] == '/' && !IsPlayerHostPath(zAbsolutePath))
        s_playerPaths.emplace_back(zAbsolutePath);
}

void ForgetPlayerHostPaths()
{
    s_playerPaths.clear();
}

void ClearGamePathCache()
{
    CloseNotify();
    s_pRoot.reset();
    s_rootPath.clear();
    s_fNotifyUnavailable = false;
}

void SetGamePathChangeNotification(bool fEnabled)
{
    s_fNotifyDisabled = !fEnabled;
    CloseNotify();
}

UINT32 GamePathCacheWatchCount()
{
    return static_cast<UINT32>(s_watchedNodes.size());
}

bool MatchFileNamePattern(const char* zPattern, const char* zName)
{
    const char* pPattern = zPattern;
    const char* pName = zName;
    const char* pStar = nullptr;
    const char* pStarName = nullptr;
    while (*pName != '\0')
    {
        if (*pPattern == '*')
        {
            pStar = pPattern++;
            pStarName = pName;
        }
        else if (*pPattern != '\0' && (*pPattern == '?' || FoldCase(*pPattern) == FoldCase(*pName)))
        {
            ++pPattern;
            ++pName;
        }
        else if (pStar != nullptr)
        {
            pPattern = pStar + 1;
            pName = ++pStarName;
        }
        else
            return false;
    }
    while (*pPattern == '*')
        ++pPattern;
    return *pPattern == '\0';
}

UINT64 GamePathCacheDirectoryReads()
{
    return s_ullDirectoryReads;
}
