#pragma once
// Replacing a file only by a complete new one, the one way the suite writes a file that must never be seen half
// written (sessions, excerpts, tables, reports, settings, archive jobs): the bytes go to a temporary file of their own
// beside the destination, which is synced, renamed over the destination, and the folder synced after the rename, so
// that after a crash the folder holds either the old file or the whole new one. A failure leaves the destination as it
// was and removes the temporary file.
//
// The temporary file is named ".velt-<16 hexadecimal digits>.part", whatever the destination's name, so that the
// name always fits where the destination's fits (a name of 255 bytes has no room for a suffix), and it is locked
// while it is written. A program killed while writing leaves it unlocked: RemoveStalePartialFiles, called before
// each new one is made, removes such leftovers from the folder. A program that ends by a signal it handles removes
// those of its writes under way itself (RemoveOpenPartialFiles), so that it leaves only whole files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Velt {

// The mode a stream or the C library gives a file it creates (less the umask): for files shared between users.
constexpr unsigned kSharedFileMode = 0666;

class CPartialFile {
public:
    // Creates and locks the temporary file in the destination's folder, first removing the stale ones there; a new
    // file gets the mode given (less the process's umask). Throws std::runtime_error with the reason when it cannot
    // be made (a std::system_error whose code is the system's reason when a call failed; so do Write and Commit).
    explicit CPartialFile(const std::filesystem::path& destination, unsigned mode = 0644);
    // Removes the temporary file unless it was committed.
    ~CPartialFile();
    CPartialFile(const CPartialFile&) = delete;
    CPartialFile& operator=(const CPartialFile&) = delete;

    // The temporary file, for a writer that opens it by name (a stream, a library that saves to a path): what it
    // writes there is what Commit puts in place.
    const std::filesystem::path& Path() const { return m_Path; }
    // Appends the bytes; throws std::runtime_error with the reason.
    void Write(std::string_view bytes);
    // Syncs the file, renames it over the destination and syncs the folder; throws std::runtime_error with the
    // reason, the destination then as it was. A file that is replaced passes its mode on to the new one, and one
    // that its owner may not write (a read-only mark) is refused.
    void Commit();
    // As Commit, for a destination that must not exist yet: false, and nothing placed, when a file of that name is
    // there, also one that appears meanwhile (the file is linked into place, renamed only on file systems without
    // links).
    bool CommitNew();

private:
    void Forget() noexcept;
    void TakeModeOfDestination();
    void Sync();
    void Close();

    std::filesystem::path m_Destination;
    std::filesystem::path m_Path;
    int m_iHandle = -1;
    bool m_bCommitted = false;
    int m_iSlot = -1; // its place among the writes under way, -1 when it has none
};

// Removes the temporary files of the writes under way in this process, whatever thread makes them, with calls that
// are safe in a signal handler (no allocation, no lock): for a handler that ends the program, which then leaves no
// partial file behind. A write that starts afterwards removes its own file at once.
void RemoveOpenPartialFiles() noexcept;

// Removes from the folder the temporary files of writes whose program was killed: files of the names the suite gives
// them (".velt-<digits>.part", and "<session>.ovra.saving", "<file>.<digits>.saving" and
// "<recording>.QZecg.part<digits>" of earlier versions) that no live write holds locked and that have not changed for a
// minute. Files that cannot be removed stay; nothing is reported.
void RemoveStalePartialFiles(const std::filesystem::path& folder) noexcept;

// Whether a file name is one of those names.
bool IsPartialFileName(const std::string& name);

} // namespace Velt
