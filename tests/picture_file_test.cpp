// Where the picture write puts its bytes: through links, into devices and
// FIFOs, never over what the user pointed at, and with the usual modes.
#include "picture/picture_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "renderer_process.h"
#include "throw_message.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using ::testing::Ne;
using ::testing::Property;

// Differs from bytes_ in length and content, so a file still holding it was not touched. tree()
// shows it as the text "earlier".
const std::vector<std::uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// Follows links, so slurping a link gives its target's bytes. A file that cannot be opened reads
// as empty, just like an empty one; comparisons therefore need a non-empty expectation to prove
// anything.
std::vector<std::uint8_t> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the file or truncates an existing one. The stream is a temporary, closed at the end of
// the statement, so the bytes are in the file before the caller goes on.
void put(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// lstat reports on a link itself, not on what it points to, which is how the tests tell a
// surviving link from a replaced one. If the call fails, the zeroed struct gives mode 0, which
// matches none of the S_IS… checks.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode;
}

class PictureFile : public kestrune::test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // 7 is odd, so i * 7 modulo 256 passes through all 256 byte values before repeating, zero
        // and line ends included.
        for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<std::uint8_t>(i * 7);
    }

    // Every entry below the folder: files with their bytes, links with what
    // they point to, folders and other kinds by kind.
    std::map<std::string, std::string> tree() const {
        std::map<std::string, std::string> entries;
        // The iterator does not descend into linked folders by default, so a link to a folder is
        // one entry and cannot list its contents twice.
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            const std::string name = e.path().lexically_relative(dir_).string();
            // Has to come before the regular-file test, which follows links and would report a
            // link to a file as the file itself.
            if (e.is_symlink()) {
                entries[name] = "-> " + fs::read_symlink(e.path()).string();
            } else if (e.is_regular_file()) {
                const auto bytes = slurp(e.path());
                // The picture collapses to a short tag, so expected trees can be written by hand
                // and a mismatch prints readably.
                entries[name] = bytes == bytes_ ? "<picture>" : std::string(bytes.begin(), bytes.end());
            } else {
                entries[name] = e.is_directory() ? "<folder>" : "<other>";
            }
        }
        return entries;
    }

    // Larger than the usual 64 KiB a Linux pipe holds, so a write into a FIFO cannot complete
    // unless a reader keeps draining it.
    std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(100000);
};

struct LinkCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link -> what it points to
    std::vector<const char*> files;                          // holding kEarlier; "x/" a folder
    const char* written;                                     // the path given to the write
    const char* holder;  // where the bytes land; nullptr: a creation error
};

// clang-format off
const LinkCase kLinkCases[] = {
    {"new file", {}, {}, "new.bmp", "new.bmp"},
    {"existing file", {}, {"a.bmp"}, "a.bmp", "a.bmp"},
    {"link in the same folder", {{"l.bmp", "a.bmp"}}, {"a.bmp"}, "l.bmp", "a.bmp"},
    {"link into another folder", {{"l.bmp", "other/a.bmp"}}, {"other/", "other/a.bmp"}, "l.bmp", "other/a.bmp"},
    {"link resolved from its own folder", {{"other/l.bmp", "../a.bmp"}}, {"other/", "a.bmp"}, "other/l.bmp", "a.bmp"},
    {"chain of links", {{"l1", "l2"}, {"l2", "other/l3"}, {"other/l3", "../a.bmp"}}, {"other/", "a.bmp"}, "l1", "a.bmp"},
    {"dangling link", {{"l.bmp", "new.bmp"}}, {}, "l.bmp", "new.bmp"},
    {"dangling chain", {{"l.bmp", "other/l2"}, {"other/l2", "new.bmp"}}, {"other/"}, "l.bmp", "other/new.bmp"},
    {"dangling into a missing folder", {{"l.bmp", "missing/new.bmp"}}, {}, "l.bmp", nullptr},
    {"links in a loop", {{"l1", "l2"}, {"l2", "l1"}}, {}, "l1", nullptr},
    {"folder", {}, {"adir/"}, "adir", nullptr},
    {"link to a folder", {{"l", "adir"}}, {"adir/"}, "l", nullptr},
    {"missing folder", {}, {}, "missing/x.bmp", nullptr},
};
// clang-format on

TEST_F(PictureFile, LinksAreFollowedAndStayLinks) {
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, since the cases reuse names such as l.bmp and
        // a.bmp.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Folders and files come before the links, because a link such as other/l.bmp needs its
        // folder to exist. Within a case the list order matters too: "other/" stands ahead of
        // "other/a.bmp".
        for (const char* f : c.files) {
            if (std::string(f).back() == '/') {
                fs::create_directories(dir_ / f);
            } else {
                put(dir_ / f, kEarlier);
            }
        }
        // The target is stored as given, relative, and the system resolves it from the link's own
        // folder: other/l.bmp -> ../a.bmp reaches a.bmp in dir_.
        for (const auto& [link, to] : c.links) fs::create_symlink(to, dir_ / link);
        // Taken before the write, so a single entry may differ afterwards. For the dangling link,
        // {l.bmp: "-> new.bmp"} gains new.bmp: "<picture>" and the link's entry stays as it was.
        auto expected = tree();
        const std::string path = (dir_ / c.written).string();
        if (c.holder) {
            writeFileAtomically(path, bytes_);
            expected[c.holder] = "<picture>";
        } else {
            // The error must name the path the caller gave, not the link's target. The error
            // number differs with the cause (a loop, a folder, a missing folder), so it is only
            // required to be set.
            EXPECT_THROW_MESSAGE(writeFileAtomically(path, bytes_), EFCreateError,
                                 "ファイル " + path + " を作成できません",
                                 Property("path", &FileError::path, path),
                                 Property("errorNumber", &FileError::errorNumber, Ne(0)));
        }
        EXPECT_EQ(tree(), expected);  // links intact, earlier files kept, no temporaries
    }
}

TEST_F(PictureFile, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode) {
    // With 027 a new file gets 0666 & ~027 = 0640. The existing file's 0604 lets others read, a
    // bit this umask removes, so it can only survive if the mode is carried over deliberately. The
    // umask belongs to the whole process and is put back before the checks.
    const mode_t saved = ::umask(027);
    const fs::path fresh = dir_ / "new.bmp", kept = dir_ / "kept.bmp", link = dir_ / "link.bmp";
    put(kept, kEarlier);
    ::chmod(kept.c_str(), 0604);
    fs::create_symlink("kept.bmp", link);
    writeFileAtomically(fresh.string(), bytes_);
    writeFileAtomically(link.string(), bytes_);
    ::umask(saved);
    EXPECT_EQ(modeOf(fresh) & 07777, 0640u);
    EXPECT_EQ(modeOf(kept) & 07777, 0604u);
    EXPECT_TRUE(S_ISLNK(modeOf(link)));
    EXPECT_EQ(slurp(kept), bytes_);
}

// A child process that copies the FIFO into a file, as `cat fifo > file` would.
pid_t readerOf(const fs::path& fifo, const fs::path& into) {
    // The parent gets the child's pid and has to wait for it. The child leaves through _exit, so
    // it never returns into the test framework or runs the parent's exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);  // never outlive a test that went wrong
        // Opening a FIFO for reading blocks until a writer opens it, so it does not matter whether
        // the parent or the child gets there first.
        const int in = ::open(fifo.c_str(), O_RDONLY);
        const int out = ::open(into.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char buffer[4096];
        ssize_t n = 0;
        // read returns 0 once the last writer has closed the FIFO, which ends the copy with status
        // 0; a read error gives -1 and status 1.
        while ((n = ::read(in, buffer, sizeof buffer)) > 0) {
            if (::write(out, buffer, static_cast<std::size_t>(n)) != n) ::_exit(1);
        }
        ::_exit(n == 0 ? 0 : 1);
    }
    return child;
}

TEST_F(PictureFile, FifoIsWrittenInPlaceForItsReader) {
    const fs::path fifo = dir_ / "fifo", received = dir_ / "received";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("fifo", dir_ / "link");
    const pid_t reader = readerOf(fifo, received);
    ASSERT_GT(reader, 0);
    writeFileAtomically((dir_ / "link").string(), bytes_);
    int status = 0;
    ::waitpid(reader, &status, 0);
    // A reader killed by its alarm did not exit normally, so WIFEXITED is tested before the status
    // is looked at.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(slurp(received), bytes_);
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
}

TEST_F(PictureFile, AReaderThatGoesAwayIsAWriteErrorNotASignal) {
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The child takes at most 10 of the 100000 bytes. The rest does not fit in the pipe's buffer,
    // so the writer is still writing when the last reader closes and gets EPIPE.
    const pid_t reader = ::fork();
    if (reader == 0) {  // reads a little and leaves
        ::alarm(60);
        char buffer[10];
        ::_exit(::read(::open(fifo.c_str(), O_RDONLY), buffer, sizeof buffer) > 0 ? 0 : 1);
    }
    EXPECT_THROW_MESSAGE(writeFileAtomically(fifo.string(), bytes_), EWriteError,
                         "ストリームへの書き込みエラー",
                         Property("errorNumber", &FileError::errorNumber, EPIPE));
    ::waitpid(reader, nullptr, 0);
    // A SIGPIPE that is merely blocked during the write would stay pending and strike once
    // unblocked, so none may be left over.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

// /dev/stdout and its kin name a descriptor: its file is written through,
// after what it holds, never replaced.
TEST_F(PictureFile, NamesOfOpenDescriptorsAreWrittenThrough) {
    for (const std::string prefix : {"/proc/self/fd/", "/dev/fd/"}) {
        const fs::path log = dir_ / "log";
        put(log, kEarlier);
        const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        // The inode is compared as well as the bytes: a replacement holding the same 7 + 100000
        // bytes would pass the content check alone.
        struct stat before {};
        ::fstat(fd, &before);
        writeFileAtomically(prefix + std::to_string(fd), bytes_);
        ::close(fd);
        std::vector<std::uint8_t> expected = kEarlier;
        expected.insert(expected.end(), bytes_.begin(), bytes_.end());
        EXPECT_EQ(slurp(log), expected) << prefix;
        struct stat after {};
        ::stat(log.c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino) << prefix;  // the same file, not a replacement
    }
}

TEST_F(PictureFile, CharacterDeviceIsWrittenInPlace) {
    const fs::path device = dir_ / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "mknod refused here (" << std::strerror(errno) << "); the device case is untested";
    }
    // Creating the node can succeed where opening it is refused, so this is probed separately
    // before the write is judged.
    const int probe = ::open(device.c_str(), O_WRONLY);
    if (probe < 0) GTEST_SKIP() << "devices cannot be opened on this file system (nodev?)";
    ::close(probe);
    writeFileAtomically(device.string(), bytes_);
    EXPECT_TRUE(S_ISCHR(modeOf(device)));
    EXPECT_EQ(tree(), (std::map<std::string, std::string>{{"null", "<other>"}}));
}

TEST_F(PictureFile, SocketIsACreationErrorAndStaysASocket) {
    const fs::path socketPath = dir_ / "socket";
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the copy stops one byte short, so the path is always terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_THROW(writeFileAtomically(socketPath.string(), bytes_), EFCreateError);
    // bind created the node in the folder, and it outlasts the descriptor, so it is the write
    // alone that could have removed it.
    EXPECT_TRUE(S_ISSOCK(modeOf(socketPath)));
    ::close(s);
}

// Runs write() in a child without the privilege to ignore permissions (root
// ignores a read-only folder), and returns its exit status; nullopt where
// the privilege cannot be dropped.
std::optional<int> unprivileged(const std::function<int()>& write) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group. Status 99 is reserved for a failed drop, so write() must not return it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        ::_exit(write());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 99) return std::nullopt;
    return WEXITSTATUS(status);
}

// The file itself is writable by everyone (0666) and only its folder (0555) forbids new entries.
// Falling back to overwriting the file in place would therefore be possible, and must not happen.
TEST_F(PictureFile, ReadOnlyFolderIsACreationErrorAndKeepsItsFile) {
    const fs::path folder = dir_ / "ro", file = folder / "a.bmp";
    fs::create_directories(folder);
    put(file, kEarlier);
    ::chmod(file.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    // Checks made in the child would not reach the parent's results, so the outcome travels as an
    // exit status: 0 for EACCES, 2 for another error number, 1 for no error.
    const auto status = unprivileged([&] {
        try {
            writeFileAtomically(file.string(), bytes_);
        } catch (const EFCreateError& e) {
            return e.errorNumber() == EACCES ? 0 : 2;
        }
        return 1;
    });
    ::chmod(folder.c_str(), 0755);
    // The folder is made writable again before this point, so that a skip or a failure still
    // leaves it removable.
    if (!status) GTEST_SKIP() << "cannot drop root's privileges here; the read-only folder is untested";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(slurp(file), kEarlier);
    // a.bmp is the only entry, so the failed write left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A batch's files stay out of sight until it is committed, then all stand
// under their names at once; one that cannot be put in place stops the
// commit there, naming it, with the files before it in place.
TEST_F(PictureFile, BatchPlacesItsFilesOnlyOnCommit) {
    put(dir_ / "b", kEarlier);
    {
        // The inner scope destroys the batch before the tree is compared, so its destructor must
        // leave committed files alone.
        FileBatch batch;
        batch.add((dir_ / "a").string(), bytes_);
        batch.add((dir_ / "b").string(), bytes_);
        EXPECT_EQ(batch.pending(), 2u);
        EXPECT_EQ(tree().count("a"), 0u);
        EXPECT_EQ(slurp(dir_ / "b"), kEarlier);
        // 9 is no possible count here, so the check shows that commit set it.
        std::size_t placed = 9;
        batch.commit(&placed);
        EXPECT_EQ(placed, 2u);
        EXPECT_EQ(batch.pending(), 0u);
    }
    EXPECT_EQ(tree(), (std::map<std::string, std::string>{{"a", "<picture>"}, {"b", "<picture>"}}));

    {
        // Destroyed without a commit: "c" must not appear, and "a" must keep the picture instead
        // of the bytes queued for it.
        FileBatch dropped;
        dropped.add((dir_ / "c").string(), bytes_);
        dropped.add((dir_ / "a").string(), kEarlier);
    }
    EXPECT_EQ(tree(), (std::map<std::string, std::string>{{"a", "<picture>"}, {"b", "<picture>"}}));

    FileBatch failing;
    failing.add((dir_ / "d").string(), kEarlier);
    failing.add((dir_ / "e").string(), kEarlier);
    failing.add((dir_ / "f").string(), kEarlier);
    // Made after add(), so that queuing "e" succeeds and only the commit meets the obstacle.
    fs::create_directories(dir_ / "e" / "in the way");  // no file can be renamed over a folder
    std::size_t placed = 9;
    EXPECT_THROW_MESSAGE(failing.commit(&placed), EFCreateError,
                         "ファイル " + (dir_ / "e").string() + " を作成できません");
    // "d" was placed, "e" failed and "f" was not put in place, so the count is 1. The batch is
    // still alive when the tree is compared, so the failed commit itself must leave no stray
    // entries.
    EXPECT_EQ(placed, 1u);
    EXPECT_EQ(tree(), (std::map<std::string, std::string>{{"a", "<picture>"},
                                                          {"b", "<picture>"},
                                                          {"d", "earlier"},
                                                          {"e", "<folder>"},
                                                          {"e/in the way", "<folder>"}}));
}

}  // namespace
}  // namespace kestrune
