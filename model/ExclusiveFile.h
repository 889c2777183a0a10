#pragma once
// Opens a file that no other holder may use at the same time, retrying while another program still holds it.
// On this platform "exclusive" is an advisory lock (flock): programs that take the lock exclude each other.

#include <string>

namespace Velt {

class CExclusiveFile {
public:
    enum Mode { Read = 0, Write = 1, ReadWrite = 2 };

    CExclusiveFile(const std::string& path, short retries, int delayMs);
    // Closes the handle when the caller has not.
    ~CExclusiveFile();
    CExclusiveFile(const CExclusiveFile&) = delete;
    CExclusiveFile& operator=(const CExclusiveFile&) = delete;

    // Read needs an existing file (CheckFilePath's errors pass through); write creates or truncates; read and
    // write opens or creates. False when every attempt found the file held by another.
    bool Open(int mode);
    void Close();
    int GetHandle() const { return m_iHandle; }
    bool IsReadable() const { return m_bReadable; }
    bool IsWritable() const { return m_bWritable; }

private:
    std::string m_Path;
    short m_nRetries;
    int m_iDelay;
    int m_iHandle = -1;
    bool m_bReadable = false;
    bool m_bWritable = false;
};

} // namespace Velt
