#pragma once
// How the main program reads and writes the session file beside a recording (the recording's path with the
// extension "ovra"). The session library implements ISessionStore; until it is linked, CUnavailableSessionStore
// answers honestly that sessions can be neither read nor written.

#include <memory>
#include <string>

namespace Velt {
class CHolter;
}

namespace Quorvel {

class ISessionStore {
public:
    virtual ~ISessionStore() = default;
    // Reads the session into the recording and its status text. False when there is no session file; a file that
    // exists but cannot be read raises std::runtime_error with the reason.
    virtual bool LoadSessionFile(const std::string& path, Velt::CHolter& recording, std::string& statusText) = 0;
    // Writes the session; false on failure, with the reason in LastError. A failed write must leave any earlier
    // session file as it was.
    virtual bool SaveSessionFile(const std::string& path, const std::string& writerIdentity, Velt::CHolter& recording,
                                 const std::string& statusText) = 0;
    virtual std::string LastError() const = 0;
};

class CUnavailableSessionStore : public ISessionStore {
public:
    bool LoadSessionFile(const std::string& path, Velt::CHolter& recording, std::string& statusText) override;
    bool SaveSessionFile(const std::string& path, const std::string& writerIdentity, Velt::CHolter& recording,
                         const std::string& statusText) override;
    std::string LastError() const override { return m_LastError; }

private:
    std::string m_LastError;
};

// The session path of a recording path: its extension replaced by "ovra" (appended when it has none).
std::string SessionPathOf(const std::string& recordingPath);

} // namespace Quorvel
